// Renames that follow: a block or capability renamed also rewrites the
// places that name it by text rather than by id, the method signatures
// (whose names make the signature edges) and the step calls kept as written.

import { state, findNode } from './state.js';
import { transact, touch } from './history.js';
import { renameNode } from './operations.js';
import { refuse } from './refusals.js';
import { nameRefusal, unreadableName } from './names.js';

/** @import { Call } from './records.js' */

const NAMED_KINDS = new Set(['block', 'capability']);

/**
 * `name` as a whole word: not inside a longer identifier.
 * @param {string} name
 */
function wordPattern(name) {
  const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`(?<![A-Za-z0-9_])${escaped}(?![A-Za-z0-9_])`, 'g');
}

/**
 * The texts that may name a block or capability: every capability's
 * signatures and every step's calls, as they are now (for rewriteNameUses).
 */
export function nameUses() {
  const caps = new Map();
  for (const cap of state.capabilities) caps.set(cap, cap.methods.slice());
  const steps = new Map();
  for (const flow of state.flows) for (const step of flow.steps) steps.set(step, step.calls.slice());
  return { caps, steps };
}

const sameList = (/** @type {unknown[]} */ a, /** @type {unknown[]} */ b) => a.length === b.length && a.every((x, i) => x === b[i]);

/**
 * Rewrites the whole-word uses of `oldName` as `newName` in every method
 * signature and in every step call kept as written. Nothing is rewritten
 * when either name is blank, when a block or capability still bears the
 * old name (the uses then mean that one), when the new name is no name the
 * file reads back, or when more than one block or capability bears it (a
 * use would then mean whichever the file lists last). With `base` (from nameUses) the
 * texts are rewritten from what they were then, so a rename typed key by key
 * rewrites from the name it started with. Answers how many texts changed.
 * @param {{caps: Map<any, string[]>, steps: Map<any, any[]>} | null} [base]
 * @param {string} oldName
 * @param {string} newName
 */
export function rewriteNameUses(oldName, newName, base = null) {
  return transact('Rename', () => {
    const from = String(oldName ?? '');
    const to = String(newName ?? '');
    const keep = from.trim() === '' || to.trim() === '' || from === to
      || state.blocks.some((b) => b.name === from) || state.capabilities.some((c) => c.name === from)
      || unreadableName('block', to) !== null || holders(to) > 1;
    const word = keep ? null : wordPattern(from);
    const swap = (/** @type {string} */ text) => (keep ? text : String(text ?? '').replace(/** @type {RegExp} */ (word), () => to));
    const swapCall = (/** @type {Call} */ c) => (c.raw == null || swap(c.raw) === c.raw ? c : { ...c, raw: swap(c.raw) });
    let count = 0;
    for (const cap of state.capabilities) {
      const methods = (base?.caps.get(cap) ?? cap.methods).map(swap);
      if (sameList(methods, cap.methods)) continue;
      touch(cap);
      count += methods.filter((m, i) => m !== cap.methods[i]).length;
      cap.methods = methods;
    }
    for (const flow of state.flows) {
      for (const step of flow.steps) {
        const calls = (base?.steps.get(step) ?? step.calls).map(swapCall);
        if (sameList(calls, step.calls)) continue;
        touch(step);
        count += calls.filter((c, i) => c !== step.calls[i]).length;
        step.calls = calls;
      }
    }
    return count;
  });
}

// How many blocks and capabilities bear the name.
// ASSUMES: asked after the renamed node took its new name.
/** @param {string} name */
function holders(name) {
  let n = 0;
  for (const b of state.blocks) if (b.name === name) n += 1;
  for (const c of state.capabilities) if (c.name === name) n += 1;
  return n;
}

/**
 * Renames a block or capability and rewrites the uses of its old name (see
 * rewriteNameUses), as one undo step; a bucket is only renamed. A name the
 * file cannot read back, or that another node of the name space holds, is
 * refused (see nameRefusal, refuse); answers whether it renamed.
 * @param {string} kind
 * @param {string} id
 * @param {string} name
 */
export function renameFollowing(kind, id, name) {
  return transact('Rename', () => {
    const node = findNode(kind, id);
    if (!node) return false;
    const refusal = nameRefusal(kind, name, node);
    if (refusal) {
      refuse(refusal);
      return false;
    }
    const old = node.name;
    renameNode(kind, id, name);
    if (NAMED_KINDS.has(kind)) rewriteNameUses(old, name);
    return true;
  });
}

// Single inheritance between blocks: loop checks, the ancestor chain, and what
// a block has through it (props, capabilities, methods).

import { state, findBlock, findCap, documentRevision } from './state.js';

/** True when making newParentId the parent of childId would close or meet a loop. */
export function wouldCycle(childId, newParentId) {
  if (!newParentId) return false;
  if (newParentId === childId) return true;
  const seen = new Set();
  let cur = newParentId;
  while (cur) {
    if (cur === childId || seen.has(cur)) return true;
    seen.add(cur);
    const block = findBlock(cur);
    if (!block) return false;
    cur = block.parentId;
  }
  return false;
}

/** Ancestors from the root-most down to the direct parent; stops at the first repeat. */
export function ancestorChain(blockId) {
  const chain = [];
  // The parents visited so far are exactly the chain's records (a lookup
  // answers one record per id), so a short chain is searched in place and a
  // long one gets a set.
  // WHY: this runs for every block on every repaint; most chains are short.
  let seen = null;
  let cur = findBlock(blockId);
  while (cur && cur.parentId) {
    const parentId = cur.parentId;
    if (seen ? seen.has(parentId) : chain.some((b) => b.id === parentId)) break;
    const parent = findBlock(parentId);
    if (!parent) break;
    chain.push(parent);
    if (seen) seen.add(parent.id);
    else if (chain.length === 16) seen = new Set(chain.map((b) => b.id));
    cur = parent;
  }
  return chain.reverse();
}

/** The chain a block resolves through: its ancestors, then itself; empty when missing. */
function resolutionChain(blockId) {
  const block = findBlock(blockId);
  if (!block) return [];
  if (!block.parentId) return [block];
  const chain = ancestorChain(blockId);
  chain.push(block);
  return chain;
}

/** Own and inherited props; a descendant's prop overrides at the name's first position. */
export function resolveProps(blockId) {
  const byName = new Map();
  for (const block of resolutionChain(blockId)) {
    for (const p of block.props) {
      // WHY: Map.set keeps the first insertion position and replaces the value.
      byName.set(p.name, {
        name: p.name, type: p.type, refId: p.refId ?? null, refKind: p.refKind ?? null,
        elem: p.elem ?? null, owner: block.id,
      });
    }
  }
  return [...byName.values()];
}

// WHY: the canvas resolves the methods of every block on every repaint; a scan
// of all implementation pairs per block would make a repaint quadratic. The
// pairs are grouped by block once per pass. The grouping is dropped at the end
// of the current task, and rebuilt at once when the list is replaced, changes
// length, the document revision moves (every edit calls markDirty), or a pair
// it lists has moved or changed block.
// ASSUMES: nobody rewrites a pair in place, or swaps one for another without
// changing the list's length, and then asks again within the same task
// without calling markDirty.
let pairIndex = null;

function buildPairIndex() {
  const list = state.implementations;
  const byBlock = new Map();
  for (let i = 0; i < list.length; i++) {
    const pair = list[i];
    const rows = byBlock.get(pair.blockId);
    if (rows) rows.push(i); else byBlock.set(pair.blockId, [i]);
  }
  const index = { list, length: list.length, revision: documentRevision(), byBlock };
  queueMicrotask(() => { if (pairIndex === index) pairIndex = null; });
  return index;
}

function pairIndexValid(index) {
  return index !== null && index.list === state.implementations
    && index.length === state.implementations.length && index.revision === documentRevision();
}

/** Positions of a block's own implementation pairs, in list order. */
function pairsOf(blockId) {
  if (!pairIndexValid(pairIndex)) pairIndex = buildPairIndex();
  let rows = pairIndex.byBlock.get(blockId);
  if (rows && !rows.every((i) => state.implementations[i]?.blockId === blockId)) {
    pairIndex = buildPairIndex();
    rows = pairIndex.byBlock.get(blockId);
  }
  return rows ?? [];
}

/** Implemented capabilities, each once, owned by the root-most implementer. */
export function resolveCapabilities(blockId) {
  const chain = resolutionChain(blockId);
  if (chain.length === 0) return [];
  const result = [];
  const taken = new Set();
  const pairs = state.implementations;
  for (const block of chain) {
    for (const i of pairsOf(block.id)) {
      const capId = pairs[i].capabilityId;
      if (taken.has(capId)) continue;
      taken.add(capId);
      const cap = findCap(capId);
      if (cap) result.push({ cap, owner: block.id });
    }
  }
  return result;
}

/** Every signature of every resolved capability, with the capability's name and owner. */
export function resolveMethods(blockId) {
  const methods = [];
  for (const { cap, owner } of resolveCapabilities(blockId)) {
    for (const signature of cap.methods) methods.push({ signature, capName: cap.name, owner });
  }
  return methods;
}

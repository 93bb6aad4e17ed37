// Lets the writers run over a document other than the current one: the
// model's derivations read `state`, so its six fields are lent for the call.

import { state } from '../model/index.js';

/** @import { Block, Capability, Doc, Package } from '../model/records.js' */
/** @typedef {ReturnType<typeof indexNodes>} NodeIndex */

/** @type {(keyof Doc)[]} */
const FIELDS = ['project', 'packages', 'blocks', 'capabilities', 'implementations', 'flows'];

/**
 * Runs fn with doc's six fields in `state`, then puts the old ones back.
 * @template T
 * @param {Doc | null | undefined} doc
 * @param {() => T} fn
 * @returns {T}
 */
export function withDocument(doc, fn) {
  // ASSUMES: anything without a bucket list (an event handed over by a
  // listener, say) is no document, and the current one is meant.
  if (!doc || doc === state || !Array.isArray(doc.packages)) return fn();
  const saved = FIELDS.map((f) => state[f]);
  // WHY: swapping fields keeps one implementation of every model rule; the
  // page is single-threaded, so nothing can observe the loan.
  // WHY: one field at a time; the checker cannot pair a key with its own value type.
  const fields = /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (state));
  for (const f of FIELDS) fields[f] = doc[f] ?? (f === 'project' ? {} : []);
  try {
    return fn();
  } finally {
    FIELDS.forEach((f, i) => { fields[f] = saved[i]; });
  }
}

/** Maps from id to record for the nodes of the current document. */
export function indexNodes() {
  /** @type {Map<string, Block>} */
  const blocks = new Map();
  /** @type {Map<string, Capability>} */
  const caps = new Map();
  /** @type {Map<string, Package>} */
  const packages = new Map();
  // WHY: the first record with an id wins, as the model's lookups find it.
  for (const b of state.blocks) if (!blocks.has(b.id)) blocks.set(b.id, b);
  for (const c of state.capabilities) if (!caps.has(c.id)) caps.set(c.id, c);
  for (const p of state.packages) if (!packages.has(p.id)) packages.set(p.id, p);
  return { blocks, caps, packages };
}

// Single inheritance between blocks: loop checks, the ancestor chain, and what
// a block has through it (props, capabilities, methods).

import { state, findBlock, findCap } from './state.js';
import { LIMITS, inheritanceLimitError } from './limits.js';

/** @import { Block, Capability, Prop } from './records.js' */

/**
 * A prop as a block has it, own or inherited: `owner` is the block that declares it.
 * @typedef {{name: string, type: string, refId: string | null, refKind: string | null, elem: string | null, owner: string}} ResolvedProp
 * A capability a block has, own or inherited, with the block that implements it.
 * @typedef {{cap: Capability, owner: string}} ResolvedCap
 * A method signature a block has, with its capability's name and the implementing block.
 * @typedef {{signature: string, capName: string, owner: string}} ResolvedMethod
 */

/**
 * True when making newParentId the parent of childId would close or meet a loop.
 * @param {string} childId
 * @param {string | null} newParentId
 */
export function wouldCycle(childId, newParentId) {
  if (!newParentId) return false;
  if (newParentId === childId) return true;
  const seen = new Set();
  /** @type {string | null} */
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

/**
 * Ancestors from the root-most down to the direct parent; stops at the first repeat.
 * @param {string} blockId
 */
export function ancestorChain(blockId) {
  const chain = [];
  // The parents visited so far are exactly the chain's records (a lookup
  // answers one record per id), so a short chain is searched in place and a
  // long one gets a set.
  // WHY: this runs for every block on every repaint; most chains are short.
  /** @type {Set<string> | null} */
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

/**
 * The chain a block resolves through: its ancestors, then itself; empty when missing.
 * @param {string} blockId
 */
function resolutionChain(blockId) {
  const block = findBlock(blockId);
  if (!block) return [];
  if (!block.parentId) return [block];
  const chain = ancestorChain(blockId);
  chain.push(block);
  return chain;
}

/**
 * Own and inherited props; a descendant's prop overrides at the name's first position.
 * @param {string} blockId
 * @returns {ResolvedProp[]}
 */
export function resolveProps(blockId) {
  /** @type {Map<string, ResolvedProp>} */
  const byName = new Map();
  for (const block of resolutionChain(blockId)) {
    // WHY: Map.set keeps the first insertion position and replaces the value.
    for (const p of block.props) byName.set(p.name, resolvedProp(p, block.id));
  }
  return [...byName.values()];
}

/**
 * A prop as a block has it, declared by `owner`.
 * @param {Prop} p
 * @param {string} owner
 * @returns {ResolvedProp}
 */
function resolvedProp(p, owner) {
  return {
    name: p.name, type: p.type, refId: p.refId ?? null, refKind: p.refKind ?? null,
    elem: p.elem ?? null, owner,
  };
}

/**
 * The capability ids of every block's own implementation pairs, in list
 * order: Map blockId -> [capabilityId]. Built from the current document on
 * every call.
 * WHY: a caller that resolves the capabilities of many blocks (a repaint
 * resolves every block it draws or joins with an edge) builds this once and
 * passes it on, so that it does not scan every pair once per block.
 */
export function implementationsByBlock() {
  /** @type {Map<string, string[]>} */
  const byBlock = new Map();
  for (const pair of state.implementations) {
    const caps = byBlock.get(pair.blockId);
    if (caps) caps.push(pair.capabilityId); else byBlock.set(pair.blockId, [pair.capabilityId]);
  }
  return byBlock;
}

/**
 * Capability ids of a block's own pairs, from `byBlock` when given.
 * @param {string} blockId
 * @param {Map<string, string[]> | null} [byBlock]
 */
function ownCapabilityIds(blockId, byBlock) {
  if (byBlock) return byBlock.get(blockId) ?? [];
  // WHY: no grouping is kept between calls, so it can never go stale; callers
  // that resolve many blocks pass implementationsByBlock() of one moment.
  const ids = [];
  for (const pair of state.implementations) if (pair.blockId === blockId) ids.push(pair.capabilityId);
  return ids;
}

/**
 * Implemented capabilities, each once, owned by the root-most implementer.
 * `byBlock`, when given, is implementationsByBlock() of the current document.
 * @param {string} blockId
 * @param {Map<string, any> | null} [byBlock]
 */
export function resolveCapabilities(blockId, byBlock = null) {
  const chain = resolutionChain(blockId);
  if (chain.length === 0) return [];
  const result = [];
  const taken = new Set();
  for (const block of chain) {
    for (const capId of ownCapabilityIds(block.id, byBlock)) {
      if (taken.has(capId)) continue;
      taken.add(capId);
      const cap = findCap(capId);
      if (cap) result.push({ cap, owner: block.id });
    }
  }
  return result;
}

/**
 * Every signature of every resolved capability, with the capability's name and owner; `byBlock` as above.
 * @param {string} blockId
 */
export function resolveMethods(blockId, byBlock = null) {
  const methods = [];
  for (const { cap, owner } of resolveCapabilities(blockId, byBlock)) {
    for (const signature of cap.methods) methods.push({ signature, capName: cap.name, owner });
  }
  return methods;
}

// The walk of a resolver (inheritanceResolver) that resolves `blockId`:
// the blocks from the nearest one already resolved (exclusive) down to
// `blockId`, root-most first, and that block's result; null when the walk
// meets a loop in which some block has something of its own (`own`): then
// the blocks resolve one by one, as the single calls do.
// WHY: each block of such a loop inherits from all the others, a cost of
// the loop's length squared that the limit holds; a loop with nothing to
// inherit gives each of its blocks nothing, at no cost.
/**
 * @template T
 * @param {string} blockId
 * @param {Map<string, T[]>} memo
 * @param {(b: Block) => unknown[]} own
 * @param {(n: number) => void} spend counts the links walked against the resolver's limit
 * @returns {{chain: Block[], base: T[]} | null}
 */
function pendingChain(blockId, memo, own, spend) {
  /** @type {Block[]} */
  const chain = [];
  const seen = new Set();
  let cur = findBlock(blockId);
  while (cur && !memo.has(cur.id)) {
    if (seen.has(cur.id)) {
      const loop = chain.slice(chain.indexOf(cur));
      if (loop.some((b) => own(b).length > 0)) {
        spend(chain.length);
        return null;
      }
      for (const b of loop) memo.set(b.id, []);
      chain.length -= loop.length;
      break;
    }
    seen.add(cur.id);
    chain.push(cur);
    cur = cur.parentId ? findBlock(cur.parentId) : null;
  }
  spend(chain.length);
  return { chain: chain.reverse(), base: (cur ? memo.get(cur.id) : null) ?? [] };
}

// A block's list as the single call gives it, counted against the limit
// once: kept in `loose`, apart from the memo whose lists a walk builds on.
/**
 * @template T
 * @param {Map<string, unknown[]>} loose
 * @param {(n: number) => void} spend
 * @param {string} kind
 * @param {string} blockId
 * @param {(id: string) => T[]} resolve
 * @returns {T[]}
 */
function singleList(loose, spend, kind, blockId, resolve) {
  const key = `${kind}\u0000${blockId}`;
  let list = /** @type {T[] | undefined} */ (loose.get(key));
  if (!list) {
    list = resolve(blockId);
    spend(list.length);
    loose.set(key, list);
  }
  return list;
}

/**
 * Counts the rows a resolver makes and the links it walks: spend(n) adds n
 * and throws a LimitError once the count passes `maxRows`.
 * @param {number} maxRows
 */
function rowBudget(maxRows) {
  let rows = 0;
  return (/** @type {number} */ n) => {
    rows += n;
    if (rows > maxRows) throw inheritanceLimitError();
  };
}

/**
 * One kind of list (`kind` names it among the single calls' lists in
 * `loose`) resolved block by block from the parent's list: a block's list
 * is `extend(parent's list, block)`, kept for the blocks below it. Answers
 * the list of a block id.
 * @template T
 * @param {string} kind
 * @param {(b: Block) => unknown[]} own what a block has of its own (see pendingChain)
 * @param {(parent: T[], block: Block) => T[]} extend
 * @param {(id: string) => T[]} resolveOne the single call, for blocks on a loop
 * @param {Map<string, unknown[]>} loose
 * @param {(n: number) => void} spend
 * @returns {(blockId: string) => T[]}
 */
function chainLists(kind, own, extend, resolveOne, loose, spend) {
  /** @type {Map<string, T[]>} */
  const memo = new Map();
  return (blockId) => {
    const known = memo.get(blockId);
    if (known) return known;
    const done = loose.get(`${kind}\u0000${blockId}`);
    if (done) return /** @type {T[]} */ (done);
    const walk = pendingChain(blockId, memo, own, spend);
    if (!walk) return singleList(loose, spend, kind, blockId, resolveOne);
    let result = walk.base;
    for (const block of walk.chain) {
      result = extend(result, block);
      memo.set(block.id, result);
    }
    return result;
  };
}

/**
 * A block's props from its parent's: its own override by name, in the
 * name's first position.
 * @param {ResolvedProp[]} parent
 * @param {Block} block
 * @param {(n: number) => void} spend
 */
function withOwnProps(parent, block, spend) {
  // WHY: a block with no props of its own has its parent's; the list is
  // shared, not copied, so a deep chain costs nothing per link.
  if (block.props.length === 0) return parent;
  spend(parent.length + block.props.length);
  const byName = new Map(parent.map((p) => [p.name, p]));
  for (const p of block.props) byName.set(p.name, resolvedProp(p, block.id));
  return [...byName.values()];
}

/**
 * A block's capabilities from its parent's: its own (`own`, capability
 * ids) that the parent's lack are added after them, owned by the block.
 * @param {ResolvedCap[]} parent
 * @param {Block} block
 * @param {string[]} own
 * @param {(n: number) => void} spend
 */
function withOwnCapabilities(parent, block, own, spend) {
  if (!own.length) return parent;
  spend(parent.length + own.length);
  const taken = new Set(parent.map((r) => r.cap.id));
  const result = parent.slice();
  for (const capId of own) {
    if (taken.has(capId)) continue;
    taken.add(capId);
    const cap = findCap(capId);
    if (cap) result.push({ cap, owner: block.id });
  }
  return result;
}

/**
 * Every signature of the capabilities, with the capability's name and owner.
 * @param {ResolvedCap[]} caps
 */
function methodsOf(caps) {
  /** @type {ResolvedMethod[]} */
  const out = [];
  for (const { cap, owner } of caps) {
    for (const signature of cap.methods) out.push({ signature, capName: cap.name, owner });
  }
  return out;
}

/**
 * How many signatures methodsOf(caps) gives, without building them.
 * @param {ResolvedCap[]} caps
 */
function methodCountOf(caps) {
  let n = 0;
  for (const { cap } of caps) n += cap.methods.length;
  return n;
}

/**
 * Resolves many blocks of one moment of the document, each from its
 * parent's result: one pass per chain instead of one per ancestor, so that
 * resolving every block of a chain N deep costs N steps, not N²/2. Gives
 * what resolveProps, resolveCapabilities and resolveMethods give; `byBlock`
 * is implementationsByBlock() of the same moment. The lists it makes and the
 * links it walks are held to `maxRows` (past it a LimitError is thrown).
 * ASSUMES: the document does not change while the resolver is used.
 */
export function inheritanceResolver(byBlock = implementationsByBlock(), { maxRows = LIMITS.resolvedRows } = {}) {
  const spend = rowBudget(maxRows);
  // Lists as the single calls give them (see singleList), both kinds.
  /** @type {Map<string, unknown[]>} */
  const loose = new Map();
  const ownCaps = (/** @type {Block} */ b) => ownCapabilityIds(b.id, byBlock);
  /** @type {(blockId: string) => ResolvedProp[]} */
  const props = chainLists('props', (b) => b.props, (parent, block) => withOwnProps(parent, block, spend),
    resolveProps, loose, spend);
  /** @type {(blockId: string) => ResolvedCap[]} */
  const capabilities = chainLists('caps', ownCaps, (parent, block) => withOwnCapabilities(parent, block, ownCaps(block), spend),
    (id) => resolveCapabilities(id, byBlock), loose, spend);
  return {
    props,
    capabilities,
    /** @param {string} blockId */
    methods: (blockId) => methodsOf(capabilities(blockId)),
    /**
     * How many signatures methods(blockId) gives, without building them.
     * @param {string} blockId
     */
    methodCount: (blockId) => methodCountOf(capabilities(blockId)),
  };
}

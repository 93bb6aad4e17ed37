// The focus view: which cards and buckets stay shown, ghosted or hidden while
// some buckets are collapsed.

import { state, ui } from './state.js';
import { eachArchLink, nodeKey } from './dependencies.js';

/** @import { ArchEdge } from './dependencies.js' */

/**
 * What the focus view shows: each card's factor by nodeKey, each bucket's by
 * id (1 shown, GHOST_ALPHA ghosted; absent means hidden), and whether the
 * view applies at all.
 * @typedef {{node: Map<string, number>, bucket: Map<string, number>, active: boolean}} CollapseView
 */

/** Opacity factor of ghosted cards and buckets. */
export const GHOST_ALPHA = 0.4;

/**
 * Breadth-first distances from seeds over undirected links, recorded up to limit.
 * @template T
 * @param {Iterable<T>} seeds
 * @param {Map<T, T[]>} neighbours
 * @param {number} limit
 */
function distances(seeds, neighbours, limit) {
  /** @type {Map<T, number>} */
  const dist = new Map();
  /** @type {T[]} */
  let frontier = [];
  for (const s of seeds) if (!dist.has(s)) { dist.set(s, 0); frontier.push(s); }
  for (let d = 1; d <= limit && frontier.length > 0; d++) {
    const next = [];
    for (const n of frontier) {
      for (const m of neighbours.get(n) ?? []) {
        if (!dist.has(m)) { dist.set(m, d); next.push(m); }
      }
    }
    frontier = next;
  }
  return dist;
}

/**
 * The buckets met on links, each numbered once with whether it is open (not
 * in `collapsed`), and the undirected links between them, each pair kept once.
 * @param {Set<string>} collapsed
 */
function bucketGraph(collapsed) {
  // WHY: an edge's end may lack a bucket (null); it is numbered like one, and open.
  /** @type {Map<string | null, number>} */
  const number = new Map();
  /** @type {boolean[]} */
  const open = [];
  /** @type {Set<number>} */
  const seen = new Set();
  /** @type {Map<string, string[]>} */
  const adj = new Map();
  /**
   * @param {string} a
   * @param {string} b
   */
  const add = (a, b) => {
    let list = adj.get(a);
    if (!list) adj.set(a, (list = []));
    list.push(b);
  };
  return {
    adj,
    open,
    // WHY: one lookup per edge end answers both its number and whether it is open.
    /** @param {string | null} id */
    numberOf(id) {
      let n = number.get(id);
      if (n === undefined) {
        n = open.length;
        number.set(id, n);
        open.push(id === null || !collapsed.has(id));
      }
      return n;
    },
    /**
     * Links buckets a and b, numbered na and nb.
     * @param {string} a
     * @param {number} na
     * @param {string} b
     * @param {number} nb
     */
    link(a, na, b, nb) {
      // WHY: a numeric pair key; most edges repeat a pair already linked.
      const key = na < nb ? na * 0x100000 + nb : nb * 0x100000 + na;
      if (seen.has(key)) return;
      seen.add(key);
      add(a, b);
      add(b, a);
    },
  };
}

/**
 * {node: Map nodeKey->factor, bucket: Map bucketId->factor, active}; absent means hidden.
 * `edges`, when given, is archEdges() of the current document (a caller that
 * has it already saves a second pass over the document); else the links are
 * derived here.
 * @param {readonly ArchEdge[] | null} [edges]
 * @returns {CollapseView}
 */
export function collapseView(edges = null) {
  /** @type {Map<string, number>} */
  const node = new Map();
  /** @type {Map<string, number>} */
  const bucket = new Map();
  if (ui.mode === 'flow' || ui.collapsed.size === 0) return { node, bucket, active: false };

  // Cards: members of open buckets are the seeds (factor 1); depth limit 1, so
  // a card one architecture edge away from a seed is ghosted.
  // Outside flow mode (checked above) isCollapsed is membership of the set.
  const collapsed = ui.collapsed;
  for (const b of state.blocks) if (!collapsed.has(b.packageId)) node.set(nodeKey('block', b.id), 1);
  for (const c of state.capabilities) if (!collapsed.has(c.packageId)) node.set(nodeKey('capability', c.id), 1);
  const buckets = bucketGraph(collapsed);
  // The ids per kind whose node key is known to be in `node` already.
  // WHY: most cards end several edges; each is looked up by its id, and its
  // key text is made once.
  /** @type {Set<string>} */
  const blockIds = new Set();
  /** @type {Set<string>} */
  const capIds = new Set();
  /** @type {Map<string, Set<string>>} */
  const otherIds = new Map();
  /**
   * @param {string} kind
   * @param {string} id
   */
  const ghost = (kind, id) => {
    let ids = kind === 'block' ? blockIds : kind === 'capability' ? capIds : otherIds.get(kind);
    if (!ids) otherIds.set(kind, (ids = new Set()));
    if (ids.has(id)) return;
    ids.add(id);
    const key = nodeKey(kind, id);
    if (!node.has(key)) node.set(key, GHOST_ALPHA);
  };
  /**
   * @param {string | null} aPkg
   * @param {string} aKind
   * @param {string} aId
   * @param {string | null} bPkg
   * @param {string} bKind
   * @param {string} bId
   */
  const link = (aPkg, aKind, aId, bPkg, bKind, bId) => {
    const na = buckets.numberOf(aPkg);
    const nb = buckets.numberOf(bPkg);
    const aOpen = buckets.open[na];
    const bOpen = buckets.open[nb];
    if (aOpen !== bOpen) {
      if (aOpen) ghost(bKind, bId); else ghost(aKind, aId);
    }
    // WHY: every architecture edge between two buckets is one of the member
    // relations that make a bucket dependency (and every dependency has such
    // an edge), so with directions ignored these links are the dependency graph.
    if (aPkg && bPkg && aPkg !== bPkg) buckets.link(aPkg, na, bPkg, nb);
  };
  if (edges) {
    for (const e of edges) link(e.aPkg, e.aKind, e.aId, e.bPkg, e.bKind, e.bId);
  } else {
    eachArchLink((a, aKind, b, bKind) => link(a.packageId, aKind, a.id, b.packageId, bKind, b.id));
  }

  // Buckets: reach one ring further (limit 2) over dependencies, directions ignored.
  const openBuckets = state.packages.filter((p) => !collapsed.has(p.id)).map((p) => p.id);
  if (openBuckets.length === 0) {
    for (const p of state.packages) bucket.set(p.id, 1);
  } else {
    for (const [id, d] of distances(openBuckets, buckets.adj, 2)) bucket.set(id, d <= 1 ? 1 : GHOST_ALPHA);
  }
  return { node, bucket, active: true };
}

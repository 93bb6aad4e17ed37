// Architecture edges between blocks and capabilities, the names that method
// signatures reference, and the bucket dependencies derived from them.

import { state, ui } from './state.js';
import { REF_TYPES } from './types.js';

/** @import { Block, Capability, Implementation, Prop } from './records.js' */

/**
 * The kinds of card an architecture edge joins, and the kinds of edge.
 * @typedef {'block' | 'capability'} EndKind
 * @typedef {'inherit' | 'uses' | 'impl'} EdgeKind
 * A record at one end of an architecture edge.
 * @typedef {Block | Capability} EndRecord
 * Called once per architecture edge, from a (of kind aKind) to b.
 * @typedef {(kind: EdgeKind, aKind: EndKind, a: EndRecord, bKind: EndKind, b: EndRecord) => void} Visit
 * A node a capability's signatures name.
 * @typedef {{kind: EndKind, node: EndRecord}} SignatureRef
 */

/**
 * The document tables of one derivation pass (see derivationTables).
 * @typedef {object} Tables
 * @property {Map<string, Block>} blocks id -> first block
 * @property {Map<string, Capability>} caps id -> first capability
 * @property {Map<string, Block>} blockByName name -> last block
 * @property {Map<string, Capability[]>} capsByName name -> capabilities, in document order
 * @property {SignatureRef[][]} sigRefs by a capability's position, once worked out
 */

/**
 * An architecture edge, as archEdges lists it.
 * @typedef {object} ArchEdge
 * @property {EndKind} aKind
 * @property {string} aId
 * @property {string | null} aPkg
 * @property {EndKind} bKind
 * @property {string} bId
 * @property {string | null} bPkg
 * @property {EdgeKind} kind
 */

/**
 * A bucket dependency: bucket `from` depends on bucket `to`; `circular` when
 * `to` reaches `from` again.
 * @typedef {{from: string, to: string, circular: boolean}} Dependency
 * The same with the member relations that make it, as people read them.
 * @typedef {Dependency & {reasons: string[]}} ReasonedDependency
 */

/**
 * @template {Dependency} R
 * @typedef {object} DependencyTable
 * @property {R[]} records
 * @property {Map<string, Map<string, R>>} byPair
 * @property {(from: string | null, to: string | null) => R | null} recordOf
 */

/**
 * A bucket dependency: the bucket that depends (from), the one it depends
 * on (to), what makes it depend, and whether the two reach each other.
 * @typedef {object} BucketDependency
 * @property {string} from
 * @property {string} to
 * @property {string[]} reasons
 * @property {boolean} circular
 */

/**
 * True when the bucket is collapsed and the focus view applies (not in flow mode).
 * @param {string} pkgId
 */
export function isCollapsed(pkgId) {
  return ui.collapsed.has(pkgId) && ui.mode !== 'flow';
}

/**
 * Key of a card in the focus view's node map, e.g. block:b_3.
 * @param {string} kind
 * @param {string} id
 */
export function nodeKey(kind, id) {
  return `${kind}:${id}`;
}

// WHY: one id table per derivation instead of a lookup per reference keeps a
// whole-design pass linear; built afresh on every call, so never stale.
/**
 * @template {{id: string}} T
 * @param {readonly T[]} list
 */
function firstById(list) {
  /** @type {Map<string, T>} */
  const byId = new Map();
  for (const rec of list) if (!byId.has(rec.id)) byId.set(rec.id, rec);
  return byId;
}

/**
 * Document tables shared by one derivation pass: {blocks, caps} (id -> first
 * record), {blockByName, capsByName} (the names signatures may reference)
 * and `sigRefs`, the signature references worked out so far by position.
 * @returns {Tables}
 */
export function derivationTables() {
  const blocks = firstById(state.blocks);
  const caps = firstById(state.capabilities);
  // Names for signature references: every block by name (last wins), and every
  // capability by name in document order, so one capability can skip itself.
  /** @type {Map<string, Block>} */
  const blockByName = new Map();
  for (const b of state.blocks) blockByName.set(b.name, b);
  /** @type {Map<string, Capability[]>} */
  const capsByName = new Map();
  for (const c of state.capabilities) {
    const same = capsByName.get(c.name);
    if (same) same.push(c); else capsByName.set(c.name, [c]);
  }
  return { blocks, caps, blockByName, capsByName, sigRefs: [] };
}

/**
 * Signature references of the capability at position i, worked out once per pass.
 * @param {Tables} t
 * @param {Capability} c
 * @param {number} i
 */
function sigRefsAt(t, c, i) {
  return (t.sigRefs[i] ??= signatureRefs(c, t));
}

/**
 * The node a prop references, or undefined; propRefTarget over the pass's tables.
 * @param {Prop} p
 * @param {Tables} t
 * @returns {EndRecord | undefined}
 */
function refNode(p, t) {
  if (!p.refId) return undefined;
  return p.refKind === 'capability' ? t.caps.get(p.refId) : t.blocks.get(p.refId);
}

/**
 * @param {Prop} p
 * @returns {EndKind}
 */
const refKindOf = (p) => (p.refKind === 'capability' ? 'capability' : 'block');

/** @param {number} c a UTF-16 code unit */
function isIdentStart(c) {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
}

/** @param {number} c a UTF-16 code unit */
function isIdentPart(c) {
  return isIdentStart(c) || (c >= 48 && c <= 57);
}

/**
 * @param {Capability} cap
 * @param {Tables} t
 */
function signatureRefs(cap, t) {
  /** @type {SignatureRef[]} */
  const refs = [];
  /** @type {Set<EndRecord>} */
  const seen = new Set();
  /** @param {string} word */
  const take = (word) => {
    /** @type {EndKind} */
    let kind = 'block';
    /** @type {EndRecord | undefined} */
    let node = t.blockByName.get(word);
    if (!node) {
      kind = 'capability';
      const named = t.capsByName.get(word);
      if (named) {
        // The last capability of that name other than cap itself.
        for (let i = named.length - 1; i >= 0; i--) {
          if (named[i] !== cap) { node = named[i]; break; }
        }
      }
    }
    // WHY: a signature often names one type several times; the reference
    // record is made only for its first mention.
    if (node && !seen.has(node)) {
      seen.add(node);
      refs.push({ kind, node });
    }
  };
  eachSignatureWord(cap.methods, take);
  return refs;
}

/**
 * Calls fn(word) for every identifier in the signatures, in order, repeats
 * included: an ASCII letter or underscore, then letters, digits and
 * underscores; anything else (a leading digit too) is skipped.
 * @param {Iterable<unknown>} signatures texts; anything else is read as its String() (null and undefined as '')
 * @param {(word: string) => void} fn
 */
export function eachSignatureWord(signatures, fn) {
  for (const raw of signatures) {
    const sig = String(raw ?? '');
    let i = 0;
    while (i < sig.length) {
      if (isIdentStart(sig.charCodeAt(i))) {
        let j = i + 1;
        while (j < sig.length && isIdentPart(sig.charCodeAt(j))) j++;
        fn(sig.slice(i, j));
        i = j;
      } else {
        i++;
      }
    }
  }
}

/**
 * Blocks and capabilities named in a capability's signatures, once each, in order of mention.
 * @param {Capability} cap
 */
export function methodTypeRefs(cap) {
  return signatureRefs(cap, derivationTables());
}

// The edges each record starts, by kind of record; each calls
// visit(kind, aKind, a, bKind, b) per edge, `t` being the pass's tables.

/**
 * The inherit edge of block b, when its parent exists.
 * @param {Block} b
 * @param {Tables} t
 * @param {Visit} visit
 */
export function parentEdgeOf(b, t, visit) {
  const parent = b.parentId ? t.blocks.get(b.parentId) : undefined;
  if (parent) visit('inherit', 'block', b, 'block', parent);
}

/**
 * The uses edges of block b's reference props: one per target, in prop order, none to itself.
 * @param {Block} b
 * @param {Tables} t
 * @param {Visit} visit
 */
export function propEdgesOf(b, t, visit) {
  /** @type {EndRecord[] | null} */
  let targets = null;
  for (const p of b.props) {
    if (!p.refId || !REF_TYPES.has(p.type)) continue;
    const node = refNode(p, t);
    if (!node || node === b) continue;
    // One edge per (block, target), however many props point there.
    // WHY: a block has few props; a short list beats a set per block.
    targets ??= [];
    if (targets.includes(node)) continue;
    targets.push(node);
    visit('uses', 'block', b, refKindOf(p), node);
  }
}

/**
 * The impl edge of an implementation pair, from the capability to the block, when both exist.
 * @param {Implementation} pair
 * @param {Tables} t
 * @param {Visit} visit
 */
export function pairEdgeOf(pair, t, visit) {
  const b = t.blocks.get(pair.blockId);
  const c = t.caps.get(pair.capabilityId);
  if (b && c) visit('impl', 'capability', c, 'block', b);
}

/**
 * The uses edges of capability c's signatures, once per node named, in order of mention.
 * @param {Capability} c
 * @param {Tables} t
 * @param {Visit} visit
 * @param {SignatureRef[]} [refs] c's references, when worked out already
 */
export function signatureEdgesOf(c, t, visit, refs = signatureRefs(c, t)) {
  for (const ref of refs) visit('uses', 'capability', c, ref.kind, ref.node);
}

/**
 * Calls visit(kind, aKind, a, bKind, b) for every architecture edge, in the
 * order of the edge list: inherit, impl, prop uses, signature uses.
 * @param {Tables} t
 * @param {Visit} visit
 */
function eachArchEdge(t, visit) {
  for (const b of state.blocks) parentEdgeOf(b, t, visit);
  for (const pair of state.implementations) pairEdgeOf(pair, t, visit);
  for (const b of state.blocks) propEdgesOf(b, t, visit);
  state.capabilities.forEach((c, i) => signatureEdgesOf(c, t, visit, sigRefsAt(t, c, i)));
}

/**
 * The edge record of an architecture edge, as archEdges lists it.
 * @type {(...edge: Parameters<Visit>) => ArchEdge}
 */
export function archEdgeRecord(kind, aKind, a, bKind, b) {
  return { aKind, aId: a.id, aPkg: a.packageId ?? null, bKind, bId: b.id, bPkg: b.packageId ?? null, kind };
}

/**
 * The bucket dependency an architecture edge makes, as [from, to] bucket
 * ids, or null when it stays inside one bucket or lacks one. An impl edge
 * runs from the capability to the block, but makes the block's bucket
 * depend on the capability's.
 * @param {ArchEdge} e
 * @returns {[string, string] | null}
 */
export function edgeDependency(e) {
  const [from, to] = e.kind === 'impl' ? [e.bPkg, e.aPkg] : [e.aPkg, e.bPkg];
  return !from || !to || from === to ? null : [from, to];
}

// `ends`, when given, receives the two records of every edge in turn.
/**
 * @param {Tables} t
 * @param {EndRecord[] | null} [ends]
 */
function archEdgesWith(t, ends = null) {
  /** @type {ArchEdge[]} */
  const edges = [];
  eachArchEdge(t, (kind, aKind, a, bKind, b) => {
    edges.push(archEdgeRecord(kind, aKind, a, bKind, b));
    if (ends) ends.push(a, b);
  });
  return edges;
}

/** inherit, impl, prop uses, then signature uses edges, each group in document order. */
export function archEdges() {
  return archEdgesWith(derivationTables());
}

/**
 * A table of dependency records: recordOf(from, to) answers the record of
 * (from, to), made on first use, or null when the relation stays inside one
 * bucket or lacks a bucket; `records` lists them in order of first use.
 * @overload
 * @param {true} withReasons
 * @returns {DependencyTable<ReasonedDependency>}
 */
/**
 * @overload
 * @param {false} withReasons
 * @returns {DependencyTable<Dependency>}
 */
/**
 * @param {boolean} withReasons
 * @returns {DependencyTable<Dependency>}
 */
function dependencyTable(withReasons) {
  /** @type {Dependency[]} */
  const records = [];
  /** @type {Map<string, Map<string, Dependency>>} */
  const byPair = new Map();
  /**
   * @param {string | null} from
   * @param {string | null} to
   */
  const recordOf = (from, to) => {
    if (!from || !to || from === to) return null;
    let row = byPair.get(from);
    if (!row) byPair.set(from, (row = new Map()));
    /** @type {Dependency | ReasonedDependency | undefined} */
    let rec = row.get(to);
    if (!rec) {
      rec = withReasons ? { from, to, reasons: [], circular: false } : { from, to, circular: false };
      row.set(to, rec);
      records.push(rec);
    }
    return rec;
  };
  return { records, byPair, recordOf };
}

/** @param {Tables} t */
function packageDepEdgesWith(t) {
  const { records, recordOf } = dependencyTable(true);
  for (const b of state.blocks) {
    const parent = b.parentId ? t.blocks.get(b.parentId) : undefined;
    if (parent) recordOf(b.packageId, parent.packageId)?.reasons.push(`${b.name} extends ${parent.name}`);
    for (const p of b.props) {
      if (!p.refId || !REF_TYPES.has(p.type)) continue;
      const node = refNode(p, t);
      if (node) recordOf(b.packageId, node.packageId)?.reasons.push(`${b.name}.${p.name} → ${node.name}`);
    }
  }
  for (const pair of state.implementations) {
    const b = t.blocks.get(pair.blockId);
    const c = t.caps.get(pair.capabilityId);
    if (b && c) recordOf(b.packageId, c.packageId)?.reasons.push(`${b.name} implements ${c.name}`);
  }
  state.capabilities.forEach((c, i) => {
    for (const ref of sigRefsAt(t, c, i)) {
      recordOf(c.packageId, ref.node.packageId)?.reasons.push(`${c.name} references ${ref.node.name}`);
    }
  });
  markCircular(records);
  return records;
}

/**
 * The records of packageDepEdgesWith, without reasons, from the architecture
 * edges of the same pass (`arch`, with their end records `ends`).
 * WHY: those edges hold every member relation that makes a dependency, so the
 * document need not be walked again. A dependency is recorded where its first
 * relation is met: block by block its extends relation, then its props (the
 * edges drop repeated and self references, which add no new pair), then
 * implementations (bucket of the block to bucket of the capability), then
 * signatures. The edges list extends and prop uses in two separate groups,
 * each in block order, so the two are walked side by side.
 * @param {ArchEdge[]} arch
 * @param {EndRecord[]} ends
 */
function packageDepsFromArch(arch, ends) {
  const { records, recordOf } = dependencyTable(false);
  const n = arch.length;
  let i = 0;
  while (i < n && arch[i].kind === 'inherit') i++;
  const inheritEnd = i;
  while (i < n && arch[i].kind === 'impl') i++;
  const implEnd = i;
  while (i < n && arch[i].aKind === 'block') i++;
  const blockUsesEnd = i;
  let inherit = 0;
  let uses = implEnd;
  for (const b of state.blocks) {
    if (inherit < inheritEnd && ends[2 * inherit] === b) {
      recordOf(arch[inherit].aPkg, arch[inherit].bPkg);
      inherit++;
    }
    while (uses < blockUsesEnd && ends[2 * uses] === b) {
      recordOf(arch[uses].aPkg, arch[uses].bPkg);
      uses++;
    }
  }
  for (let k = inheritEnd; k < implEnd; k++) recordOf(arch[k].bPkg, arch[k].aPkg);
  for (let k = blockUsesEnd; k < n; k++) recordOf(arch[k].aPkg, arch[k].bPkg);
  markCircular(records);
  return records;
}

// A dependency is circular when its target reaches its source again, that is
// exactly when both buckets lie in one strongly connected component (from and
// to always differ).
/** @param {Dependency[]} records */
function markCircular(records) {
  const component = bucketComponents(records);
  for (const rec of records) rec.circular = component.get(rec.from) === component.get(rec.to);
}

/**
 * The strongly connected components of the graph that the dependency
 * records ({from, to}) make: Map bucket id -> a number naming its component.
 * WHY: components take one linear pass (Kosaraju, with explicit stacks over
 * numbered buckets) where a walk per dependency would be quadratic.
 * @param {readonly {from: string, to: string}[]} records
 * @returns {Map<string, number>}
 */
export function bucketComponents(records) {
  const { ids, from, to } = numberedGraph(records);
  const finished = finishingOrder(adjacency(ids.length, from, to));
  const component = componentsOf(adjacency(ids.length, to, from), finished);
  /** @type {Map<string, number>} */
  const out = new Map();
  for (let v = 0; v < ids.length; v++) out.set(ids[v], component[v]);
  return out;
}

/**
 * The dependency records as a graph over numbered buckets: `ids` the bucket
 * ids in order of first mention (bucket v is ids[v]), and the two ends of
 * record i at from[i] and to[i].
 * @param {readonly {from: string, to: string}[]} records
 * @returns {{ids: string[], from: Int32Array, to: Int32Array}}
 */
function numberedGraph(records) {
  /** @type {Map<string, number>} */
  const number = new Map();
  /** @type {string[]} */
  const ids = [];
  /** @param {string} id */
  const numberOf = (id) => {
    let n = number.get(id);
    if (n === undefined) {
      n = ids.length;
      number.set(id, n);
      ids.push(id);
    }
    return n;
  };
  const m = records.length;
  const from = new Int32Array(m);
  const to = new Int32Array(m);
  for (let i = 0; i < m; i++) {
    from[i] = numberOf(records[i].from);
    to[i] = numberOf(records[i].to);
  }
  return { ids, from, to };
}

/**
 * The edges src[i] -> dst[i] between n numbered nodes as adjacency lists, each
 * in edge order: the nodes following v are out[start[v]] to out[start[v + 1] - 1].
 * @typedef {{start: Int32Array, out: Int32Array}} Adjacency
 */

/**
 * @param {number} n
 * @param {Int32Array} src
 * @param {Int32Array} dst
 * @returns {Adjacency}
 */
function adjacency(n, src, dst) {
  const m = src.length;
  const start = new Int32Array(n + 1);
  for (let i = 0; i < m; i++) start[src[i] + 1]++;
  for (let v = 0; v < n; v++) start[v + 1] += start[v];
  const fill = start.slice(0, n);
  const out = new Int32Array(m);
  for (let i = 0; i < m; i++) out[fill[src[i]]++] = dst[i];
  return { start, out };
}

/**
 * The first pass: the nodes in the order in which depth-first walks, started
 * from each unseen node in turn, finish them.
 * @param {Adjacency} fwd
 * @returns {Int32Array}
 */
function finishingOrder(fwd) {
  const n = fwd.start.length - 1;
  const finished = new Int32Array(n);
  let done = 0;
  const seen = new Uint8Array(n);
  const stack = new Int32Array(n);
  const next = new Int32Array(n);
  for (let s = 0; s < n; s++) {
    if (seen[s]) continue;
    seen[s] = 1;
    let top = 0;
    stack[0] = s;
    next[s] = fwd.start[s];
    while (top >= 0) {
      const v = stack[top];
      if (next[v] < fwd.start[v + 1]) {
        const w = fwd.out[next[v]++];
        if (!seen[w]) {
          seen[w] = 1;
          next[w] = fwd.start[w];
          stack[++top] = w;
        }
      } else {
        finished[done++] = v;
        top--;
      }
    }
  }
  return finished;
}

/**
 * The second pass: walks of the reversed graph `back` from each node not yet
 * reached, in reverse finishing order; the nodes a walk reaches first form
 * one component, named by the node it started from. Answers each node's
 * component.
 * @param {Adjacency} back
 * @param {Int32Array} finished
 * @returns {Int32Array}
 */
function componentsOf(back, finished) {
  const n = finished.length;
  const component = new Int32Array(n).fill(-1);
  const stack = new Int32Array(n);
  for (let i = n - 1; i >= 0; i--) {
    const root = finished[i];
    if (component[root] >= 0) continue;
    component[root] = root;
    let top = 0;
    stack[0] = root;
    while (top >= 0) {
      const v = stack[top--];
      for (let e = back.start[v]; e < back.start[v + 1]; e++) {
        const w = back.out[e];
        if (component[w] < 0) { component[w] = root; stack[++top] = w; }
      }
    }
  }
  return component;
}

/**
 * Bucket dependencies with reasons, in order of first discovery, circular ones marked.
 * @returns {BucketDependency[]}
 */
export function packageDepEdges() {
  return packageDepEdgesWith(derivationTables());
}

/**
 * Both edge lists of the current document from one pass over it:
 * {arch: archEdges(), archEnds, packageDeps, blocksById, capsById}. archEnds
 * holds the records at the two ends of each architecture edge (those of edge
 * i at 2i and 2i + 1); packageDeps are the records of packageDepEdges() in the
 * same order and with the same circular marks, but without their reasons;
 * blocksById and capsById map each id to its first record, as the lookups do.
 * WHY: a repaint needs both lists, the end records and the id tables, and
 * never the reason texts; one pass shares the tables and the scan of every
 * signature, and builds no texts.
 */
export function edgeLists() {
  const t = derivationTables();
  /** @type {EndRecord[]} */
  const archEnds = [];
  const arch = archEdgesWith(t, archEnds);
  return {
    arch,
    archEnds,
    packageDeps: packageDepsFromArch(arch, archEnds),
    blocksById: t.blocks,
    capsById: t.caps,
  };
}

/**
 * The architecture edges as links between records, for the focus view: each
 * edge calls link(a, aKind, b, bKind).
 * WHY: the focus view needs only adjacency; skipping the edge records and key
 * texts keeps a repaint cheap.
 * @param {(a: EndRecord, aKind: EndKind, b: EndRecord, bKind: EndKind) => void} link
 */
export function eachArchLink(link) {
  eachArchEdge(derivationTables(), (kind, aKind, a, bKind, b) => link(a, aKind, b, bKind));
}

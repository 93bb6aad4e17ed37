// Architecture edges between blocks and capabilities, the names that method
// signatures reference, and the bucket dependencies derived from them.

import { state, ui } from './state.js';
import { REF_TYPES } from './types.js';

/** @import { Capability } from './records.js' */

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

/** Key of a card in the focus view's node map, e.g. block:b_3. */
export function nodeKey(kind, id) {
  return `${kind}:${id}`;
}

// WHY: one id table per derivation instead of a lookup per reference keeps a
// whole-design pass linear; built afresh on every call, so never stale.
function firstById(list) {
  const byId = new Map();
  for (const rec of list) if (!byId.has(rec.id)) byId.set(rec.id, rec);
  return byId;
}

/**
 * Document tables shared by one derivation pass: {blocks, caps} (id -> first
 * record), {blockByName, capsByName} (the names signatures may reference)
 * and `sigRefs`, the signature references worked out so far by position.
 */
export function derivationTables() {
  const blocks = firstById(state.blocks);
  const caps = firstById(state.capabilities);
  // Names for signature references: every block by name (last wins), and every
  // capability by name in document order, so one capability can skip itself.
  const blockByName = new Map();
  for (const b of state.blocks) blockByName.set(b.name, b);
  const capsByName = new Map();
  for (const c of state.capabilities) {
    const same = capsByName.get(c.name);
    if (same) same.push(c); else capsByName.set(c.name, [c]);
  }
  return { blocks, caps, blockByName, capsByName, sigRefs: [] };
}

/** Signature references of the capability at position i, worked out once per pass. */
function sigRefsAt(t, c, i) {
  return (t.sigRefs[i] ??= signatureRefs(c, t));
}

/** The node a prop references, or undefined; propRefTarget over the pass's tables. */
function refNode(p, t) {
  if (!p.refId) return undefined;
  return p.refKind === 'capability' ? t.caps.get(p.refId) : t.blocks.get(p.refId);
}

const refKindOf = (p) => (p.refKind === 'capability' ? 'capability' : 'block');

function isIdentStart(c) {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
}

function isIdentPart(c) {
  return isIdentStart(c) || (c >= 48 && c <= 57);
}

/** @param {Capability} cap */
function signatureRefs(cap, t) {
  const refs = [];
  const seen = new Set();
  const take = (word) => {
    let kind = 'block';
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

/** The inherit edge of block b, when its parent exists. */
export function parentEdgeOf(b, t, visit) {
  const parent = b.parentId ? t.blocks.get(b.parentId) : undefined;
  if (parent) visit('inherit', 'block', b, 'block', parent);
}

/** The uses edges of block b's reference props: one per target, in prop order, none to itself. */
export function propEdgesOf(b, t, visit) {
  /** @type {object[] | null} */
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

/** The impl edge of an implementation pair, from the capability to the block, when both exist. */
export function pairEdgeOf(pair, t, visit) {
  const b = t.blocks.get(pair.blockId);
  const c = t.caps.get(pair.capabilityId);
  if (b && c) visit('impl', 'capability', c, 'block', b);
}

/** The uses edges of capability c's signatures, once per node named, in order of mention. */
export function signatureEdgesOf(c, t, visit, refs = signatureRefs(c, t)) {
  for (const ref of refs) visit('uses', 'capability', c, ref.kind, ref.node);
}

/**
 * Calls visit(kind, aKind, a, bKind, b) for every architecture edge, in the
 * order of the edge list: inherit, impl, prop uses, signature uses.
 */
function eachArchEdge(t, visit) {
  for (const b of state.blocks) parentEdgeOf(b, t, visit);
  for (const pair of state.implementations) pairEdgeOf(pair, t, visit);
  for (const b of state.blocks) propEdgesOf(b, t, visit);
  state.capabilities.forEach((c, i) => signatureEdgesOf(c, t, visit, sigRefsAt(t, c, i)));
}

/** The edge record of an architecture edge, as archEdges lists it. */
export function archEdgeRecord(kind, aKind, a, bKind, b) {
  return { aKind, aId: a.id, aPkg: a.packageId ?? null, bKind, bId: b.id, bPkg: b.packageId ?? null, kind };
}

/**
 * The bucket dependency an architecture edge makes, as [from, to] bucket
 * ids, or null when it stays inside one bucket or lacks one. An impl edge
 * runs from the capability to the block, but makes the block's bucket
 * depend on the capability's.
 */
export function edgeDependency(e) {
  const [from, to] = e.kind === 'impl' ? [e.bPkg, e.aPkg] : [e.aPkg, e.bPkg];
  return !from || !to || from === to ? null : [from, to];
}

// `ends`, when given, receives the two records of every edge in turn.
/**
 * @param {any} t
 * @param {object[] | null} [ends]
 */
function archEdgesWith(t, ends = null) {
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
 */
function dependencyTable(withReasons) {
  const records = [];
  const byPair = new Map();
  const recordOf = (from, to) => {
    if (!from || !to || from === to) return null;
    let row = byPair.get(from);
    if (!row) byPair.set(from, (row = new Map()));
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
function markCircular(records) {
  const component = bucketComponents(records);
  for (const rec of records) rec.circular = component.get(rec.from) === component.get(rec.to);
}

/**
 * The strongly connected components of the graph that the dependency
 * records ({from, to}) make: Map bucket id -> a number naming its component.
 * WHY: components take one linear pass (Kosaraju, with explicit stacks over
 * numbered buckets) where a walk per dependency would be quadratic.
 */
export function bucketComponents(records) {
  const number = new Map();
  const ids = [];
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
  const n = ids.length;
  // Adjacency both ways, each list in record order.
  const adjacency = (src, dst) => {
    const start = new Int32Array(n + 1);
    for (let i = 0; i < m; i++) start[src[i] + 1]++;
    for (let v = 0; v < n; v++) start[v + 1] += start[v];
    const fill = start.slice(0, n);
    const out = new Int32Array(m);
    for (let i = 0; i < m; i++) out[fill[src[i]]++] = dst[i];
    return { start, out };
  };
  const fwd = adjacency(from, to);
  const back = adjacency(to, from);
  // Pass 1: buckets in order of finishing a depth-first walk.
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
  // Pass 2: the reversed graph in reverse finishing order.
  const component = new Int32Array(n).fill(-1);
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
  const out = new Map();
  for (let v = 0; v < n; v++) out.set(ids[v], component[v]);
  return out;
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
 */
export function eachArchLink(link) {
  eachArchEdge(derivationTables(), (kind, aKind, a, bKind, b) => link(a, aKind, b, bKind));
}

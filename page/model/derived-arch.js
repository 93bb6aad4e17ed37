// The architecture's derived results kept for the current document, and how
// one change of the document brings them up to date: the edge lists, made of
// the edges each record starts; the bucket dependencies in order of first
// discovery; the indexes of who refers to whom by id and by name. An edit
// recomputes only the records it reaches and tells which cards and edges it
// changed (see updateArch).
// WHY: after an edit of one block of a large design, deriving every edge
// and dependency again took longer than a frame may.

import { state } from './state.js';
import {
  derivationTables, parentEdgeOf, propEdgesOf, pairEdgeOf, signatureEdgesOf, archEdgeRecord,
  edgeDependency, bucketComponents, eachSignatureWord,
} from './dependencies.js';
import { implementationsByBlock } from './inheritance.js';

/** Fields of a card record that no architecture derivation reads. */
export const FREE_FIELDS = new Set(['x', 'y', 'description', 'notes', 'extras']);
/** Fields each kind of card record is derived from; a field in neither set counts as all of them. */
const DERIVED = {
  block: new Set(['name', 'parentId', 'packageId', 'props']),
  capability: new Set(['name', 'packageId', 'methods']),
  package: new Set(['name']),
};

/**
 * The derived state for the document as it is now: results (lists, impls) and
 * what it takes to update them. Costs one pass over the document.
 */
/**
 * The lists views draw from, kept in step with the document.
 * @typedef {{arch: any[], archEnds: any[], packageDeps: any[], blocksById: Map<string, any>, capsById: Map<string, any>}} ArchLists
 */

export function buildArch() {
  const t = derivationTables();
  const k = {
    blocks: state.blocks.slice(),
    caps: state.capabilities.slice(),
    pairs: state.implementations.slice(),
    packages: state.packages.slice(),
    t,
    packagesById: firstById(state.packages),
    // The edges each record starts, as entries {edge, a, b, dep, owner, section, sub}.
    parentSeg: new Map(),
    propSeg: new Map(),
    pairSeg: new Map(),
    sigSeg: new Map(),
    // What each card record was registered under: {kind, name, pkg, refs, parent, words}.
    known: new Map(),
    // id or word -> the records that refer to it.
    refUsers: new Map(),
    children: new Map(),
    wordUsers: new Map(),
    pairsOf: new Map(),
    // Bucket dependencies: key -> {key, rec, owners: [entry], first: entry}; rec -> the same.
    deps: new Map(),
    depOf: new Map(),
    // Bucket id -> the buckets it depends on; -> its strongly connected component.
    next: new Map(),
    component: /** @type {Map<string, number> | null} */ (null),
    // WHY: filled in before buildArch returns; the cast tells the checker so.
    lists: /** @type {ArchLists} */ (/** @type {unknown} */ (null)),
    impls: implementationsByBlock(),
  };
  for (const p of state.packages) register(k, 'package', p);
  for (const b of state.blocks) {
    register(k, 'block', b);
    k.parentSeg.set(b, segment((v) => parentEdgeOf(b, t, v), null, b, 0, 0));
    k.propSeg.set(b, segment((v) => propEdgesOf(b, t, v), null, b, 0, 1));
  }
  for (const pair of state.implementations) {
    registerPair(k, pair);
    k.pairSeg.set(pair, segment((v) => pairEdgeOf(pair, t, v), null, pair, 1, 0));
  }
  for (const c of state.capabilities) {
    register(k, 'capability', c);
    k.sigSeg.set(c, segment((v) => signatureEdgesOf(c, t, v), null, c, 2, 0));
  }
  const records = [];
  const note = (e) => {
    if (!e.dep) return;
    let d = k.deps.get(e.dep);
    if (!d) {
      // WHY: an entry has a `dep` only when its edge makes a dependency.
      const [from, to] = /** @type {[string, string]} */ (edgeDependency(e.edge));
      d = { key: e.dep, rec: { from, to, circular: false }, owners: [], first: e, from, to };
      k.deps.set(e.dep, d);
      addTo(k.next, from, to);
      k.depOf.set(d.rec, d);
      records.push(d.rec);
    }
    d.owners.push(e);
  };
  // In the order dependencies are discovered: block by block its inherit
  // edge, then its prop edges; then the pairs; then the signatures.
  for (const b of state.blocks) {
    for (const e of k.parentSeg.get(b)) note(e);
    for (const e of k.propSeg.get(b)) note(e);
  }
  for (const pair of state.implementations) for (const e of k.pairSeg.get(pair)) note(e);
  for (const c of state.capabilities) for (const e of k.sigSeg.get(c)) note(e);
  const component = bucketComponents(records);
  for (const rec of records) rec.circular = component.get(rec.from) === component.get(rec.to);
  k.component = component;
  k.lists = { ...flatten(k), packageDeps: records, blocksById: t.blocks, capsById: t.caps };
  return k;
}

// ---- registering who refers to whom ----

// Index entries are short lists: a record is listed once under a key.
// WHY: a set per key made building the indexes of a large design slow.
function addTo(index, key, value) {
  const list = index.get(key);
  if (list) list.push(value); else index.set(key, [value]);
}

function removeFrom(index, key, value) {
  const list = index.get(key);
  if (!list) return;
  const at = list.indexOf(value);
  if (at >= 0) list.splice(at, 1);
  if (list.length === 0) index.delete(key);
}

function register(k, kind, rec) {
  /** @type {{kind: string, name: string, pkg: string | null, refs: string[], parent: string | null, words: string[]}} */
  const info = { kind, name: rec.name, pkg: rec.packageId ?? null, refs: [], parent: null, words: [] };
  if (kind === 'block') {
    info.parent = rec.parentId || null;
    if (info.parent) addTo(k.children, info.parent, rec);
    for (const p of rec.props) {
      if (!p.refId || info.refs.includes(p.refId)) continue;
      info.refs.push(p.refId);
      addTo(k.refUsers, p.refId, rec);
    }
  } else if (kind === 'capability') {
    const words = new Set();
    eachSignatureWord(rec.methods, (w) => words.add(w));
    info.words = [...words];
    for (const w of info.words) addTo(k.wordUsers, w, rec);
  }
  k.known.set(rec, info);
}

function unregister(k, rec) {
  const info = k.known.get(rec);
  if (!info) return;
  if (info.parent) removeFrom(k.children, info.parent, rec);
  for (const id of info.refs) removeFrom(k.refUsers, id, rec);
  for (const w of info.words) removeFrom(k.wordUsers, w, rec);
  k.known.delete(rec);
}

function registerPair(k, pair) {
  addTo(k.pairsOf, pair.blockId, pair);
  addTo(k.pairsOf, pair.capabilityId, pair);
}

function unregisterPair(k, pair) {
  removeFrom(k.pairsOf, pair.blockId, pair);
  removeFrom(k.pairsOf, pair.capabilityId, pair);
}

// ---- segments: the edges one record starts ----

/**
 * The entries of the edges that `run(visit)` reports, started by `owner` in
 * `section` (0 blocks, 1 pairs, 2 capabilities), numbered from `sub` within
 * it. An entry of `old` equal to a new edge is taken over, as long as the
 * order of those taken stays, so that an unchanged edge keeps its identity
 * (and the canvas its pixels).
 */
function segment(run, old, owner, section, sub) {
  const out = [];
  let from = 0;
  run((kind, aKind, a, bKind, b) => {
    const edge = archEdgeRecord(kind, aKind, a, bKind, b);
    if (old) {
      for (let j = from; j < old.length; j++) {
        if (sameEntry(old[j], edge, a, b)) {
          const e = old[j];
          e.sub = sub + out.length;
          out.push(e);
          from = j + 1;
          return;
        }
      }
    }
    const dep = edgeDependency(edge);
    out.push({ edge, a, b, dep: dep ? `${dep[0]}\u0000${dep[1]}` : null, owner, section, sub: sub + out.length });
  });
  return out;
}

function sameEntry(e, edge, a, b) {
  const o = e.edge;
  return e.a === a && e.b === b && o.kind === edge.kind && o.aKind === edge.aKind && o.bKind === edge.bKind
    && o.aId === edge.aId && o.bId === edge.bId && o.aPkg === edge.aPkg && o.bPkg === edge.bPkg;
}

/** The edge list and its end records from the segments, in archEdges order (inherit, impl, prop uses, signature uses). */
function flatten(k) {
  const arch = [];
  const archEnds = [];
  const take = (seg) => {
    for (const e of seg) {
      arch.push(e.edge);
      archEnds.push(e.a, e.b);
    }
  };
  for (const b of state.blocks) take(k.parentSeg.get(b));
  for (const pair of state.implementations) take(k.pairSeg.get(pair));
  for (const b of state.blocks) take(k.propSeg.get(b));
  for (const c of state.capabilities) take(k.sigSeg.get(c));
  return { arch, archEnds };
}

/** The groups of the edge list in order: each list of owners, and where their segments are kept. */
function groups(k) {
  return [
    [state.blocks, k.parentSeg], [state.implementations, k.pairSeg], [state.blocks, k.propSeg], [state.capabilities, k.sigSeg],
  ];
}

/**
 * Puts `now` in place of `old` as the segment of `owner` in `seg`, in the
 * segment map and in the edge list `lists` alike.
 */
function spliceSegment(k, lists, seg, owner, old, now) {
  if (now === NONE) seg.delete(owner); else seg.set(owner, now);
  if (old.length === 0 && now.length === 0) return;
  const at = old.length > 0 ? lists.arch.indexOf(old[0].edge) : insertionPoint(k, lists, seg, owner);
  const ends = [];
  for (const e of now) ends.push(e.a, e.b);
  lists.arch.splice(at, old.length, ...now.map((e) => e.edge));
  lists.archEnds.splice(2 * at, 2 * old.length, ...ends);
}

/** Where the edges of `owner` (in the segments `seg`) go in the edge list: before the next owner's that has any. */
function insertionPoint(k, lists, seg, owner) {
  const order = groups(k);
  let g = order.findIndex(([, s]) => s === seg);
  let i = order[g][0].indexOf(owner) + 1;
  for (; g < order.length; g++, i = 0) {
    const [owners, segs] = order[g];
    for (; i < owners.length; i++) {
      const next = segs.get(owners[i]);
      if (next && next.length > 0) return lists.arch.indexOf(next[0].edge);
    }
  }
  return lists.arch.length;
}

// ---- one change ----

/**
 * Brings the derived state `k` up to date with the document after the change
 * {lists: Set of list fields, records: Map record -> Set of fields or null
 * (all)}, as the history's notices describe it. Answers what changed:
 *   {cards, moved, added, removed: Sets of card records (blocks,
 *    capabilities, buckets) whose look, position, or presence changed;
 *    edgesAdded, edgesRemoved: Sets of edge records; packageDeps: whether the
 *    dependency list changed; members: whether a bucket's members may have;
 *    derived: whether anything but positions and free texts changed}
 * or null when the change is better met by building everything again (a
 * reordered list, a bucket list that changed other than at its end, a change
 * of many records).
 */
export function updateArch(k, change) {
  const diff = listDiffs(k, change);
  if (!diff) return null;
  const eff = {
    cards: new Set(), moved: new Set(), added: new Set(), removed: new Set(),
    edgesAdded: new Set(), edgesRemoved: new Set(), packageDeps: false, members: false, derived: false,
  };
  const touched = {
    segBlocks: new Set(), segCaps: new Set(), segPairs: new Set(), rowRoots: new Set(), labelIds: new Set(),
    names: new Set(), ids: new Set(), buckets: new Set(), incoming: [], members: false,
  };
  noteChangedRecords(k, change, diff, touched, eff);
  noteCameAndWent(k, diff, touched, eff);
  reachUsers(k, touched);
  followDocument(k, change, diff, touched, eff);
  reachUsers(k, touched);
  refreshLists(k, diff, touched);
  markCards(k, change, touched, eff);
  const { gone, came, lists } = updateEdges(k, diff, touched);
  for (const e of gone) eff.edgesRemoved.add(e.edge);
  for (const e of came) eff.edgesAdded.add(e.edge);

  const listsChanged = diff.blocks !== NO_DIFF || diff.caps !== NO_DIFF || diff.pairs !== NO_DIFF;
  if (lists || listsChanged) {
    const packageDeps = updateDeps(k, gone, came);
    eff.packageDeps = packageDeps !== k.lists.packageDeps;
    const edges = lists ?? k.lists;
    k.lists = { arch: edges.arch, archEnds: edges.archEnds, packageDeps, blocksById: k.t.blocks, capsById: k.t.caps };
  }
  const { members } = touched;
  eff.members = members || diff.packages !== NO_DIFF;
  eff.derived = eff.cards.size + eff.added.size + eff.removed.size + eff.edgesAdded.size + eff.edgesRemoved.size > 0
    || members || diff.packages !== NO_DIFF;
  return eff;
}

// How each derived list differs from the document's, by its key in `k`; null
// when the change is better met by building everything again.
function listDiffs(k, change) {
  const diff = {};
  for (const [field, key] of LISTS) {
    if (!change.lists.has(field)) {
      if (state[field].length !== k[key].length) return null;
      diff[key] = NO_DIFF;
      continue;
    }
    const d = listDiff(k[key], state[field]);
    if (!d) return null;
    diff[key] = d;
  }
  if (!tailOnly(k.packages, diff.packages)) return null;
  const size = state.blocks.length + state.capabilities.length;
  let count = 0;
  for (const rec of change.records.keys()) if (k.known.has(rec)) count++;
  for (const key of Object.keys(diff)) count += diff[key].added.length + diff[key].removed.length;
  if (count > 64 + size / 4) return null;
  return diff;
}

// Records whose fields changed: what of them to derive again.
function noteChangedRecords(k, change, diff, touched, eff) {
  const { segBlocks, segCaps, rowRoots, labelIds, names, buckets, incoming } = touched;
  for (const [rec, fields] of change.records) {
    const info = k.known.get(rec);
    if (!info || diff.blocks.removedSet?.has(rec) || diff.caps.removedSet?.has(rec)
      || diff.packages.removedSet?.has(rec)) continue;
    const all = fields === null || [...fields].some((f) => !FREE_FIELDS.has(f) && !DERIVED[info.kind].has(f));
    const has = (f) => all || fields.has(f);
    if (has('x') || has('y')) eff.moved.add(rec);
    if (info.kind === 'package') {
      if (has('name')) {
        eff.cards.add(rec);
        buckets.add(rec.id);
        touched.members = touched.members || all;
      }
      continue;
    }
    if (has('name')) {
      names.add(info.name).add(rec.name);
      labelIds.add(rec.id);
      buckets.add(info.pkg).add(rec.packageId);
      eff.cards.add(rec);
    }
    if (has('packageId')) {
      buckets.add(info.pkg).add(rec.packageId);
      touched.members = true;
      incoming.push(rec);
      eff.cards.add(rec);
    }
    if (info.kind === 'block') {
      if (has('props') || has('parentId') || has('packageId')) segBlocks.add(rec);
      if (has('props') || has('parentId')) {
        rowRoots.add(rec);
        eff.cards.add(rec);
      }
    } else {
      if (has('methods') || has('packageId')) segCaps.add(rec);
      if (has('methods')) eff.cards.add(rec);
      // A capability's signatures and name show in the rows of its implementers.
      if (has('methods') || has('name')) for (const pair of k.pairsOf.get(rec.id) ?? []) rowRoots.add(pair.blockId);
    }
  }
}

// Records that came or went.
function noteCameAndWent(k, diff, touched, eff) {
  const { segBlocks, segCaps, segPairs, rowRoots, names, ids, buckets } = touched;
  for (const [key, kind] of [['blocks', 'block'], ['caps', 'capability']]) {
    for (const rec of diff[key].removed) {
      const info = k.known.get(rec);
      names.add(info.name);
      ids.add(rec.id);
      buckets.add(info.pkg);
      eff.removed.add(rec);
    }
    for (const rec of diff[key].added) {
      names.add(rec.name);
      ids.add(rec.id);
      buckets.add(rec.packageId ?? null);
      eff.added.add(rec);
      if (kind === 'block') {
        segBlocks.add(rec);
        rowRoots.add(rec);
      } else {
        segCaps.add(rec);
      }
    }
    if (diff[key].added.length + diff[key].removed.length > 0) touched.members = true;
  }
  for (const pair of diff.pairs.removed) rowRoots.add(pair.blockId);
  for (const pair of diff.pairs.added) {
    segPairs.add(pair);
    rowRoots.add(pair.blockId);
  }
  for (const p of diff.packages.removed) { eff.removed.add(p); buckets.add(p.id); }
  for (const p of diff.packages.added) { eff.added.add(p); buckets.add(p.id); }
}

// Who refers to what came, went, or moved to another bucket.
function reachUsers(k, touched) {
  const { segBlocks, segPairs, rowRoots, labelIds, names, ids, incoming } = touched;
  for (const id of ids) {
    for (const b of k.refUsers.get(id) ?? []) { segBlocks.add(b); labelIds.add(id); }
    for (const b of k.children.get(id) ?? []) { segBlocks.add(b); rowRoots.add(b); }
    for (const pair of k.pairsOf.get(id) ?? []) { segPairs.add(pair); rowRoots.add(pair.blockId); }
  }
  for (const rec of incoming) {
    for (const b of k.refUsers.get(rec.id) ?? []) segBlocks.add(b);
    for (const b of k.children.get(rec.id) ?? []) segBlocks.add(b);
    for (const pair of k.pairsOf.get(rec.id) ?? []) segPairs.add(pair);
    names.add(rec.name).add(k.known.get(rec)?.name);
  }
}

// The registers follow the document.
function followDocument(k, change, diff, touched, eff) {
  for (const [key, kind] of [['blocks', 'block'], ['caps', 'capability'], ['packages', 'package']]) {
    for (const rec of diff[key].removed) unregister(k, rec);
    for (const rec of diff[key].added) register(k, kind, rec);
  }
  for (const pair of diff.pairs.removed) unregisterPair(k, pair);
  for (const pair of diff.pairs.added) registerPair(k, pair);
  for (const [rec, fields] of change.records) {
    const info = k.known.get(rec);
    if (!info || eff.added.has(rec)) continue;
    if (fields === null || [...fields].some((f) => !FREE_FIELDS.has(f))) {
      unregister(k, rec);
      register(k, info.kind, rec);
    }
  }
}

// The derived lists, lookups and names follow the document.
function refreshLists(k, diff, touched) {
  const { segCaps, names } = touched;
  for (const key of ['blocks', 'caps', 'pairs', 'packages']) k[key] = state[LIST_OF[key]].slice();
  patchIds(k.t.blocks, diff.blocks);
  patchIds(k.t.caps, diff.caps);
  patchIds(k.packagesById, diff.packages);
  if (diff.pairs !== NO_DIFF) k.impls = implementationsByBlock();
  names.delete(undefined);
  if (names.size > 0) {
    refreshNames(k, names);
    for (const name of names) for (const c of k.wordUsers.get(name) ?? []) segCaps.add(c);
  }
}

// The cards whose look changed.
function markCards(k, change, touched, eff) {
  // Rows: the blocks reached, and everything that inherits from them.
  const rowBlocks = descendants(k, [...touched.rowRoots].map((b) => (typeof b === 'string' ? k.t.blocks.get(b) : b)));
  for (const b of rowBlocks) eff.cards.add(b);
  // Type labels name the nodes props point at: their holders and heirs show them.
  const holders = [];
  for (const id of touched.labelIds) for (const b of k.refUsers.get(id) ?? []) holders.push(b);
  for (const b of descendants(k, holders)) eff.cards.add(b);
  // Bucket cards list their members; a renamed bucket shows on each member's tag.
  for (const id of touched.buckets) {
    const p = id === null || id === undefined ? undefined : k.packagesById.get(id);
    if (p) eff.cards.add(p);
  }
  for (const [rec, fields] of change.records) {
    if (k.known.get(rec)?.kind !== 'package' || !(fields === null || fields.has('name'))) continue;
    for (const b of state.blocks) if (b.packageId === rec.id) eff.cards.add(b);
    for (const c of state.capabilities) if (c.packageId === rec.id) eff.cards.add(c);
  }
  for (const rec of eff.removed) eff.cards.delete(rec);
}

// The edges: each segment recomputed in place in a copy of the edge list
// (null when none changed); the edge entries gone and come.
function updateEdges(k, diff, touched) {
  const gone = [];
  const came = [];
  /** @type {{arch: any[], archEnds: any[]} | null} */
  let lists = null;
  const replace = (seg, owner, run, section, sub) => {
    const old = seg.get(owner) ?? NONE;
    const now = run ? segment(run, old, owner, section, sub) : NONE;
    if (old.length === now.length && old.every((e, i) => e === now[i])) {
      if (now === NONE) seg.delete(owner); else seg.set(owner, now);
      return;
    }
    for (const e of old) if (!now.includes(e)) gone.push(e);
    for (const e of now) if (!old.includes(e)) came.push(e);
    lists ??= { arch: k.lists.arch.slice(), archEnds: k.lists.archEnds.slice() };
    spliceSegment(k, lists, seg, owner, old, now);
  };
  const t = k.t;
  for (const b of diff.blocks.removed) { replace(k.parentSeg, b, null); replace(k.propSeg, b, null); }
  for (const c of diff.caps.removed) replace(k.sigSeg, c, null);
  for (const pair of diff.pairs.removed) replace(k.pairSeg, pair, null);
  for (const b of touched.segBlocks) {
    if (!k.known.has(b)) continue;
    replace(k.parentSeg, b, (v) => parentEdgeOf(b, t, v), 0, 0);
    replace(k.propSeg, b, (v) => propEdgesOf(b, t, v), 0, 1);
  }
  for (const pair of touched.segPairs) {
    if (!diff.pairs.removedSet?.has(pair)) replace(k.pairSeg, pair, (v) => pairEdgeOf(pair, t, v), 1, 0);
  }
  for (const c of touched.segCaps) if (k.known.has(c)) replace(k.sigSeg, c, (v) => signatureEdgesOf(c, t, v), 2, 0);
  return { gone, came, lists };
}

/** @type {readonly any[]} */
const NONE = Object.freeze([]);
const NO_DIFF = Object.freeze({ added: NONE, removed: NONE, removedSet: null });
const LISTS = [['blocks', 'blocks'], ['capabilities', 'caps'], ['implementations', 'pairs'], ['packages', 'packages']];
const LIST_OF = { blocks: 'blocks', caps: 'capabilities', pairs: 'implementations', packages: 'packages' };

/**
 * The records added to and removed from a list, or null when the records in
 * both keep a different order (or a record is listed twice).
 * WHY: an edit adds or removes a few records in one place; the unchanged
 * start and end of the list are passed over without a lookup.
 */
function listDiff(before, after) {
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start++;
  let endB = before.length;
  let endA = after.length;
  while (endB > start && endA > start && before[endB - 1] === after[endA - 1]) { endB--; endA--; }
  const midB = before.slice(start, endB);
  const midA = after.slice(start, endA);
  const was = new Set(midB);
  const now = new Set(midA);
  if (was.size !== midB.length || now.size !== midA.length) return null;
  const added = midA.filter((r) => !was.has(r));
  const removed = midB.filter((r) => !now.has(r));
  let i = 0;
  let j = 0;
  for (;;) {
    while (i < midB.length && !now.has(midB[i])) i++;
    while (j < midA.length && !was.has(midA[j])) j++;
    if (i >= midB.length || j >= midA.length) break;
    if (midB[i] !== midA[j]) return null;
    i++;
    j++;
  }
  return { added, removed, removedSet: new Set(removed) };
}

/**
 * Whether buckets came and went only at the end of the list.
 * WHY: a bucket's colour follows its place; a bucket removed or added
 * anywhere else recolours every bucket after it and its members' tags.
 */
function tailOnly(before, d) {
  if (d === NO_DIFF) return true;
  const unchanged = before.length - d.removed.length;
  for (let i = 0; i < unchanged; i++) if (before[i] !== state.packages[i]) return false;
  return true;
}

function firstById(list) {
  const byId = new Map();
  for (const rec of list) if (!byId.has(rec.id)) byId.set(rec.id, rec);
  return byId;
}

/** Takes the records that came and went into the id table `byId`. */
function patchIds(byId, d) {
  for (const rec of d.removed) if (byId.get(rec.id) === rec) byId.delete(rec.id);
  for (const rec of d.added) if (!byId.has(rec.id)) byId.set(rec.id, rec);
}

/** Makes the name tables right again for the names given. */
function refreshNames(k, names) {
  const { blockByName, capsByName } = k.t;
  for (const n of names) {
    blockByName.delete(n);
    capsByName.delete(n);
  }
  for (const b of state.blocks) if (names.has(b.name)) blockByName.set(b.name, b);
  for (const c of state.capabilities) {
    if (!names.has(c.name)) continue;
    const same = capsByName.get(c.name);
    if (same) same.push(c); else capsByName.set(c.name, [c]);
  }
}

/** The blocks given (records; missing ones skipped) and every block that inherits from them. */
function descendants(k, roots) {
  const out = new Set();
  const queue = [];
  for (const b of roots) if (b && k.known.has(b) && !out.has(b)) { out.add(b); queue.push(b); }
  while (queue.length > 0) {
    const b = queue.pop();
    for (const child of k.children.get(b.id) ?? []) {
      if (!out.has(child)) { out.add(child); queue.push(child); }
    }
  }
  return out;
}

/**
 * A comparison of entries by the order in which bucket dependencies are
 * discovered: block by block (inherit edge, then prop edges), then pairs,
 * then capabilities, each in document order.
 */
function discoveryOrder() {
  const lists = [state.blocks, state.implementations, state.capabilities];
  // WHY: a change compares few entries; their owners are found by a scan
  // each, which is quicker than numbering every record of the design.
  const known = new Map();
  const pos = (section, owner) => {
    let at = known.get(owner);
    if (at === undefined) known.set(owner, (at = lists[section].indexOf(owner)));
    return at;
  };
  return (e1, e2) => e1.section - e2.section
    || (e1.owner === e2.owner ? e1.sub - e2.sub : pos(e1.section, e1.owner) - pos(e2.section, e2.owner));
}

/**
 * The bucket dependencies after the entries `gone` left and `came` joined:
 * the derived list itself when no dependency came, went or moved, else a new
 * list in which those that did are new records.
 */
function updateDeps(k, gone, came) {
  const touched = new Set();
  for (const e of gone) {
    if (!e.dep) continue;
    const d = k.deps.get(e.dep);
    const at = d.owners.indexOf(e);
    if (at >= 0) d.owners.splice(at, 1);
    touched.add(d);
  }
  for (const e of came) {
    if (!e.dep) continue;
    let d = k.deps.get(e.dep);
    if (!d) {
      // WHY: an entry has a `dep` only when its edge makes a dependency.
      const [from, to] = /** @type {[string, string]} */ (edgeDependency(e.edge));
      d = { key: e.dep, rec: null, owners: [], first: null, from, to };
      k.deps.set(e.dep, d);
      addTo(k.next, from, to);
    }
    d.owners.push(e);
    touched.add(d);
  }
  if (touched.size === 0) return k.lists.packageDeps;
  const before = discoveryOrder();
  const moved = [];
  const gained = [];
  const lost = [];
  for (const d of touched) {
    if (d.owners.length === 0) {
      k.deps.delete(d.key);
      removeFrom(k.next, d.from, d.to);
      if (d.rec) { moved.push(d); lost.push(d); }
      continue;
    }
    let first = d.owners[0];
    for (const e of d.owners) if (before(e, first) < 0) first = e;
    if (!d.rec) gained.push(d);
    if (!d.rec || first !== d.first) {
      d.first = first;
      moved.push(d);
    }
  }
  if (moved.length === 0) return k.lists.packageDeps;

  const list = k.lists.packageDeps.slice();
  for (const d of moved) {
    if (!d.rec) continue;
    list.splice(list.indexOf(d.rec), 1);
    k.depOf.delete(d.rec);
  }
  for (const d of moved) {
    if (!k.deps.has(d.key)) continue;
    const was = d.rec;
    d.rec = { from: was?.from ?? d.from, to: was?.to ?? d.to, circular: was?.circular ?? false };
    k.depOf.set(d.rec, d);
    // Before the first dependency whose first entry comes later.
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (before(k.depOf.get(list[mid]).first, d.first) < 0) lo = mid + 1; else hi = mid;
    }
    list.splice(lo, 0, d.rec);
  }
  if (componentsChange(k, gained, lost)) {
    const component = bucketComponents(list);
    k.component = component;
    for (let i = 0; i < list.length; i++) {
      const rec = list[i];
      const circular = component.get(rec.from) === component.get(rec.to);
      if (circular === rec.circular) continue;
      const d = k.depOf.get(rec);
      k.depOf.delete(rec);
      d.rec = { from: rec.from, to: rec.to, circular };
      k.depOf.set(d.rec, d);
      list[i] = d.rec;
    }
  } else {
    // The components stand: a new dependency is circular when it lies inside one.
    for (const d of gained) {
      const circular = k.component.get(d.from) === k.component.get(d.to) && k.component.has(d.from);
      if (circular !== d.rec.circular) d.rec.circular = circular;
    }
  }
  return list;
}

/**
 * Whether the dependencies `gained` and `lost` (already in and out of
 * k.deps) change which buckets lie on a cycle together.
 * WHY: working the components out again walks every dependency; most edits
 * add a dependency inside a component, or take one away whose buckets stay
 * joined by another way, which changes none.
 */
function componentsChange(k, gained, lost) {
  for (const d of lost) {
    if (!d.rec.circular) continue;
    // The component holds together while `from` still reaches `to`.
    if (!reaches(k, d.from, d.to)) return true;
  }
  for (const d of gained) {
    const cf = k.component.get(d.from);
    if (cf !== undefined && cf === k.component.get(d.to)) continue;
    // Joining two components closes a cycle when `to` already reaches `from`.
    if (reaches(k, d.to, d.from)) return true;
  }
  return false;
}

/** Whether bucket `to` can be reached from bucket `from` along the derived dependencies. */
function reaches(k, from, to) {
  const next = k.next;
  const seen = new Set([from]);
  const queue = [from];
  while (queue.length > 0) {
    const b = queue.pop();
    for (const c of next.get(b) ?? []) {
      if (c === to) return true;
      if (!seen.has(c)) { seen.add(c); queue.push(c); }
    }
  }
  return false;
}

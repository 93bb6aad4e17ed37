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

/** @import { AnyNode, Block, Capability, Card, Implementation, Package } from './records.js' */

/** Fields of a card record that no architecture derivation reads. */
export const FREE_FIELDS = new Set(['x', 'y', 'description', 'notes', 'extras']);
/** Fields each kind of card record is derived from; a field in neither set counts as all of them. */
const DERIVED = {
  block: new Set(['name', 'parentId', 'packageId', 'props']),
  capability: new Set(['name', 'packageId', 'methods']),
  package: new Set(['name']),
};

/** @typedef {keyof typeof DERIVED} CardKind */
/**
 * The document's tables one derivation pass shares (dependencies.js), kept up to date.
 * @typedef {ReturnType<typeof derivationTables>} Tables
 */
/**
 * An architecture edge, as archEdges lists it.
 * @typedef {ReturnType<typeof archEdgeRecord>} ArchEdge
 */
/**
 * A record at one end of an architecture edge.
 * @typedef {Block | Capability} EdgeEnd
 */
/**
 * A record that starts edges: a block, a pair or a capability.
 * @typedef {Block | Implementation | Capability} Owner
 */
/**
 * What the edge functions of dependencies.js call per edge they find, with
 * what archEdgeRecord makes the edge of.
 * @typedef {(...edge: Parameters<typeof archEdgeRecord>) => void} Visit
 */

/**
 * An edge as the segment of the record that starts it keeps it: the edge, its
 * end records, the key of the bucket dependency it makes (null: none), the
 * record that starts it, its section (0 blocks, 1 pairs, 2 capabilities) and
 * its number within that record's edges of the section.
 * @typedef {object} Entry
 * @property {ArchEdge} edge
 * @property {EdgeEnd} a
 * @property {EdgeEnd} b
 * @property {string | null} dep
 * @property {Owner} owner
 * @property {number} section
 * @property {number} sub
 */

/**
 * The entries of the edges one record starts, in order.
 * @typedef {readonly Entry[]} Segment
 */

/**
 * A bucket dependency as the derived lists hold it.
 * @typedef {{from: string, to: string, circular: boolean}} DepRecord
 */

/**
 * A bucket dependency with the entries that make it: `rec` is its record in
 * the list (null until it has one), `first` its entry met first in discovery
 * order (null until worked out).
 * @typedef {object} Dep
 * @property {string} key
 * @property {DepRecord | null} rec
 * @property {Entry[]} owners
 * @property {Entry | null} first
 * @property {string} from
 * @property {string} to
 */

/**
 * What a card record was registered under: its kind, name and bucket, the
 * ids its props refer to and its parent's (blocks), the words of its
 * signatures (capabilities).
 * @typedef {{kind: CardKind, name: string, pkg: string | null, refs: string[], parent: string | null, words: string[]}} Registered
 */

/**
 * The edge list and the records at the ends of each edge (those of edge i at 2i and 2i + 1).
 * @typedef {{arch: ArchEdge[], archEnds: EdgeEnd[]}} EdgeList
 */

/**
 * The lists views draw from, kept in step with the document: edgeLists() of dependencies.js.
 * @typedef {EdgeList & {packageDeps: DepRecord[], blocksById: Map<string, Block>, capsById: Map<string, Capability>}} ArchLists
 */

/**
 * The derived state for the document: its results (lists, impls,
 * packagesById) and what it takes to update them.
 * @typedef {object} Arch
 * @property {Block[]} blocks the document's lists as last followed
 * @property {Capability[]} caps
 * @property {Implementation[]} pairs
 * @property {Package[]} packages
 * @property {Tables} t
 * @property {Map<string, Package>} packagesById id -> first bucket with that id
 * @property {Map<Block, Segment>} parentSeg the edges each record starts
 * @property {Map<Block, Segment>} propSeg
 * @property {Map<Implementation, Segment>} pairSeg
 * @property {Map<Capability, Segment>} sigSeg
 * @property {Map<object, Registered>} known what each card record was registered under
 * @property {Map<string, Block[]>} refUsers id -> the blocks whose props refer to it
 * @property {Map<string, Block[]>} children id -> the blocks that name it their parent
 * @property {Map<string, Capability[]>} wordUsers word -> the capabilities whose signatures hold it
 * @property {Map<string, Implementation[]>} pairsOf block or capability id -> its pairs
 * @property {Map<string, Dep>} deps bucket dependencies by key
 * @property {Map<DepRecord, Dep>} depOf the same by record
 * @property {Map<string, string[]>} next bucket id -> the buckets it depends on
 * @property {Map<string, number>} component bucket id -> its strongly connected component
 * @property {ArchLists} lists
 * @property {Map<string, string[]>} impls implementationsByBlock()
 */

/**
 * What the change notices since the last update named: the lists changed,
 * and each record changed with its changed fields (null: all).
 * @typedef {{lists: Set<string>, records: Map<object, Set<string> | null>}} ArchChange
 */

/**
 * What one update changed in the derived results: cards (blocks,
 * capabilities, buckets) whose look, position or presence changed, edges
 * come and gone, whether the dependency list changed, whether a bucket's
 * members may have, and whether anything but positions and free texts did.
 * @typedef {object} DerivedChanges
 * @property {Set<Card>} cards
 * @property {Set<Card>} moved
 * @property {Set<Card>} added
 * @property {Set<Card>} removed
 * @property {Set<ArchEdge>} edgesAdded
 * @property {Set<ArchEdge>} edgesRemoved
 * @property {boolean} packageDeps
 * @property {boolean} members
 * @property {boolean} derived
 */

/**
 * The derived state for the document as it is now: results (lists, impls) and
 * what it takes to update them. Costs one pass over the document.
 * @returns {Arch}
 */
export function buildArch() {
  const t = derivationTables();
  /** @type {Arch} */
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
    // WHY: these two are filled in before buildArch returns; the casts tell the checker so.
    component: /** @type {Map<string, number>} */ (/** @type {unknown} */ (null)),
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
  /** @type {DepRecord[]} */
  const records = [];
  const note = (/** @type {Entry} */ e) => {
    if (!e.dep) return;
    let d = k.deps.get(e.dep);
    if (!d) {
      // WHY: an entry has a `dep` only when its edge makes a dependency.
      const [from, to] = /** @type {[string, string]} */ (edgeDependency(e.edge));
      const rec = { from, to, circular: false };
      d = { key: e.dep, rec, owners: [], first: e, from, to };
      k.deps.set(e.dep, d);
      addTo(k.next, from, to);
      k.depOf.set(rec, d);
      records.push(rec);
    }
    d.owners.push(e);
  };
  // In the order dependencies are discovered: block by block its inherit
  // edge, then its prop edges; then the pairs; then the signatures.
  for (const b of state.blocks) {
    for (const e of segmentOf(k.parentSeg, b)) note(e);
    for (const e of segmentOf(k.propSeg, b)) note(e);
  }
  for (const pair of state.implementations) for (const e of segmentOf(k.pairSeg, pair)) note(e);
  for (const c of state.capabilities) for (const e of segmentOf(k.sigSeg, c)) note(e);
  const component = bucketComponents(records);
  for (const rec of records) rec.circular = component.get(rec.from) === component.get(rec.to);
  k.component = component;
  k.lists = { ...flatten(k), packageDeps: records, blocksById: t.blocks, capsById: t.caps };
  return k;
}

// ---- registering who refers to whom ----

// Index entries are short lists: a record is listed once under a key.
// WHY: a set per key made building the indexes of a large design slow.
/**
 * @template K, V
 * @param {Map<K, V[]>} index
 * @param {K} key
 * @param {V} value
 */
function addTo(index, key, value) {
  const list = index.get(key);
  if (list) list.push(value); else index.set(key, [value]);
}

/**
 * @template K, V
 * @param {Map<K, V[]>} index
 * @param {K} key
 * @param {V} value
 */
function removeFrom(index, key, value) {
  const list = index.get(key);
  if (!list) return;
  const at = list.indexOf(value);
  if (at >= 0) list.splice(at, 1);
  if (list.length === 0) index.delete(key);
}

/**
 * @param {Arch} k
 * @param {CardKind} kind
 * @param {AnyNode} rec a record of that kind
 */
function register(k, kind, rec) {
  /** @type {Registered} */
  const info = { kind, name: rec.name, pkg: rec.packageId ?? null, refs: [], parent: null, words: [] };
  if (kind === 'block') {
    const b = /** @type {Block} */ (rec);
    info.parent = b.parentId || null;
    if (info.parent) addTo(k.children, info.parent, b);
    for (const p of b.props) {
      if (!p.refId || info.refs.includes(p.refId)) continue;
      info.refs.push(p.refId);
      addTo(k.refUsers, p.refId, b);
    }
  } else if (kind === 'capability') {
    const c = /** @type {Capability} */ (rec);
    /** @type {Set<string>} */
    const words = new Set();
    eachSignatureWord(c.methods, (/** @type {string} */ w) => words.add(w));
    info.words = [...words];
    for (const w of info.words) addTo(k.wordUsers, w, c);
  }
  k.known.set(rec, info);
}

/**
 * @param {Arch} k
 * @param {object} rec
 */
function unregister(k, rec) {
  const info = k.known.get(rec);
  if (!info) return;
  if (info.parent) removeFrom(k.children, info.parent, rec);
  for (const id of info.refs) removeFrom(k.refUsers, id, rec);
  for (const w of info.words) removeFrom(k.wordUsers, w, rec);
  k.known.delete(rec);
}

/**
 * @param {Arch} k
 * @param {Implementation} pair
 */
function registerPair(k, pair) {
  addTo(k.pairsOf, pair.blockId, pair);
  addTo(k.pairsOf, pair.capabilityId, pair);
}

/**
 * @param {Arch} k
 * @param {Implementation} pair
 */
function unregisterPair(k, pair) {
  removeFrom(k.pairsOf, pair.blockId, pair);
  removeFrom(k.pairsOf, pair.capabilityId, pair);
}

// ---- segments: the edges one record starts ----

/**
 * The segment kept for `owner`.
 * ASSUMES: `owner` is in the document as last followed: its segments were
 * made when it was registered.
 * @template {Owner} O
 * @param {Map<O, Segment>} seg
 * @param {O} owner
 */
function segmentOf(seg, owner) {
  return /** @type {Segment} */ (seg.get(owner));
}

/**
 * The entries of the edges that `run(visit)` reports, started by `owner` in
 * `section` (0 blocks, 1 pairs, 2 capabilities), numbered from `sub` within
 * it. An entry of `old` equal to a new edge is taken over, as long as the
 * order of those taken stays, so that an unchanged edge keeps its identity
 * (and the canvas its pixels).
 * @param {(visit: Visit) => void} run
 * @param {Segment | null} old
 * @param {Owner} owner
 * @param {number} section
 * @param {number} sub
 */
function segment(run, old, owner, section, sub) {
  /** @type {Entry[]} */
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

/**
 * @param {Entry} e
 * @param {ArchEdge} edge
 * @param {EdgeEnd} a
 * @param {EdgeEnd} b
 */
function sameEntry(e, edge, a, b) {
  const o = e.edge;
  return e.a === a && e.b === b && o.kind === edge.kind && o.aKind === edge.aKind && o.bKind === edge.bKind
    && o.aId === edge.aId && o.bId === edge.bId && o.aPkg === edge.aPkg && o.bPkg === edge.bPkg;
}

/**
 * The edge list and its end records from the segments, in archEdges order (inherit, impl, prop uses, signature uses).
 * @param {Arch} k
 * @returns {EdgeList}
 */
function flatten(k) {
  /** @type {ArchEdge[]} */
  const arch = [];
  /** @type {EdgeEnd[]} */
  const archEnds = [];
  const take = (/** @type {Segment} */ seg) => {
    for (const e of seg) {
      arch.push(e.edge);
      archEnds.push(e.a, e.b);
    }
  };
  for (const b of state.blocks) take(segmentOf(k.parentSeg, b));
  for (const pair of state.implementations) take(segmentOf(k.pairSeg, pair));
  for (const b of state.blocks) take(segmentOf(k.propSeg, b));
  for (const c of state.capabilities) take(segmentOf(k.sigSeg, c));
  return { arch, archEnds };
}

/**
 * The groups of the edge list in order: each list of owners, and where their segments are kept.
 * @param {Arch} k
 * @returns {[readonly Owner[], Map<Owner, Segment>][]}
 */
function groups(k) {
  return [
    [state.blocks, k.parentSeg], [state.implementations, k.pairSeg], [state.blocks, k.propSeg], [state.capabilities, k.sigSeg],
  ];
}

/**
 * Puts `now` in place of `old` as the segment of `owner` in `seg`, in the
 * segment map and in the edge list `lists` alike.
 * @param {Arch} k
 * @param {EdgeList} lists
 * @param {Map<Owner, Segment>} seg
 * @param {Owner} owner
 * @param {Segment} old
 * @param {Segment} now
 */
function spliceSegment(k, lists, seg, owner, old, now) {
  if (now === NONE) seg.delete(owner); else seg.set(owner, now);
  if (old.length === 0 && now.length === 0) return;
  const at = old.length > 0 ? lists.arch.indexOf(old[0].edge) : insertionPoint(k, lists, seg, owner);
  /** @type {EdgeEnd[]} */
  const ends = [];
  for (const e of now) ends.push(e.a, e.b);
  lists.arch.splice(at, old.length, ...now.map((e) => e.edge));
  lists.archEnds.splice(2 * at, 2 * old.length, ...ends);
}

/**
 * Where the edges of `owner` (in the segments `seg`) go in the edge list: before the next owner's that has any.
 * @param {Arch} k
 * @param {EdgeList} lists
 * @param {Map<Owner, Segment>} seg
 * @param {Owner} owner
 */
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
 * The records added to a list and removed from it, and the removed ones as a
 * set (null when none are).
 * @template T
 * @typedef {{added: readonly T[], removed: readonly T[], removedSet: ReadonlySet<object> | null}} ListDiff
 */

/**
 * How each derived list differs from the document's, by its key in the derived state.
 * @typedef {{blocks: ListDiff<Block>, caps: ListDiff<Capability>, pairs: ListDiff<Implementation>, packages: ListDiff<Package>}} Diffs
 */

/**
 * What one change reaches, gathered before anything is derived again: the
 * records whose edges to derive again, the blocks (or block ids) whose rows
 * changed (with every heir), the ids whose type labels show elsewhere, the
 * names, ids and buckets that came, went or changed, the records that moved
 * to another bucket, and whether a bucket's members may have changed.
 * @typedef {object} Reach
 * @property {Set<Block>} segBlocks
 * @property {Set<Capability>} segCaps
 * @property {Set<Implementation>} segPairs
 * @property {Set<Block | string>} rowRoots
 * @property {Set<string>} labelIds
 * @property {Set<string | undefined>} names
 * @property {Set<string>} ids
 * @property {Set<string | null>} buckets
 * @property {AnyNode[]} incoming
 * @property {boolean} members
 */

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
 * @param {Arch} k
 * @param {ArchChange} change
 * @returns {DerivedChanges | null}
 */
export function updateArch(k, change) {
  const diff = listDiffs(k, change);
  if (!diff) return null;
  /** @type {DerivedChanges} */
  const eff = {
    cards: new Set(), moved: new Set(), added: new Set(), removed: new Set(),
    edgesAdded: new Set(), edgesRemoved: new Set(), packageDeps: false, members: false, derived: false,
  };
  /** @type {Reach} */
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

/**
 * How each derived list differs from the document's, by its key in `k`; null
 * when the change is better met by building everything again.
 * @param {Arch} k
 * @param {ArchChange} change
 * @returns {Diffs | null}
 */
function listDiffs(k, change) {
  /** @type {Partial<Record<DiffKey, ListDiff<object>>>} */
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
  // WHY: the loop above gave every list its difference, each of its own list's records.
  const diffs = /** @type {Diffs} */ (diff);
  if (!tailOnly(k.packages, diffs.packages)) return null;
  const size = state.blocks.length + state.capabilities.length;
  let count = 0;
  for (const rec of change.records.keys()) if (k.known.has(rec)) count++;
  for (const d of Object.values(diffs)) count += d.added.length + d.removed.length;
  if (count > 64 + size / 4) return null;
  return diffs;
}

/**
 * Records whose fields changed: what of them to derive again.
 * @param {Arch} k
 * @param {ArchChange} change
 * @param {Diffs} diff
 * @param {Reach} touched
 * @param {DerivedChanges} eff
 */
function noteChangedRecords(k, change, diff, touched, eff) {
  const { segBlocks, segCaps, rowRoots, labelIds, names, buckets, incoming } = touched;
  for (const [rec, fields] of change.records) {
    const info = k.known.get(rec);
    if (!info || diff.blocks.removedSet?.has(rec) || diff.caps.removedSet?.has(rec)
      || diff.packages.removedSet?.has(rec)) continue;
    // WHY: `known` holds card records only, each under the kind it has; the
    // casts below name that kind for the checker.
    const card = /** @type {Card} */ (rec);
    const all = fields === null || [...fields].some((f) => !FREE_FIELDS.has(f) && !DERIVED[info.kind].has(f));
    // (`fields` is null only when `all` holds.)
    const has = (/** @type {string} */ f) => all || !!fields?.has(f);
    if (has('x') || has('y')) eff.moved.add(card);
    if (info.kind === 'package') {
      if (has('name')) {
        eff.cards.add(card);
        buckets.add(card.id);
        touched.members = touched.members || all;
      }
      continue;
    }
    const node = /** @type {Block | Capability} */ (card);
    if (has('name')) {
      names.add(info.name).add(node.name);
      labelIds.add(node.id);
      buckets.add(info.pkg).add(node.packageId);
      eff.cards.add(node);
    }
    if (has('packageId')) {
      buckets.add(info.pkg).add(node.packageId);
      touched.members = true;
      incoming.push(node);
      eff.cards.add(node);
    }
    if (info.kind === 'block') {
      const b = /** @type {Block} */ (node);
      if (has('props') || has('parentId') || has('packageId')) segBlocks.add(b);
      if (has('props') || has('parentId')) {
        rowRoots.add(b);
        eff.cards.add(b);
      }
    } else {
      const c = /** @type {Capability} */ (node);
      if (has('methods') || has('packageId')) segCaps.add(c);
      if (has('methods')) eff.cards.add(c);
      // A capability's signatures and name show in the rows of its implementers.
      if (has('methods') || has('name')) for (const pair of k.pairsOf.get(c.id) ?? []) rowRoots.add(pair.blockId);
    }
  }
}

/**
 * Records that came or went.
 * @param {Arch} k
 * @param {Diffs} diff
 * @param {Reach} touched
 * @param {DerivedChanges} eff
 */
function noteCameAndWent(k, diff, touched, eff) {
  const { segBlocks, segCaps, segPairs, rowRoots, names, ids, buckets } = touched;
  for (const [key, kind] of /** @type {const} */ ([['blocks', 'block'], ['caps', 'capability']])) {
    for (const rec of diff[key].removed) {
      // WHY: a record removed was in the lists last followed, so registered.
      const info = /** @type {Registered} */ (k.known.get(rec));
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
        segBlocks.add(/** @type {Block} */ (rec));
        rowRoots.add(/** @type {Block} */ (rec));
      } else {
        segCaps.add(/** @type {Capability} */ (rec));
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

/**
 * Who refers to what came, went, or moved to another bucket.
 * @param {Arch} k
 * @param {Reach} touched
 */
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

/**
 * The registers follow the document.
 * @param {Arch} k
 * @param {ArchChange} change
 * @param {Diffs} diff
 * @param {Reach} touched
 * @param {DerivedChanges} eff
 */
function followDocument(k, change, diff, touched, eff) {
  for (const [key, kind] of /** @type {const} */ ([['blocks', 'block'], ['caps', 'capability'], ['packages', 'package']])) {
    for (const rec of diff[key].removed) unregister(k, rec);
    for (const rec of diff[key].added) register(k, kind, rec);
  }
  for (const pair of diff.pairs.removed) unregisterPair(k, pair);
  for (const pair of diff.pairs.added) registerPair(k, pair);
  for (const [rec, fields] of change.records) {
    const info = k.known.get(rec);
    // WHY: `known` holds card records only.
    if (!info || eff.added.has(/** @type {Card} */ (rec))) continue;
    if (fields === null || [...fields].some((f) => !FREE_FIELDS.has(f))) {
      unregister(k, rec);
      register(k, info.kind, /** @type {Card} */ (rec));
    }
  }
}

/**
 * The derived lists, lookups and names follow the document.
 * @param {Arch} k
 * @param {Diffs} diff
 * @param {Reach} touched
 */
function refreshLists(k, diff, touched) {
  const { segCaps, names } = touched;
  k.blocks = state.blocks.slice();
  k.caps = state.capabilities.slice();
  k.pairs = state.implementations.slice();
  k.packages = state.packages.slice();
  patchIds(k.t.blocks, diff.blocks);
  patchIds(k.t.caps, diff.caps);
  patchIds(k.packagesById, diff.packages);
  if (diff.pairs !== NO_DIFF) k.impls = implementationsByBlock();
  names.delete(undefined);
  // WHY: the one value that is no name was just taken out.
  const named = /** @type {Set<string>} */ (names);
  if (named.size > 0) {
    refreshNames(k, named);
    for (const name of named) for (const c of k.wordUsers.get(name) ?? []) segCaps.add(c);
  }
}

/**
 * The cards whose look changed.
 * @param {Arch} k
 * @param {ArchChange} change
 * @param {Reach} touched
 * @param {DerivedChanges} eff
 */
function markCards(k, change, touched, eff) {
  // Rows: the blocks reached, and everything that inherits from them.
  const rowBlocks = descendants(k, [...touched.rowRoots].map((b) => (typeof b === 'string' ? k.t.blocks.get(b) : b)));
  for (const b of rowBlocks) eff.cards.add(b);
  // Type labels name the nodes props point at: their holders and heirs show them.
  /** @type {Block[]} */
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
    // WHY: a record registered as a bucket is one.
    const p = /** @type {Package} */ (rec);
    for (const b of state.blocks) if (b.packageId === p.id) eff.cards.add(b);
    for (const c of state.capabilities) if (c.packageId === p.id) eff.cards.add(c);
  }
  for (const rec of eff.removed) eff.cards.delete(rec);
}

/**
 * The edges: each segment recomputed in place in a copy of the edge list
 * (null when none changed); the edge entries gone and come.
 * @param {Arch} k
 * @param {Diffs} diff
 * @param {Reach} touched
 * @returns {{gone: Entry[], came: Entry[], lists: EdgeList | null}}
 */
function updateEdges(k, diff, touched) {
  /** @type {Entry[]} */
  const gone = [];
  /** @type {Entry[]} */
  const came = [];
  /** @type {EdgeList | null} */
  let lists = null;
  // (`section` and `sub` matter only when `run` is given.)
  /**
   * @param {Map<Owner, Segment>} seg
   * @param {Owner} owner
   * @param {((visit: Visit) => void) | null} run
   */
  const replace = (seg, owner, run, section = 0, sub = 0) => {
    /** @type {Segment} */
    const old = seg.get(owner) ?? NONE;
    /** @type {Segment} */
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

/** An empty list, of any kind of record. */
const NONE = /** @type {readonly never[]} */ (Object.freeze([]));
/** @type {ListDiff<never>} */
const NO_DIFF = Object.freeze({ added: NONE, removed: NONE, removedSet: null });
/**
 * @typedef {keyof Diffs} DiffKey
 */
/**
 * Each document list whose records the derived state keeps, and its key there.
 * @type {readonly ['blocks' | 'capabilities' | 'implementations' | 'packages', DiffKey][]}
 */
const LISTS = [['blocks', 'blocks'], ['capabilities', 'caps'], ['implementations', 'pairs'], ['packages', 'packages']];

/**
 * The records added to and removed from a list, or null when the records in
 * both keep a different order (or a record is listed twice).
 * WHY: an edit adds or removes a few records in one place; the unchanged
 * start and end of the list are passed over without a lookup.
 * @param {readonly object[]} before
 * @param {readonly object[]} after
 * @returns {ListDiff<object> | null}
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
 * @param {readonly Package[]} before
 * @param {ListDiff<Package>} d
 */
function tailOnly(before, d) {
  if (d === NO_DIFF) return true;
  const unchanged = before.length - d.removed.length;
  for (let i = 0; i < unchanged; i++) if (before[i] !== state.packages[i]) return false;
  return true;
}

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
 * Takes the records that came and went into the id table `byId`.
 * @template {{id: string}} T
 * @param {Map<string, T>} byId
 * @param {ListDiff<T>} d
 */
function patchIds(byId, d) {
  for (const rec of d.removed) if (byId.get(rec.id) === rec) byId.delete(rec.id);
  for (const rec of d.added) if (!byId.has(rec.id)) byId.set(rec.id, rec);
}

/**
 * Makes the name tables right again for the names given.
 * @param {Arch} k
 * @param {ReadonlySet<string>} names
 */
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

/**
 * The blocks given (records; missing ones skipped) and every block that inherits from them.
 * @param {Arch} k
 * @param {Iterable<Block | undefined>} roots
 */
function descendants(k, roots) {
  /** @type {Set<Block>} */
  const out = new Set();
  /** @type {Block[]} */
  const queue = [];
  for (const b of roots) if (b && k.known.has(b) && !out.has(b)) { out.add(b); queue.push(b); }
  while (queue.length > 0) {
    const b = /** @type {Block} */ (queue.pop());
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
 * @returns {(e1: Entry, e2: Entry) => number}
 */
function discoveryOrder() {
  /** @type {(readonly Owner[])[]} */
  const lists = [state.blocks, state.implementations, state.capabilities];
  // WHY: a change compares few entries; their owners are found by a scan
  // each, which is quicker than numbering every record of the design.
  /** @type {Map<Owner, number>} */
  const known = new Map();
  const pos = (/** @type {number} */ section, /** @type {Owner} */ owner) => {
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
 * @param {Arch} k
 * @param {readonly Entry[]} gone
 * @param {readonly Entry[]} came
 * @returns {DepRecord[]}
 */
function updateDeps(k, gone, came) {
  const touched = recountOwners(k, gone, came);
  if (touched.size === 0) return k.lists.packageDeps;
  const before = discoveryOrder();
  const { moved, gained, lost } = settleTouched(k, touched, before);
  if (moved.length === 0) return k.lists.packageDeps;
  const list = k.lists.packageDeps.slice();
  relist(k, list, moved, before);
  if (componentsChange(k, gained, lost)) remarkCircular(k, list);
  else markGained(k, gained);
  return list;
}

/**
 * Takes the entries `gone` out of the owners of their dependencies and adds
 * those that `came` to theirs, making the dependency of a key not met
 * before; answers the dependencies either touched.
 * @param {Arch} k
 * @param {readonly Entry[]} gone
 * @param {readonly Entry[]} came
 * @returns {Set<Dep>}
 */
function recountOwners(k, gone, came) {
  /** @type {Set<Dep>} */
  const touched = new Set();
  for (const e of gone) {
    if (!e.dep) continue;
    // WHY: an entry with a `dep` is among the owners of that dependency.
    const d = /** @type {Dep} */ (k.deps.get(e.dep));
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
  return touched;
}

/**
 * The touched dependencies sorted out by what their owners became: those
 * left without owners leave k.deps and k.next; the others get their first
 * entry in discovery order. Answers the dependencies whose place in the list
 * changes (moved: gone, new, or with another first entry), those of them that
 * are new (gained), and those listed that are gone (lost).
 * @param {Arch} k
 * @param {Set<Dep>} touched
 * @param {(e1: Entry, e2: Entry) => number} before
 * @returns {{moved: Dep[], gained: Dep[], lost: Dep[]}}
 */
function settleTouched(k, touched, before) {
  /** @type {Dep[]} */
  const moved = [];
  /** @type {Dep[]} */
  const gained = [];
  /** @type {Dep[]} */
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
  return { moved, gained, lost };
}

/**
 * Takes the records of the dependencies `moved` out of `list`, and puts a new
 * record of each that stays in at its place in discovery order.
 * @param {Arch} k
 * @param {DepRecord[]} list
 * @param {readonly Dep[]} moved
 * @param {(e1: Entry, e2: Entry) => number} before
 */
function relist(k, list, moved, before) {
  for (const d of moved) {
    if (!d.rec) continue;
    list.splice(list.indexOf(d.rec), 1);
    k.depOf.delete(d.rec);
  }
  for (const d of moved) {
    if (!k.deps.has(d.key)) continue;
    const was = d.rec;
    const rec = { from: was?.from ?? d.from, to: was?.to ?? d.to, circular: was?.circular ?? false };
    d.rec = rec;
    k.depOf.set(rec, d);
    // WHY: a dependency listed has its first entry, and so has one that moved
    // and stays (set in settleTouched); the cast tells the checker so.
    list.splice(placeInList(k, list, /** @type {Entry} */ (d.first), before), 0, rec);
  }
}

/**
 * Where in `list` a dependency whose first entry is `first` goes: before the
 * first dependency whose first entry comes later.
 * @param {Arch} k
 * @param {readonly DepRecord[]} list
 * @param {Entry} first
 * @param {(e1: Entry, e2: Entry) => number} before
 */
function placeInList(k, list, first, before) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    // WHY: every record listed has its dependency in depOf, and that its first entry.
    const at = /** @type {Dep} */ (k.depOf.get(list[mid]));
    if (before(/** @type {Entry} */ (at.first), first) < 0) lo = mid + 1; else hi = mid;
  }
  return lo;
}

/**
 * Works the components out again over `list` and marks each dependency
 * circular or not; a record whose mark changes is replaced by a new one.
 * @param {Arch} k
 * @param {DepRecord[]} list
 */
function remarkCircular(k, list) {
  const component = bucketComponents(list);
  k.component = component;
  for (let i = 0; i < list.length; i++) {
    const rec = list[i];
    const circular = component.get(rec.from) === component.get(rec.to);
    if (circular === rec.circular) continue;
    // WHY: every record listed has its dependency in depOf.
    const d = /** @type {Dep} */ (k.depOf.get(rec));
    k.depOf.delete(rec);
    const now = { from: rec.from, to: rec.to, circular };
    d.rec = now;
    k.depOf.set(now, d);
    list[i] = now;
  }
}

/**
 * Marks the dependencies `gained` while the components stand: a new
 * dependency is circular when it lies inside one.
 * @param {Arch} k
 * @param {readonly Dep[]} gained
 */
function markGained(k, gained) {
  for (const d of gained) {
    // WHY: a dependency gained has moved into the list (relist), so it has its record.
    const rec = /** @type {DepRecord} */ (d.rec);
    const circular = k.component.get(d.from) === k.component.get(d.to) && k.component.has(d.from);
    if (circular !== rec.circular) rec.circular = circular;
  }
}

/**
 * Whether the dependencies `gained` and `lost` (already in and out of
 * k.deps) change which buckets lie on a cycle together.
 * WHY: working the components out again walks every dependency; most edits
 * add a dependency inside a component, or take one away whose buckets stay
 * joined by another way, which changes none.
 * @param {Arch} k
 * @param {readonly Dep[]} gained
 * @param {readonly Dep[]} lost
 */
function componentsChange(k, gained, lost) {
  for (const d of lost) {
    // WHY: a dependency is lost only when it was listed, so it has its record.
    if (!/** @type {DepRecord} */ (d.rec).circular) continue;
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

/**
 * Whether bucket `to` can be reached from bucket `from` along the derived dependencies.
 * @param {Arch} k
 * @param {string} from
 * @param {string} to
 */
function reaches(k, from, to) {
  const next = k.next;
  const seen = new Set([from]);
  const queue = [from];
  while (queue.length > 0) {
    const b = /** @type {string} */ (queue.pop());
    for (const c of next.get(b) ?? []) {
      if (c === to) return true;
      if (!seen.has(c)) { seen.add(c); queue.push(c); }
    }
  }
  return false;
}

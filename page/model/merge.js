// The three-way merge of designs: a base document and two changed versions of
// it ("ours" and "theirs") make one new document and the list of conflicts.
// No DOM; the inputs are left untouched.
//
// How it works: every node and flow of the three documents gets one identity
// (`key`). A node that the diff's pairing finds again in a side's version
// (same kind and name, or renamed) shares its base node's key; a node added
// on a side is keyed by kind and name, so one added on both sides with one
// name is one node. Each node is then read into fields whose references are keys, not ids
// (ids are fresh at every read), so a reference to a block renamed on the
// other side still means that block. The fields merge one by one:
//   taken from the side that changed it (the same change on both is taken once);
//   position: moved on both sides keeps ours;
//   props and methods by name, `implements` as a set, each entry on its own;
//   texts (description, notes, extra keys, lines kept as written) as a whole;
//   a flow's steps as one list.
// A field changed differently on both sides, or a node removed on one side
// and changed on the other, is a conflict: the result keeps ours, and the
// conflict records both values and what "Take theirs" must set (applyTheirs).
// A node removed on one side counts as changed on the other when that side's
// changes add or change a reference to it (see usedRemovals); a flow's steps
// taken from one side that stand on a block the other side removed are a
// conflict too (see stepsOnRemoved).

import { newId } from './state.js';
import { methodNameOf } from './types.js';
import { pairDocuments } from './diff.js';

/** @import { AnyNode, Call, ConflictEntry, Doc, Flow, Implementation, Project, Step } from './records.js' */

/**
 * @typedef {'package' | 'capability' | 'block' | 'flow'} Kind
 * A node or flow of one version, read key by key.
 * @typedef {AnyNode & Partial<Flow>} MergeRec
 * A record, a node's fields or a row as plain data (text, numbers, lists,
 * Maps and objects of them), read, compared and built key by key.
 * @typedef {Record<string, *>} Bag
 * Rewrites a text to follow the other side's renames.
 * @typedef {(text: string) => string} Swap
 * One version's ids of each kind → keys.
 * @typedef {Record<string, Map<string, string>>} IdKey
 * @typedef {{byDoc: Map<object, string>[], names: Map<string, string>, swaps: (Swap | null)[]}} Keys
 * @typedef {{nodes: Map<string, NodeView>, order: Record<string, string[]>, idKey: IdKey}} View
 * @typedef {{kind: Kind, name: string, ours: number[], theirs: number[]}} BothMoved
 * @typedef {{ids: Map<string, string>, names: Map<string, string>, keys: Keys, bothMoved: BothMoved[], theirs: View}} Out
 * @typedef {{ids: Map<string, string>, names: Map<string, string>}} Ctx
 * @typedef {Record<Kind, {key: string, from?: NodeView, fields?: Bag}[]>} Merged
 * What "Take theirs" sets (see above).
 * @typedef {{field?: string, value?: *, remove?: boolean, restore?: Bag, implementations?: Implementation[],
 *   rows?: string, row?: string, unset?: string[]}} Take
 * @typedef {{kind: Kind | 'project', name: string, field: string, ours: string | null, theirs: string | null,
 *   base: string | null, id: string | null, theirsId: string | null, key?: string, take: Take}} MergeConflict
 */

/**
 * A conflict, as mergeDocuments lists it:
 *   {kind: 'block'|'capability'|'package'|'flow'|'project', name, field,
 *    ours, theirs, base,            the field's values as people read them
 *                                   (text; null when absent or removed)
 *    id,                            the node's or flow's id in the result (null if ours removed it)
 *    theirsId,                      its id in theirs (null if theirs removed it)
 *    take}                          what applyTheirs sets: {field, value} in the
 *                                   result's ids, {remove: true}, or {restore: record, implementations}
 * `field` is 'name', 'position', 'bucket', 'extends', 'color', 'description',
 * 'notes', 'steps', 'prop NAME', 'method NAME', 'extra KEY', another record
 * key (a line kept as written, say), or 'node' (removed on one side, changed
 * on the other). `implements` never conflicts: each name is kept or dropped
 * as the side that changed it says.
 * ASSUMES: "Take theirs" of a node theirs removed removes that record and its
 * implementation pairs only; references to it from elsewhere are the
 * caller's to clear (the model's removeNode does).
 */

/** @type {[Kind, 'packages' | 'capabilities' | 'blocks' | 'flows', string][]} */
const LISTS = [['package', 'packages', 'p'], ['capability', 'capabilities', 'c'], ['block', 'blocks', 'b'], ['flow', 'flows', 'f']];

/** @param {Kind} kind the list a kind's records are in */
const listOf = (kind) => /** @type {(typeof LISTS)[number]} */ (LISTS.find((l) => l[0] === kind))[1];
/** @type {Kind[]} */
const KINDS = ['package', 'capability', 'block', 'flow'];
/** @param {Kind} kind the id prefix of records of a kind */
const prefixOf = (kind) => /** @type {[Kind, string, string]} */ (LISTS.find((l) => l[0] === kind))[2];

// Record keys read as special fields (or the id); every other key is a field of its own.
const SPECIAL = new Set([
  'id', 'name', 'x', 'y', 'packageId', 'keptBucket', 'parentId', 'keptExtends', 'keptImplements',
  'props', 'methods', 'steps', 'extras',
]);

/**
 * Merges `ours` and `theirs`, both changed from `base`.
 * Returns {document, conflicts, bothMoved}: a new document (ours' ids kept,
 * fresh ids for what only theirs has), the conflicts (see above), and the
 * nodes moved differently on both sides, which keep ours' place
 * ({kind, name, ours: [x, y], theirs: [x, y]}; no conflict).
 * @param {Doc} base
 * @param {Doc} ours
 * @param {Doc} theirs
 */
export function mergeDocuments(base, ours, theirs) {
  const keys = keyNodes(base, ours, theirs);
  const views = [base, ours, theirs].map((doc, side) => readView(doc, keys, side));
  const [B, O, T] = views;
  const used = usedRemovals(B, O, T);
  /** @type {Out} */
  const out = { ids: new Map(), names: keys.names, keys, bothMoved: [], theirs: T };
  /** @type {MergeConflict[]} */
  const conflicts = [];
  const plan = planKeys(views, used, out);
  const { merged, pending } = mergeNodes(plan, views, used, conflicts, out);

  const document = buildDocument(merged, out);
  // Removed in ours, changed in theirs: the result lacks the node; "Take
  // theirs" brings theirs' version back with an id given here, which the
  // other takes name it by.
  // WHY: a take of theirs' steps on such a block (or a prop naming it) then
  // points at the block its own take brings back, not at nothing.
  const ids = new Map(out.ids);
  for (const { kind, key } of pending) ids.set(key, newId(prefixOf(kind)));
  resolveTakes(conflicts, merged, { ...out, ids }, document);
  for (const p of pending) conflicts.push(restoreConflict(p, ids, out));
  document.project = /** @type {Project} */ (mergeProject(base.project ?? {}, ours.project ?? {}, theirs.project ?? {}, conflicts));
  const unresolved = carriedConflicts([[O, ours], [T, theirs]], out);
  if (unresolved.length) document.project.conflicts = /** @type {ConflictEntry[]} */ (unresolved);
  return { document, conflicts, bothMoved: out.bothMoved };
}

/** @typedef {{kind: Kind, key: string, b: NodeView | undefined, o: NodeView | undefined, t: NodeView | undefined}} Planned */
/** @typedef {{kind: Kind, key: string, b: NodeView, t: NodeView}} Pending */

/**
 * Which keys the result holds, in ours' order, then theirs' additions; gives
 * each key the result holds its id in `out.ids`.
 * @param {View[]} views base, ours, theirs
 * @param {Set<string>} used
 * @param {Out} out
 * @returns {Planned[]}
 */
function planKeys([B, O, T], used, out) {
  /** @type {Planned[]} */
  const plan = [];
  for (const [kind] of LISTS) {
    const order = [];
    const seen = new Set();
    for (const v of [O, T, B]) {
      for (const key of v.order[kind]) {
        if (seen.has(key)) continue;
        seen.add(key);
        order.push(key);
      }
    }
    for (const key of order) {
      const b = B.nodes.get(key);
      const o = O.nodes.get(key);
      const t = T.nodes.get(key);
      plan.push({ kind, key, b, o, t });
      // WHY: only what the result holds gets an id, so a reference to a
      // node removed on one side is kept by name, never as a dangling id.
      if (o && (t || !b || used.has(key) || !sameNode(b, o))) out.ids.set(key, o.rec.id);
      else if (t && !o && !b) out.ids.set(key, newId(prefixOf(kind)));
    }
  }
  return plan;
}

/**
 * Each planned key's entry of the result (one side's node, or fields merged
 * one by one), the conflicts met on the way, and the nodes removed in ours
 * and changed in theirs (`pending`), which the result lacks.
 * @param {Planned[]} plan
 * @param {View[]} views
 * @param {Set<string>} used
 * @param {MergeConflict[]} conflicts
 * @param {Out} out
 * @returns {{merged: Merged, pending: Pending[]}}
 */
function mergeNodes(plan, views, used, conflicts, out) {
  /** @type {Merged} */
  const merged = { package: [], capability: [], block: [], flow: [] };
  /** @type {Pending[]} */
  const pending = [];
  for (const { kind, key, b, o, t } of plan) {
    /** @type {Merged[Kind][number] | null} */
    let entry = null;
    // The side whose steps a flow takes while the other's are the base's (or it has no such flow).
    /** @type {NodeView | undefined} */
    let stepsOf;
    if (o && t) {
      if (b && sameNode(t, b)) { entry = { key, from: o }; stepsOf = o; }
      else if (sameNode(o, t)) entry = { key, from: o };
      else if (b && sameNode(o, b)) { entry = { key, from: t }; stepsOf = t; }
      else {
        entry = { key, fields: mergeFields(kind, b, o, t, conflicts, key, out) };
        if (kind === 'flow' && b) stepsOf = oneSideSteps(b, o, t);
      }
    } else if (o && !t) {
      if (!b) { entry = { key, from: o }; stepsOf = o; }
      else if (used.has(key) || !sameNode(b, o)) {
        // Changed (or newly stood on) in ours, removed in theirs: ours stands.
        entry = { key, from: o };
        conflicts.push(conflict(kind, key, out, 'node', describeNode(o), null, describeNode(b), { remove: true }));
      }
    } else if (t && !o) {
      if (!b) { entry = { key, from: t }; stepsOf = t; }
      else if (used.has(key) || !sameNode(b, t)) pending.push({ kind, key, b, t });
    }
    if (!entry) continue;
    if (kind === 'flow' && stepsOf) entry = stepsOnRemoved(entry, key, views, { b, o, t, side: stepsOf }, conflicts, out);
    merged[kind].push(entry);
  }
  return { merged, pending };
}

/**
 * The conflict of a node removed in ours and changed in theirs: "Take
 * theirs" brings theirs' version back under the id `ids` gives it.
 * @param {Pending} p
 * @param {Map<string, string>} ids
 * @param {Out} out
 */
function restoreConflict({ kind, key, b, t }, ids, out) {
  const id = /** @type {string} */ (ids.get(key));
  const restore = buildRecord(kind, key, t.fields, { ids, names: out.names }, id);
  const implementations = kind === 'block'
    ? (t.fields.implements ?? []).filter((/** @type {string} */ k) => ids.get(k)).map((/** @type {string} */ k) => ({ blockId: id, capabilityId: ids.get(k) }))
    : [];
  const c = conflict(kind, key, out, 'node', null, describeNode(t), describeNode(b), { restore, implementations });
  c.name = t.fields.name;
  return c;
}

// Steps on a block the other side removed: when a flow's steps merge to one
// side's list (the other side left its list as in the base, or has no such
// flow) and that list holds a step on a block the other side removed, the
// steps are a conflict besides the block's: the result keeps ours' list
// (none for a flow only theirs has), the conflict theirs'.
// WHY: the result cannot hold theirs' step on a block ours removed (nor can
// a file); as a conflict it is kept in the flow's conflict block and its
// "Take theirs". Ours' list makes the same conflict, so that the conflicts do
// not depend on which side is ours.
/**
 * @param {Merged[Kind][number]} entry
 * @param {string} key
 * @param {View[]} views base, ours, theirs
 * @param {{b: NodeView | undefined, o: NodeView | undefined, t: NodeView | undefined, side: NodeView}} flow
 *   the flow's versions, and the one whose steps the result takes
 * @param {MergeConflict[]} conflicts
 * @param {Out} out
 */
function stepsOnRemoved(entry, key, views, { b, o, t, side }, conflicts, out) {
  const [B, O, T] = views;
  const other = side === o ? T : O;
  const removed = (side.rec.steps ?? []).some((s) => {
    const k = refKey(side, 'block', s.blockId);
    return k !== null && B.nodes.has(k) && !other.nodes.has(k);
  });
  if (!removed) return entry;
  const ours = o?.fields.steps ?? [];
  const theirs = t?.fields.steps ?? [];
  conflicts.push(conflict('flow', key, out, 'steps', show('steps', ours), show('steps', theirs),
    b ? show('steps', b.fields.steps) : null, { field: 'steps', value: theirs }));
  return side === o ? entry : { key, fields: { ...(entry.fields ?? side.fields), steps: ours } };
}

// Which side's steps a flow changed on both sides merges to (see
// mergeFields), when the other side's are the base's.
/**
 * @param {NodeView} b
 * @param {NodeView} o
 * @param {NodeView} t
 */
function oneSideSteps(b, o, t) {
  const [bs, os, ts] = [b, o, t].map((v) => text(v.fields.steps));
  if (os === ts) return undefined;
  if (ts === bs) return o;
  return os === bs ? t : undefined;
}

// The conflict blocks ours and theirs were read with and have not resolved
// (see format/conflict-blocks.js), each moved to its node in the result.
// WHY: a merge must not drop theirs' lines an earlier merge left in a file.
/**
 * @param {[View, Doc][]} sides
 * @param {Out} out
 */
function carriedConflicts(sides, out) {
  /** @type {Bag[]} */
  const carried = [];
  for (const [view, doc] of sides) {
    for (const c of doc.project?.conflicts ?? []) {
      const key = c.id && c.kind && view.idKey[c.kind] ? view.idKey[c.kind].get(c.id) : null;
      carried.push({ ...c, id: key ? (out.ids.get(key) ?? null) : null });
    }
  }
  return carried;
}

/**
 * Applies a conflict's "Take theirs" to `doc` (the merge's result or the
 * document made from it), changing it in place; the caller runs it inside
 * one transaction. Answers whether anything changed.
 * @param {Doc} doc
 * @param {MergeConflict} c
 */
export function applyTheirs(doc, c) {
  const list = c.kind === 'project' ? null : /** @type {Bag[]} */ (doc[listOf(c.kind)]);
  const take = c.take;
  if (take.restore) {
    /** @type {Bag[]} */ (list).push(structuredCloneRecord(take.restore));
    for (const pair of take.implementations ?? []) doc.implementations.push({ ...pair });
    return true;
  }
  if (c.kind === 'project' || !list) {
    /** @type {Bag} */ (doc.project)[/** @type {string} */ (take.field)] = structuredCloneRecord(take.value);
    return true;
  }
  const rec = list.find((r) => r.id === c.id);
  if (!rec) return false;
  if (take.remove) {
    list.splice(list.indexOf(rec), 1);
    if (c.kind === 'block') doc.implementations = doc.implementations.filter((p) => p.blockId !== rec.id);
    if (c.kind === 'capability') doc.implementations = doc.implementations.filter((p) => p.capabilityId !== rec.id);
    return true;
  }
  for (const [k, v] of Object.entries(take.value)) rec[k] = structuredCloneRecord(v);
  for (const k of take.unset ?? []) delete rec[k];
  return true;
}

/** @param {*} v */
/** @returns {*} */
function structuredCloneRecord(/** @type {*} */ v) {
  if (v instanceof Map) return new Map(v);
  if (Array.isArray(v)) return v.map(structuredCloneRecord);
  if (v && typeof v === 'object') {
    /** @type {Bag} */
    const o = {};
    for (const [k, x] of Object.entries(v)) o[k] = structuredCloneRecord(x);
    return o;
  }
  return v;
}

// ---- keys: one identity per node across the three documents ----

/**
 * @param {Doc} base
 * @param {Doc} ours
 * @param {Doc} theirs
 */
function keyNodes(base, ours, theirs) {
  /** @type {Map<string, string>} */
  const names = new Map();
  /** @type {Map<object, string>[]} */
  const byDoc = [new Map(), new Map(), new Map()];
  const baseKey = new Map();
  const baseNames = new Map();
  /** @type {(Map<string, string> | null)[]} */
  const sideNames = [baseNames, null, null];
  for (const [kind, list] of LISTS) {
    (base[list] ?? []).forEach((rec, i) => {
      const key = `${kind}#${i}`;
      baseKey.set(rec, key);
      byDoc[0].set(rec, key);
      names.set(key, rec.name);
      if (kind === 'block' || kind === 'capability') baseNames.set(key, rec.name);
    });
  }
  [ours, theirs].forEach((doc, i) => {
    const side = i + 1;
    const pairs = pairDocuments(base, doc);
    const occurrences = new Map();
    sideNames[side] = new Map();
    for (const [kind, list] of LISTS) {
      for (const rec of doc[list] ?? []) {
        const b = pairs.get(rec);
        let key;
        if (b) key = baseKey.get(b);
        else {
          const n = `${kind}+${rec.name}`;
          const occ = occurrences.get(n) ?? 0;
          occurrences.set(n, occ + 1);
          key = `${n}+${occ}`;
        }
        byDoc[side].set(rec, key);
        if (!names.has(key) || side === 1) names.set(key, rec.name);
        if (kind === 'block' || kind === 'capability') sideNames[side].set(key, rec.name);
      }
    }
  });
  return { byDoc, names, swaps: renameSwaps(baseNames, /** @type {Map<string, string>} */ (sideNames[1]), /** @type {Map<string, string>} */ (sideNames[2])) };
}

/**
 * For each version, what rewrites the texts that name blocks and
 * capabilities (method signatures, calls kept as written) so that they
 * follow the renames made on one side only: the base follows both sides'
 * renames, each side the other's. Null when there is nothing to follow.
 * WHY: "f(o: Order)" changed in ours while theirs renamed Order to Purchase
 * must merge to the changed signature naming Purchase; a rename made on both
 * sides is no news to either, so the texts stay as each side wrote them.
 * @param {Map<string, string>} baseNames
 * @param {Map<string, string>} ourNames
 * @param {Map<string, string>} theirNames
 */
function renameSwaps(baseNames, ourNames, theirNames) {
  /** @type {[RegExp, string][]} */
  const toOurs = []; // renames made in theirs only, for texts of ours and base
  /** @type {[RegExp, string][]} */
  const toTheirs = [];
  for (const [key, bn] of baseNames) {
    const on = ourNames.get(key);
    const tn = theirNames.get(key);
    if (!bn || on === undefined || tn === undefined) continue;
    if (on === bn && tn !== bn && tn) toOurs.push([wordPattern(bn), tn]);
    if (tn === bn && on !== bn && on) toTheirs.push([wordPattern(bn), on]);
  }
  const swapper = (/** @type {[RegExp, string][]} */ renames) => (renames.length
    ? (/** @type {string} */ t) => (t == null ? t : renames.reduce((acc, [re, to]) => acc.replace(re, () => to), t))
    : null);
  return [swapper([...toOurs, ...toTheirs]), swapper(toOurs), swapper(toTheirs)];
}

/** @param {string} name */
function wordPattern(name) {
  return new RegExp(`(?<![A-Za-z0-9_])${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?![A-Za-z0-9_])`, 'g');
}

// ---- removals the other side stands on ----

// The nodes removed on one side and unchanged on the other whose other side
// adds or changes a reference to them (newReferences): merged as removed on
// one side and changed on the other.
// WHY: taken as a clean removal, the other side's new step on the block, call
// on the capability, prop, parent, implementation or bucket member would lose
// what it stands on, and a step on a block the result lacks is not written.
/**
 * @param {View} B
 * @param {View} O
 * @param {View} T
 * @returns {Set<string>}
 */
function usedRemovals(B, O, T) {
  /** @type {Set<string>} */
  const goneInTheirs = new Set();
  /** @type {Set<string>} */
  const goneInOurs = new Set();
  for (const [key, b] of B.nodes) {
    // WHY: nothing refers to a flow.
    if (b.kind === 'flow') continue;
    const o = O.nodes.get(key);
    const t = T.nodes.get(key);
    if (o && !t && sameNode(b, o)) goneInTheirs.add(key);
    else if (t && !o && sameNode(b, t)) goneInOurs.add(key);
  }
  /** @type {Set<string>} */
  const used = new Set();
  if (goneInTheirs.size) usedBy(B, O, goneInTheirs, used);
  if (goneInOurs.size) usedBy(B, T, goneInOurs, used);
  return used;
}

// Adds to `used` the keys of `gone` that the changed and added nodes of one
// side refer to anew.
// WHY: only the few records that name a node of `gone` by id are compared
// with the base; a large design's other nodes are passed over with a look-up
// or two each.
/**
 * @param {View} B
 * @param {View} S
 * @param {Set<string>} gone
 * @param {Set<string>} used
 */
function usedBy(B, S, gone, used) {
  /** @type {Set<string | null | undefined>} */
  const goneIds = new Set();
  for (const key of gone) goneIds.add(S.nodes.get(key)?.rec.id);
  for (const [key, s] of S.nodes) {
    if (!namesAny(s, goneIds, gone)) continue;
    const b = B.nodes.get(key);
    if (b && sameNode(b, s)) continue;
    for (const ref of newReferences(b, s, gone)) used.add(ref);
  }
}

// Whether a node's record refers to one of `ids` (its version's ids of the
// keys `keys`) at all.
/**
 * @param {NodeView} view
 * @param {Set<string | null | undefined>} ids
 * @param {Set<string>} keys
 */
function namesAny(view, ids, keys) {
  const rec = view.rec;
  if (view.kind === 'flow') {
    for (const step of rec.steps ?? []) {
      if (ids.has(step.blockId)) return true;
      for (const c of step.calls ?? []) if (c.capabilityId && ids.has(c.capabilityId)) return true;
    }
    return false;
  }
  if (view.kind === 'package') return false;
  if (ids.has(rec.packageId)) return true;
  if (view.kind !== 'block') return false;
  if (rec.parentId && ids.has(rec.parentId)) return true;
  for (const p of rec.props ?? []) if (p.refId && ids.has(p.refId)) return true;
  for (const k of view.implsOf.get(rec.id) ?? []) if (keys.has(k)) return true;
  return false;
}

// The keys of `gone` that a side's version of a node refers to and its base
// version does not refer to that way: a bucket, parent or implemented
// capability it did not have; a prop row naming it that the base lacks; for a
// flow, any step on it or call of it once the steps changed.
// WHY: a flow's steps merge as one list, so a conflict on them keeps the
// side's whole list, its unchanged steps on the node too.
/**
 * @param {NodeView | undefined} b
 * @param {NodeView} s
 * @param {Set<string>} gone
 */
function newReferences(b, s, gone) {
  /** @type {string[]} */
  const refs = [];
  const f = s.fields;
  const bf = b?.fields;
  if (s.kind === 'flow') {
    if (b && sameSteps(b, s)) return refs;
    for (const step of f.steps) {
      if (gone.has(step.block)) refs.push(step.block);
      for (const c of step.calls) if (gone.has(c.cap)) refs.push(c.cap);
    }
    return refs;
  }
  /** @param {string} field */
  const newRef = (field) => {
    const k = f[field];
    if (typeof k === 'string' && gone.has(k) && bf?.[field] !== k) refs.push(k);
  };
  newRef('bucket');
  if (s.kind === 'block') {
    newRef('extends');
    for (const k of f.implements) if (gone.has(k) && !bf?.implements.includes(k)) refs.push(k);
    /** @type {Set<string> | null} */
    let baseRows = null;
    for (const p of f.props) {
      if (!p.ref || !gone.has(p.ref)) continue;
      baseRows ??= new Set((bf?.props ?? []).map(text));
      if (!baseRows.has(text(p))) refs.push(p.ref);
    }
  }
  return refs;
}

// ---- views: each document's nodes read into fields over keys ----

/**
 * @param {Doc} doc
 * @param {Keys} keys
 * @param {number} side
 */
function readView(doc, keys, side) {
  const keyOf = keys.byDoc[side];
  /** @type {IdKey} */
  const idKey = {};
  /** @type {Record<string, string[]>} */
  const order = {};
  for (const [kind, list] of LISTS) {
    const recs = doc[list] ?? [];
    const recKeys = recs.map((rec) => keyOf.get(rec));
    const m = new Map();
    // WHY: the first record with an id wins; filled from the end, a later
    // one's entry is set over: one hash a record. Nothing walks m in order.
    for (let i = recs.length - 1; i >= 0; i--) m.set(recs[i].id, recKeys[i]);
    idKey[kind] = m;
    order[kind] = /** @type {string[]} */ (recKeys);
  }
  /** @type {Map<string, string[]>} */
  const implsOf = new Map();
  for (const p of doc.implementations ?? []) {
    const k = idKey.capability.get(p.capabilityId);
    if (!k) continue;
    const list = implsOf.get(p.blockId);
    if (list) list.push(k);
    else implsOf.set(p.blockId, [k]);
  }
  /** @type {Map<string, NodeView>} */
  const nodes = new Map();
  for (const [kind, list] of LISTS) {
    for (const rec of doc[list] ?? []) {
      const key = keyOf.get(rec);
      if (key === undefined || nodes.has(key)) continue;
      nodes.set(key, new NodeView(kind, /** @type {MergeRec} */ (rec), idKey, implsOf, keys.swaps[side]));
    }
  }
  return { nodes, order, idKey };
}

// One node of one version: its record, the key lookups of its version, and
// its fields, read when first asked for.
// WHY: most nodes of a large design are the same in all three versions;
// sameNode tells them apart field by field without reading every node into
// fields or making a text of it.
class NodeView {
  /**
   * @param {Kind} kind
   * @param {MergeRec} rec
   * @param {IdKey} idKey
   * @param {Map<string, string[]>} implsOf
   * @param {Swap | null} swap
   */
  constructor(kind, rec, idKey, implsOf, swap) {
    this.kind = kind;
    this.rec = rec;
    this.idKey = idKey;
    this.implsOf = implsOf;
    /** rewrites a text to follow the other side's renames, or null */
    this.swap = swap;
    /** @type {Bag | null} */
    this.read = null;
  }

  get fields() {
    this.read ??= readFields(this.kind, this.rec, this.idKey, this.implsOf, this.swap);
    return this.read;
  }
}

/** @param {*} v */
const absent = (v) => v === undefined || v === null;
/**
 * @param {*} x
 * @param {*} y
 */
const sameValue = (x, y) => (absent(x) ? absent(y) : x === y || (typeof x === 'object' && !absent(y) && text(x) === text(y)));
/**
 * @param {NodeView} view
 * @param {string} kind
 * @param {string | null | undefined} id
 */
const refKey = (view, kind, id) => (id ? (view.idKey[kind].get(id) ?? null) : null);

// Whether two versions of a node hold the same fields (references by key).
/**
 * @param {NodeView} a
 * @param {NodeView} b
 */
function sameNode(a, b) {
  if (a === b) return true;
  const x = a.rec;
  const y = b.rec;
  if (x.name !== y.name || x.x !== y.x || x.y !== y.y) return false;
  const kind = a.kind;
  if (kind === 'block' || kind === 'capability') {
    if (!sameValue(x.keptBucket, y.keptBucket)) return false;
    if (refKey(a, 'package', x.packageId) !== refKey(b, 'package', y.packageId)) return false;
  }
  if (kind === 'block') {
    if (!sameValue(x.keptExtends, y.keptExtends) || refKey(a, 'block', x.parentId) !== refKey(b, 'block', y.parentId)) return false;
    if (!sameValue(x.keptImplements, y.keptImplements)) return false;
    const ia = a.implsOf.get(x.id);
    const ib = b.implsOf.get(y.id);
    if ((ia?.length ?? 0) !== (ib?.length ?? 0)) return false;
    // WHY: nearly always the same list in the same order; sets and sorted
    // texts only when the lists differ as written.
    if (ia && !sameList(ia, ib) && text([...new Set(ia)].sort()) !== text([...new Set(ib)].sort())) return false;
    const pa = x.props ?? [];
    const pb = y.props ?? [];
    if (pa.length !== pb.length) return false;
    for (let i = 0; i < pa.length; i++) {
      const p = pa[i];
      const q = pb[i];
      if (p.name !== q.name || p.type !== q.type || !sameValue(p.elem, q.elem) || !sameValue(p.refName, q.refName)) return false;
      const kp = p.refKind === 'capability' ? 'capability' : 'block';
      const kq = q.refKind === 'capability' ? 'capability' : 'block';
      if (refKey(a, kp, p.refId) !== refKey(b, kq, q.refId)) return false;
      if (!sameRest(p, q, PROP_KNOWN)) return false;
    }
  }
  if (kind === 'capability') {
    const ma = x.methods ?? [];
    const mb = y.methods ?? [];
    if (ma.length !== mb.length) return false;
    const sa = a.swap ?? ((t) => t);
    const sb = b.swap ?? ((t) => t);
    for (let i = 0; i < ma.length; i++) if (sa(ma[i]) !== sb(mb[i])) return false;
  }
  if (kind === 'flow' && !sameSteps(a, b)) return false;
  if (x.extras instanceof Map && y.extras instanceof Map) {
    if (x.extras.size !== y.extras.size) return false;
    if (x.extras.size) {
      const ea = [...x.extras];
      const eb = [...y.extras];
      for (let i = 0; i < ea.length; i++) if (ea[i][0] !== eb[i][0] || ea[i][1] !== eb[i][1]) return false;
    }
  } else if (!(emptyObject(x.extras) && emptyObject(y.extras)) && !sameValue(plain(x.extras), plain(y.extras))) return false;
  return sameRest(x, y, SPECIAL);
}

// Whether two lists hold the same items in the same order.
/**
 * @param {readonly unknown[]} xs
 * @param {readonly unknown[] | undefined} ys
 */
function sameList(xs, ys) {
  if (!ys || xs.length !== ys.length) return false;
  for (let i = 0; i < xs.length; i++) if (xs[i] !== ys[i]) return false;
  return true;
}

// Whether v is a plain object without keys (as the reader gives `extras`).
/** @param {unknown} v */
function emptyObject(v) {
  if (!v || typeof v !== 'object' || v instanceof Map || Array.isArray(v)) return false;
  for (const _key in v) return false;
  return true;
}

const STEP_KNOWN = new Set(['id', 'blockId', 'fromId', 'calls']);
const CALL_KNOWN_RAW = new Set(['capabilityId', 'raw']);

// Whether two flows' steps are the same: blocks and calls by key, the step
// each follows by its place in the list.
/**
 * @param {NodeView} a
 * @param {NodeView} b
 */
function sameSteps(a, b) {
  const sa = a.rec.steps ?? [];
  const sb = b.rec.steps ?? [];
  if (sa.length !== sb.length) return false;
  const at = (/** @type {Step[]} */ steps) => new Map(steps.map((st, i) => [st.id, i]));
  /** @type {Map<string, number> | null} */
  let pa = null;
  /** @type {Map<string, number> | null} */
  let pb = null;
  for (let i = 0; i < sa.length; i++) {
    const x = sa[i];
    const y = sb[i];
    if (refKey(a, 'block', x.blockId) !== refKey(b, 'block', y.blockId)) return false;
    if (!!x.fromId !== !!y.fromId) return false;
    if (x.fromId) {
      pa ??= at(sa);
      pb ??= at(sb);
      if (pa.get(x.fromId) !== pb.get(y.fromId ?? '')) return false;
    }
    const ca = x.calls ?? [];
    const cb = y.calls ?? [];
    if (ca.length !== cb.length) return false;
    for (let j = 0; j < ca.length; j++) {
      if (refKey(a, 'capability', ca[j].capabilityId) !== refKey(b, 'capability', cb[j].capabilityId)) return false;
      if (!sameRest(ca[j], cb[j], CALL_KNOWN_RAW)) return false;
      // WHY: through the rewrites, as readSteps reads them.
      if (!sameValue(a.swap && ca[j].raw != null ? a.swap(/** @type {string} */ (ca[j].raw)) : ca[j].raw, b.swap && cb[j].raw != null ? b.swap(/** @type {string} */ (cb[j].raw)) : cb[j].raw)) return false;
    }
    if (!sameRest(x, y, STEP_KNOWN)) return false;
  }
  return true;
}

const PROP_KNOWN = new Set(['name', 'type', 'elem', 'refName', 'refId', 'refKind']);

// Whether the keys not in `known` hold the same values (absent and null alike).
/**
 * @param {Bag} x
 * @param {Bag} y
 * @param {Set<string>} known
 */
function sameRest(x, y, known) {
  for (const k in x) if (!known.has(k) && !sameValue(x[k], y[k])) return false;
  for (const k in y) if (!known.has(k) && absent(x[k]) && !absent(y[k])) return false;
  return true;
}

/**
 * @param {Kind} kind
 * @param {MergeRec} rec
 * @param {IdKey} idKey
 * @param {Map<string, string[]>} implsOf
 * @param {Swap | null} swap
 */
function readFields(kind, rec, idKey, implsOf, swap) {
  /** @type {Bag} */
  const f = { name: rec.name ?? '' };
  if (kind !== 'flow') f.position = [rec.x, rec.y];
  if (kind === 'block' || kind === 'capability') {
    f.bucket = rec.keptBucket != null ? { kept: rec.keptBucket } : (idKey.package.get(rec.packageId ?? '') ?? null);
  }
  if (kind === 'block') {
    f.extends = rec.keptExtends != null ? { kept: rec.keptExtends } : (rec.parentId ? (idKey.block.get(rec.parentId) ?? null) : null);
    const impls = [...new Set(implsOf.get(rec.id) ?? [])];
    for (const n of rec.keptImplements ?? []) impls.push(`kept:${n}`);
    f.implements = impls;
    f.props = (rec.props ?? []).map((p) => {
      /** @type {Bag} */
      const v = {};
      for (const [k, x] of Object.entries(p)) {
        if (k === 'refId') v.ref = x ? (idKey[p.refKind === 'capability' ? 'capability' : 'block'].get(x) ?? null) : null;
        else v[k] = x;
      }
      return v;
    });
  }
  if (kind === 'capability') f.methods = swap ? (rec.methods ?? []).map(swap) : (rec.methods ?? []).slice();
  if (kind === 'flow') f.steps = readSteps(rec.steps ?? [], idKey, swap);
  if (rec.extras instanceof Map) f.extras = [...rec.extras];
  else if (rec.extras) f.extras = Object.entries(rec.extras);
  for (const [k, v] of Object.entries(rec)) {
    if (SPECIAL.has(k)) continue;
    f[`.${k}`] = v;
  }
  return f;
}

/**
 * @param {Step[]} steps
 * @param {IdKey} idKey
 * @param {Swap | null} [swap]
 */
function readSteps(steps, idKey, swap = null) {
  const at = new Map(steps.map((s, i) => [s.id, i]));
  return steps.map((s) => {
    /** @type {Bag} */
    const v = {};
    for (const [k, x] of Object.entries(s)) {
      if (k === 'id') continue;
      if (k === 'blockId') v.block = idKey.block.get(/** @type {string} */ (x)) ?? null;
      else if (k === 'fromId') v.from = x ? (at.get(/** @type {string} */ (x)) ?? null) : null;
      else if (k === 'calls') {
        v.calls = (/** @type {Call[] | null} */ (x) ?? []).map((c) => (c.raw != null || !c.capabilityId ? (swap && c.raw != null ? { ...c, raw: swap(/** @type {string} */ (c.raw)) } : { ...c })
          : { ...c, capabilityId: undefined, cap: idKey.capability.get(c.capabilityId) ?? null }));
      } else v[k] = x;
    }
    return v;
  });
}

// ---- comparing and merging fields ----

// A value's text for comparing: object keys in sorted order, absent and
// undefined the same.
// WHY: records made by the reader and by the model's edits list their keys
// in different orders.
/** @param {*} v */
/** @returns {string} */
function text(/** @type {*} */ v) {
  if (v === undefined || v === null) return 'null';
  if (typeof v !== 'object') return JSON.stringify(v);
  if (Array.isArray(v)) return `[${v.map(text).join(',')}]`;
  if (v instanceof Map) return text([...v]);
  const keys = Object.keys(v).filter((k) => v[k] !== undefined).sort();
  return `{${keys.map((k) => `${JSON.stringify(k)}:${text(v[k])}`).join(',')}}`;
}



/**
 * @param {Kind} kind
 * @param {NodeView | undefined} b
 * @param {NodeView} o
 * @param {NodeView} t
 * @param {MergeConflict[]} conflicts
 * @param {string} key
 * @param {Out} out
 */
function mergeFields(kind, b, o, t, conflicts, key, out) {
  const bf = b?.fields ?? {};
  const of = o.fields;
  const tf = t.fields;
  /** @type {Bag} */
  const result = {};
  const fieldNames = new Set([...Object.keys(of), ...Object.keys(tf), ...Object.keys(bf)]);
  for (const field of fieldNames) {
    const bv = bf[field];
    const ov = of[field];
    const tv = tf[field];
    if (field === 'props') {
      result.props = mergeKeyed(bv ?? [], ov ?? [], tv ?? [], (p) => p.name, 'prop', kind, key, out, conflicts);
    } else if (field === 'methods') {
      result.methods = mergeKeyed(bv ?? [], ov ?? [], tv ?? [], methodKey, 'method', kind, key, out, conflicts);
    } else if (field === 'extras') {
      const toRows = (/** @type {[string, string][] | undefined} */ v) => (v ?? []).map(([k, x]) => ({ k, x }));
      result.extras = mergeKeyed(toRows(bv), toRows(ov), toRows(tv), (r) => r.k, 'extra', kind, key, out, conflicts)
        .map((r) => [r.k, r.x]);
    } else if (field === 'implements') {
      result.implements = mergeSet(bv ?? [], ov ?? [], tv ?? []);
    } else {
      const os = text(ov);
      const ts = text(tv);
      const bs = b ? text(bv) : undefined;
      if (os === ts || ts === bs) result[field] = ov;
      else if (os === bs) result[field] = tv;
      else {
        result[field] = ov;
        // WHY: a card moved on both sides keeps where ours put it; two
        // places are no loss worth stopping for.
        if (field === 'position') out.bothMoved.push({ kind, name: out.names.get(key) ?? '', ours: ov, theirs: tv });
        else {
          conflicts.push(conflict(kind, key, out, field.replace(/^\./, ''), show(field, ov, out), show(field, tv, out),
            b ? show(field, bv, out) : null, { field, value: tv }));
        }
      }
    }
    if (result[field] === undefined) delete result[field];
  }
  return result;
}

/** @param {string} sig */
const methodKey = (sig) => methodNameOf(sig);
/** @type {Record<string, string>} */
const LIST_FIELD = { prop: 'props', method: 'methods', extra: 'extras' };

// Rows with a name (props, methods, extra keys) merged name by name; the
// nth row of a name stands for the nth row of that name on the other sides.
/**
 * @param {*[]} bl
 * @param {*[]} ol
 * @param {*[]} tl
 * @param {(row: *) => string} nameOfRow
 * @param {'prop' | 'method' | 'extra'} label
 * @param {Kind} kind
 * @param {string} key
 * @param {Out} out
 * @param {MergeConflict[]} conflicts
 */
function mergeKeyed(bl, ol, tl, nameOfRow, label, kind, key, out, conflicts) {
  const keyed = (/** @type {*[]} */ list) => {
    /** @type {Map<string, number>} */
    const counts = new Map();
    return list.map((row) => {
      const n = nameOfRow(row);
      const c = counts.get(n) ?? 0;
      counts.set(n, c + 1);
      return /** @type {[string, *]} */ ([c ? `${n}\u0000${c}` : n, row]);
    });
  };
  const bk = keyed(bl);
  const ok = keyed(ol);
  const tk = keyed(tl);
  const bm = new Map(bk);
  const om = new Map(ok);
  const tm = new Map(tk);
  /** @type {Map<string, *>} */
  const chosen = new Map();
  for (const [n] of [...ok, ...tk, ...bk]) {
    if (chosen.has(n)) continue;
    const bs = bm.has(n) ? text(bm.get(n)) : undefined;
    const os = om.has(n) ? text(om.get(n)) : undefined;
    const ts = tm.has(n) ? text(tm.get(n)) : undefined;
    let pick;
    if (os === ts || ts === bs) pick = om.get(n);
    else if (os === bs) pick = tm.get(n);
    else {
      pick = om.get(n);
      const rowName = n.split('\u0000')[0];
      conflicts.push(conflict(kind, key, out, `${label} ${rowName}`,
        om.has(n) ? showRow(label, om.get(n), out) : null, tm.has(n) ? showRow(label, tm.get(n), out) : null,
        bm.has(n) ? showRow(label, bm.get(n), out) : null, { rows: LIST_FIELD[label], row: n, value: tm.get(n) }));
    }
    chosen.set(n, pick);
  }
  const order = mergeOrder(bk.map((r) => r[0]), ok.map((r) => r[0]), tk.map((r) => r[0]), (n) => chosen.get(n) !== undefined);
  return order.map((n) => chosen.get(n));
}

// The order of merged rows: the base's order changed the way one side
// changed it (ours when both did), each side's new rows after the row they
// follow there; new rows of both sides at one place go in name order of the
// runs, whichever side is ours.
/**
 * @param {string[]} b
 * @param {string[]} o
 * @param {string[]} t
 * @param {(key: string) => boolean} keep
 */
function mergeOrder(b, o, t, keep) {
  const same = (/** @type {string[]} */ x, /** @type {string[]} */ y) => x.length === y.length && x.every((n, i) => n === y[i]);
  const inBase = new Set(b);
  const common = (/** @type {string[]} */ list) => list.filter((n) => inBase.has(n));
  const bc = common(b);
  const oc = common(o);
  const tc = common(t);
  /** @type {string[]} */
  let skeleton;
  if (!same(oc.filter((n) => tc.includes(n)), bc.filter((n) => oc.includes(n) && tc.includes(n)))) skeleton = oc;
  else if (!same(tc.filter((n) => oc.includes(n)), bc.filter((n) => oc.includes(n) && tc.includes(n)))) skeleton = tc;
  else skeleton = bc;
  const skeletonKeys = new Set(skeleton);
  /** @type {Map<string, string[][]>} */
  const runs = new Map(); // anchor (or '') -> [run]
  for (const list of [o, t]) {
    let anchor = '';
    /** @type {string[] | null} */
    let run = null;
    for (const n of list) {
      if (skeletonKeys.has(n)) {
        anchor = n;
        run = null;
        continue;
      }
      if (inBase.has(n)) continue;
      if (!run) {
        run = [];
        if (!runs.has(anchor)) runs.set(anchor, []);
        /** @type {string[][]} */ (runs.get(anchor)).push(run);
      }
      run.push(n);
    }
  }
  /** @type {string[]} */
  const outList = [];
  const placed = new Set();
  const emit = (/** @type {string} */ anchor) => {
    const list = runs.get(anchor);
    if (!list) return;
    list.sort((x, y) => (x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : 0));
    for (const run of list) for (const n of run) if (!placed.has(n) && keep(n)) { placed.add(n); outList.push(n); }
  };
  emit('');
  for (const n of skeleton) {
    if (keep(n) && !placed.has(n)) { placed.add(n); outList.push(n); }
    emit(n);
  }
  for (const n of [...o, ...t]) if (keep(n) && !placed.has(n)) { placed.add(n); outList.push(n); }
  return outList;
}

/**
 * @param {string[]} bl
 * @param {string[]} ol
 * @param {string[]} tl
 */
function mergeSet(bl, ol, tl) {
  const bs = new Set(bl);
  const os = new Set(ol);
  const ts = new Set(tl);
  const result = [];
  for (const n of new Set([...ol, ...tl, ...bl])) {
    const inB = bs.has(n);
    const inO = os.has(n);
    const inT = ts.has(n);
    // WHY: one side changing membership wins; both sides agree otherwise.
    const keepIt = inO === inT ? inO : (inO === inB ? inT : inO);
    if (keepIt) result.push(n);
  }
  return result.sort();
}

// ---- people's texts for conflicts ----

/**
 * @param {string} field
 * @param {*} v
 * @param {Out} [out] needed for the fields that name a node (bucket, extends)
 */
function show(field, v, out) {
  if (v == null) return null;
  if (field === 'position') return `${v[0]}, ${v[1]}`;
  if (field === 'bucket' || field === 'extends') return refName(v, /** @type {Out} */ (out));
  if (field === 'steps') return `${v.length} steps`;
  if (typeof v === 'string') return v;
  return JSON.stringify(v);
}

/**
 * @param {string} label
 * @param {*} row
 * @param {Out} out
 */
function showRow(label, row, out) {
  if (label === 'method') return row;
  if (label === 'extra') return row.x;
  const target = row.ref ? refName(row.ref, out) : (row.refName ?? row.elem);
  return target ? `${row.type}(${target})` : row.type;
}

/**
 * @param {string | {kept: string} | null | undefined} v
 * @param {Out} out
 */
function refName(v, out) {
  if (v == null) return null;
  if (typeof v === 'object') return v.kept;
  return out.names.get(v) ?? null;
}

/** @param {NodeView | undefined} n */
function describeNode(n) {
  return n ? n.fields.name : null;
}

/**
 * @param {Kind} kind
 * @param {string} key
 * @param {Out} out
 * @param {string} field
 * @param {string | null} ours
 * @param {string | null} theirs
 * @param {string | null} base
 * @param {Take} take
 */
function conflict(kind, key, out, field, ours, theirs, base, take) {
  return {
    kind, name: out.names.get(key) ?? '', field, ours, theirs, base, id: out.ids.get(key) ?? null,
    theirsId: out.theirs.nodes.get(key)?.rec.id ?? null, key, take,
  };
}

// ---- building the result ----

/**
 * @param {Merged} merged
 * @param {Out} out
 */
function buildDocument(merged, out) {
  const names = new Map(out.names);
  for (const kind of KINDS) for (const { key, fields, from } of merged[kind]) names.set(key, (fields ?? /** @type {NodeView} */ (from).rec).name);
  const ctx = { ids: out.ids, names };
  out.names = names;
  /** @type {Doc} */
  const doc = { project: { title: '', description: '', notes: '' }, packages: [], blocks: [], capabilities: [], implementations: [], flows: [] };
  for (const [kind, list] of LISTS) {
    for (const { key, fields, from } of merged[kind]) {
      const id = out.ids.get(key);
      /** @type {Bag[]} */ (doc[list]).push(from ? copyRecord(from, ctx, id) : buildRecord(kind, key, /** @type {Bag} */ (fields), ctx, id));
      if (kind === 'block') {
        const impls = from ? [...new Set(from.implsOf.get(from.rec.id) ?? [])] : (/** @type {Bag} */ (fields).implements ?? []);
        for (const k of impls) {
          const capId = ctx.ids.get(k);
          if (capId) doc.implementations.push({ blockId: /** @type {string} */ (id), capabilityId: capId });
        }
      }
    }
  }
  return doc;
}

// A copy of one version's record for the result, its references turned
// into the result's ids (see buildRecord for what names nothing there).
// WHY: most nodes come whole from one side; copying is much cheaper than
// reading them into fields and building them again.
/**
 * @param {NodeView} view
 * @param {Ctx} ctx
 * @param {string | undefined} id
 */
function copyRecord(view, ctx, id) {
  const src = view.rec;
  /** @type {Bag} */
  const rec = {};
  for (const k in src) {
    const v = /** @type {Bag} */ (src)[k];
    rec[k] = v instanceof Map ? new Map(v) : Array.isArray(v) ? v.slice() : v;
  }
  rec.id = id;
  /**
   * @param {string} kind
   * @param {string | null | undefined} refId
   */
  const translate = (kind, refId) => {
    if (!refId) return { id: null, name: null };
    const key = view.idKey[kind].get(refId);
    const resultId = key ? ctx.ids.get(key) : null;
    return resultId ? { id: resultId, name: null } : { id: null, name: key ? ctx.names.get(key) : null };
  };
  if (view.kind === 'block' || view.kind === 'capability') {
    const to = translate('package', src.packageId);
    rec.packageId = to.id;
    if (to.name != null) rec.keptBucket = to.name;
  }
  if (view.kind === 'block') {
    const to = translate('block', src.parentId);
    rec.parentId = to.id;
    if (to.name != null) rec.keptExtends = to.name;
    rec.props = (src.props ?? []).map((p) => {
      /** @type {Bag} */
      const prop = { ...p };
      if (p.refId) {
        const t = translate(p.refKind === 'capability' ? 'capability' : 'block', p.refId);
        prop.refId = t.id;
        if (!t.id) {
          prop.refKind = null;
          prop.refName = t.name;
        }
      }
      return prop;
    });
    const impls = view.implsOf.get(src.id) ?? [];
    const gone = impls.filter((k) => !ctx.ids.get(k)).map((k) => ctx.names.get(k));
    if (gone.length) rec.keptImplements = [...(src.keptImplements ?? []), ...gone];
  }
  if (view.kind === 'capability' && view.swap) rec.methods = rec.methods.map(view.swap);
  if (view.kind === 'flow') rec.steps = buildSteps(readSteps(src.steps ?? [], view.idKey, view.swap), ctx);
  return rec;
}

// Turns each conflict's "Take theirs" into record fields of the result: the
// node's merged fields with theirs' value of the one field, built again, and
// the record keys that differ.
/**
 * @param {Doc} doc
 * @param {MergeConflict[]} conflicts
 * @param {Merged} merged
 * @param {Out} out
 */
function resolveTakes(conflicts, merged, out, doc) {
  /** @type {Map<string, {kind: Kind, m: Merged[Kind][number]}>} */
  const fieldsOf = new Map();
  for (const kind of KINDS) for (const m of merged[kind]) fieldsOf.set(m.key, { kind, m });
  /** @type {Map<string, Bag>} */
  const recOf = new Map();
  for (const [, list] of LISTS) for (const rec of doc[list]) recOf.set(rec.id, rec);
  for (const c of conflicts) {
    const take = c.take;
    if (c.kind === 'project' || take.remove || take.restore) continue;
    const entry = fieldsOf.get(c.key ?? '');
    const rec = recOf.get(c.id ?? '');
    if (!entry || !rec) continue;
    const fields = { ...(entry.m.fields ?? /** @type {NodeView} */ (entry.m.from).fields) };
    if (take.rows) {
      const name = (/** @type {*} */ row) => (take.rows === 'props' ? row.name : take.rows === 'methods' ? methodKey(row) : row[0]);
      const want = take.rows === 'extras' && take.value ? [take.value.k, take.value.x] : take.value;
      const [rowName, nth] = (take.row ?? '').split('\u0000');
      let seen = 0;
      const list = (fields[take.rows] ?? []).slice();
      const at = list.findIndex((/** @type {*} */ row) => name(row) === rowName && (seen++) === Number(nth ?? 0));
      if (at >= 0 && want === undefined) list.splice(at, 1);
      else if (at >= 0) list[at] = want;
      else if (want !== undefined) list.push(want);
      fields[take.rows] = list;
    } else fields[/** @type {string} */ (take.field)] = take.value;
    const again = buildRecord(entry.kind, /** @type {string} */ (c.key), fields, { ids: out.ids, names: out.names }, rec.id);
    /** @type {Bag} */
    const value = {};
    /** @type {string[]} */
    const unset = [];
    for (const k of new Set([...Object.keys(rec), ...Object.keys(again)])) {
      if (!(k in again)) unset.push(k);
      else if (k === 'steps' || text(plain(rec[k])) !== text(plain(again[k]))) value[k] = again[k];
    }
    c.take = { field: take.rows ?? (take.field ?? '').replace(/^\./, ''), value, unset };
  }
  for (const c of conflicts) delete c.key;
}

/** @param {*} v */
function plain(v) {
  return v instanceof Map ? [...v] : v;
}

/**
 * @param {Kind} kind
 * @param {string} key
 * @param {Bag} f
 * @param {Ctx} ctx
 * @param {string | undefined} id
 */
function buildRecord(kind, key, f, ctx, id) {
  /** @type {Bag} */
  const rec = { id, name: f.name };
  if (f.position) {
    rec.x = f.position[0];
    rec.y = f.position[1];
  }
  if (kind === 'block' || kind === 'capability') {
    const bucket = f.bucket;
    if (bucket && typeof bucket === 'object') { rec.packageId = null; rec.keptBucket = bucket.kept; }
    else if (bucket && ctx.ids.get(bucket)) rec.packageId = ctx.ids.get(bucket);
    else if (bucket) { rec.packageId = null; rec.keptBucket = ctx.names.get(bucket); }
    else rec.packageId = null;
  }
  if (kind === 'block') {
    const ext = f.extends;
    if (ext && typeof ext === 'object') { rec.parentId = null; rec.keptExtends = ext.kept; }
    else if (ext && ctx.ids.get(ext)) rec.parentId = ctx.ids.get(ext);
    else if (ext) { rec.parentId = null; rec.keptExtends = ctx.names.get(ext); }
    else rec.parentId = null;
    rec.props = (f.props ?? []).map((/** @type {Bag} */ p) => {
      /** @type {Bag} */
      const prop = {};
      for (const [k, x] of Object.entries(p)) {
        if (k === 'ref') {
          const refId = x ? ctx.ids.get(x) : null;
          prop.refId = refId ?? null;
          if (x && !refId) {
            // WHY: the target is gone from the result: its name is kept as written.
            prop.refKind = null;
            prop.refName = ctx.names.get(x);
          }
        } else if (!(k === 'refKind' && x && !(p.ref && ctx.ids.get(p.ref)))) prop[k] = x;
      }
      if (!('refKind' in prop)) prop.refKind = null;
      return prop;
    });
    const kept = (f.implements ?? []).filter((/** @type {string} */ k) => !ctx.ids.get(k))
      .map((/** @type {string} */ k) => (k.startsWith('kept:') ? k.slice(5) : ctx.names.get(k)));
    if (kept.length) rec.keptImplements = kept;
  }
  if (kind === 'capability') rec.methods = (f.methods ?? []).slice();
  if (kind === 'flow') rec.steps = buildSteps(f.steps ?? [], ctx);
  if (f.extras) rec.extras = new Map(f.extras);
  else if (kind !== 'flow') rec.extras = new Map();
  for (const [k, v] of Object.entries(f)) if (k.startsWith('.')) rec[k.slice(1)] = v;
  return rec;
}

/**
 * @param {Bag[]} steps
 * @param {Ctx} ctx
 */
function buildSteps(steps, ctx) {
  const ids = steps.map(() => newId('s'));
  /** @type {Bag[]} */
  const out = [];
  steps.forEach((s, i) => {
    /** @type {Bag} */
    const step = { id: ids[i] };
    for (const [k, x] of Object.entries(s)) {
      if (k === 'block') step.blockId = x ? (ctx.ids.get(x) ?? null) : null;
      else if (k === 'from') step.fromId = x == null ? null : ids[x];
      else if (k === 'calls') {
        step.calls = x.map((/** @type {Bag} */ c) => {
          if (!('cap' in c)) return { ...c };
          const capabilityId = c.cap ? ctx.ids.get(c.cap) : null;
          const { cap, ...rest } = c;
          if (capabilityId) return { ...rest, capabilityId };
          // WHY: the capability is gone from the result; the call is kept as written.
          const name = ctx.names.get(cap) ?? '';
          return { capabilityId: null, method: null, raw: rest.method ? `${name}.${rest.method}` : name };
        });
      } else step[k] = x;
    }
    out.push(step);
  });
  return out;
}

/**
 * @param {Bag} b
 * @param {Bag} o
 * @param {Bag} t
 * @param {MergeConflict[]} conflicts
 */
function mergeProject(b, o, t, conflicts) {
  /** @type {Bag} */
  const result = {};
  for (const field of new Set([...Object.keys(o), ...Object.keys(t), ...Object.keys(b)])) {
    if (field === 'conflicts') continue;
    const bs = text(b[field]);
    const os = text(o[field]);
    const ts = text(t[field]);
    if (os === ts || ts === bs) result[field] = o[field];
    else if (os === bs) result[field] = t[field];
    else {
      result[field] = o[field];
      conflicts.push({
        kind: 'project', name: o.title ?? '', field, ours: show(field, o[field]), theirs: show(field, t[field]),
        base: show(field, b[field]), id: null, theirsId: null, key: 'project', take: { field, value: t[field] },
      });
    }
    if (result[field] === undefined) delete result[field];
  }
  for (const f of ['title', 'description', 'notes']) result[f] ??= '';
  return result;
}

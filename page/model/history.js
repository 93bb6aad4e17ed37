// The one door for document changes: `transact` runs a change as one
// transaction (an undo step, a new revision, one change notice), and the undo
// and redo history those steps form.
//
// How a step is recorded: the history keeps a copy of every record of the
// document as it was after the last transaction, and the order of every list.
// Operations mark each record they change with `touch`. When a transaction
// ends, the lists are compared by their members and order, and the touched
// and the new records with their copies; what differs makes the step, as
// (before, after) pairs of immutable copies, and undo puts those back.
// WHY: comparing only the touched records keeps a step cheap however large
// the design; `hasUnrecordedChanges` compares everything, so tests can prove
// that no edit changes a record without touching it.
// ASSUMES: records are plain data (strings, numbers, booleans, null, arrays,
// Maps and plain objects), which is what the document holds.

import {
  state, DOCUMENT_FIELDS, selection, setSelection, settleViewState, findNode, findStep,
} from './state.js';
import { notify } from './notices.js';

/** @import { Doc, Project } from './records.js' */
/** @import { Sel } from './state.js' */
/** @import { Changes } from './notices.js' */

/**
 * A record as the history sees it: plain data by field name (see ASSUMES above).
 * @typedef {Record<string, unknown>} PlainRecord
 */

/** @typedef {keyof Doc} DocField */

/** Steps kept for undo at most; older ones are forgotten. */
export const HISTORY_STEPS = 300;
/**
 * Upper bound of the records (before and after copies) the history holds in
 * all its steps, so that a few huge steps (opening large designs again and
 * again) cannot take all memory; the oldest steps go first.
 */
export const HISTORY_RECORDS = 400_000;

/** Document revision: bumped by every transaction that changed something, and by undo and redo. */
export let revision = 0;

/** The current revision (for callers that prefer a function). */
export function documentRevision() {
  return revision;
}

// ---- copies of plain data ----

/**
 * A deep copy of plain data.
 * @param {unknown} v
 * @returns {unknown}
 */
function clone(v) {
  if (v === null || typeof v !== 'object') return v;
  if (Array.isArray(v)) {
    const out = new Array(v.length);
    for (let i = 0; i < v.length; i++) out[i] = clone(v[i]);
    return out;
  }
  if (v instanceof Map) {
    const out = new Map();
    for (const [k, x] of v) out.set(k, clone(x));
    return out;
  }
  const rec = /** @type {PlainRecord} */ (v);
  /** @type {PlainRecord} */
  const out = {};
  for (const k in rec) if (Object.hasOwn(rec, k)) out[k] = clone(rec[k]);
  return out;
}

/**
 * Whether two pieces of plain data hold the same.
 * @param {unknown} a
 * @param {unknown} b
 * @returns {boolean}
 */
function same(a, b) {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') {
    return Number.isNaN(a) && Number.isNaN(b);
  }
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!same(a[i], b[i])) return false;
    return true;
  }
  if (a instanceof Map) {
    if (!(b instanceof Map) || a.size !== b.size) return false;
    const bi = b.entries();
    for (const [k, x] of a) {
      // WHY: the sizes are equal, so b has an entry for each of a's.
      const [bk, bx] = /** @type {[unknown, unknown]} */ (bi.next().value);
      if (k !== bk || !same(x, bx)) return false;
    }
    return true;
  }
  if (Array.isArray(b) || b instanceof Map) return false;
  const ra = /** @type {PlainRecord} */ (a);
  const rb = /** @type {PlainRecord} */ (b);
  let count = 0;
  for (const k in ra) {
    if (!Object.hasOwn(ra, k)) continue;
    count++;
    if (!Object.hasOwn(rb, k) || !same(ra[k], rb[k])) return false;
  }
  for (const k in rb) if (Object.hasOwn(rb, k)) count--;
  return count === 0;
}

// A record's field that holds a list of records (with ids) is a child list
// (a flow's steps): the record's copy keeps the list's members by reference,
// and each member is a record with a copy of its own.
// WHY: an edit of one step then copies that step, not the whole flow; a
// flow grown step by step stays linear in its length.
/**
 * @param {unknown} v
 * @returns {v is PlainRecord[]}
 */
const isRecordList = (v) => Array.isArray(v) && v.length > 0 && v[0] !== null && typeof v[0] === 'object'
  && Object.hasOwn(v[0], 'id');

/**
 * Calls fn(child) for each child of a record (the members of its child lists).
 * @param {PlainRecord} rec
 * @param {(child: PlainRecord) => void} fn
 */
function eachChild(rec, fn) {
  for (const k in rec) {
    if (!Object.hasOwn(rec, k)) continue;
    const list = rec[k];
    if (!isRecordList(list)) continue;
    for (const child of list) fn(child);
  }
}

/**
 * Calls fn(child) for the children of a record that its copy did not hold:
 * the members between the unchanged start and end of each child list.
 * WHY: adding or removing one step of a long flow then costs a walk over
 * the list, not a lookup per step.
 * @param {PlainRecord} rec
 * @param {PlainRecord | undefined} copy
 * @param {(child: PlainRecord) => void} fn
 */
function eachNewChild(rec, copy, fn) {
  for (const k in rec) {
    if (!Object.hasOwn(rec, k)) continue;
    const now = rec[k];
    if (!isRecordList(now)) continue;
    const old = copy?.[k];
    /** @type {readonly unknown[]} */
    const was = Array.isArray(old) ? old : [];
    let start = 0;
    while (start < now.length && start < was.length && now[start] === was[start]) start++;
    let end = now.length;
    let wasEnd = was.length;
    while (end > start && wasEnd > start && now[end - 1] === was[wasEnd - 1]) { end--; wasEnd--; }
    for (let i = start; i < end; i++) fn(now[i]);
  }
}

/**
 * An immutable copy of a record: child lists by reference, everything else by value.
 * @param {PlainRecord} rec
 */
function snapshot(rec) {
  /** @type {PlainRecord} */
  const out = {};
  for (const k in rec) {
    if (!Object.hasOwn(rec, k)) continue;
    const v = rec[k];
    out[k] = isRecordList(v) ? v.slice() : clone(v);
  }
  return out;
}

/**
 * @param {unknown} v
 * @param {unknown} c
 */
function sameField(v, c) {
  return isRecordList(v) || isRecordList(c) ? Array.isArray(c) && Array.isArray(v) && sameMembers(v, c) : same(v, c);
}

/**
 * Whether the record still holds what its copy holds.
 * @param {PlainRecord} rec
 * @param {PlainRecord} copy
 */
function sameRecord(rec, copy) {
  let count = 0;
  for (const k in rec) {
    if (!Object.hasOwn(rec, k)) continue;
    count++;
    if (!Object.hasOwn(copy, k) || !sameField(rec[k], copy[k])) return false;
  }
  for (const k in copy) if (Object.hasOwn(copy, k)) count--;
  return count === 0;
}

/**
 * Makes the live record hold exactly the copy's fields again (fresh values, the same children).
 * @param {PlainRecord} rec
 * @param {PlainRecord} copy
 */
function restore(rec, copy) {
  for (const k in rec) if (Object.hasOwn(rec, k) && !Object.hasOwn(copy, k)) delete rec[k];
  for (const k in copy) {
    if (!Object.hasOwn(copy, k)) continue;
    const c = copy[k];
    rec[k] = isRecordList(c) ? c.slice() : clone(c);
  }
}

// ---- the document as last recorded ----

// WHY: the project is one record, not a list; held as a list of one, every
// field of the document is compared and restored alike.
/**
 * @param {DocField} field
 * @returns {PlainRecord[]}
 */
const listOf = (field) => (field === 'project' ? [state.project] : state[field]);

/**
 * Makes the document's field hold the records of `list` (the project: its one record).
 * ASSUMES: `list` holds what the field held at some time (the history's copies of its lists).
 * @param {DocField} field
 * @param {readonly PlainRecord[]} list
 */
function setList(field, list) {
  if (field === 'project') state.project = /** @type {Project} */ (list[0]);
  else /** @type {Record<DocField, unknown>} */ (state)[field] = list.slice();
}

/**
 * Record -> its copy as last recorded.
 * @type {WeakMap<object, PlainRecord>}
 */
let copies = new WeakMap();
/**
 * Field -> the list (of records) as last recorded.
 * WHY: filled for every field by recordAll, which runs as the module loads.
 */
let kept = /** @type {Record<DocField, PlainRecord[]>} */ ({});

function recordAll() {
  copies = new WeakMap();
  kept = /** @type {Record<DocField, PlainRecord[]>} */ ({});
  const copyTree = (/** @type {PlainRecord} */ rec) => {
    copies.set(rec, snapshot(rec));
    eachChild(rec, copyTree);
  };
  for (const field of DOCUMENT_FIELDS) {
    const list = listOf(field);
    kept[field] = list.slice();
    for (const rec of list) copyTree(rec);
  }
}

/**
 * Records the running transaction's operations marked as changed.
 * @type {Set<object>}
 */
let touched = new Set();

/**
 * Marks a record (a node, a flow, the project) as changed by the running transaction.
 * @param {object | null | undefined} rec
 */
export function touch(rec) {
  if (rec) touched.add(rec);
}

/**
 * Whether two lists hold the same members in the same order.
 * @param {readonly unknown[]} live
 * @param {readonly unknown[]} old
 */
function sameMembers(live, old) {
  if (live.length !== old.length) return false;
  for (let i = 0; i < live.length; i++) if (live[i] !== old[i]) return false;
  return true;
}

/**
 * A list that changed: its field, the list as last recorded, and as it is now.
 * @typedef {[DocField, PlainRecord[], PlainRecord[]]} ListChange
 */
/**
 * A record that changed, and its copy as last recorded (undefined: the record is new).
 * @typedef {[PlainRecord, PlainRecord | undefined]} RecordChange
 */

/**
 * What changed since the last record, without recording it:
 * {lists: [[field, before, after]], records: [[rec, before|undefined]]}.
 * Compares the touched and the new records, or with `everything` all of them.
 * @returns {{lists: ListChange[], records: RecordChange[]}}
 */
function compare(everything = false) {
  /** @type {ListChange[]} */
  const lists = [];
  /** @type {RecordChange[]} */
  const records = [];
  /** @type {Set<PlainRecord>} */
  const seen = new Set();
  /** @param {PlainRecord} rec */
  const check = (rec) => {
    if (seen.has(rec)) return;
    seen.add(rec);
    const copy = copies.get(rec);
    if (copy !== undefined && sameRecord(rec, copy)) {
      if (everything) eachChild(rec, check);
      return;
    }
    records.push([rec, copy]);
    // A new record brings its children; a changed one may have new children.
    if (everything) eachChild(rec, check);
    else eachNewChild(rec, copy, (child) => { if (!copies.has(child)) check(child); });
  };
  for (const field of DOCUMENT_FIELDS) {
    const live = listOf(field);
    const old = kept[field];
    const sameOrder = sameMembers(live, old);
    if (everything) for (const rec of live) check(rec);
    if (sameOrder) continue;
    lists.push([field, old, live.slice()]);
    for (const rec of live) if (!copies.has(rec)) check(rec);
  }
  // WHY: a touched record may have been taken out after its change (a step
  // re-linked before its removal); undo must bring it back as it was.
  // (New records are in a changed list and were compared there.)
  // WHY: only records are touched (see touch).
  for (const rec of touched) if (copies.has(rec)) check(/** @type {PlainRecord} */ (rec));
  return { lists, records };
}

/** True when the document holds changes that no transaction has recorded (for tests). */
export function hasUnrecordedChanges() {
  const { lists, records } = compare(true);
  return lists.length > 0 || records.length > 0;
}

// ---- steps ----

/**
 * An undo step: the lists, records and tracked values it changed, each as
 * [before, after] (a record new in the step has no before), the selection
 * before and after it, and the key by which later transactions grow it
 * (null: none).
 * @typedef {object} HistoryStep
 * @property {number} id
 * @property {string} label
 * @property {string | null} merge
 * @property {Map<DocField, [PlainRecord[], PlainRecord[]]>} lists
 * @property {Map<PlainRecord, [PlainRecord | undefined, PlainRecord]>} records
 * @property {Map<string, [unknown, unknown]>} values
 * @property {Sel[]} selBefore
 * @property {Sel[]} selAfter
 */

/** @type {HistoryStep[]} */
let undoStack = [];
/** @type {HistoryStep[]} */
let redoStack = [];
let heldRecords = 0;
let nextStepId = 1;
/** The step the last transaction may still grow (typing in one field, one drag). */
let mergeOpen = false;
/**
 * The step that was on top when the document was last saved or opened (null: none was).
 * @type {HistoryStep | null}
 */
let savedStep = null;
let savedKnown = true;

const stepSize = (/** @type {HistoryStep} */ step) => step.records.size * 2 + step.lists.size;

/**
 * A value tracked with the document: how to read it and how to put it back.
 * @typedef {{get: () => unknown, set: (value: unknown) => void}} TrackedValue
 */

/**
 * Values that live outside the document but belong to its steps (the current file).
 * @type {Map<string, TrackedValue>}
 */
const tracked = new Map();

/**
 * Registers a value that New, Open and similar steps change together with
 * the document, so that undo puts it back: get() reads it, set(v) restores it.
 * @template T
 * @param {string} name
 * @param {() => T} get
 * @param {(value: T) => void} set
 */
export function trackValue(name, get, set) {
  // WHY: set() is only ever given back a value get() gave.
  tracked.set(name, /** @type {TrackedValue} */ ({ get, set }));
}

function readValues() {
  /** @type {Map<string, unknown>} */
  const values = new Map();
  for (const [name, { get }] of tracked) values.set(name, get());
  return values;
}

// ---- transactions ----

/**
 * How a transaction joins the history (see transact).
 * @typedef {object} TransactOptions
 * @property {string | null} [merge]
 * @property {number | null} [amend]
 * @property {unknown} [origin]
 */

let depth = 0;

/**
 * Runs `fn` as one transaction and returns its result. A transaction inside
 * another joins it. When it changed the document it becomes one undo step
 * (named `label`), the revision goes up and one change notice goes out:
 * {type: 'document', revision, label, origin}.
 * options.merge: a key; consecutive transactions with the same key grow one
 *   step (typing in one field, one drag).
 * options.amend: a step id (lastStepId()); when that step is still the last
 *   one, the change joins it (work that finishes after the step it belongs
 *   to, such as placing the cards of a document just opened).
 * options.origin: who made the change (a field, say), handed on in the notice.
 * If `fn` throws, whatever it changed is put back and the error goes on.
 * @template T
 * @param {string} label
 * @param {() => T} fn
 * @param {TransactOptions} [options]
 * @returns {T}
 */
export function transact(label, fn, options = {}) {
  if (depth > 0) return fn();
  depth = 1;
  touched = new Set();
  const selBefore = selection;
  const valuesBefore = readValues();
  let result;
  try {
    result = fn();
  } catch (err) {
    depth = 0;
    rollBack(valuesBefore);
    touched = new Set();
    throw err;
  }
  depth = 0;
  commit(label, options, selBefore, valuesBefore);
  touched = new Set();
  return result;
}

/** @param {Map<string, unknown>} valuesBefore */
function rollBack(valuesBefore) {
  const { lists, records } = compare();
  for (const [rec, before] of records) if (before !== undefined) restore(rec, before);
  for (const [field, before] of lists) setList(field, before);
  // WHY: the names were read from `tracked`, which forgets none.
  for (const [name, value] of valuesBefore) /** @type {TrackedValue} */ (tracked.get(name)).set(value);
}

/**
 * @param {string} label
 * @param {TransactOptions} options
 * @param {Sel[]} selBefore
 * @param {Map<string, unknown>} valuesBefore
 */
function commit(label, options, selBefore, valuesBefore) {
  const { lists, records } = compare();
  if (lists.length === 0 && records.length === 0) return;

  /** @type {HistoryStep} */
  const step = {
    id: nextStepId++, label, merge: options.merge ?? null,
    lists: new Map(), records: new Map(), values: new Map(),
    selBefore, selAfter: selection,
  };
  for (const [rec, before] of records) {
    const after = snapshot(rec);
    copies.set(rec, after);
    step.records.set(rec, [before, after]);
  }
  for (const [field, before, after] of lists) {
    kept[field] = after;
    step.lists.set(field, [before, after]);
  }
  for (const [name, value] of readValues()) {
    const was = valuesBefore.get(name);
    if (was !== value) step.values.set(name, [was, value]);
  }

  const top = undoStack.at(-1);
  const fields = changedFields(step);
  const amends = options.amend != null && top?.id === options.amend;
  if (amends || (mergeOpen && step.merge !== null && top?.merge === step.merge)) {
    mergeInto(top, step);
    // WHY: typing that ends where it began (a refused rename put back) is
    // no step to undo, and leaves the document as saved as it was.
    if (isVoid(top)) {
      undoStack.pop();
      heldRecords -= stepSize(top);
    }
  } else push(step);
  mergeOpen = step.merge !== null;
  redoStack = [];
  const changes = changesOf(lists.map(([field]) => field), records.map(([rec, before]) => [rec, before, copies.get(rec)]));
  changed(label, options.origin ?? null, fields, changes);
}

/**
 * What a change did, for views that keep results derived from the document:
 * {lists: [field], records: [{rec, fields}]}, `fields` being the names of the
 * record's fields that differ (null for a record that is new to the history).
 * WHY: a move changes only positions, which no model derivation reads, and
 * an edit of one block reaches few others, so a view can keep most of what
 * it derived and recompute only what the named records reach.
 * @param {string[]} lists
 * @param {[PlainRecord, PlainRecord | undefined, PlainRecord | undefined][]} records
 * @returns {Changes}
 */
function changesOf(lists, records) {
  /** @type {Changes} */
  const out = { lists, records: [] };
  for (const [rec, before, after] of records) {
    out.records.push({ rec, fields: before === undefined || after === undefined ? null : fieldsBetween(before, after) });
  }
  return out;
}

/**
 * The names of the fields that differ between two copies of a record.
 * @param {PlainRecord} a
 * @param {PlainRecord} b
 */
function fieldsBetween(a, b) {
  /** @type {string[]} */
  const fields = [];
  for (const k in a) if (Object.hasOwn(a, k) && !(Object.hasOwn(b, k) && same(a[k], b[k]))) fields.push(k);
  for (const k in b) if (Object.hasOwn(b, k) && !Object.hasOwn(a, k)) fields.push(k);
  return fields;
}

/** @param {HistoryStep} step */
function push(step) {
  undoStack.push(step);
  heldRecords += stepSize(step);
  while (undoStack.length > 1 && (undoStack.length > HISTORY_STEPS || heldRecords > HISTORY_RECORDS)) {
    // WHY: the loop runs while more than one step is held.
    const old = /** @type {HistoryStep} */ (undoStack.shift());
    heldRecords -= stepSize(old);
    if (old === savedStep) savedKnown = false;
  }
}

/**
 * Grows the step `top` by `step`: `top`'s befores, `step`'s afters.
 * @param {HistoryStep} top
 * @param {HistoryStep} step
 */
function mergeInto(top, step) {
  heldRecords -= stepSize(top);
  for (const [rec, [before, after]] of step.records) {
    const had = top.records.get(rec);
    top.records.set(rec, [had ? had[0] : before, after]);
  }
  for (const [field, [before, after]] of step.lists) {
    const had = top.lists.get(field);
    top.lists.set(field, [had ? had[0] : before, after]);
  }
  for (const [name, [before, after]] of step.values) {
    const had = top.values.get(name);
    top.values.set(name, [had ? had[0] : before, after]);
  }
  top.selAfter = step.selAfter;
  heldRecords += stepSize(top);
}

/**
 * Whether a step puts back what it found: every record, list and value as before.
 * @param {HistoryStep} step
 */
function isVoid(step) {
  for (const [, [before, after]] of step.records) if (before === undefined || !same(before, after)) return false;
  for (const [, [before, after]] of step.lists) if (!sameMembers(before, after)) return false;
  for (const [, [before, after]] of step.values) if (before !== after) return false;
  return true;
}

/**
 * The names of the fields a step changes: record fields ('name', 'x', ...),
 * and for lists that gained, lost or reordered records, the list's name.
 * @param {HistoryStep} step
 */
function changedFields(step) {
  /** @type {Set<string>} */
  const fields = new Set(step.lists.keys());
  for (const [, [before, after]] of step.records) {
    if (before === undefined) continue;
    for (const k in after) if (Object.hasOwn(after, k) && !same(before[k], after[k])) fields.add(k);
  }
  return fields;
}

/**
 * A new revision, and the notice that tells of it.
 * @param {string} label
 * @param {unknown} origin
 * @param {Set<string>} fields
 * @param {Changes} changes
 */
function changed(label, origin, fields, changes) {
  revision += 1;
  // WHY: before the notice, so that every view hears of a document whose
  // view state already names only what exists.
  settleViewState();
  notify({ type: 'document', revision, label, origin, fields, changes });
}

/**
 * What undoing or redoing a step changes, in the form of changesOf.
 * @param {HistoryStep} step
 */
function stepChanges(step) {
  return changesOf([...step.lists.keys()], [...step.records].map(([rec, [before, after]]) => [rec, before, after]));
}

// ---- undo and redo ----

/**
 * Whether a selected thing still exists.
 * @param {Sel} sel
 */
function exists(sel) {
  if (sel.kind === 'step') {
    return state.flows.some((f) => findStep(f.id, sel.id));
  }
  return !!findNode(sel.kind, sel.id);
}

/**
 * Puts the document (and the tracked values and the selection) as they were before or after a step.
 * @param {HistoryStep} step
 * @param {'before' | 'after'} side
 */
function apply(step, side) {
  const at = side === 'before' ? 0 : 1;
  for (const [rec, pair] of step.records) {
    const copy = pair[at];
    if (copy === undefined) continue;
    restore(rec, copy);
    copies.set(rec, copy);
  }
  for (const [field, pair] of step.lists) {
    setList(field, pair[at]);
    kept[field] = pair[at].slice();
  }
  for (const [name, pair] of step.values) tracked.get(name)?.set(pair[at]);
  const sel = at === 0 ? step.selBefore : step.selAfter;
  setSelection(sel.filter(exists));
}

/** Undoes the last step; false when there is none (or a transaction runs). */
export function undo() {
  if (depth > 0 || undoStack.length === 0) return false;
  const step = /** @type {HistoryStep} */ (undoStack.pop());
  heldRecords -= stepSize(step);
  redoStack.push(step);
  mergeOpen = false;
  apply(step, 'before');
  changed(`Undo ${step.label}`, 'undo', changedFields(step), stepChanges(step));
  return true;
}

/** Redoes the last undone step; false when there is none. */
export function redo() {
  if (depth > 0 || redoStack.length === 0) return false;
  const step = /** @type {HistoryStep} */ (redoStack.pop());
  undoStack.push(step);
  heldRecords += stepSize(step);
  mergeOpen = false;
  apply(step, 'after');
  changed(`Redo ${step.label}`, 'redo', changedFields(step), stepChanges(step));
  return true;
}

/** The id of the step undo would undo (the last one made), or null. */
export function lastStepId() {
  return undoStack.at(-1)?.id ?? null;
}

/** The label of the step undo would undo, or null. */
export function undoLabel() {
  return undoStack.at(-1)?.label ?? null;
}

/** The label of the step redo would redo, or null. */
export function redoLabel() {
  return redoStack.at(-1)?.label ?? null;
}

/** Steps held for undo and redo, and how many record copies they hold. */
export function historySize() {
  return { undo: undoStack.length, redo: redoStack.length, records: heldRecords };
}

/** Ends the step that typing or a drag was growing: the next change starts a new one. */
export function closeStep() {
  mergeOpen = false;
}

/**
 * Forgets every step and takes the document as it is now as the start
 * (page start-up, tests). The document counts as saved.
 */
export function resetHistory() {
  depth = 0;
  undoStack = [];
  redoStack = [];
  heldRecords = 0;
  mergeOpen = false;
  recordAll();
  savedStep = null;
  savedKnown = true;
}

// ---- saved or not ----

/** Takes the document as it is now as the saved (or opened) one. */
export function markSaved() {
  savedStep = undoStack.at(-1) ?? null;
  savedKnown = true;
  mergeOpen = false;
}

/** Takes the document as unsaved until the next markSaved (a recovered copy). */
export function markUnsaved() {
  savedKnown = false;
}

/** Whether the document differs from the one last saved or opened (by the history's steps). */
export function isModified() {
  return !savedKnown || (undoStack.at(-1) ?? null) !== savedStep;
}

recordAll();

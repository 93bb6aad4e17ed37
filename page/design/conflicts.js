// The conflicts of the current design: what a merge could not decide, each
// with "Keep mine" and "Take theirs". They live in the document, as the
// reader and the writer know them (`project.conflicts`, one entry a node,
// see format/conflict-blocks.js), so that undo and redo bring them back with
// the edits they belong to, and Save writes a conflict block for each node
// still in doubt (theirs is never lost) and no marker once all are resolved.
//
// An entry a merge in the editor made also lists its node's conflicting
// fields (`fields`: the merge's conflicts, see model/merge.js), so each field
// is chosen on its own; an entry read from a file's conflict block has none
// and is chosen as a whole section.
//
// DOM-free; the views learn of a new list through a view notice
// {type: 'view', what: 'conflicts'} and of resolutions through the
// document's own notices.

import {
  state, revision, transact, touch, removeNode, replaceDocument, viewChanged, findNode, refuse,
} from '../model/index.js';
import { applyTheirs, mergeDocuments } from '../model/merge.js';
import { parseMarkdown, serializeMarkdown } from '../format/index.js';
import { findConflictBlocks } from '../format/conflict-blocks.js';

/** @import { ConflictEntry, Doc } from '../model/records.js' */
/** @import { MergeConflict } from '../model/merge.js' */

/**
 * One conflicting field of an entry: the merge's conflict without its key.
 * @typedef {Omit<MergeConflict, 'key'>} ConflictField
 * One row of the list: one field of a node (`field` the merge's name for it,
 * such as 'prop total' or 'position') or a whole section (`field`
 * 'section').
 * @typedef {{kind: string|null, id: string|null, name: string, field: string,
 *   ours: string|null, theirs: string|null, entry: ConflictEntry, fieldConflict: ConflictField | null}} ConflictRow
 */

/** @type {Record<string, string>} */
const LIST = { package: 'packages', capability: 'capabilities', block: 'blocks', flow: 'flows' };
/** @type {Record<string, string>} */
const KIND_WORDS = { package: 'Bucket', capability: 'Capability', block: 'Block', flow: 'Flow' };

/**
 * The entries of the document's unresolved conflicts (read-only).
 * @returns {ConflictEntry[]}
 */
function entries() {
  return state.project?.conflicts ?? [];
}

/**
 * The entries of a merge's conflicts (the merge's list, model/merge.js),
 * one a node: its fields and theirs' section as `sectionOf(kind, theirsId)`
 * writes it ('' when theirs removed the node).
 * @param {MergeConflict[]} mergeConflicts
 * @param {(kind: MergeConflict['kind'], theirsId: string | null) => string} sectionOf
 */
export function conflictEntriesOf(mergeConflicts, sectionOf) {
  /** @type {Map<string, ConflictEntry & {fields: ConflictField[]}>} */
  const byOwner = new Map();
  for (const c of mergeConflicts) {
    const owner = c.kind === 'project' ? 'project' : `${c.kind}:${c.id}:${c.theirsId}`;
    let entry = byOwner.get(owner);
    if (!entry) {
      const theirs = c.kind === 'project' || c.theirsId ? sectionOf(c.kind, c.theirsId) : '';
      entry = { kind: c.kind, id: c.id, theirs, line: 0, name: c.name, fields: [] };
      byOwner.set(owner, entry);
    }
    const { key: _key, ...field } = c;
    entry.fields.push(field);
  }
  return [...byOwner.values()];
}

/**
 * Makes `list` (entries, as conflictEntriesOf makes them or the reader
 * reads them) the design's conflicts. Inside the caller's transaction when
 * there is one, else as its own step.
 * @param {ConflictEntry[]} list
 */
export function setConflicts(list) {
  transact('Conflicts', () => {
    touch(state.project);
    if (list.length) state.project.conflicts = list;
    else delete state.project.conflicts;
  });
  viewChanged('conflicts');
}

/** The conflicts to choose, one row a field (or a section read from a file), in the document's order. */
export function conflicts() {
  /** @type {ConflictRow[]} */
  const rows = [];
  for (const entry of entries()) {
    const name = nameOf(entry);
    if (entry.fields?.length) {
      for (const f of entry.fields) {
        rows.push({ kind: entry.kind, id: entry.id, name, field: f.field, ours: f.ours ?? null, theirs: f.theirs ?? null, entry, fieldConflict: f });
      }
    } else {
      rows.push({ kind: entry.kind, id: entry.id, name, field: 'section', ours: null, theirs: entry.theirs || null, entry, fieldConflict: null });
    }
  }
  return rows;
}

// The rows by record, with the revision they were found for.
// WHY: the canvas asks for every card it paints.
/** @type {{revision: number, rows: Map<object, ConflictRow>}} */
let byRecord = { revision: -1, rows: new Map() };

/**
 * The first conflict row about this live record (a bucket, block, capability or flow), or null.
 * @param {{id: string} | null | undefined} record
 */
export function conflictOfRecord(record) {
  if (!record?.id || !entries().length) return null;
  if (byRecord.revision !== revision) {
    /** @type {Map<object, ConflictRow>} */
    const rows = new Map();
    for (const row of conflicts()) {
      const rec = recordOf(row);
      if (rec && !rows.has(rec)) rows.set(rec, row);
    }
    byRecord = { revision, rows };
  }
  return byRecord.rows.get(record) ?? null;
}

/**
 * How a row names its node: kind as the user knows it and the name ("Block Order", "Title").
 * @param {ConflictRow} row
 */
export function conflictPlace(row) {
  if (row.kind === 'project') return 'Title and description';
  if (row.kind === null) return 'A section only theirs has';
  const word = KIND_WORDS[row.kind] ?? row.kind;
  return `${word} ${row.name}`;
}

/**
 * Resolves one conflict row as one undo step: 'mine' keeps the design as it
 * is, 'theirs' takes theirs' value of the field (or theirs' whole section).
 * Either way the row leaves the list. Answers whether the row was still there.
 * @param {ConflictRow} row
 * @param {'mine'|'theirs'} choice
 */
export function resolveConflict(row, choice) {
  const at = entries().indexOf(row.entry);
  if (at < 0 || (row.fieldConflict && !row.entry.fields?.includes(row.fieldConflict))) return false;
  const label = choice === 'theirs' ? 'Take theirs' : 'Keep mine';
  const missing = choice === 'theirs' && row.fieldConflict ? missingNode(row.fieldConflict) : null;
  if (missing) {
    refuse(`Refused: theirs' ${row.field === 'node' ? 'version' : row.field} of ${conflictPlace(row)} needs ${missing}, which is not in the design; take theirs for it first`);
    return true;
  }
  if (choice === 'theirs' && !row.fieldConflict) {
    takeTheirsSection(row.entry, label);
  } else {
    transact(label, () => {
      let entryGoes = !row.fieldConflict || row.entry.fields?.length === 1;
      if (choice === 'theirs') entryGoes = takeTheirsField(row) || entryGoes;
      const rest = entries().filter((e) => e !== row.entry);
      if (!entryGoes) rest.splice(at, 0, { ...row.entry, fields: (row.entry.fields ?? []).filter((f) => f !== row.fieldConflict) });
      touch(state.project);
      if (rest.length) state.project.conflicts = rest;
      else delete state.project.conflicts;
    });
  }
  viewChanged('conflicts');
  return true;
}

// The ids a record names other records by.
const REFERENCE_KEYS = new Set(['blockId', 'capabilityId', 'packageId', 'parentId', 'refId']);

/**
 * The node theirs' value of a field names that the design lacks, as the
 * conflict list names it ("Block Line"), or null. Such a node is one the merge could
 * only offer back as a conflict of its own, named by the id its take brings.
 * @param {ConflictField} c
 * @returns {string | null}
 */
function missingNode(c) {
  /** @type {string | null} */
  let found = null;
  const own = c.take.restore?.id;
  /** @param {unknown} v */
  const walk = (v) => {
    if (found || v === null || typeof v !== 'object') return;
    if (Array.isArray(v)) { v.forEach(walk); return; }
    for (const [k, x] of Object.entries(v)) {
      if (REFERENCE_KEYS.has(k) && typeof x === 'string' && x !== own && !inDesign(x)) found = x;
      else walk(x);
    }
  };
  walk(c.take.value);
  walk(c.take.restore);
  walk(c.take.implementations);
  if (found === null) return null;
  const id = found;
  const restoring = conflicts().find((r) => r.fieldConflict?.take.restore?.id === id);
  return restoring ? conflictPlace(restoring) : 'a card theirs has';
}

/** Whether a bucket, block or capability of the design has the id. @param {string} id */
const inDesign = (id) => NODE_KINDS.some((kind) => findNode(kind, id));
const NODE_KINDS = ['package', 'block', 'capability'];

// Theirs' value of one field; answers true when the node went (so its other
// conflicts go with it).
/** @param {ConflictRow} row a row of one field */
function takeTheirsField(row) {
  const c = /** @type {ConflictField} */ (row.fieldConflict);
  if (c.take.remove) {
    // WHY: references to the node go with it, as when the user removes it.
    if (row.kind === 'flow') {
      const at = state.flows.findIndex((f) => f.id === row.id);
      if (at >= 0) state.flows.splice(at, 1);
    } else if (row.kind !== null && row.id !== null) removeNode(row.kind, row.id);
    return true;
  }
  if (row.kind === 'project') touch(state.project);
  else {
    const rec = recordOf(row);
    if (!rec && !c.take.restore) return true;
    touch(rec);
  }
  applyTheirs(state, c);
  return !!c.take.restore;
}

// Theirs' whole section in place of ours: the design written with this one
// block, the block's lines replaced by theirs, read again and merged into the
// design (ours as the base, so only theirs' section differs), which keeps
// every other record's id.
/**
 * @param {ConflictEntry} entry
 * @param {string} label
 */
function takeTheirsSection(entry, label) {
  const rest = entries().filter((e) => e !== entry);
  /** @type {Doc} */
  const live = { ...state, project: { ...state.project, conflicts: [entry] } };
  const text = serializeMarkdown(live);
  const [block] = findConflictBlocks(text);
  const lines = text.split('\n');
  const theirsLines = entry.theirs ? entry.theirs.split('\n') : [];
  if (block) lines.splice(block.open - 1, block.close - block.open + 1, ...theirsLines);
  const theirs = parseMarkdown(lines.join('\n'));
  /** @type {Doc} */
  const current = { ...state, project: { ...state.project } };
  delete current.project.conflicts;
  const { document } = mergeDocuments(current, current, theirs);
  transact(label, () => {
    replaceDocument(document);
    if (rest.length) state.project.conflicts = rest;
    else delete state.project.conflicts;
  });
}

/** @param {{kind: string | null, id: string | null}} row a row or an entry */
function recordOf(row) {
  if (row.kind === 'project') return state.project;
  if (!row.id || !row.kind || !LIST[row.kind]) return null;
  return row.kind === 'flow' ? state.flows.find((f) => f.id === row.id) ?? null : findNode(row.kind, row.id);
}

/** @param {ConflictEntry} entry */
function nameOf(entry) {
  const rec = recordOf(entry);
  if (rec && entry.kind !== 'project') return /** @type {{name: string}} */ (rec).name;
  if (entry.name) return entry.name;
  const heading = /^##\s+\w+:\s*(.+)$/m.exec(entry.theirs ?? '');
  return heading ? heading[1].trim() : '';
}

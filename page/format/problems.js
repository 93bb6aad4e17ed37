// The problems of the current document, as the page shows them: what the
// reader noticed in the text last read (open, import, an assistant's edit),
// and the checks of `tarvio check` run on the document as it is now. Each
// problem names its line in the text last read (0 for what was made since)
// and the node, flow or step it concerns, so the page can select it and mark
// its card.
//
// The reader's notes are kept from the read on; a note about a line the
// reader could not use stands while the record (or the project) that keeps
// the line as written still keeps it; any other note about a node, flow or
// step stands until that record is edited or leaves the document (the user
// has acted on it). The checks follow every change. Once a save has
// rewritten the file, the lines are those of the text written.

import {
  state, trackValue, revision, subscribe, keptImplementations, keptPackageDepEdges, findBlock, countText,
} from '../model/index.js';
import { ReadReport } from './read-report.js';
import { checkDocument } from './check.js';
import { parseMarkdown } from './reader.js';
import { writtenRecords } from './writer.js';

/**
 * @typedef {{line: number, severity: string, message: string, record: any, stamp?: any, kept: any}} ReadNote
 * @typedef {{notes: ReadNote[], lines: Map<object, number>, keyLines: Map<object, object>}} LastRead
 * @typedef {{line: number, severity: string, message: string, place: any}} Problem
 * @typedef {{list: Problem[], byCard: Map<object, Problem[]>}} Problems
 */

/**
 * {notes: [{line, severity, message, record, stamp, kept}], lines: Map
 * record -> line, keyLines: Map record -> {key: line}}, of the last read;
 * `kept` is the kept line a note is about.
 * @type {LastRead}
 */
let lastRead = { notes: [], lines: new Map(), keyLines: new Map() };

// WHY: undoing an open or an import brings back the document before it, and
// with it the notes of that document's read.
trackValue('readNotes', () => lastRead, (v) => { lastRead = v; });

/**
 * Takes the reader's report of the text just made the document: keeps its
 * notes and the lines of its records. Call inside the transaction that
 * replaced the document.
 */
export function noteRead(report) {
  lastRead = readNotes(report, report.lines, report.keyLines, (rec) => rec);
}

// The notes of a report whose records stand for the document's records as
// `own` answers them, by `lines` and `keyLines` (of the document's records).
function readNotes(report, lines, keyLines, own) {
  const placed = [...lines].sort((a, b) => a[1] - b[1]);
  const texts = keptLinesByLine(report);
  const notes = [];
  for (const d of report.diagnostics) {
    const keeper = d.keptIn ? own(d.keptIn) : null;
    const record = d.keptIn ? keeper : own(d.record) ?? recordAtLine(placed, d.line);
    if (d.keptIn && !keeper) continue;
    notes.push({
      line: d.line,
      severity: d.severity,
      message: d.message,
      record,
      stamp: record && !d.keptIn ? stampOf(record) : null,
      kept: d.keptIn ? texts(d.line) : null,
    });
  }
  return { notes, lines, keyLines };
}

// The text of a line of the text a report was made of, as the kept lines hold it.
function keptLinesByLine(report) {
  const text = report.text ?? '';
  /** @type {number[] | null} */
  let starts = null;
  return (line) => {
    starts ??= lineStarts(text);
    const start = starts[line - 1];
    if (start === undefined) return null;
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    if (end > start && text.charCodeAt(end - 1) === 13) end -= 1;
    return text.slice(start, end);
  };
}

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

/**
 * The document was just written as `text` (a save, an export): the notes
 * and lines become those of reading that text, about the same records.
 * ASSUMES: `text` is what the writer makes of the current document, which
 * writes its nodes, props, flows and steps in the order writtenRecords gives.
 */
export function noteWritten(text) {
  const report = new ReadReport();
  const doc = parseMarkdown(text, { report });
  const pairs = new Map();
  const pair = (mine, theirs) => {
    const n = Math.min(mine.length, theirs.length);
    for (let i = 0; i < n; i += 1) pairs.set(theirs[i], mine[i]);
  };
  const written = writtenRecords();
  pair(written.packages, doc.packages);
  pair(written.capabilities, doc.capabilities);
  pair(written.blocks, doc.blocks);
  written.blocks.forEach((b, i) => doc.blocks[i] && pair(b.props, doc.blocks[i].props));
  pair(state.flows, doc.flows);
  state.flows.forEach((f, i) => doc.flows[i] && pair(f.steps, doc.flows[i].steps));
  pairs.set(doc.project, state.project);
  const lines = new Map();
  for (const [rec, line] of report.lines) if (pairs.has(rec)) lines.set(pairs.get(rec), line);
  const keyLines = new Map();
  for (const [rec, keys] of report.keyLines) if (pairs.has(rec)) keyLines.set(pairs.get(rec), keys);
  lastRead = readNotes(report, lines, keyLines, (rec) => (rec ? pairs.get(rec) ?? null : null));
}

/** Forgets the last read (a new blank document). */
export function forgetRead() {
  lastRead = { notes: [], lines: new Map(), keyLines: new Map() };
}

// The record a line belongs to: the last record placed at or before it. A
// key or list item belongs to its section's node, a note line to its step.
function recordAtLine(placed, line) {
  let lo = 0;
  let hi = placed.length - 1;
  let found = null;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (placed[mid][1] <= line) {
      found = placed[mid][0];
      lo = mid + 1;
    } else hi = mid - 1;
  }
  return found;
}

// What a record says, without its position and texts: a note about it
// stands while this stays the same.
const UNSTAMPED = new Set(['x', 'y', 'description', 'notes', 'extras', 'steps']);
function stampOf(record) {
  const own = JSON.stringify(record, (k, v) => (k !== '' && UNSTAMPED.has(k) ? undefined : v));
  const impls = Array.isArray(record.props) ? keptImplementations().get(record.id)?.join(',') ?? '' : '';
  return `${own}|${impls}`;
}

/** Where a record lives now: {kind: 'block'|'capability'|'package'|'flow'|'step'|'prop', ...}, or null when gone. */
export function placeOf(record) {
  if (!record) return null;
  if (state.blocks.includes(record)) return { kind: 'block', id: record.id, record };
  if (state.capabilities.includes(record)) return { kind: 'capability', id: record.id, record };
  if (state.packages.includes(record)) return { kind: 'package', id: record.id, record };
  for (const flow of state.flows) {
    if (flow === record) return { kind: 'flow', id: flow.id, record };
    if (flow.steps.includes(record)) return { kind: 'step', id: record.id, flowId: flow.id, record };
  }
  for (const b of state.blocks) if (b.props.includes(record)) return { kind: 'block', id: b.id, record: b };
  return null;
}

/** @type {{revision: number, read: LastRead | null, problems: Problems | null}} */
let kept = { revision: -1, read: null, problems: null };

// WHY: a drag is a change per pointer move; positions take no part in any
// problem, so the problems found before a move still hold after it.
const POSITION = new Set(['x', 'y']);
subscribe((n) => {
  if (n.type !== 'document' || kept.revision !== n.revision - 1 || !n.changes || n.changes.lists.length > 0) return;
  if (n.changes.records.every(({ fields }) => fields && fields.every((f) => POSITION.has(f)))) kept.revision = n.revision;
});

/**
 * The problems of the document now: {list, byCard}. `list` holds
 * {line, severity, message, place} by line, `place` as placeOf answers (or
 * null); `byCard` maps a block, capability or bucket record to the messages
 * that concern its card (a step's problems go to its block's card).
 */
export function documentProblems() {
  if (kept.revision === revision && kept.read === lastRead) return kept.problems;
  const list = [];
  for (const note of lastRead.notes) {
    const place = note.record ? placeOf(note.record) : null;
    if (note.kept !== null) {
      if (!keeps(note.record, note.kept)) continue;
    } else if (note.record && (!place || stampOf(note.record) !== note.stamp)) continue;
    list.push({ line: note.line, severity: note.severity, message: note.message, place });
  }
  const report = new ReadReport();
  report.lines = lastRead.lines;
  report.keyLines = lastRead.keyLines ?? report.keyLines;
  checkDocument(state, report, { implementationsByBlock: keptImplementations, packageDepEdges: keptPackageDepEdges });
  for (const d of report.diagnostics) {
    list.push({ line: d.line, severity: d.severity, message: d.message, place: placeOf(d.record) });
  }
  list.sort((a, b) => (a.line || Infinity) - (b.line || Infinity));
  const byCard = new Map();
  for (const p of list) {
    const card = cardOf(p.place);
    if (!card) continue;
    if (!byCard.has(card)) byCard.set(card, []);
    byCard.get(card).push(p.message);
  }
  kept = { revision, read: lastRead, problems: { list, byCard } };
  return kept.problems;
}

// Whether a record of the document (or its project) still keeps a line as written.
function keeps(record, line) {
  if (record !== state.project && !placeOf(record)) return false;
  return [record.kept, record.keptHead, record.keptSteps].some((lines) => lines?.includes(line));
}

function cardOf(place) {
  if (!place) return null;
  if (place.kind === 'step') return findBlock(place.record.blockId);
  if (place.kind === 'flow') return null;
  return place.record;
}

// The problems the page shows: those of the document as it was when they
// were last settled. WHY: the checks walk the whole design (54 ms at 2,000
// blocks, 376 ms at 10,000); run after every key typed into a field they
// would stall each edit, so the page settles them once the user pauses
// (settleProblems) and draws marks and panels from the settled ones.
/** @type {Problems | null} */
let shown = null;

/** Makes the problems of the document now the shown ones; true when they changed. */
export function settleProblems() {
  const now = documentProblems();
  if (now === shown) return false;
  shown = now;
  return true;
}

/** The problems the page shows (settled; the first call settles them): {list, byCard}. */
export function shownProblems() {
  if (shown === null) settleProblems();
  return /** @type {Problems} */ (shown);
}

/** The messages about one card's record in the shown problems (empty when it has none). */
export function cardProblems(record) {
  return shownProblems().byCard.get(record) ?? [];
}

/** "1 problem", "3 problems". */
export function problemCount(n) {
  return countText(n, 'problem');
}

// The text the current document was last read from (open, import, an
// assistant's edit) or written as (a save, an export): the reader's notes on
// it, each tied to the record it is about, and the line of each record in it.
// The problem list of the design being worked on is made from these.

import { state, trackValue, derivedImplementations } from '../model/index.js';
import { ReadReport } from './read-report.js';
import { parseMarkdown } from './reader.js';
import { writtenRecords } from './writer.js';

/** @typedef {import('./read-report.js').LineRecord} LineRecord */

/**
 * A note of the last read: `kept` is the kept line it is about.
 * @typedef {object} ReadNote
 * @property {number} line
 * @property {'error' | 'warning'} severity
 * @property {string} message
 * @property {LineRecord | null} record
 * @property {string | null} stamp
 * @property {string | null} kept
 */

/**
 * {notes, lines: Map record -> line, keyLines: Map record -> {key: line}}, of the last read.
 * @typedef {{notes: ReadNote[], lines: Map<LineRecord, number>, keyLines: Map<LineRecord, Record<string, number>>}} LastRead
 */

/** @type {LastRead} */
let latest = { notes: [], lines: new Map(), keyLines: new Map() };

// WHY: undoing an open or an import brings back the document before it, and
// with it the notes of that document's read.
trackValue('readNotes', () => latest, (/** @type {LastRead} */ v) => { latest = v; });

/**
 * Takes the reader's report of the text just made the document: keeps its
 * notes and the lines of its records. Call inside the transaction that
 * replaced the document.
 * @param {ReadReport} report
 */
export function noteRead(report) {
  latest = readNotes(report, report.lines, report.keyLines, (rec) => rec);
}

// The notes of a report whose records stand for the document's records as
// `own` answers them, by `lines` and `keyLines` (of the document's records).
/**
 * @param {ReadReport} report
 * @param {LastRead['lines']} lines
 * @param {LastRead['keyLines']} keyLines
 * @param {(rec: LineRecord | null) => LineRecord | null | undefined} own
 * @returns {LastRead}
 */
function readNotes(report, lines, keyLines, own) {
  const placed = [...lines].sort((a, b) => a[1] - b[1]);
  const texts = keptLinesByLine(report);
  const notes = [];
  for (const d of report.diagnostics) {
    const keeper = d.keptIn ? own(d.keptIn) : null;
    const record = d.keptIn ? keeper ?? null : own(d.record) ?? recordAtLine(placed, d.line);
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
/** @param {ReadReport} report */
function keptLinesByLine(report) {
  const text = report.text ?? '';
  /** @type {number[] | null} */
  let starts = null;
  return (/** @type {number} */ line) => {
    starts ??= lineStarts(text);
    const start = starts[line - 1];
    if (start === undefined) return null;
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    if (end > start && text.charCodeAt(end - 1) === 13) end -= 1;
    return text.slice(start, end);
  };
}

/** @param {string} text */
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
 * @param {string} text
 */
export function noteWritten(text) {
  const report = new ReadReport();
  const doc = parseMarkdown(text, { report });
  /** @type {Map<LineRecord, LineRecord>} */
  const pairs = new Map();
  /**
   * @param {readonly LineRecord[]} mine
   * @param {readonly LineRecord[]} theirs
   */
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
  latest = readNotes(report, lines, keyLines, (rec) => (rec ? pairs.get(rec) ?? null : null));
}

/** Forgets the last read (a new blank document). */
export function forgetRead() {
  latest = { notes: [], lines: new Map(), keyLines: new Map() };
}

/** The last read: {notes, lines, keyLines}; a new object after every read or write. */
export function lastRead() {
  return latest;
}

// The record a line belongs to: the last record placed at or before it. A
// key or list item belongs to its section's node, a note line to its step.
/**
 * @param {[LineRecord, number][]} placed records and their lines, by line
 * @param {number} line
 * @returns {LineRecord | null}
 */
function recordAtLine(placed, line) {
  let lo = 0;
  let hi = placed.length - 1;
  /** @type {LineRecord | null} */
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
/** @param {*} record a record of the document (any kind) */
export function stampOf(record) {
  const own = JSON.stringify(record, (k, v) => (k !== '' && UNSTAMPED.has(k) ? undefined : v));
  const impls = Array.isArray(record.props) ? derivedImplementations().get(record.id)?.join(',') ?? '' : '';
  return `${own}|${impls}`;
}

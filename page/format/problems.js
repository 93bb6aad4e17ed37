// The problems of the current document, as the page shows them: what the
// reader noticed in the text last read (open, import, an assistant's edit),
// and the checks of `tarvio check` run on the document as it is now. Each
// problem names its line in the text last read (0 for what was made since)
// and the node, flow or step it concerns, so the page can select it and mark
// its card.
//
// The reader's notes are kept from the read on; a note about a node, flow
// or step stands until that record is edited or leaves the document (the
// user has acted on it). The checks follow every change.

import {
  state, trackValue, revision, subscribe, keptImplementations, keptPackageDepEdges, findBlock, countText,
} from '../model/index.js';
import { ReadReport } from './read-report.js';
import { checkDocument } from './check.js';

/** {notes: [{line, severity, message, record, stamp}], lines: Map record -> line}, of the last read. */
let lastRead = { notes: [], lines: new Map() };

// WHY: undoing an open or an import brings back the document before it, and
// with it the notes of that document's read.
trackValue('readNotes', () => lastRead, (v) => { lastRead = v; });

/**
 * Takes the reader's report of the text just made the document: keeps its
 * notes and the lines of its records. Call inside the transaction that
 * replaced the document.
 */
export function noteRead(report) {
  const placed = [...report.lines].sort((a, b) => a[1] - b[1]);
  const notes = report.diagnostics.map((d) => {
    const record = d.record ?? recordAtLine(placed, d.line);
    return { line: d.line, severity: d.severity, message: d.message, record, stamp: record ? stampOf(record) : null };
  });
  lastRead = { notes, lines: report.lines };
}

/** Forgets the last read (a new blank document). */
export function forgetRead() {
  lastRead = { notes: [], lines: new Map() };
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
    if (note.record && (!place || stampOf(note.record) !== note.stamp)) continue;
    list.push({ line: note.line, severity: note.severity, message: note.message, place });
  }
  const report = new ReadReport();
  report.lines = lastRead.lines;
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
  return shown;
}

/** The messages about one card's record in the shown problems (empty when it has none). */
export function cardProblems(record) {
  return shownProblems().byCard.get(record) ?? [];
}

/** "1 problem", "3 problems". */
export function problemCount(n) {
  return countText(n, 'problem');
}

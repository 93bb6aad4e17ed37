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
  state, revision, subscribe, derivedImplementations, derivedPackageDepEdges, findBlock, countText,
} from '../model/index.js';
import { ReadReport } from '../format/read-report.js';
import { checkDocument } from '../format/check.js';
import { lastRead, stampOf } from '../format/last-read.js';

/** @typedef {import('../format/read-report.js').LineRecord} LineRecord */

/**
 * Where a record lives: the record of the card, flow or step it shows as
 * (a prop's is its block).
 * @typedef {{kind: 'block' | 'capability' | 'package' | 'flow' | 'step', id: string, flowId?: string, record: any}} Place
 */

/**
 * A problem as the page shows it.
 * @typedef {{line: number, severity: 'error' | 'warning', message: string, place: Place | null}} Problem
 */

/**
 * The problems of a document: the list, and the messages by card record.
 * @typedef {{list: Problem[], byCard: Map<object, string[]>}} Problems
 */

/**
 * Where a record lives now, or null when gone.
 * @param {any} record a record of the document, or null
 * @returns {Place | null}
 */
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

// How the reader's note about a conflict block begins (format/reader.js).
const CONFLICT_NOTE = 'unresolved merge conflict';

// The problems last found, with the revision and the read they were found for.
/** @type {{revision: number, read: import('../format/last-read.js').LastRead | null, problems: Problems | null}} */
let found = { revision: -1, read: null, problems: null };

// WHY: a drag is a change per pointer move; positions take no part in any
// problem, so the problems found before a move still hold after it.
const POSITION = new Set(['x', 'y']);
subscribe((n) => {
  if (n.type !== 'document' || found.revision !== n.revision - 1 || !n.changes || n.changes.lists.length > 0) return;
  if (n.changes.records.every(({ fields }) => fields && fields.every((f) => POSITION.has(f)))) found.revision = n.revision;
});

/**
 * The problems of the document now: {list, byCard}. `list` holds
 * {line, severity, message, place} by line, `place` as placeOf answers (or
 * null); `byCard` maps a block, capability or bucket record to the messages
 * that concern its card (a step's problems go to its block's card).
 */
export function documentProblems() {
  const read = lastRead();
  if (found.revision === revision && found.read === read && found.problems) return found.problems;
  /** @type {Problem[]} */
  const list = [];
  // WHY: a conflict block's note stands while its conflict is unresolved,
  // whichever choice resolved it.
  const openBlocks = new Set((state.project?.conflicts ?? []).map((c) => c.line));
  for (const note of read.notes) {
    if (note.message.startsWith(CONFLICT_NOTE) && !openBlocks.has(note.line)) continue;
    const place = note.record ? placeOf(note.record) : null;
    if (note.kept !== null) {
      if (!keeps(note.record, note.kept)) continue;
    } else if (note.record && (!place || stampOf(note.record) !== note.stamp)) continue;
    list.push({ line: note.line, severity: note.severity, message: note.message, place });
  }
  const report = new ReadReport();
  report.lines = read.lines;
  report.keyLines = read.keyLines ?? report.keyLines;
  checkDocument(state, report, { implementationsByBlock: derivedImplementations, packageDepEdges: derivedPackageDepEdges });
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
  found = { revision, read, problems: { list, byCard } };
  return found.problems;
}

// Whether a record of the document (or its project) still keeps a line as written.
/**
 * @param {any} record
 * @param {string} line
 */
function keeps(record, line) {
  if (record !== state.project && !placeOf(record)) return false;
  return [record.kept, record.keptHead, record.keptSteps].some((lines) => lines?.includes(line));
}

/** @param {Place | null} place */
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

/**
 * The messages about one card's record in the shown problems (empty when it has none).
 * @param {object} record
 */
export function cardProblems(record) {
  return shownProblems().byCard.get(record) ?? [];
}

/**
 * "1 problem", "3 problems".
 * @param {number} n
 */
export function problemCount(n) {
  return countText(n, 'problem');
}

// The document's problems on the page: the list in the project panel (line,
// message; a click selects what it concerns), the lines a node's panel
// shows, and the few words a toast adds after a document was read.

import { subscribe, viewChanged } from '../../model/index.js';
import { noteWritten } from '../../format/index.js';
import {
  settleProblems, shownProblems, cardProblems, problemCount,
} from '../../design/index.js';
import { el } from '../el.js';
import { goToPlace } from '../canvas-input/zoom.js';

/** How long the document must rest after a change before its problems are checked again. */
export const SETTLE_MS = 300;

let settleTimer = null;

/** Settles the shown problems now (a picture or a toast must show the design as it is). */
export function settleNow() {
  clearTimeout(settleTimer);
  settleTimer = null;
  if (!settleProblems()) return;
  viewChanged('problems');
}

/** The document was just written as `text` (Save, Export .md): the problems' lines become that text's. */
export function problemsWritten(text) {
  noteWritten(text);
  settleNow();
}

/** Checks the document again once it rests after each change; once, at start-up. */
export function initProblems() {
  subscribe((n) => {
    if (n.type !== 'document') return;
    clearTimeout(settleTimer);
    settleTimer = setTimeout(settleNow, SETTLE_MS);
  });
}

/** " · 3 problems" after a toast's text (problems of the document now), or nothing when it has none. */
export function problemsSuffix() {
  settleNow();
  const n = shownProblems().list.length;
  return n > 0 ? ` · ${problemCount(n)}` : '';
}

/** Selects what a problem concerns, in the mode that shows it, and brings it into view. */
export function goToProblem(place) {
  if (place) goToPlace(place.kind, place.id, place.flowId);
}

/** The PROBLEMS part of the project panel: a heading and one row per problem; nothing when there is none. */
export function problemRows() {
  const { list } = shownProblems();
  if (list.length === 0) return [];
  const rows = list.map((p) => el('div', {
    className: `problem ${p.severity}`,
    title: p.place ? 'Select what this concerns' : '',
    ...(p.place ? { 'data-place': p.place.kind } : {}),
    on: { click: () => goToProblem(p.place) },
  }, el('span', { className: 'problem-line' }, p.line > 0 ? `line ${p.line}` : '—'), el('span', {}, p.message)));
  return [el('label', {}, `PROBLEMS (${list.length})`), ...rows];
}

/** What a node's panel says is wrong with its card: one line per problem. */
export function cardProblemLines(record) {
  return cardProblems(record).map((m) => el('div', { className: 'card-problem' }, `⚠ ${m}`));
}

// The node search box: typing rings the nodes whose names contain the text
// (case-insensitive) and counts them; Enter selects the next match and brings
// it into view, Shift+Enter the previous one; Esc clears the search and
// gives the canvas back its keys, the match staying selected.

import {
  state, ui, viewport, setSearchQuery, setViewport, searchQuery, findNode, setCollapsed, documentRevision,
} from '../../model/index.js';
import { recordRect, DETAIL_SCALE } from '../../canvas/index.js';
import { select } from '../selection.js';
import { keysToCanvas } from '../commands/key-scope.js';

const box = () => /** @type {HTMLInputElement} */ (document.getElementById('search'));
const countBox = () => document.getElementById('search-count');

/** The matches of the query in reading order ([{kind, id}]), the one shown (-1: none yet) and what they were found in. */
let found = { query: '', revision: -1, list: [] };
let current = -1;

/**
 * The cards whose names contain `query` (trimmed and lower-cased already),
 * top to bottom, then left to right: [{kind, id}].
 */
export function searchMatches(query) {
  if (query === '') return [];
  const out = [];
  for (const [kind, list] of /** @type {[string, import('../../model/records.js').Card[]][]} */ ([['package', state.packages], ['block', state.blocks], ['capability', state.capabilities]])) {
    for (const rec of list) {
      if (String(rec.name ?? '').toLowerCase().includes(query)) out.push({ kind, id: rec.id, x: rec.x, y: rec.y });
    }
  }
  out.sort((a, b) => a.y - b.y || a.x - b.x);
  return out.map(({ kind, id }) => ({ kind, id }));
}

/** The matches of the current query, found again only when the query or the document changed. */
function matches() {
  const revision = documentRevision();
  if (found.query !== searchQuery || found.revision !== revision) {
    const before = found.list[current];
    found = { query: searchQuery, revision, list: searchMatches(searchQuery) };
    // WHY: an edit must not make Enter jump back to the first match.
    current = before ? found.list.findIndex((m) => m.kind === before.kind && m.id === before.id) : -1;
  }
  return found.list;
}

/** The count the box shows: "3 of 12" once a match is shown, else how many there are. */
export function countText(n, at) {
  if (n === 0) return 'No matches';
  if (at >= 0) return `${at + 1} of ${n}`;
  return n === 1 ? '1 match' : `${n} matches`;
}

function showCount() {
  const c = countBox();
  if (!c) return;
  const n = searchQuery === '' ? null : matches().length;
  c.textContent = n === null ? '' : countText(n, current);
}

/** Shows the box, focuses it and selects its text. */
export function openSearch() {
  const b = box();
  b.parentElement.classList.add('open');
  b.focus();
  b.select();
  showCount();
}

/** Empties and hides the box, drops the query and gives the keys back to the canvas (the selection stays). */
export function clearSearch() {
  const b = box();
  b.value = '';
  setSearchQuery('');
  current = -1;
  b.parentElement.classList.remove('open');
  b.blur();
  keysToCanvas();
  showCount();
}

const canvasSize = () => {
  const c = document.getElementById('canvas');
  return { w: c?.clientWidth ?? 0, h: c?.clientHeight ?? 0 };
};

/**
 * Brings the card into view: centred, at zoom 100 % when the view is so far
 * out that its text is not drawn; otherwise at the same zoom, and only when
 * it is not wholly in view already.
 */
function bringIntoView(kind, rec) {
  const r = recordRect(kind, rec);
  const { w, h } = canvasSize();
  const scale = viewport.scale < DETAIL_SCALE ? 1 : viewport.scale;
  if (scale === viewport.scale) {
    const left = r.x * scale + viewport.tx;
    const top = r.y * scale + viewport.ty;
    if (left >= 0 && top >= 0 && left + r.w * scale <= w && top + r.h * scale <= h) return;
  }
  setViewport({ scale, tx: w / 2 - (r.x + r.w / 2) * scale, ty: h / 2 - (r.y + r.h / 2) * scale });
}

/** Selects the match `by` places on from the one shown (1 next, -1 previous) and brings it into view; true when there is one. */
export function stepMatch(by) {
  const list = matches();
  if (list.length === 0) {
    showCount();
    return false;
  }
  current = current < 0 ? (by > 0 ? 0 : list.length - 1) : (current + by + list.length) % list.length;
  const { kind, id } = list[current];
  const rec = findNode(kind, id);
  // A member of a closed bucket is shown by opening its bucket.
  if (kind !== 'package' && ui.mode !== 'flow' && ui.collapsed.has(rec.packageId)) setCollapsed([rec.packageId], false);
  select(kind, id);
  bringIntoView(kind, rec);
  showCount();
  return true;
}

export const nextMatch = () => stepMatch(1);
export const previousMatch = () => stepMatch(-1);

export function initSearch() {
  box().addEventListener('input', (e) => {
    setSearchQuery(/** @type {HTMLInputElement} */ (e.target).value.trim().toLowerCase());
    current = -1;
    showCount();
  });
}

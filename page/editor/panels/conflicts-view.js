// The design's conflicts on the page: the CONFLICTS part of the project
// panel, one row a conflicting field (or a section read from a file's
// conflict block) with both values and the two choices, "Keep mine" and
// "Take theirs", each one undo step. A click on a row's name selects the
// node or flow it concerns.

import { conflicts, resolveConflict, conflictPlace } from '../../design/conflicts.js';
import { el } from '../el.js';
import { goToPlace } from '../canvas-input/zoom.js';
import { commitFocusedField } from '../field-commit.js';

/** How many characters of a value a row shows; the whole value is in its tip. */
const VALUE_MAX = 60;

const short = (text) => {
  const one = String(text ?? '—').replace(/\s+/g, ' ').trim() || '—';
  return one.length > VALUE_MAX ? `${one.slice(0, VALUE_MAX - 1)}…` : one;
};

function goTo(row) {
  if (row.id && row.kind) goToPlace(row.kind, row.id);
}

function choose(row, choice) {
  commitFocusedField();
  resolveConflict(row, choice);
}

/** The CONFLICTS part of the project panel: a heading and one row per conflict; nothing when there is none. */
export function conflictRows() {
  const list = conflicts();
  if (list.length === 0) return [];
  const rows = list.map((row) => {
    const field = row.field === 'section' ? 'the whole section' : row.field === 'node' ? 'removed on one side' : row.field;
    const values = row.fieldConflict
      ? [el('div', { className: 'conflict-value', title: String(row.ours ?? '') }, `mine: ${short(row.ours)}`),
        el('div', { className: 'conflict-value', title: String(row.theirs ?? '') }, `theirs: ${short(row.theirs)}`)]
      : [];
    return el('div', { className: 'conflict', 'data-kind': row.kind ?? 'none' },
      el('div', {
        className: 'conflict-name',
        title: row.id ? 'Select what this concerns' : '',
        on: { click: () => goTo(row) },
      }, `${conflictPlace(row)} · ${field}`),
      ...values,
      el('div', { className: 'conflict-choices' },
        el('button', { type: 'button', className: 'conflict-mine', on: { click: () => choose(row, 'mine') } }, 'Keep mine'),
        el('button', { type: 'button', className: 'conflict-theirs', on: { click: () => choose(row, 'theirs') } }, 'Take theirs')));
  });
  return [el('label', {}, `CONFLICTS (${list.length})`), ...rows];
}

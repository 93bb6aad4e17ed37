// The changes of the comparison shown, on the page: the CHANGES list in the
// project panel (one row per change in the diff's line form; a click selects
// what it is about, "Revert" takes it back), "Keep all" and × above it, and
// the lines and "Revert" of a marked card's own panel.

import {
  ui, hooks, transact, setViewMode, setViewport, viewport, changeLines, fieldText,
  revertChange, revertLabel, refusalsThrown, RefusalError,
} from '../../model/index.js';
import { comparison, closeComparison, changeOfRecord } from '../../design/comparison.js';
import { el } from '../el.js';
import { select } from '../selection.js';
import { goToPlace } from '../canvas-input/zoom.js';

/** @typedef {import('../../model/diff.js').Change} Change */

/**
 * Takes one change back, as one undo step ("Revert Invoice"), with a toast
 * that says it; a refusal (the last bucket cannot go) changes nothing.
 */
export function revertOne(change) {
  const shown = comparison();
  // WHY: found again in the changes now, so a row drawn before an edit (or
  // clicked twice) never reverts what is no longer there.
  const now = shown?.changes.find((c) => c === change
    || (c.kind === change.kind && ((change.after && c.after === change.after) || (change.before && c.before === change.before))));
  if (!shown || !now) return;
  const label = revertLabel(now);
  try {
    refusalsThrown(() => transact(label, () => revertChange(now, shown.before)));
  } catch (err) {
    if (!(err instanceof RefusalError)) throw err;
    hooks.toast(err.message);
    return;
  }
  hooks.toast(label.replace(/^Revert/, 'Reverted'));
}

/** "Keep all": the changes stay as they are and the marks go. */
export function keepAllChanges() {
  if (!comparison()) return;
  closeComparison();
  hooks.toast('Kept all changes');
}

/** Selects what a change is about, in the mode that shows it, and brings it into view; a removed node's old place. */
export function goToChange(change) {
  if (change.kind === 'project') return;
  if (change.after) {
    goToPlace(change.kind, change.after.id);
    return;
  }
  if (change.kind === 'flow') return;
  if (ui.mode === 'flow') setViewMode('arch');
  // WHY: a removed card has nothing to select; its ghost stands where it was.
  select(null, null);
  const canvas = document.getElementById('canvas');
  const w = canvas?.clientWidth ?? 0;
  const h = canvas?.clientHeight ?? 0;
  setViewport({ tx: w / 2 - (change.before.x + 90) * viewport.scale, ty: h / 2 - (change.before.y + 40) * viewport.scale });
}

/** One change's text: the diff's lines for it, joined. */
export function changeText(change) {
  return changeLines([change]).join('; ');
}

/** The CHANGES part of the project panel: nothing when no comparison is shown. */
export function changeRows() {
  const shown = comparison();
  if (!shown) return [];
  const { changes } = shown;
  const head = el('div', { className: 'changes-head' },
    el('label', {}, `CHANGES (${changes.length})`),
    el('span', { className: 'changes-against' }, shown.label),
    el('button', {
      type: 'button', id: 'changes-keep-all', className: 'changes-keep', title: 'Keep every change and clear the marks',
      on: { click: keepAllChanges },
    }, 'Keep all'),
    el('button', {
      type: 'button', id: 'changes-close', className: 'changes-close', title: 'Close the comparison', 'aria-label': 'Close the comparison',
      on: { click: closeComparison },
    }, '×'));
  if (changes.length === 0) return [head, el('div', { className: 'empty' }, 'No changes')];
  const rows = changes.map((c) => el('div', { className: `change ${c.change}`, 'data-kind': c.kind },
    el('button', {
      type: 'button', className: 'change-go', title: c.after || c.kind !== 'flow' ? 'Select what this is about' : '',
      on: { click: () => goToChange(c) },
    }, changeText(c)),
    el('button', {
      type: 'button', className: 'change-revert', title: `Put ${c.kind === 'project' ? 'the project' : c.name} back as it was`,
      on: { click: () => revertOne(c) },
    }, 'Revert')));
  return [head, ...rows];
}

/** What a marked card's panel says of its change: the lines, each changed field, and "Revert". */
export function cardChangeParts(record) {
  const change = changeOfRecord(record);
  if (!change) return [];
  const lines = change.change === 'added'
    ? [`New ${comparison()?.label ?? ''}`.trim()]
    : [
      ...(change.renamed ? [`renamed from ${change.oldName}`] : []),
      ...(change.moved ? [`moved from ${change.moved.from.x}, ${change.moved.from.y}`] : []),
      ...change.fields.map(fieldText),
    ];
  return [el('div', { className: 'card-change' },
    el('label', {}, change.change === 'added' ? 'ADDED' : 'CHANGED'),
    ...lines.map((t) => el('div', { className: 'card-change-line' }, t)),
    el('button', {
      type: 'button', className: 'change-revert', title: 'Put this card back as it was',
      on: { click: () => revertOne(change) },
    }, 'Revert'))];
}

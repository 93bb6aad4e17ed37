// Moving the keyboard focus into the inspector after an edit: the name field,
// a row's text field or type select. Each first brings the panels up to date,
// since the edit may have rebuilt the inspector. Leaving a field tells whether
// the name it held was refused.

import { flushViews } from '../views.js';

const PLAIN_ROW = '.row:not(.impl):not(.sub)';

const body = () => document.getElementById('inspector-body');

function focusAndSelect(input) {
  if (!input) return;
  input.focus();
  input.select();
}

/** Text fields inside rows: prop name fields of a block, signature fields of a capability. */
export function rowInputs() {
  const b = body();
  return b ? [...b.querySelectorAll('.row input[type="text"]')] : [];
}

/** Focuses the n-th row text field (the last for a negative n) with its text selected. */
export function focusRowInput(n) {
  flushViews();
  const inputs = rowInputs();
  focusAndSelect(n < 0 ? inputs[inputs.length - 1] : inputs[n]);
}

/** Focuses the panel's first text field (a node's name) with its text selected. */
export function focusNameInput() {
  flushViews();
  focusAndSelect(body()?.querySelector('input[type="text"]'));
}

/** Focuses the type select of the n-th plain row. */
export function focusRowSelect(n) {
  flushViews();
  const row = body()?.querySelectorAll(PLAIN_ROW)[n];
  row?.querySelector('select')?.focus();
}

export { PLAIN_ROW };

/** The name field whose name was refused when it was last left. */
let refusedField = null;

/** Marks `field` as the one whose name was refused as it was left. */
export function refuseField(field) {
  refusedField = field;
}

/**
 * Leaves a text field of the inspector (its change goes in first); answers
 * false when the field held a name that was refused and put back.
 */
export function leaveField(field) {
  refusedField = null;
  field.blur();
  return refusedField !== field;
}

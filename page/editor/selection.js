// The one way the page changes what is selected; the views follow the
// selection's change notice. It also remembers the step a story goes on
// from: the step selected last, kept while a block is picked for the next
// step, forgotten when the selection is emptied.

import { setSelected, selection, subscribe } from '../model/index.js';

let storyStepId = null;

/** Selects {kind, id}; select(null) clears. */
export function select(kind, id) {
  setSelected(kind ? { kind, id } : null);
}

/** The id of the step last selected (the one a new step follows), or null. */
export function storyStep() {
  return storyStepId;
}

// WHY: the selection changes in many ways (a click, the rectangle, Esc,
// undo); following its notice sees them all.
subscribe((n) => {
  if (n.type !== 'view' || n.what !== 'selection') return;
  if (selection.length === 0) storyStepId = null;
  else if (selection.length === 1 && selection[0].kind === 'step') storyStepId = selection[0].id;
});

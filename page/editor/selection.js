// The one way the page changes what is selected; the views follow the
// selection's change notice. It also remembers the step a story goes on
// from: the step selected last, kept while a block is picked for the next
// step, forgotten when the selection is cleared.

import { setSelected } from '../model/index.js';

let storyStepId = null;

/** Selects {kind, id}; select(null) clears. */
export function select(kind, id) {
  if (kind === 'step') storyStepId = id;
  else if (!kind) storyStepId = null;
  setSelected(kind ? { kind, id } : null);
}

/** The id of the step last selected (the one a new step follows), or null. */
export function storyStep() {
  return storyStepId;
}

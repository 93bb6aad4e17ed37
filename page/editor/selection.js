// The one way the page changes what is selected.

import { setSelected, markDirty } from '../model/index.js';
import { renderInspector } from './inspector.js';
import { refreshStepButton } from './toolbar.js';

/** Selects {kind, id}; select(null) clears. Repaints, rebuilds the inspector, refreshes Step. */
export function select(kind, id) {
  setSelected(kind ? { kind, id } : null);
  markDirty();
  renderInspector();
  refreshStepButton();
}

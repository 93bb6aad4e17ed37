// The one way the page changes what is selected; the views follow the
// selection's change notice.

import { setSelected } from '../model/index.js';

/** Selects {kind, id}; select(null) clears. */
export function select(kind, id) {
  setSelected(kind ? { kind, id } : null);
}

// Change notices: views subscribe once and learn about every change of the
// document (from the history's transactions) and of the view state
// (selection, mode, active flow, collapsed buckets, search).
//
// A notice is {type: 'document', revision, label, origin, fields, changes}
//          (changes: {lists: [field], records: [{rec, fields}]}, see history.js)
//          or {type: 'view', what} with what one of
//          'selection', 'mode', 'flow', 'collapsed', 'search', 'viewport'
//          (pan and zoom), 'hover' (the step badge under the pointer).
// Every notice also marks the canvas for a repaint (state.js).

const listeners = new Set();

/** Calls fn(notice) for every notice from now on; returns the function that stops it. */
export function subscribe(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** Hands the notice to every subscriber; one that fails does not stop the others. */
export function notify(notice) {
  for (const fn of [...listeners]) {
    try {
      fn(notice);
    } catch (err) {
      // WHY: a view that fails to rebuild must not undo or block the change itself.
      globalThis.console?.error(err);
    }
  }
}

/** Tells the views that a part of the view state changed. */
export function viewChanged(what) {
  notify({ type: 'view', what });
}

// Change notices: views subscribe once and learn about every change of the
// document (from the history's transactions) and of the view state
// (selection, mode, active flow, collapsed buckets, search).
//
// A notice is {type: 'document', revision, label, origin, fields, changes}
//          (origin: who made the change, as the transaction named it, say a
//          field, or null; fields: a Set of the changed field names;
//          changes: {lists: [field], records: [{rec, fields}]}, see history.js)
//          or {type: 'view', what} with what one of
//          'selection', 'mode', 'flow', 'collapsed', 'search', 'viewport'
//          (pan and zoom), 'hover' (the step badge under the pointer).
// Every notice also marks the canvas for a repaint (state.js).

/**
 * What one transaction changed: the lists replaced or reordered, and the
 * records changed with their changed fields (null: the record is new or gone).
 * @typedef {{lists: string[], records: {rec: object, fields: string[] | null}[]}} Changes
 */

/**
 * @typedef {{type: 'document', revision: number, label: string, origin: unknown,
 *   fields: Set<string>, changes: Changes | null}} DocumentNotice
 * @typedef {{type: 'view', what?: string}} ViewNotice
 * @typedef {DocumentNotice | ViewNotice} Notice
 */

/** @type {Set<(notice: Notice) => void>} */
const listeners = new Set();

/**
 * Calls fn(notice) for every notice from now on; returns the function that stops it.
 * @param {(notice: Notice) => void} fn
 */
export function subscribe(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/**
 * Hands the notice to every subscriber; one that fails does not stop the others.
 * @param {Notice} notice
 */
export function notify(notice) {
  for (const fn of [...listeners]) {
    try {
      fn(notice);
    } catch (err) {
      // WHY: a view that fails to rebuild must not undo or block the change itself.
      /** @type {{console?: {error: (err: unknown) => void}}} */ (globalThis).console?.error(err);
    }
  }
}

/**
 * Tells the views that a part of the view state changed.
 * @param {string} [what]
 */
export function viewChanged(what) {
  notify({ type: 'view', what });
}

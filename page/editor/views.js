// Keeping the page's panels in step with the model. Each view says which
// change notices concern it; a notice marks it stale, and stale views
// rebuild once at the end of the current task, or at once when a caller
// needs the page current (to move the keyboard focus into a rebuilt panel).

import { subscribe } from '../model/index.js';

/** {name, wants(notice), render(notices)} in the order they were added. */
const views = [];
/** View -> the notices it has not seen yet. */
const stale = new Map();
let scheduled = false;

/**
 * Adds a view: `wants(notice)` tells whether the notice concerns it;
 * `render(notices)` rebuilds it, given every notice since its last rebuild.
 */
export function addView(name, wants, render) {
  views.push({ name, wants, render });
}

/** View notices that only the canvas shows: no panel shows the viewport or the hovered badge. */
const CANVAS_ONLY = new Set(['viewport', 'hover']);

function onNotice(notice) {
  // WHY: a pan or a hover sends a notice per pointer move; panels that
  // want every other notice must not rebuild for those.
  if (notice.type === 'view' && CANVAS_ONLY.has(notice.what)) return;
  for (const v of views) {
    if (!v.wants(notice)) continue;
    const seen = stale.get(v);
    if (seen) seen.push(notice);
    else stale.set(v, [notice]);
  }
  if (stale.size > 0 && !scheduled) {
    scheduled = true;
    queueMicrotask(flushViews);
  }
}

/**
 * Hands the views a notice of the editor's own, which the model does not
 * send (the offer to zoom to fit).
 */
export const tellViews = (notice) => onNotice(notice);

/** Rebuilds every stale view now, in the order the views were added. */
export function flushViews() {
  scheduled = false;
  for (const v of views) {
    const notices = stale.get(v);
    if (!notices) continue;
    stale.delete(v);
    try {
      v.render(notices);
    } catch (err) {
      // WHY: one view failing to rebuild must not leave the others stale.
      console.error(err);
    }
  }
}

/** Marks every view stale without a notice (start-up). */
export function refreshViews() {
  const notice = { type: 'view', what: 'refresh' };
  for (const v of views) stale.set(v, [...(stale.get(v) ?? []), notice]);
}

/** Starts following the model's notices; once, at start-up. */
export function initViews() {
  subscribe(onNotice);
}

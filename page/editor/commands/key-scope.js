// Whether the canvas has the keys when no control has the focus: the page
// remembers where the last press landed and whether the pointer is over the
// canvas, and knows when one of its menus is open.
//
// WHY: a press that misses every control (the inspector's background, the
// chat panel's) leaves the focus on the page itself; the letters typed after
// it must not run canvas commands (an "l" would tidy the design).

/** Where the last press landed: 'canvas' (the canvas, a toolbar button, an edge tab) or 'panel'. */
let pressedIn = 'canvas';
/** The pointer is over the canvas. */
let pointerOnCanvas = false;

/** Presses on these keep the canvas's keys: they take no focus of their own. */
const KEEPS_CANVAS = '#canvas-wrap, #shortcuts, .toolbar button, .toolbar label.btn, .flow-menu, .edge-tab, .inspector-collapse';

/** Menus that, while open, own the keys: the canvas's context menu, the flow and export menus. */
const MENUS = ['context-menu', 'flow-menu', 'export-menu'];

/** Whether one of the page's menus is open. */
export function menuOpen() {
  return MENUS.some((id) => document.getElementById(id)?.classList.contains('open'));
}

/** With no control focused: whether the canvas has the keys (pointer over it, or the last press there). */
export function keysOnCanvas() {
  return pointerOnCanvas || pressedIn === 'canvas';
}

/** The canvas has the keys again (Esc from a panel or a field). */
export function keysToCanvas() {
  pressedIn = 'canvas';
}

/** The last input came from the keyboard (true) or the mouse (false). */
let lastByKey = false;

/** Registers the press, key, focus and pointer watchers once. */
export function initKeyScope() {
  // WHY: capture, so a handler that stops the press cannot hide it.
  window.addEventListener('mousedown', (e) => {
    lastByKey = false;
    const t = e.target;
    if (t instanceof Element) pressedIn = t.closest(KEEPS_CANVAS) ? 'canvas' : 'panel';
  }, true);
  window.addEventListener('keydown', () => { lastByKey = true; }, true);
  // A field left from the keyboard (Enter or Esc in the inspector) with the
  // focus going nowhere gives the keys to the canvas, as a press there would.
  document.addEventListener('focusout', (e) => {
    if (lastByKey && !e.relatedTarget) pressedIn = 'canvas';
  }, true);
  window.addEventListener('mouseover', (e) => {
    pointerOnCanvas = e.target instanceof Element && e.target.id === 'canvas';
  }, true);
  document.documentElement.addEventListener('mouseleave', () => { pointerOnCanvas = false; });
}

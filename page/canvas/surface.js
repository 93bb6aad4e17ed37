// The drawing surface: the one page-wide 2D context every drawing operation
// uses, and sizing its backing store to the element and the pixel ratio.

import { markDirty } from '../model/index.js';

/** The canvas element and its 2D context; null until attachCanvas. */
export let canvasEl = null;
export let ctx = null;
/** What the backing store was last sized for: {w, h, dpr}, or null. */
let sized = null;

/** Makes `el` the drawing surface (in Node tests, any object with getContext). */
export function attachCanvas(el) {
  canvasEl = el;
  sized = null;
  ctx = el ? el.getContext('2d') : null;
}

/**
 * True while a picture of the design is drawn: no selection, hovered step,
 * search rings, drag previews, connect handles or eye toggles, only what the
 * design itself holds.
 */
export let plain = false;

/**
 * Whether cards carry their problem marks: always on the canvas; in a
 * picture only when the user asked for them.
 */
export let problemMarks = true;

/**
 * Whether the marks of a comparison with an earlier version are drawn:
 * always on the canvas; in a picture only when the user asked for them.
 */
export let changeMarks = true;

/**
 * Uses `context` directly as the drawing context (a picture's recorder,
 * recording contexts in tests); `plain` as above, `problems` whether a
 * plain picture shows the problem marks, `changes` whether it shows the
 * marks of a comparison.
 */
export function useContext(context, { plain: plainDrawing = false, problems = false, changes = false } = {}) {
  ctx = context;
  plain = plainDrawing;
  problemMarks = !plainDrawing || problems;
  changeMarks = !plainDrawing || changes;
}

export function pixelRatio() {
  return globalThis.devicePixelRatio || 1;
}

/** The element's current size in CSS pixels (may be fractional). */
export function cssSize() {
  if (!canvasEl) return { w: 0, h: 0 };
  const r = canvasEl.getBoundingClientRect();
  return { w: r.width, h: r.height };
}

/**
 * The size in CSS pixels that frames are drawn at: the one the backing store
 * was made for, or the element's own before it has been sized.
 * WHY: reading the element's box would lay the page out in the middle of
 * the frame; the resize observer keeps the backing store in step instead.
 */
export function drawingSize() {
  return sized ? { w: sized.w, h: sized.h } : cssSize();
}

/**
 * Backing store = floor(css size × ratio), at least 1 each way; base transform
 * scales by the ratio. Returns whether anything changed: the same size and
 * ratio leave the canvas and its picture as they are.
 */
export function resizeCanvas() {
  if (!canvasEl) return false;
  const dpr = pixelRatio();
  const { w, h } = cssSize();
  if (sized && sized.w === w && sized.h === h && sized.dpr === dpr) return false;
  sized = { w, h, dpr };
  canvasEl.width = Math.max(1, Math.floor(w * dpr));
  canvasEl.height = Math.max(1, Math.floor(h * dpr));
  // WHY: setting width/height resets the context, so the ratio goes back on here.
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  markDirty();
  return true;
}

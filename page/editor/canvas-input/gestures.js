// Pure decisions of the canvas gestures: what a dropped link or badge drag
// means, how the wheel zooms, and where the hover tip goes. No DOM here.

import {
  ui, hooks, findNode,
  assignPackage, setParent, addImpl,
} from '../../model/index.js';

/**
 * The lowest zoom: far enough out to show a design of ten thousand blocks
 * whole on an ordinary screen.
 */
export const MIN_SCALE = 0.01;
export const MAX_SCALE = 3;
/** A badge press becomes a drag once the pointer is more than 4 canvas pixels away. */
export const DRAG_THRESHOLD_SQ = 16;

/**
 * What a released badge gesture means: select the source step, chain the
 * step under the release to it (source = parent), or nothing.
 */
export function stepLinkDrop(fromStepId, targetStepId, moved) {
  if (!moved || targetStepId === fromStepId) return { action: 'select', stepId: fromStepId };
  if (targetStepId) return { action: 'chain', parentId: fromStepId, childId: targetStepId };
  return null;
}

const NODE = ['block', 'capability'];

/**
 * Link drops, first matching row wins. `run` gets the source and target
 * records and returns the toast text (or null for no toast).
 */
export const CONNECT_RULES = [
  {
    from: ['package'], to: ['package'],
    run: () => 'Bucket dependencies are derived from member references',
  },
  {
    from: NODE, to: ['package'],
    run: (src, dst, srcKind) => {
      assignPackage(srcKind, src.id, dst.id);
      return `${src.name} moved to ${dst.name}`;
    },
  },
  {
    from: ['package'], to: NODE,
    run: (src, dst, _srcKind, dstKind) => {
      assignPackage(dstKind, dst.id, src.id);
      return `${dst.name} moved to ${src.name}`;
    },
  },
  {
    from: ['block'], to: ['block'],
    // WHY: a refused cycle has already said so through its own toast.
    run: (src, dst) => (setParent(src.id, dst.id) ? `${src.name} extends ${dst.name}` : null),
  },
  {
    from: ['capability'], to: ['block'],
    run: (cap, block) => {
      addImpl(block.id, cap.id);
      return `${block.name} implements ${cap.name}`;
    },
  },
  {
    from: ['block'], to: ['capability'],
    run: (block, cap) => {
      addImpl(block.id, cap.id);
      return `${block.name} implements ${cap.name}`;
    },
  },
  { from: ['capability'], to: ['capability'], run: () => null },
];

/** Applies a link dragged from one node's handle and dropped on another node. */
export function tryConnect(fromKind, fromId, toKind, toId) {
  if (ui.mode === 'flow') return;
  const src = findNode(fromKind, fromId);
  const dst = findNode(toKind, toId);
  if (!src || !dst) return;
  const rule = CONNECT_RULES.find((r) => r.from.includes(fromKind) && r.to.includes(toKind));
  const msg = rule ? rule.run(src, dst, fromKind, toKind) : null;
  if (msg) hooks.toast(msg);
}

/** One notch of a mouse wheel as Chromium and WebKit report it (deltaY), the step of the zoom keys. */
export const WHEEL_STEP = 100;
/** Wheel events closer together than this belong to one gesture (one flick, one pinch). */
export const WHEEL_GESTURE_MS = 200;
/** Lines and pages of a wheel in pixels, for panning. */
const LINE_PX = 16;

/**
 * What one wheel event means: 'zoom' (a mouse wheel, a pinch, Ctrl+wheel)
 * or 'pan' (a trackpad's two-finger scroll, a tilted wheel). `e` has the
 * event's deltaX, deltaY, deltaMode, ctrlKey and wheelDeltaY (a WebKit and
 * Chromium field, absent elsewhere) and `time`; `previous` is the last
 * event's {time, intent} or null.
 *   1. Ctrl held: zoom (a trackpad's pinch arrives as a Ctrl wheel).
 *   2. A horizontal delta: pan (no mouse wheel turns sideways by itself).
 *   3. Lines or pages: zoom (only wheels count in lines).
 *   4. Within one gesture: what its first event meant (a trackpad's flick
 *      speeds up into deltas as large as a notch).
 *   5. A notch: a delta of 50 or more, or wheelDeltaY a multiple of 120
 *      that is not three times the delta (Chromium's mark of a trackpad on
 *      a Mac): zoom. Anything finer is a trackpad: pan.
 * ASSUMES: a mouse wheel's notch is 50 pixels or more, or says so in
 * wheelDeltaY, in every web view the page runs in.
 */
export function wheelIntent(e, previous) {
  if (e.ctrlKey) return 'zoom';
  if (e.deltaX !== 0) return 'pan';
  if (e.deltaMode !== 0) return 'zoom';
  if (previous && e.time - previous.time < WHEEL_GESTURE_MS) return previous.intent;
  const wd = e.wheelDeltaY;
  const notch = Math.abs(e.deltaY) >= 50
    || (typeof wd === 'number' && wd !== 0 && wd % 120 === 0 && wd !== -3 * e.deltaY);
  return notch ? 'zoom' : 'pan';
}

/**
 * The deltaY a zoom uses: a pinch's deltas are small (a few pixels each), so
 * they count about seven times as much as a wheel's; a wheel notch (even with
 * Ctrl held) counts as it is.
 */
export function zoomDelta(e) {
  return e.ctrlKey && Math.abs(e.deltaY) < 50 ? e.deltaY * 7 : e.deltaY;
}

/** The view after a pan by the wheel event's deltas (pixels, lines or pages of a `pageW` × `pageH` canvas). */
export function panView(v, e, pageW, pageH) {
  const kx = e.deltaMode === 1 ? LINE_PX : e.deltaMode === 2 ? pageW : 1;
  const ky = e.deltaMode === 1 ? LINE_PX : e.deltaMode === 2 ? pageH : 1;
  return { tx: v.tx - e.deltaX * kx, ty: v.ty - e.deltaY * ky, scale: v.scale };
}

/**
 * The view after one wheel turn of `deltaY` with the pointer at canvas pixel
 * (px, py): the world point under the pointer stays put.
 */
export function zoomView(v, px, py, deltaY) {
  const factor = Math.exp(-0.0015 * deltaY);
  const scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, v.scale * factor));
  const ratio = scale / v.scale;
  return {
    tx: px - (px - v.tx) * ratio,
    ty: py - (py - v.ty) * ratio,
    scale,
  };
}

/** Where a tip of size tw × th goes for a pointer at (px, py) in a cw × ch canvas. */
export function tipPlacement(px, py, tw, th, cw, ch) {
  let x = px + 16;
  let y = py + 16;
  if (x + tw > cw - 8) x = Math.max(8, px - 16 - tw);
  if (y + th > ch - 8) y = Math.max(8, ch - 8 - th);
  return { x, y };
}

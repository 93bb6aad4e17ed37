// Pure decisions of the canvas gestures: what a dropped link or badge drag
// means, how the wheel zooms, and where the hover tip goes. No DOM here.

import {
  ui, hooks, findNode,
  assignPackage, setParent, addImpl,
} from '../model/index.js';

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

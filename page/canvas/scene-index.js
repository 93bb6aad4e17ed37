// Where each thing of the scene lies: the box of every card and edge, in
// drawing order, kept until the document or the card sizes change, so that
// the kept tiles ask only about what can reach them.
// WHY: drawing a tile tested every card and edge of the design against it,
// working out both ends' rectangles and border points each time; with ten
// thousand cards and forty thousand edges that cost more than the drawing.

import { state, revision, keptEdgeLists } from '../model/index.js';
import { NODE_W, recordRect, cardRecord, heightsKey } from './geometry.js';
import { edgeEnds } from './edges.js';

// How far outside its box a card draws: its name past the right edge, its
// bucket tag growing leftwards, the handle, the search ring.
// ASSUMES: no character of the 13px name font is wider than 18 world units,
// and none of the 9px tag font wider than 12.
const NAME_CHAR_MAX = 18;
const TAG_CHAR_MAX = 12;
/** How far an edge's head or its "⚠ circular" label reaches past its ends. */
const EDGE_MARGIN = 90;

let kept = null;

/**
 * The boxes of the current scene (call inside withFrameRects):
 * {packageDeps, buckets, arch, blocks, capabilities}, each {items, box}:
 * items as the frame draws them, box a Float64Array of left, top, right,
 * bottom per item, or NaN for an item that is not drawn at all.
 */
export function sceneIndex() {
  const key = `${revision}|${heightsKey()}|${state.blocks.length}|${state.capabilities.length}|${state.packages.length}`;
  if (kept?.key === key) return kept.index;
  kept = { key, index: build() };
  return kept.index;
}

function group(items, boxOf) {
  const box = new Float64Array(items.length * 4);
  for (let i = 0; i < items.length; i++) {
    const b = boxOf(items[i], i);
    if (b) box.set(b, i * 4); else box.fill(NaN, i * 4, i * 4 + 4);
  }
  return { items, box };
}

function cardBox(kind, node) {
  const r = recordRect(kind, node);
  const nameLen = String(node.name ?? '').length;
  const tag = kind === 'package' ? '' : String(cardRecord('package', node.packageId)?.name ?? '');
  return [
    r.x - 3 - tag.length * TAG_CHAR_MAX, r.y - 3,
    Math.max(r.x + NODE_W + 8 + nameLen * NAME_CHAR_MAX, r.x + r.w + 8), r.y + r.h + 3,
  ];
}

function edgeBox(ra, rb) {
  const { a, b } = edgeEnds(ra, rb);
  const m = EDGE_MARGIN;
  return [Math.min(a.x, b.x) - m, Math.min(a.y, b.y) - m, Math.max(a.x, b.x) + m, Math.max(a.y, b.y) + m];
}

function build() {
  const { arch, archEnds, packageDeps } = keptEdgeLists();
  return {
    packageDeps: group(packageDeps, (e) => {
      const a = cardRecord('package', e.from);
      const b = cardRecord('package', e.to);
      return a && b ? edgeBox(recordRect('package', a), recordRect('package', b)) : null;
    }),
    buckets: group(state.packages, (p) => cardBox('package', p)),
    arch: group(arch, (e, i) => edgeBox(recordRect(e.aKind, archEnds[2 * i]), recordRect(e.bKind, archEnds[2 * i + 1]))),
    blocks: group(state.blocks, (b) => cardBox('block', b)),
    capabilities: group(state.capabilities, (c) => cardBox('capability', c)),
  };
}

/** Calls fn(item, i) for each item of the group whose box meets the world rectangle vis, in order. */
export function eachMeeting(g, vis, fn) {
  const { items, box } = g;
  const { left, top, right, bottom } = vis;
  for (let i = 0, k = 0; i < items.length; i++, k += 4) {
    // WHY: written so that a NaN box (an item not drawn) fails every test.
    if (!(box[k] <= right && box[k + 2] >= left && box[k + 1] <= bottom && box[k + 3] >= top)) continue;
    fn(items[i], i);
  }
}

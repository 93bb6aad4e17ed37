// A grid over the cards' rectangles (with the reach of their connect
// handles), so that the cards under a point are found among a few, topmost
// first, instead of by testing every card of the design.
// WHY: the pointer asks what lies under it on every move; with ten thousand
// cards a scan of them all took longer than the budget of a move.

import {
  state, ui, revision, isCollapsed, derivedArchVersion,
} from '../model/index.js';
import { NODE_W, HANDLE_R, recordRect, withFrameRects } from './geometry.js';

/** Side of a grid cell in world units: a card meets one to four of them. */
const CELL = 256;
/** How far right of a card its connect handle can still be hit. */
const HANDLE_REACH = HANDLE_R + 4;
// Cells further out than this are folded onto the outermost ones, so that
// a key stays an exact number however far out a card stands.
const CELL_LIMIT = 1 << 20;

let built = null;

const cellOf = (v) => Math.max(-CELL_LIMIT, Math.min(CELL_LIMIT, Math.floor(v / CELL)));
const keyOf = (cx, cy) => (cx + CELL_LIMIT) * (2 * CELL_LIMIT + 1) + (cy + CELL_LIMIT);

/**
 * The cards whose rectangle, widened by the handle's reach on the right,
 * may hold the world point (wx, wy), topmost first: capabilities, then
 * blocks, each from the last to the first, then buckets likewise. Members of
 * a collapsed bucket are left out. Each entry is [kind, record].
 */
export function cardsNear(wx, wy) {
  const grid = currentGrid();
  return grid.get(keyOf(cellOf(wx), cellOf(wy))) ?? NONE;
}

const NONE = Object.freeze([]);

function currentGrid() {
  // ASSUMES: the document changes through transactions (each bumps the
  // revision) or by replacing its lists; the mode and the collapsed buckets
  // change what is hit and how high buckets are.
  const key = `${revision}|${derivedArchVersion()}|${state.packages.length}|${state.blocks.length}|${state.capabilities.length}`
    + `|${ui.mode}|${[...ui.collapsed].join(',')}`;
  if (built?.key !== key || built.lists.some((list, i) => list !== LISTS[i]())) {
    built = { key, lists: LISTS.map((f) => f()), grid: withFrameRects(build) };
  }
  return built.grid;
}

const LISTS = [() => state.packages, () => state.blocks, () => state.capabilities];

function build() {
  const grid = new Map();
  const add = (kind, node) => {
    const r = recordRect(kind, node);
    const x0 = cellOf(r.x);
    const x1 = cellOf(r.x + NODE_W + HANDLE_REACH);
    const y0 = cellOf(r.y);
    const y1 = cellOf(r.y + r.h);
    const entry = [kind, node];
    for (let cx = x0; cx <= x1; cx++) {
      for (let cy = y0; cy <= y1; cy++) {
        const k = keyOf(cx, cy);
        const cell = grid.get(k);
        if (cell) cell.push(entry); else grid.set(k, [entry]);
      }
    }
  };
  for (const [kind, list] of /** @type {[string, (import('../model/records.js').Block | import('../model/records.js').Capability)[]][]} */ ([['capability', state.capabilities], ['block', state.blocks]])) {
    for (let i = list.length - 1; i >= 0; i--) if (!isCollapsed(list[i].packageId)) add(kind, list[i]);
  }
  for (let i = state.packages.length - 1; i >= 0; i--) add('package', state.packages[i]);
  return grid;
}

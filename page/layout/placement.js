// Where cards go after a layout: all of them where the layout put them, or
// only some (the cards a file gave no position, the selected card) next to
// the cards they relate to, which keep their places; and no card over another.

import { rectsBounds, rectsMeet } from '../model/index.js';

/** Room kept free around every card. */
export const CARD_GAP = 20;
/** Step of the search for a free place near a card's target. */
const SEARCH_STEP = 20;
/** Rings searched around a target before the card goes below everything. */
const SEARCH_RINGS = 150;
/** Side of the cells of the index of taken rectangles. */
const CELL = 400;

/**
 * A set of rectangles (each grown by CARD_GAP on every side) with a grid
 * index, answering whether a rectangle is free of all of them.
 */
export function takenArea() {
  const cells = new Map();
  const cellsOf = (r, each) => {
    const x0 = Math.floor((r.x - CARD_GAP) / CELL);
    const x1 = Math.floor((r.x + r.w + CARD_GAP) / CELL);
    const y0 = Math.floor((r.y - CARD_GAP) / CELL);
    const y1 = Math.floor((r.y + r.h + CARD_GAP) / CELL);
    for (let cx = x0; cx <= x1; cx += 1) for (let cy = y0; cy <= y1; cy += 1) each(`${cx},${cy}`);
  };
  return {
    add(r) {
      cellsOf(r, (k) => {
        const list = cells.get(k);
        if (list) list.push(r); else cells.set(k, [r]);
      });
    },
    free(r) {
      let ok = true;
      cellsOf(r, (k) => {
        if (!ok) return;
        for (const q of cells.get(k) ?? []) {
          if (rectsMeet(r, q, CARD_GAP)) {
            ok = false;
            return;
          }
        }
      });
      return ok;
    },
  };
}

/** Offsets around (0, 0), ring by ring, nearest first within a ring, in a fixed order. */
function* searchOffsets() {
  yield [0, 0];
  for (let ring = 1; ring <= SEARCH_RINGS; ring += 1) {
    const d = ring * SEARCH_STEP;
    const ringOffsets = [];
    for (let i = -ring; i <= ring; i += 1) {
      const t = i * SEARCH_STEP;
      ringOffsets.push([t, -d], [t, d]);
      if (i > -ring && i < ring) ringOffsets.push([-d, t], [d, t]);
    }
    ringOffsets.sort((p, q) => (Math.hypot(...p) - Math.hypot(...q)) || (p[1] - q[1]) || (p[0] - q[0]));
    yield* ringOffsets;
  }
}


/** Groups of the movable keys that the links join, each in the order of `movable`. */
function clustersOf(movable, links) {
  const root = new Map(movable.map((k) => [k, k]));
  const find = (k) => {
    let r = k;
    while (root.get(r) !== r) r = root.get(r);
    root.set(k, r);
    return r;
  };
  for (const [a, b] of links) {
    if (!root.has(a) || !root.has(b)) continue;
    const ra = find(a);
    const rb = find(b);
    if (ra !== rb) root.set(rb, ra);
  }
  const groups = new Map();
  for (const k of movable) {
    const r = find(k);
    if (!groups.has(r)) groups.set(r, []);
    groups.get(r).push(k);
  }
  return [...groups.values()];
}

/**
 * Where to put the movable cards. `cards`: [{key, x, y, w, h, movable}] in a
 * fixed order; `laid`: key -> {x, y} from the layout of the whole design;
 * `links`: [[keyA, keyB]] the relations between cards (a bucket and each of
 * its members count as related). Answers key -> {x, y} (whole numbers) for
 * the movable cards.
 *
 * When every card may move, the layout's picture is kept whole, shifted so
 * that its top-left corner is where the design's was. Otherwise each group
 * of related movable cards keeps its shape from the layout and goes where
 * the layout puts it relative to the fixed cards it relates to (on average);
 * a group related to no fixed card goes below the design. Then each movable
 * card in turn takes the free place nearest to its target, so that no card
 * lies over another or closer than CARD_GAP.
 */
export function placeCards(cards, laid, links) {
  const byKey = new Map(cards.map((c) => [c.key, c]));
  const movable = cards.filter((c) => c.movable && laid.has(c.key)).map((c) => c.key);
  const out = new Map();
  if (movable.length === 0) return out;
  const isMovable = new Set(movable);
  const fixed = cards.filter((c) => !isMovable.has(c.key));
  const whole = (v) => Math.round(v);

  if (fixed.length === 0) {
    const was = rectsBounds(cards);
    const now = rectsBounds(cards.map((c) => ({ ...c, ...laid.get(c.key) })));
    for (const k of movable) {
      const p = laid.get(k);
      out.set(k, { x: whole(p.x - now.left + was.left), y: whole(p.y - now.top + was.top) });
    }
    return out;
  }

  const neighbours = new Map();
  for (const [a, b] of links) {
    if (!byKey.has(a) || !byKey.has(b)) continue;
    for (const [p, q] of [[a, b], [b, a]]) {
      if (!neighbours.has(p)) neighbours.set(p, []);
      neighbours.get(p).push(q);
    }
  }

  const targets = new Map();
  const fixedBox = rectsBounds(fixed);
  let below = fixedBox.bottom + 3 * CARD_GAP;
  const { left } = fixedBox;
  for (const cluster of clustersOf(movable, links)) {
    let dx = 0;
    let dy = 0;
    let anchors = 0;
    for (const k of cluster) {
      for (const n of neighbours.get(k) ?? []) {
        if (isMovable.has(n) || !laid.has(n)) continue;
        const f = byKey.get(n);
        const l = laid.get(n);
        dx += f.x - l.x;
        dy += f.y - l.y;
        anchors += 1;
      }
    }
    if (anchors > 0) {
      dx /= anchors;
      dy /= anchors;
    } else {
      const shape = rectsBounds(cluster.map((k) => ({ ...byKey.get(k), ...laid.get(k) })));
      dx = left - shape.left;
      dy = below - shape.top;
      below += shape.bottom - shape.top + 3 * CARD_GAP;
    }
    for (const k of cluster) {
      const l = laid.get(k);
      targets.set(k, { x: whole(l.x + dx), y: whole(l.y + dy) });
    }
  }

  const taken = takenArea();
  for (const c of fixed) taken.add(c);
  for (const k of movable) {
    const { w, h } = byKey.get(k);
    const t = targets.get(k);
    let spot = null;
    for (const [ox, oy] of searchOffsets()) {
      const r = { x: t.x + ox, y: t.y + oy, w, h };
      if (taken.free(r)) {
        spot = r;
        break;
      }
    }
    if (!spot) {
      // WHY: a crowded neighbourhood must not leave the card over another.
      spot = { x: left, y: below, w, h };
      while (!taken.free(spot)) spot.y += SEARCH_STEP;
      below = spot.y + h + 3 * CARD_GAP;
    }
    taken.add(spot);
    out.set(k, { x: spot.x, y: spot.y });
  }
  return out;
}

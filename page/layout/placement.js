// Where cards go after a layout: all of them where the layout put them, or
// only some (the cards a file gave no position, the selected card) next to
// the cards they relate to, which keep their places; and no card over another.

import { rectsBounds, rectsMeet } from '../model/index.js';

/** @import { Rect } from '../model/placement.js' */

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
 * A card as placement sees it: its key, its rectangle, and whether it may move.
 * @typedef {{key: string, x: number, y: number, w: number, h: number, movable: boolean}} PlaceCard
 */
/**
 * A place: the top-left corner of a card.
 * @typedef {{x: number, y: number}} Place
 */
/**
 * What the steps of placeCards share: the cards by key, the layout's places
 * by key, which keys may move, and each key's related keys.
 * @typedef {object} Placing
 * @property {Map<string, PlaceCard>} byKey
 * @property {Map<string, Place>} laid
 * @property {Set<string>} isMovable
 * @property {Map<string, string[]>} neighbours
 */
/**
 * Where cards without a place of their own go: below the design, at `left`,
 * from `y` down; `y` moves down past each group or card put there.
 * @typedef {{left: number, y: number}} Shelf
 */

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
 * @param {readonly PlaceCard[]} cards
 * @param {Map<string, Place>} laid
 * @param {readonly (readonly [string, string])[]} links
 * @returns {Map<string, Place>}
 */
export function placeCards(cards, laid, links) {
  const byKey = new Map(cards.map((c) => [c.key, c]));
  const movable = cards.filter((c) => c.movable && laid.has(c.key)).map((c) => c.key);
  if (movable.length === 0) return new Map();
  const isMovable = new Set(movable);
  const fixed = cards.filter((c) => !isMovable.has(c.key));
  if (fixed.length === 0) return shiftedWhole(cards, laid, movable);

  const fixedBox = rectsBounds(fixed);
  /** @type {Shelf} */
  const shelf = { left: fixedBox.left, y: fixedBox.bottom + 3 * CARD_GAP };
  /** @type {Placing} */
  const placing = { byKey, laid, isMovable, neighbours: neighboursOf(byKey, links) };
  const targets = clusterTargets(placing, clustersOf(movable, links), shelf);
  return settle(placing, fixed, movable, targets, shelf);
}

/**
 * The layout's places of the movable cards (all of them), shifted so that
 * the top-left corner of the picture is where the design's was.
 * @param {readonly PlaceCard[]} cards
 * @param {Map<string, Place>} laid
 * @param {readonly string[]} movable
 * @returns {Map<string, Place>}
 */
function shiftedWhole(cards, laid, movable) {
  const was = rectsBounds(cards);
  const now = rectsBounds(cards.map((c) => ({ ...c, ...laid.get(c.key) })));
  const out = new Map();
  for (const k of movable) {
    const p = laid.get(k);
    out.set(k, { x: Math.round(p.x - now.left + was.left), y: Math.round(p.y - now.top + was.top) });
  }
  return out;
}

/**
 * Each card's related cards, both ways round, in the order of `links`;
 * links to keys of no card are left out.
 * @param {Map<string, PlaceCard>} byKey
 * @param {readonly (readonly [string, string])[]} links
 * @returns {Map<string, string[]>}
 */
function neighboursOf(byKey, links) {
  const neighbours = new Map();
  for (const [a, b] of links) {
    if (!byKey.has(a) || !byKey.has(b)) continue;
    for (const [p, q] of [[a, b], [b, a]]) {
      if (!neighbours.has(p)) neighbours.set(p, []);
      neighbours.get(p).push(q);
    }
  }
  return neighbours;
}

/**
 * Where each movable card should go: its group's shape from the layout,
 * shifted by what anchors the group to the fixed cards or, failing that,
 * onto the shelf.
 * @param {Placing} placing
 * @param {readonly string[][]} clusters
 * @param {Shelf} shelf
 * @returns {Map<string, Place>}
 */
function clusterTargets(placing, clusters, shelf) {
  const targets = new Map();
  for (const cluster of clusters) {
    const { dx, dy } = anchorShift(placing, cluster) ?? shelfShift(placing, cluster, shelf);
    for (const k of cluster) {
      const l = placing.laid.get(k);
      targets.set(k, { x: Math.round(l.x + dx), y: Math.round(l.y + dy) });
    }
  }
  return targets;
}

/**
 * How far the fixed cards related to the group lie from their places in the
 * layout, on average; null when the group relates to none laid out.
 * @param {Placing} placing
 * @param {readonly string[]} cluster
 * @returns {{dx: number, dy: number} | null}
 */
function anchorShift({ byKey, laid, isMovable, neighbours }, cluster) {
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
  return anchors > 0 ? { dx: dx / anchors, dy: dy / anchors } : null;
}

/**
 * The shift that puts the group, as the layout shaped it, on the shelf;
 * the shelf moves down past it.
 * @param {Placing} placing
 * @param {readonly string[]} cluster
 * @param {Shelf} shelf
 * @returns {{dx: number, dy: number}}
 */
function shelfShift({ byKey, laid }, cluster, shelf) {
  const shape = rectsBounds(cluster.map((k) => ({ ...byKey.get(k), ...laid.get(k) })));
  const shift = { dx: shelf.left - shape.left, dy: shelf.y - shape.top };
  shelf.y += shape.bottom - shape.top + 3 * CARD_GAP;
  return shift;
}

/**
 * Each movable card in turn takes the free place nearest to its target, or
 * failing one the first free place on the shelf.
 * @param {Placing} placing
 * @param {readonly PlaceCard[]} fixed
 * @param {readonly string[]} movable
 * @param {Map<string, Place>} targets
 * @param {Shelf} shelf
 * @returns {Map<string, Place>}
 */
function settle({ byKey }, fixed, movable, targets, shelf) {
  const taken = takenArea();
  for (const c of fixed) taken.add(c);
  const out = new Map();
  for (const k of movable) {
    const { w, h } = byKey.get(k);
    // WHY: a crowded neighbourhood must not leave the card over another.
    const spot = freeSpotNear(taken, targets.get(k), w, h) ?? shelfSpot(taken, shelf, w, h);
    taken.add(spot);
    out.set(k, { x: spot.x, y: spot.y });
  }
  return out;
}

/**
 * The free w × h rectangle nearest to `target` within the searched rings, or null.
 * @param {ReturnType<typeof takenArea>} taken
 * @param {Place} target
 * @param {number} w
 * @param {number} h
 * @returns {Rect | null}
 */
function freeSpotNear(taken, target, w, h) {
  for (const [ox, oy] of searchOffsets()) {
    const r = { x: target.x + ox, y: target.y + oy, w, h };
    if (taken.free(r)) return r;
  }
  return null;
}

/**
 * The first free w × h rectangle on the shelf, going down; the shelf moves down past it.
 * @param {ReturnType<typeof takenArea>} taken
 * @param {Shelf} shelf
 * @param {number} w
 * @param {number} h
 * @returns {Rect}
 */
function shelfSpot(taken, shelf, w, h) {
  const spot = { x: shelf.left, y: shelf.y, w, h };
  while (!taken.free(spot)) spot.y += SEARCH_STEP;
  shelf.y = spot.y + h + 3 * CARD_GAP;
  return spot;
}

// Where new cards go: the nearest place around a wished one where they meet
// no card already there. Rectangles are {x, y, w, h} in world units.

/** Space kept free between a new card and the cards around it. */
export const PLACE_GAP = 12;
/** The grid the search steps on, and how many steps it goes out at most. */
export const PLACE_STEP = 20;
export const PLACE_RINGS = 60;

/**
 * A rectangle: top-left corner, width and height.
 * @typedef {{x: number, y: number, w: number, h: number}} Rect
 */

/**
 * Whether two rectangles overlap, or come nearer than `gap`.
 * @param {Rect} a
 * @param {Rect} b
 * @param {number} [gap]
 */
export function rectsMeet(a, b, gap = 0) {
  return a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap;
}

/**
 * The box around rectangles: {left, top, right, bottom} (infinite when there are none).
 * @param {Iterable<Rect>} rects
 */
export function rectsBounds(rects) {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const r of rects) {
    left = Math.min(left, r.x);
    top = Math.min(top, r.y);
    right = Math.max(right, r.x + r.w);
    bottom = Math.max(bottom, r.y + r.h);
  }
  return { left, top, right, bottom };
}

/** @type {[number, number][] | null} */
let offsets = null;

/** The grid offsets within PLACE_RINGS steps, nearest first (then lower, then right first). */
function searchOffsets() {
  if (offsets) return offsets;
  offsets = [];
  for (let i = -PLACE_RINGS; i <= PLACE_RINGS; i++) {
    for (let j = -PLACE_RINGS; j <= PLACE_RINGS; j++) offsets.push([i, j]);
  }
  offsets.sort((a, b) => (a[0] ** 2 + a[1] ** 2) - (b[0] ** 2 + b[1] ** 2) || b[1] - a[1] || b[0] - a[0]);
  return offsets;
}

/**
 * The shift {dx, dy} that moves the group of rectangles to the nearest place
 * where none of them meets an occupied rectangle ({0, 0} when they are free
 * where they are, and also when no free place lies within the search).
 * @param {Rect[]} group
 * @param {Rect[]} occupied
 * @param {number} [gap]
 */
export function freeShift(group, occupied, gap = PLACE_GAP) {
  if (group.length === 0) return { dx: 0, dy: 0 };
  const { left, top, right, bottom } = rectsBounds(group);
  // WHY: only cards within the search's reach can be met; a large design
  // is mostly elsewhere.
  const reach = PLACE_RINGS * PLACE_STEP + gap;
  const near = occupied.filter((o) => rectsMeet(o, {
    x: left - reach, y: top - reach, w: right - left + 2 * reach, h: bottom - top + 2 * reach,
  }));
  for (const [i, j] of searchOffsets()) {
    const dx = i * PLACE_STEP;
    const dy = j * PLACE_STEP;
    const free = group.every((r) => {
      const moved = { x: r.x + dx, y: r.y + dy, w: r.w, h: r.h };
      return !near.some((o) => rectsMeet(moved, o, gap));
    });
    if (free) return { dx, dy };
  }
  return { dx: 0, dy: 0 };
}

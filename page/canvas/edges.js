// Edges between cards: the five edge kinds with their colour, width, dash and
// head, and the "⚠ circular" label on circular bucket dependencies.

import { ctx } from './surface.js';
import { THEME, FONTS } from './theme.js';
import { nodeRect, rectCenter, rectEdgePoint } from './geometry.js';
import { headCorners, strokeChevron } from './primitives.js';
import { detail } from './detail.js';

/**
 * Look of each edge kind; `head` is hollow (filled triangle) or open
 * (chevron); `token` names the edge's colour in THEME, `color` answers it in
 * the current look.
 */
const edgeStyle = (token, look) => Object.freeze({ token, get color() { return THEME[token]; }, ...look });
export const EDGE_STYLES = Object.freeze({
  inherit: edgeStyle('inherit', { width: 1.5, dash: [], head: 'hollow', len: 10, theta: Math.PI / 7 }),
  impl: edgeStyle('impl', { width: 1.5, dash: [6, 4], head: 'open', len: 10, theta: Math.PI / 6 }),
  uses: edgeStyle('uses', { width: 1, dash: [2, 3], head: 'open', len: 7, theta: Math.PI / 6 }),
  pkgdep: edgeStyle('pkgdep', { width: 2, dash: [8, 5], head: 'open', len: 10, theta: Math.PI / 6 }),
  'pkgdep-circ': edgeStyle('circular', { width: 2, dash: [8, 5], head: 'open', len: 10, theta: Math.PI / 6 }),
});

export const CIRCULAR_LABEL = '⚠ circular';

// WHY: a long dashed edge is cut into thousands of dashes along its whole
// length, even where it runs far outside the canvas. While a frame draws, the
// stroke is cut to the world rectangle that shows (`setEdgeClip`), widened by
// a margin, with the dash offset carrying the pattern on, so the visible
// pixels stay the same. A line that misses the rectangle (`shown`: widened by
// its half width and a pixel) is not stroked, and heads and labels that cannot
// reach it are left out.
let clip = null;
let shown = null;
let reach = null;
// WHY: setting the dash pattern costs more than stroking a short line, and
// neighbouring edges mostly share one; it is set only when it changes, and
// `solidLines` puts the solid line back before anything else is drawn.
// ASSUMES: the context draws solid lines when an edge group begins.
let dashNow = null;

// The margin around the shown rectangle where strokes are cut, in world units.
// WHY: cutting further out changes nothing visible; cutting closer moves the
// rounding of each dash's ends, which can shift their smoothed pixels slightly.
const CUT_MARGIN = 90;

// How far outside the shown rectangle a head (length 10, line width 2) or the
// "⚠ circular" label (about 70 wide, 14 above its anchor) can still show.
const HEAD_REACH = 20;
const LABEL_REACH = 120;

/**
 * Limits edge strokes to what can show of the world rectangle
 * {left, top, right, bottom} at view scale `scale` (null: no limit).
 */
export function setEdgeClip(rect, scale = 1) {
  dashNow = null;
  if (!rect) {
    clip = null;
    shown = null;
    reach = null;
    return;
  }
  const m = CUT_MARGIN;
  clip = { left: rect.left - m, top: rect.top - m, right: rect.right + m, bottom: rect.bottom + m };
  // Half the widest line (2) and a screen pixel of smoothing, in world units.
  const s = 1 + 1 / scale;
  shown = { left: rect.left - s, top: rect.top - s, right: rect.right + s, bottom: rect.bottom + s };
  reach = rect;
}

function near(p, m) {
  return !reach || (p.x >= reach.left - m && p.x <= reach.right + m && p.y >= reach.top - m && p.y <= reach.bottom + m);
}

/**
 * The part of the segment a→b inside `r`, as parameters {t0, t1} along it
 * (Liang–Barsky), or null when it misses the rectangle.
 */
export function clipSegment(a, b, r) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  // WHY: unrolled over the four sides, as it runs for every edge that shows.
  range.t0 = 0;
  range.t1 = 1;
  if (!narrow(-dx, a.x - r.left) || !narrow(dx, r.right - a.x)
    || !narrow(-dy, a.y - r.top) || !narrow(dy, r.bottom - a.y)) return null;
  return { t0: range.t0, t1: range.t1 };
}

const range = { t0: 0, t1: 1 };

/** Narrows `range` to the side p·t ≤ q; false when nothing is left. */
function narrow(p, q) {
  if (p === 0) return q >= 0;
  const t = q / p;
  if (p < 0) {
    if (t > range.t1) return false;
    if (t > range.t0) range.t0 = t;
  } else {
    if (t < range.t0) return false;
    if (t < range.t1) range.t1 = t;
  }
  return true;
}

/** End points of the straight edge between two card rectangles, each on its card's border. */
export function edgeEnds(ra, rb) {
  const ca = rectCenter(ra);
  const cb = rectCenter(rb);
  return { a: rectEdgePoint(ra, cb.x, cb.y), b: rectEdgePoint(rb, ca.x, ca.y) };
}

/** Draws one edge between two cards; `red` paints it in the circular colour, keeping width, dash and head. */
export function drawArrow(fromKind, fromId, toKind, toId, kind, red = false) {
  strokeEdge(nodeRect(fromKind, fromId), nodeRect(toKind, toId), kind, red);
  solidLines();
}

/**
 * drawArrow between two card rectangles; `label` false leaves out the
 * circular label (its reverse edge, on the same line, carries it).
 */
export function strokeEdge(ra, rb, kind, red = false, label = true) {
  const style = EDGE_STYLES[kind];
  const { a, b } = edgeEnds(ra, rb);
  const color = red ? THEME.circular : style.color;
  const part = clip ? clipSegment(a, b, clip) : { t0: 0, t1: 1 };
  if (!part) return;

  ctx.strokeStyle = color;
  ctx.lineWidth = style.width;
  if (!shown || clipSegment(a, b, shown)) {
    // Far out a dash pattern is finer than the pixels; the line is drawn solid.
    setDash(detail ? SOLID : style.dash);
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const from = part.t0 > 0 ? { x: a.x + dx * part.t0, y: a.y + dy * part.t0 } : a;
    const to = part.t1 < 1 ? { x: a.x + dx * part.t1, y: a.y + dy * part.t1 } : b;
    if (part.t0 > 0) ctx.lineDashOffset = part.t0 * Math.hypot(dx, dy);
    ctx.beginPath();
    ctx.moveTo(from.x, from.y);
    ctx.lineTo(to.x, to.y);
    ctx.stroke();
    if (part.t0 > 0) ctx.lineDashOffset = 0;
  }

  if (near(b, HEAD_REACH) && (!detail || detail.head(style.len))) {
    setDash(SOLID);
    const ang = Math.atan2(b.y - a.y, b.x - a.x);
    if (style.head === 'hollow') {
      const [p1, p2] = headCorners(b, ang, style.len, style.theta);
      ctx.beginPath();
      ctx.moveTo(b.x, b.y);
      ctx.lineTo(p1.x, p1.y);
      ctx.lineTo(p2.x, p2.y);
      ctx.closePath();
      ctx.fillStyle = THEME.canvas;
      ctx.fill();
      ctx.stroke();
    } else {
      strokeChevron(b, ang, style.len, style.theta);
    }
  }

  if (kind === 'pkgdep-circ' && label) {
    const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    if (!near(mid, LABEL_REACH) || (detail && detail.text(10) !== 'text')) return;
    ctx.font = FONTS.edge;
    ctx.fillStyle = THEME.circular;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    ctx.fillText(CIRCULAR_LABEL, mid.x + 6, mid.y - 14);
  }
}

const SOLID = Object.freeze([]);

function setDash(dash) {
  if (dashNow === dash || (dashNow === null && dash === SOLID)) return;
  ctx.setLineDash(dash);
  dashNow = dash;
}

/** Ends a run of edges: later strokes are solid again. */
export function solidLines() {
  setDash(SOLID);
}

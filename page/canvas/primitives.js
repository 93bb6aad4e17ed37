// Small drawing helpers shared by cards, edges and the flow overlay: rounded
// rectangles, the card header shape, text cut to a width, arrow heads.

import { ctx } from './surface.js';
import { HEADER_H, inFrame } from './geometry.js';

const ELLIPSIS = '…';

/** Builds a closed rounded-rectangle path on `c`; the caller fills and/or strokes it. */
export function roundRect(c, x, y, w, h, r) {
  c.beginPath();
  c.moveTo(x + r, y);
  c.arcTo(x + w, y, x + w, y + h, r);
  c.arcTo(x + w, y + h, x, y + h, r);
  c.arcTo(x, y + h, x, y, r);
  c.arcTo(x, y, x + w, y, r);
  c.closePath();
}

/** Fills the top HEADER_H of a card: rounded top corners (radius 7), square bottom ones. */
export function headerStrip(x, y, w) {
  ctx.beginPath();
  ctx.moveTo(x + 7, y);
  ctx.lineTo(x + w - 7, y);
  ctx.arcTo(x + w, y, x + w, y + 7, 7);
  ctx.lineTo(x + w, y + HEADER_H);
  ctx.lineTo(x, y + HEADER_H);
  ctx.lineTo(x, y + 7);
  ctx.arcTo(x, y, x + 7, y, 7);
  ctx.closePath();
  ctx.fill();
}

/**
 * `text` cut with "…" to fit `maxWidth` in the current font: the longest
 * prefix that still fits with the ellipsis, found by bisection.
 */
export function clipText(text, maxWidth) {
  const fits = (t) => ctx.measureText(t).width <= maxWidth;
  if (fits(text)) return text;
  // WHY: cut between characters, not UTF-16 units, so an emoji is never halved.
  const chars = Array.from(text);
  const prefix = (n) => chars.slice(0, n).join('');
  let lo = 0;
  let hi = chars.length;
  while (lo < hi) {
    const mid = Math.floor((lo + hi + 1) / 2);
    if (fits(prefix(mid) + ELLIPSIS)) lo = mid;
    else hi = mid - 1;
  }
  return prefix(lo) + ELLIPSIS;
}

// WHY: the same texts recur in every frame (bucket names in every tag,
// inherited method rows in every descendant); a text's width and cut depend
// only on the context and the font, so each is worked out once and kept.
// Kept per context, since a recording context measures differently.
const measured = new WeakMap();
/** Texts kept per font at most, after which that font's table starts again. */
const TEXTS_KEPT = 50_000;

function fontTable(kind, font) {
  let perContext = measured.get(ctx);
  if (!perContext) measured.set(ctx, (perContext = new Map()));
  const key = `${kind}|${font}`;
  let table = perContext.get(key);
  if (!table || table.size > TEXTS_KEPT) perContext.set(key, (table = new Map()));
  return table;
}

/** Width of `text` in `font`, which must be the current font. */
export function textWidth(font, text) {
  if (!inFrame()) return ctx.measureText(text).width;
  const memo = fontTable('width', font);
  let w = memo.get(text);
  if (w === undefined) {
    w = ctx.measureText(text).width;
    memo.set(text, w);
  }
  return w;
}

/** clipText of `text` to `maxWidth` in `font`, which must be the current font. */
export function clipTextIn(font, text, maxWidth) {
  if (!inFrame()) return clipText(text, maxWidth);
  const memo = fontTable(`clip${maxWidth}`, font);
  let cut = memo.get(text);
  if (cut === undefined) {
    cut = clipText(text, maxWidth);
    memo.set(text, cut);
  }
  return cut;
}

/** The two back corners of an arrow head of length `len` and half-angle `theta` at `b`, pointing along `ang`. */
export function headCorners(b, ang, len, theta) {
  return [
    { x: b.x - len * Math.cos(ang - theta), y: b.y - len * Math.sin(ang - theta) },
    { x: b.x - len * Math.cos(ang + theta), y: b.y - len * Math.sin(ang + theta) },
  ];
}

/** Strokes an open chevron at `b` pointing along `ang`. */
export function strokeChevron(b, ang, len, theta) {
  const [p1, p2] = headCorners(b, ang, len, theta);
  ctx.beginPath();
  ctx.moveTo(p1.x, p1.y);
  ctx.lineTo(b.x, b.y);
  ctx.lineTo(p2.x, p2.y);
  ctx.stroke();
}

// A recording 2D context for canvas tests in Node: it keeps the drawing state
// (styles, opacity, dash, font, alignment, path) and logs every fill, stroke
// and text with the state it was drawn in. Text is measured as `charWidth`
// per character so widths are predictable.

const STYLE_KEYS = ['fillStyle', 'strokeStyle', 'lineWidth', 'lineDashOffset', 'globalAlpha', 'font', 'textAlign', 'textBaseline'];

export function recordingContext({ charWidth = 6 } = {}) {
  let st = {
    fillStyle: '#000000', strokeStyle: '#000000', lineWidth: 1, lineDashOffset: 0, globalAlpha: 1,
    font: '10px sans-serif', textAlign: 'start', textBaseline: 'alphabetic', dash: [],
    transform: [1, 0, 0, 1, 0, 0],
  };
  const stack = [];
  let path = [];
  const ops = [];

  const snapshot = (op, extra) => {
    const rec = { op, ...extra };
    for (const k of STYLE_KEYS) rec[k] = st[k];
    rec.dash = [...st.dash];
    rec.transform = [...st.transform];
    ops.push(rec);
    return rec;
  };

  const ctx = {
    ops,
    transforms: [],
    save() { stack.push({ ...st, dash: [...st.dash], transform: [...st.transform] }); },
    restore() { if (stack.length) st = stack.pop(); },
    setTransform(a, b, c, d, e, f) { st.transform = [a, b, c, d, e, f]; },
    translate(x, y) {
      const [a, b, c, d, e, f] = st.transform;
      st.transform = [a, b, c, d, e + a * x + c * y, f + b * x + d * y];
    },
    scale(sx, sy) {
      const [a, b, c, d, e, f] = st.transform;
      st.transform = [a * sx, b * sx, c * sy, d * sy, e, f];
    },
    setLineDash(d) { st.dash = [...d]; },
    getLineDash() { return [...st.dash]; },
    beginPath() { path = []; },
    closePath() { path.push({ t: 'Z' }); },
    moveTo(x, y) { path.push({ t: 'M', x, y }); },
    lineTo(x, y) { path.push({ t: 'L', x, y }); },
    arcTo(x1, y1, x2, y2, r) { path.push({ t: 'arcTo', x1, y1, x2, y2, r }); },
    arc(x, y, r, a0, a1) { path.push({ t: 'arc', x, y, r, a0, a1 }); },
    ellipse(x, y, rx, ry) { path.push({ t: 'ellipse', x, y, rx, ry }); },
    quadraticCurveTo(cx, cy, x, y) { path.push({ t: 'Q', cx, cy, x, y }); },
    fill() { snapshot('fill', { path: [...path] }); },
    stroke() { snapshot('stroke', { path: [...path] }); },
    fillRect(x, y, w, h) { snapshot('fillRect', { x, y, w, h }); },
    fillText(text, x, y) { snapshot('fillText', { text, x, y }); },
    measureText(text) { return { width: Array.from(String(text)).length * charWidth }; },
  };
  for (const k of STYLE_KEYS) {
    Object.defineProperty(ctx, k, { get: () => st[k], set: (v) => { st[k] = v; }, enumerable: true });
  }
  return ctx;
}

/** The texts drawn, in order. */
export function texts(ctx) {
  return ctx.ops.filter((o) => o.op === 'fillText').map((o) => o.text);
}

/** The first op drawing `text`. */
export function textOp(ctx, text) {
  return ctx.ops.find((o) => o.op === 'fillText' && o.text === text);
}

import {
  replaceDocument, emptyDocument, ui, viewport, setSelected, setSearchQuery, markDirty,
} from '../../page/model/index.js';
import { useContext } from '../../page/canvas/index.js';

/** An empty document and fresh view state, with a new recording context installed. */
export function freshCanvas(options) {
  replaceDocument(emptyDocument());
  ui.mode = 'arch';
  ui.activeFlowId = null;
  ui.hoverStepId = null;
  ui.collapsed.clear();
  setSelected(null);
  setSearchQuery('');
  Object.assign(viewport, { tx: 0, ty: 0, scale: 1 });
  markDirty();
  const ctx = recordingContext(options);
  useContext(ctx);
  return ctx;
}

/** The box {x0, y0, x1, y1} around an op's path (arcs as their circles) or its rectangle. */
export function box(op) {
  if (op.op === 'fillRect') return { x0: op.x, y0: op.y, x1: op.x + op.w, y1: op.y + op.h };
  const xs = [];
  const ys = [];
  for (const s of op.path ?? []) {
    if (s.t === 'arc') { xs.push(s.x - s.r, s.x + s.r); ys.push(s.y - s.r, s.y + s.r); }
    if (s.t === 'ellipse') { xs.push(s.x - s.rx, s.x + s.rx); ys.push(s.y - s.ry, s.y + s.ry); }
    if (s.t === 'arcTo') { xs.push(s.x1, s.x2); ys.push(s.y1, s.y2); }
    if (s.x !== undefined && s.t !== 'arc' && s.t !== 'ellipse') { xs.push(s.x); ys.push(s.y); }
    if (s.cx !== undefined) { xs.push(s.cx); ys.push(s.cy); }
  }
  return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}

/** Whether point (x, y) lies in box `b`. */
export function inside(b, x, y) {
  return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

/**
 * The parts of one card drawn on `ctx`: its body (the largest fill), the
 * border (a stroke around the same box) and the header (a fill on the body's
 * top edge, as wide and shorter).
 */
export function cardParts(ctx) {
  const fills = ctx.ops.filter((o) => o.op === 'fill' && o.path?.length);
  const area = (b) => (b.x1 - b.x0) * (b.y1 - b.y0);
  const body = fills.reduce((a, o) => (area(box(o)) > area(box(a)) ? o : a));
  const b = box(body);
  const same = (c) => c.x0 === b.x0 && c.x1 === b.x1;
  const border = ctx.ops.find((o) => o.op === 'stroke' && same(box(o)) && box(o).y0 === b.y0 && box(o).y1 === b.y1);
  const header = fills.find((o) => o !== body && same(box(o)) && box(o).y0 === b.y0 && box(o).y1 < b.y1);
  return { body, border, header, box: b };
}

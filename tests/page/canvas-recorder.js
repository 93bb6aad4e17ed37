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
  replaceDocument, emptyDocument, ui, view, setSelected, setSearchQuery, markDirty,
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
  Object.assign(view, { tx: 0, ty: 0, scale: 1 });
  markDirty();
  const ctx = recordingContext(options);
  useContext(ctx);
  return ctx;
}

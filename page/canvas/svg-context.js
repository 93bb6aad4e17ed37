// A recorder with the 2D context's drawing interface that writes SVG: the
// canvas's own drawing code draws a picture into it, and it answers the
// picture as SVG text (paths, text as text) with the bounds of what was drawn.

import { LIMITS, pictureLimitError } from '../model/limits.js';

const TAU = Math.PI * 2;
const IDENTITY = Object.freeze([1, 0, 0, 1, 0, 0]);
// The 2D context's defaults for what SVG defaults differently.
const CANVAS_MITER_LIMIT = 10;

/** A number as SVG text: at most two decimals, never "-0". */
function num(v) {
  const r = Math.round(v * 100) / 100;
  return Object.is(r, -0) ? '0' : String(r);
}

// WHY: XML 1.0 forbids most control characters and lone surrogates; a name
// holding one must not make the whole picture unreadable.
// eslint-disable-next-line no-control-regex -- WHY: the control characters are what it finds.
const XML_INVALID = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** Text as XML character data or attribute value. */
export function xmlText(s) {
  return String(s)
    .replace(XML_INVALID, '\uFFFD')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

function multiply(m, n) {
  const [a, b, c, d, e, f] = m;
  const [a2, b2, c2, d2, e2, f2] = n;
  return [
    a * a2 + c * b2, b * a2 + d * b2,
    a * c2 + c * d2, b * c2 + d * d2,
    a * e2 + c * f2 + e, b * e2 + d * f2 + f,
  ];
}

function apply(m, x, y) {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

function invert(m) {
  const [a, b, c, d, e, f] = m;
  const det = a * d - b * c;
  if (!det) return null;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

/** How much the transform scales lengths (exact for a uniform scale). */
function lengthScale(m) {
  return Math.sqrt(Math.abs(m[0] * m[3] - m[1] * m[2]));
}

/**
 * A CSS font shorthand ("600 13px a, b, sans-serif") as SVG font attributes:
 * {family, size, weight, style}; sizes in px (pt converted).
 */
export function parseFont(font) {
  const key = String(font ?? '');
  let parsed = fontCache.get(key);
  if (!parsed) {
    if (fontCache.size > 256) fontCache.clear();
    parsed = Object.freeze(readFont(key));
    fontCache.set(key, parsed);
  }
  return parsed;
}

// WHY: a picture sets the same few fonts for each of thousands of texts.
const fontCache = new Map();

function readFont(font) {
  const text = font.trim();
  const m = /^((?:(?:italic|oblique|normal|small-caps|bold|bolder|lighter|\d{3})\s+)*)(\d*\.?\d+)(px|pt)?(?:\/\S+)?\s+(.+)$/.exec(text);
  if (!m) return { family: 'sans-serif', size: 10, weight: 'normal', style: 'normal' };
  let weight = 'normal';
  let style = 'normal';
  for (const word of m[1].trim().split(/\s+/)) {
    if (/^(\d{3}|bold|bolder|lighter)$/.test(word)) weight = word;
    else if (word === 'italic' || word === 'oblique') style = word;
  }
  const size = Number(m[2]) * (m[3] === 'pt' ? 4 / 3 : 1);
  // WHY: the family list goes into a double-quoted attribute.
  const family = m[4].replace(/"/g, "'");
  return { family, size, weight, style };
}

/** A colour as {color, alpha}: rgb()/rgba() and #rgba forms split into colour and opacity. */
export function splitColor(value) {
  const s = String(value ?? '#000000').trim();
  const rgba = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)\s*(?:[,/]\s*([\d.]+%?)\s*)?\)$/i.exec(s);
  if (rgba) {
    const [r, g, b] = [rgba[1], rgba[2], rgba[3]].map((v) => Math.round(Number(v)));
    let alpha = rgba[4] === undefined ? 1 : parseFloat(rgba[4]);
    if (rgba[4]?.endsWith('%')) alpha /= 100;
    return { color: `rgb(${r},${g},${b})`, alpha };
  }
  const hex = /^#([0-9a-f]{4}|[0-9a-f]{8})$/i.exec(s);
  if (hex) {
    const h = hex[1];
    const long = h.length === 4 ? [...h].map((c) => c + c).join('') : h;
    return { color: `#${long.slice(0, 6)}`, alpha: parseInt(long.slice(6), 16) / 255 };
  }
  if (s === 'transparent') return { color: '#000000', alpha: 0 };
  return { color: s, alpha: 1 };
}

/**
 * Cubic Bézier pieces of the unit circle's arc from angle a0 over `sweep`
 * (signed, radians), each at most a quarter turn: [[x1, y1, x2, y2, x, y]].
 */
function unitArc(a0, sweep) {
  const pieces = Math.max(1, Math.ceil(Math.abs(sweep) / (Math.PI / 2) - 1e-9));
  const step = sweep / pieces;
  const k = (4 / 3) * Math.tan(step / 4);
  const out = [];
  let a = a0;
  for (let i = 0; i < pieces; i += 1) {
    const b = a + step;
    const [c0, s0, c1, s1] = [Math.cos(a), Math.sin(a), Math.cos(b), Math.sin(b)];
    out.push([c0 - k * s0, s0 + k * c0, c1 + k * s1, s1 - k * c1, c1, s1]);
    a = b;
  }
  return out;
}

/** The signed sweep of a canvas arc from a0 to a1. */
function arcSweep(a0, a1, ccw) {
  if (!ccw && a1 - a0 >= TAU) return TAU;
  if (ccw && a0 - a1 >= TAU) return -TAU;
  let sweep = (a1 - a0) % TAU;
  if (!ccw && sweep < 0) sweep += TAU;
  if (ccw && sweep > 0) sweep -= TAU;
  return sweep;
}

/** The advance box of a text from the font's extent, through the transform: {left, top, right, bottom}. */
function textBox(transform, start, base, m) {
  const corners = [[start, base - m.ascent], [start + m.width, base - m.ascent], [start, base + m.descent], [start + m.width, base + m.descent]]
    .map(([px, py]) => apply(transform, px, py));
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
}

const ANCHORS = { left: 'start', start: 'start', right: 'end', end: 'end', center: 'middle' };

/** A fallback measure: every character 0.6 of the font size wide, an em box of 0.8 up and 0.2 down. */
export function roughMeasure(font, text, baseline) {
  const { size } = parseFont(font);
  const ascent = 0.8 * size;
  const descent = 0.2 * size;
  const shift = { top: ascent, hanging: 0.8 * ascent, middle: (ascent - descent) / 2, bottom: -descent, ideographic: -descent }[baseline] ?? 0;
  return { width: Array.from(String(text)).length * 0.6 * size, shift, ascent, descent };
}

/**
 * The measure of a real 2D context (a page's canvas): widths and baselines
 * exactly as that context lays text out.
 */
export function contextMeasure(context) {
  return (font, text, baseline) => {
    context.font = font;
    context.textBaseline = baseline;
    const m = context.measureText(text);
    const fa = m.fontBoundingBoxAscent ?? 0.8 * parseFont(font).size;
    const fd = m.fontBoundingBoxDescent ?? 0.2 * parseFont(font).size;
    if (m.alphabeticBaseline !== undefined) {
      // WHY: alphabeticBaseline is the offset from the requested baseline to
      // the alphabetic one (negative when the alphabetic lies lower).
      const shift = -m.alphabeticBaseline;
      return { width: m.width, shift, ascent: fa + shift, descent: fd - shift };
    }
    // ASSUMES: an engine without baseline offsets measured from the
    // alphabetic baseline when textBaseline is 'alphabetic'; the others are
    // then estimated from the font's box, as the canvas defines them.
    context.textBaseline = 'alphabetic';
    const a = context.measureText(text);
    const ascent = a.fontBoundingBoxAscent ?? fa;
    const descent = a.fontBoundingBoxDescent ?? fd;
    const shift = { top: ascent, hanging: 0.8 * ascent, middle: (ascent - descent) / 2, bottom: -descent, ideographic: -descent }[baseline] ?? 0;
    return { width: a.width, shift, ascent, descent };
  };
}

/**
 * The recorder. `measure(font, text, baseline)` answers {width, shift,
 * ascent, descent}: the text's advance, how far below the given y the
 * alphabetic baseline lies for that text baseline, and the font's extent
 * above and below the alphabetic baseline. A page passes the measure of a
 * real 2D context, so text is laid out and cut exactly as on the canvas.
 */
export class SvgContext {
  constructor({ measure = roughMeasure } = {}) {
    this.measure = measure;
    this.elements = [];
    this.defs = [];
    // Characters recorded so far, held to LIMITS.pictureChars.
    this.size = 0;
    this.box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
    this.st = {
      fillStyle: '#000000', strokeStyle: '#000000', lineWidth: 1, lineDashOffset: 0, globalAlpha: 1,
      font: '10px sans-serif', textAlign: 'start', textBaseline: 'alphabetic', lineCap: 'butt',
      lineJoin: 'miter', miterLimit: CANVAS_MITER_LIMIT, dash: [], transform: IDENTITY, clip: null,
    };
    this.stack = [];
    this.path = [];
    this.pathBox = null;
    // The current point in device space, or null.
    this.current = null;
    this.subpathStart = null;
    this.clips = 0;
  }

  // ---- drawing state ----

  save() { this.stack.push({ ...this.st, dash: [...this.st.dash] }); }

  restore() { if (this.stack.length) this.st = this.stack.pop(); }

  setTransform(a, b, c, d, e, f) {
    if (typeof a === 'object' && a !== null) ({ a, b, c, d, e, f } = a);
    this.st.transform = [a, b, c, d, e, f].map(Number);
  }

  getTransform() {
    const [a, b, c, d, e, f] = this.st.transform;
    return { a, b, c, d, e, f };
  }

  resetTransform() { this.st.transform = IDENTITY; }

  transform(a, b, c, d, e, f) { this.st.transform = multiply(this.st.transform, [a, b, c, d, e, f]); }

  translate(x, y) { this.transform(1, 0, 0, 1, x, y); }

  scale(sx, sy) { this.transform(sx, 0, 0, sy, 0, 0); }

  rotate(angle) {
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    this.transform(c, s, -s, c, 0, 0);
  }

  setLineDash(segments) {
    const list = [...segments].map(Number);
    if (list.some((v) => !Number.isFinite(v) || v < 0)) return;
    this.st.dash = list.length % 2 ? [...list, ...list] : list;
  }

  getLineDash() { return [...this.st.dash]; }

  // ---- paths (kept in device space: cubic pieces stay exact under any affine transform) ----

  beginPath() {
    this.path = [];
    this.pathBox = null;
    this.current = null;
    this.subpathStart = null;
  }

  grow(x, y) {
    const b = this.pathBox ?? (this.pathBox = { left: x, top: y, right: x, bottom: y });
    if (x < b.left) b.left = x;
    if (x > b.right) b.right = x;
    if (y < b.top) b.top = y;
    if (y > b.bottom) b.bottom = y;
  }

  /** Adds device points to the path under command `cmd`; the last pair is the new current point. */
  push(cmd, ...pts) {
    const parts = [cmd];
    for (let i = 0; i < pts.length; i += 2) {
      parts.push(num(pts[i]), num(pts[i + 1]));
      this.grow(pts[i], pts[i + 1]);
    }
    this.path.push(parts.join(' '));
    this.current = [pts[pts.length - 2], pts[pts.length - 1]];
  }

  device(x, y) { return apply(this.st.transform, x, y); }

  moveTo(x, y) {
    const p = this.device(x, y);
    this.push('M', ...p);
    this.subpathStart = p;
  }

  lineTo(x, y) {
    if (!this.current) { this.moveTo(x, y); return; }
    this.push('L', ...this.device(x, y));
  }

  closePath() {
    if (!this.current) return;
    this.path.push('Z');
    this.current = this.subpathStart;
  }

  quadraticCurveTo(cx, cy, x, y) {
    if (!this.current) this.moveTo(cx, cy);
    this.push('Q', ...this.device(cx, cy), ...this.device(x, y));
  }

  bezierCurveTo(c1x, c1y, c2x, c2y, x, y) {
    if (!this.current) this.moveTo(c1x, c1y);
    this.push('C', ...this.device(c1x, c1y), ...this.device(c2x, c2y), ...this.device(x, y));
  }

  rect(x, y, w, h) {
    this.moveTo(x, y);
    this.lineTo(x + w, y);
    this.lineTo(x + w, y + h);
    this.lineTo(x, y + h);
    this.closePath();
    this.moveTo(x, y);
  }

  /** The arc of the ellipse (local transform `local` of the unit circle) from a0 over `sweep`. */
  unitArcTo(local, a0, sweep) {
    const m = multiply(this.st.transform, local);
    const start = apply(m, Math.cos(a0), Math.sin(a0));
    if (this.current) {
      const [cx, cy] = this.current;
      if (Math.abs(cx - start[0]) > 1e-6 || Math.abs(cy - start[1]) > 1e-6) this.push('L', ...start);
    } else {
      this.push('M', ...start);
      this.subpathStart = start;
    }
    if (sweep === 0) return;
    for (const [x1, y1, x2, y2, x, y] of unitArc(a0, sweep)) {
      this.push('C', ...apply(m, x1, y1), ...apply(m, x2, y2), ...apply(m, x, y));
    }
  }

  arc(x, y, r, a0, a1, ccw = false) {
    if (r < 0) throw new RangeError('negative radius');
    this.unitArcTo([r, 0, 0, r, x, y], a0, arcSweep(a0, a1, ccw));
  }

  ellipse(x, y, rx, ry, rotation, a0, a1, ccw = false) {
    if (rx < 0 || ry < 0) throw new RangeError('negative radius');
    const c = Math.cos(rotation);
    const s = Math.sin(rotation);
    this.unitArcTo([rx * c, rx * s, -ry * s, ry * c, x, y], a0, arcSweep(a0, a1, ccw));
  }

  arcTo(x1, y1, x2, y2, r) {
    if (r < 0) throw new RangeError('negative radius');
    if (!this.current) { this.moveTo(x1, y1); return; }
    const inv = invert(this.st.transform);
    const [x0, y0] = inv ? apply(inv, ...this.current) : [x1, y1];
    const v1x = x0 - x1;
    const v1y = y0 - y1;
    const v2x = x2 - x1;
    const v2y = y2 - y1;
    const l1 = Math.hypot(v1x, v1y);
    const l2 = Math.hypot(v2x, v2y);
    const cross = v1x * v2y - v1y * v2x;
    if (r === 0 || l1 === 0 || l2 === 0 || Math.abs(cross) < 1e-9 * l1 * l2) {
      this.lineTo(x1, y1);
      return;
    }
    const cos = (v1x * v2x + v1y * v2y) / (l1 * l2);
    const half = Math.acos(Math.max(-1, Math.min(1, cos))) / 2;
    const along = r / Math.tan(half);
    const t1 = [x1 + (v1x / l1) * along, y1 + (v1y / l1) * along];
    const t2 = [x1 + (v2x / l2) * along, y1 + (v2y / l2) * along];
    const bx = v1x / l1 + v2x / l2;
    const by = v1y / l1 + v2y / l2;
    const bl = Math.hypot(bx, by);
    const dist = r / Math.sin(half);
    const cx = x1 + (bx / bl) * dist;
    const cy = y1 + (by / bl) * dist;
    const a0 = Math.atan2(t1[1] - cy, t1[0] - cx);
    let sweep = Math.atan2(t2[1] - cy, t2[0] - cx) - a0;
    if (sweep > Math.PI) sweep -= TAU;
    if (sweep < -Math.PI) sweep += TAU;
    this.lineTo(t1[0], t1[1]);
    this.unitArcTo([r, 0, 0, r, cx, cy], a0, sweep);
  }

  // ---- painting ----

  /** Attributes every painted element shares: the clip, when one is set. */
  clipAttr() { return this.st.clip ? ` clip-path="url(#${this.st.clip.id})"` : ''; }

  /** Grows the bounds by `box`, as much of it as the clip lets show. */
  growBox(box) {
    const clip = this.st.clip;
    const b = clip ? {
      left: Math.max(box.left, clip.box.left), top: Math.max(box.top, clip.box.top),
      right: Math.min(box.right, clip.box.right), bottom: Math.min(box.bottom, clip.box.bottom),
    } : box;
    if (b.left <= b.right && b.top <= b.bottom) {
      this.box.left = Math.min(this.box.left, b.left);
      this.box.top = Math.min(this.box.top, b.top);
      this.box.right = Math.max(this.box.right, b.right);
      this.box.bottom = Math.max(this.box.bottom, b.bottom);
    }
  }

  /** Adds one element (`content`: its text, for a text element) and grows the bounds by `box`. */
  paint(attrs, box, content = null) {
    this.growBox(box);
    const tag = attrs.slice(0, attrs.indexOf(' '));
    this.record(this.elements, content === null
      ? `<${attrs}${this.clipAttr()}/>`
      : `<${attrs}${this.clipAttr()}>${xmlText(content)}</${tag}>`);
  }

  /** Adds a piece of the picture's text to `list`; past LIMITS.pictureChars throws a LimitError. */
  record(list, text) {
    this.size += text.length + 1;
    if (this.size > LIMITS.pictureChars) throw pictureLimitError();
    list.push(text);
  }

  paintAttr(kind, style) {
    const { color, alpha } = splitColor(style);
    const a = alpha * this.st.globalAlpha;
    return a < 1 ? `${kind}="${xmlText(color)}" ${kind}-opacity="${num(a)}"` : `${kind}="${xmlText(color)}"`;
  }

  strokeAttrs() {
    const s = lengthScale(this.st.transform);
    const st = this.st;
    let out = `${this.paintAttr('stroke', st.strokeStyle)} stroke-width="${num(st.lineWidth * s)}"`;
    if (st.dash.length) {
      out += ` stroke-dasharray="${st.dash.map((v) => num(v * s)).join(' ')}"`;
      if (st.lineDashOffset) out += ` stroke-dashoffset="${num(st.lineDashOffset * s)}"`;
    }
    if (st.lineCap !== 'butt') out += ` stroke-linecap="${st.lineCap}"`;
    if (st.lineJoin !== 'miter') out += ` stroke-linejoin="${st.lineJoin}"`;
    if (st.miterLimit !== CANVAS_MITER_LIMIT) out += ` stroke-miterlimit="${num(st.miterLimit)}"`;
    return out;
  }

  /**
   * The stroke's reach beyond its path: half the width, more where mitred
   * corners may stick out (`joins`: the path has corners).
   * ASSUMES: no corner sharper than about 30 degrees, whose miter would
   * reach past twice the line width.
   */
  strokeReach(joins = true) {
    const w = this.st.lineWidth * lengthScale(this.st.transform);
    const miter = joins && this.st.lineJoin === 'miter' ? Math.min(this.st.miterLimit, 4) : 1;
    return (w / 2) * Math.max(1, miter);
  }

  fill(rule) {
    if (!this.pathBox) return;
    const fr = rule === 'evenodd' ? ' fill-rule="evenodd"' : '';
    this.paint(`path d="${this.path.join(' ')}" ${this.paintAttr('fill', this.st.fillStyle)}${fr}`, this.pathBox);
  }

  stroke() {
    if (!this.pathBox) return;
    const m = this.strokeReach(this.path.length > 2);
    const b = this.pathBox;
    this.paint(`path d="${this.path.join(' ')}" fill="none" ${this.strokeAttrs()}`,
      { left: b.left - m, top: b.top - m, right: b.right + m, bottom: b.bottom + m });
  }

  clip(rule) {
    const id = `clip${++this.clips}`;
    const parent = this.st.clip;
    const fr = rule === 'evenodd' ? ' clip-rule="evenodd"' : '';
    const nested = parent ? ` clip-path="url(#${parent.id})"` : '';
    this.record(this.defs, `<clipPath id="${id}"${nested}><path d="${this.path.join(' ')}"${fr}/></clipPath>`);
    const b = this.pathBox ?? { left: 0, top: 0, right: 0, bottom: 0 };
    this.st.clip = {
      id,
      box: parent ? {
        left: Math.max(b.left, parent.box.left), top: Math.max(b.top, parent.box.top),
        right: Math.min(b.right, parent.box.right), bottom: Math.min(b.bottom, parent.box.bottom),
      } : { ...b },
    };
  }

  /**
   * A rectangle as its own path, leaving the current path alone.
   */
  rectPath(x, y, w, h) {
    /** @type {[typeof this.path, typeof this.pathBox, typeof this.current, typeof this.subpathStart]} */
    const saved = [this.path, this.pathBox, this.current, this.subpathStart];
    this.beginPath();
    this.rect(x, y, w, h);
    /** @type {[string, typeof this.pathBox]} */
    const out = [this.path.join(' '), this.pathBox];
    [this.path, this.pathBox, this.current, this.subpathStart] = saved;
    return out;
  }

  fillRect(x, y, w, h) {
    const [d, box] = this.rectPath(x, y, w, h);
    this.paint(`path d="${d}" ${this.paintAttr('fill', this.st.fillStyle)}`, box);
  }

  strokeRect(x, y, w, h) {
    const [d, box] = this.rectPath(x, y, w, h);
    const m = this.strokeReach();
    this.paint(`path d="${d}" fill="none" ${this.strokeAttrs()}`,
      { left: box.left - m, top: box.top - m, right: box.right + m, bottom: box.bottom + m });
  }

  // WHY: a picture has nothing under it to uncover; the scene never erases.
  clearRect() {}

  // ---- text ----

  measureText(text) {
    const m = this.measure(this.st.font, String(text), this.st.textBaseline);
    return {
      width: m.width,
      fontBoundingBoxAscent: m.ascent - m.shift,
      fontBoundingBoxDescent: m.descent + m.shift,
      actualBoundingBoxLeft: 0,
      actualBoundingBoxRight: m.width,
    };
  }

  text(text, x, y, paintKind) {
    const s = String(text);
    if (s === '') return;
    const st = this.st;
    const m = this.measure(st.font, s, st.textBaseline);
    const f = parseFont(st.font);
    const anchor = ANCHORS[st.textAlign] ?? 'start';
    const start = anchor === 'start' ? x : anchor === 'end' ? x - m.width : x - m.width / 2;
    const base = y + m.shift;
    const [a, b, c, d, e, g] = st.transform;
    let place;
    if (b === 0 && c === 0 && a > 0 && a === d) {
      place = `x="${num(a * x + e)}" y="${num(d * base + g)}" font-size="${num(f.size * a)}"`;
    } else {
      place = `x="${num(x)}" y="${num(base)}" font-size="${num(f.size)}" transform="matrix(${st.transform.map(num).join(' ')})"`;
    }
    const weight = f.weight !== 'normal' ? ` font-weight="${f.weight}"` : '';
    const italic = f.style !== 'normal' ? ` font-style="${f.style}"` : '';
    const anchorAttr = anchor !== 'start' ? ` text-anchor="${anchor}"` : '';
    const paint = paintKind === 'fill'
      ? this.paintAttr('fill', st.fillStyle)
      : `fill="none" ${this.strokeAttrs()}`;
    const box = textBox(st.transform, start, base, m);
    this.paint(`text ${place} font-family="${xmlText(f.family)}"${weight}${italic}${anchorAttr} ${paint}`, box, s);
  }

  fillText(text, x, y) { this.text(text, x, y, 'fill'); }

  strokeText(text, x, y) { this.text(text, x, y, 'stroke'); }

  // ---- the result ----

  /** The box of everything painted so far, in device units: {x, y, w, h}, or null when nothing was. */
  bounds() {
    const b = this.box;
    if (!(b.left <= b.right)) return null;
    return { x: b.left, y: b.top, w: b.right - b.left, h: b.bottom - b.top };
  }

  /**
   * The SVG document of the area {x, y, w, h} (device units), over a ground
   * of colour `background` when given, with `title` as its title.
   */
  toSvg({ x, y, w, h }, { background = null, title = '' } = {}) {
    const out = [
      '<?xml version="1.0" encoding="UTF-8"?>',
      `<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${num(w)}" height="${num(h)}" `
        + `viewBox="${num(x)} ${num(y)} ${num(w)} ${num(h)}" xml:space="preserve">`,
    ];
    if (title) out.push(`<title>${xmlText(title)}</title>`);
    if (this.defs.length) out.push(`<defs>${this.defs.join('')}</defs>`);
    if (background) out.push(`<rect x="${num(x)}" y="${num(y)}" width="${num(w)}" height="${num(h)}" fill="${xmlText(background)}"/>`);
    out.push(`<g stroke-miterlimit="${CANVAS_MITER_LIMIT}">`);
    // WHY: joined apart, not spread into push: an engine takes only so many
    // arguments to one call, and a large design paints more elements.
    return `${out.join('\n')}\n${this.elements.length ? `${this.elements.join('\n')}\n` : ''}</g>\n</svg>\n`;
  }
}

// Painting properties that are plain state.
for (const key of ['fillStyle', 'strokeStyle', 'lineWidth', 'lineDashOffset', 'globalAlpha', 'font',
  'textAlign', 'textBaseline', 'lineCap', 'lineJoin', 'miterLimit']) {
  Object.defineProperty(SvgContext.prototype, key, {
    get() { return this.st[key]; },
    set(v) {
      if ((key === 'lineWidth' || key === 'miterLimit') && !(Number(v) > 0)) return;
      if (key === 'globalAlpha' && !(Number(v) >= 0 && Number(v) <= 1)) return;
      this.st[key] = typeof this.st[key] === 'number' ? Number(v) : v;
    },
  });
}

/**
 * The recorder's bounds alone: the same drawing state, transforms, clips and
 * text measure, without writing any SVG, for the size of a picture that is
 * painted rather than recorded (a PNG).
 */
export class BoundsContext extends SvgContext {
  push(_cmd, ...pts) {
    for (let i = 0; i < pts.length; i += 2) this.grow(pts[i], pts[i + 1]);
    this.path.push('');
    this.current = [pts[pts.length - 2], pts[pts.length - 1]];
  }

  paint(_attrs, box) {
    this.growBox(box);
  }

  paintAttr() { return ''; }

  text(text, x, y) {
    const s = String(text);
    if (s === '') return;
    const st = this.st;
    const m = this.measure(st.font, s, st.textBaseline);
    const anchor = ANCHORS[st.textAlign] ?? 'start';
    const start = anchor === 'start' ? x : anchor === 'end' ? x - m.width : x - m.width / 2;
    this.paint('', textBox(st.transform, start, y + m.shift, m));
  }

  strokeAttrs() { return ''; }

  clip() {
    const parent = this.st.clip;
    const b = this.pathBox ?? { left: 0, top: 0, right: 0, bottom: 0 };
    this.st.clip = {
      id: '',
      box: parent ? {
        left: Math.max(b.left, parent.box.left), top: Math.max(b.top, parent.box.top),
        right: Math.min(b.right, parent.box.right), bottom: Math.min(b.bottom, parent.box.bottom),
      } : { ...b },
    };
  }
}

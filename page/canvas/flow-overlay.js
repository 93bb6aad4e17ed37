// The flow overlay: step badges on the top edge of their block's card, arrows
// between chained steps (straight, bent apart, or arcing over one card),
// overflow badges, hover highlighting with action pills; the badges of a flow
// without drawing, for hit testing.

import {
  ui, state, selected, revision, findBlock, findFlow, flowLabels, derivedFlowLabels,
} from '../model/index.js';
import { ctx, plain } from './surface.js';
import { THEME, FONTS, fillColor } from './theme.js';
import {
  nodeRect, rectCenter, rectEdgePoint, inFrame, heightsKey, cardRecord, withFrameRects,
} from './geometry.js';
import { roundRect, strokeChevron, textWidth, headCorners } from './primitives.js';
import { detail } from './detail.js';
import { markedSteps, strokeStepMark } from './change-marks.js';

export const BADGE_H = 20;
const BADGE_GAP = 4;
const BADGE_INSET = 8;
const PILL_MAX = 30;
const HEAD_LEN = 7;
const HEAD_THETA = Math.PI / 6;

/** Badge rectangles of the last overlay drawn, in drawing order (the step-link preview starts at one). */
export const badgeRects = [];

/** Natural order of step labels: digit runs by value (2b < 10), letters alphabetically (1aa < 1b). */
export function naturalCompare(a, b) {
  const ta = String(a).match(/\d+|\D+/g) || [];
  const tb = String(b).match(/\d+|\D+/g) || [];
  const n = Math.min(ta.length, tb.length);
  for (let i = 0; i < n; i++) {
    const x = ta[i];
    const y = tb[i];
    if (x === y) continue;
    const xNum = /^\d/.test(x);
    const yNum = /^\d/.test(y);
    if (xNum && yNum) {
      const d = Number(x) - Number(y);
      if (d !== 0) return d;
      continue;
    }
    return x < y ? -1 : 1;
  }
  return ta.length - tb.length;
}

/**
 * Lays out the badges of one card. `steps` are [{stepId, label}] in any
 * order; `measure(text)` gives a text's width in the badge font. Answers
 * {badges, hidden}: the badge records in drawing order (an overflow badge last)
 * and the ids of the steps that the overflow badge stands for, in label order.
 */
export function layoutBadges(rect, steps, measure) {
  const sorted = [...steps].sort((p, q) => naturalCompare(p.label, q.label));
  const top = rect.y - BADGE_H / 2;
  const limit = rect.x + rect.w - BADGE_INSET;
  const widthOf = (text) => Math.max(BADGE_H, Math.ceil(measure(text)) + 12);

  const placed = [];
  let x = rect.x + BADGE_INSET;
  for (const s of sorted) {
    const w = widthOf(s.label);
    if (x + w > limit) break;
    placed.push({ stepId: s.stepId, x, y: top, w, h: BADGE_H });
    x += w + BADGE_GAP;
  }
  if (placed.length === sorted.length) return { badges: placed, hidden: [] };

  const overflowAt = () => (placed.length
    ? placed[placed.length - 1].x + placed[placed.length - 1].w + BADGE_GAP
    : rect.x + BADGE_INSET);
  const overflowText = () => `(+${sorted.length - placed.length})`;
  // WHY: the overflow text is sized from its own width, not the badge minimum.
  const overflowWidth = () => Math.ceil(measure(overflowText())) + 12;
  while (placed.length > 0 && overflowAt() + overflowWidth() > limit) placed.pop();

  const hidden = sorted.slice(placed.length).map((s) => s.stepId);
  const label = overflowText();
  const overflow = {
    stepId: hidden[0], x: overflowAt(), y: top, w: overflowWidth(), h: BADGE_H, overflow: true, label,
  };
  return { badges: [...placed, overflow], hidden };
}

/**
 * Control point of the arrow number `index` between two badge centres, or
 * null for a straight arrow. `sameBlock`: both steps on one card, whose
 * higher badge top is `top`. `flip`: the source block's id sorts after the
 * target block's, so the bend keeps to one side whichever way arrows run.
 */
export function arrowControl(c1, c2, index, { sameBlock = false, top = 0, flip = false } = {}) {
  if (sameBlock) return { x: (c1.x + c2.x) / 2, y: top - 48 - index * 16 };
  if (index === 0) return null;
  const dx = c2.x - c1.x;
  const dy = c2.y - c1.y;
  const len = Math.hypot(dx, dy) || 1;
  let nx = -dy / len;
  let ny = dx / len;
  if (flip) { nx = -nx; ny = -ny; }
  const offset = Math.ceil(index / 2) * 18 * (index % 2 === 1 ? 1 : -1);
  return { x: (c1.x + c2.x) / 2 + nx * 2 * offset, y: (c1.y + c2.y) / 2 + ny * 2 * offset };
}

/** Where the line from a badge's centre toward a point leaves the badge. */
export function badgeEdgePoint(r, towardX, towardY) {
  return rectEdgePoint(r, towardX, towardY);
}

/** Ends of a badge arrow: on each badge's border, aimed at the other centre or at the control point. */
export function badgeArrowEnds(from, to, ctrl) {
  const cf = rectCenter(from);
  const ct = rectCenter(to);
  const aimA = ctrl || ct;
  const aimB = ctrl || cf;
  return { a: badgeEdgePoint(from, aimA.x, aimA.y), b: badgeEdgePoint(to, aimB.x, aimB.y) };
}

/** Strokes one arrow between two badges in the current style; answers its midpoint. */
export function drawBadgeArrow(from, to, ctrl) {
  const { a, b } = badgeArrowEnds(from, to, ctrl);
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  if (ctrl) ctx.quadraticCurveTo(ctrl.x, ctrl.y, b.x, b.y);
  else ctx.lineTo(b.x, b.y);
  ctx.stroke();
  const tail = ctrl || a;
  strokeChevron(b, Math.atan2(b.y - tail.y, b.x - tail.x), HEAD_LEN, HEAD_THETA);
  if (ctrl) return { x: (a.x + 2 * ctrl.x + b.x) / 4, y: (a.y + 2 * ctrl.y + b.y) / 4 };
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

/** The action text of a pill: at most 30 characters, then "…". */
export function pillText(action) {
  const chars = Array.from(action);
  return chars.length > PILL_MAX ? chars.slice(0, PILL_MAX).join('') + '…' : action;
}

function labelOf(labels, id) {
  return (labels instanceof Map ? labels.get(id) : labels?.[id]) ?? '';
}

/**
 * The overlay's layout for one flow, without drawing: badges in drawing
 * order, the badge that stands for each step, and the arrows with their
 * control points and carried actions.
 */
export function layoutFlow(flow, measure) {
  const framed = inFrame();
  const labels = framed ? derivedFlowLabels(flow) : flowLabels(flow);
  const exists = framed ? (id) => !!cardRecord('block', id) : (id) => !!findBlock(id);
  const byBlock = new Map();
  for (const s of flow.steps) {
    if (!exists(s.blockId)) continue;
    if (!byBlock.has(s.blockId)) byBlock.set(s.blockId, []);
    byBlock.get(s.blockId).push({ stepId: s.id, label: labelOf(labels, s.id) });
  }

  const badges = [];
  const badgeOf = new Map();
  for (const [blockId, steps] of byBlock) {
    const laid = layoutBadges(nodeRect('block', blockId), steps, measure);
    badges.push(...laid.badges);
    for (const r of laid.badges) if (!r.overflow) badgeOf.set(r.stepId, r);
    if (laid.hidden.length) {
      const over = laid.badges[laid.badges.length - 1];
      for (const id of laid.hidden) badgeOf.set(id, over);
    }
  }

  const stepById = new Map();
  for (const s of flow.steps) if (!stepById.has(s.id)) stepById.set(s.id, s);
  const pairCount = new Map();
  const arrows = [];
  for (const s of flow.steps) {
    if (!s.fromId) continue;
    const parent = stepById.get(s.fromId);
    const from = parent && badgeOf.get(parent.id);
    const to = badgeOf.get(s.id);
    if (!from || !to || from === to) continue;
    const [k1, k2] = parent.blockId < s.blockId ? [parent.blockId, s.blockId] : [s.blockId, parent.blockId];
    const pairKey = `${k1}\u0000${k2}`;
    const index = pairCount.get(pairKey) || 0;
    pairCount.set(pairKey, index + 1);
    const ctrl = arrowControl(rectCenter(from), rectCenter(to), index, {
      sameBlock: parent.blockId === s.blockId,
      top: Math.min(from.y, to.y),
      flip: parent.blockId > s.blockId,
    });
    arrows.push({ fromStepId: parent.id, toStepId: s.id, from, to, ctrl, action: parent.action || '' });
  }
  return { badges, badgeOf, arrows, labels };
}

function drawBadge(r, labels, selectedStepId, color) {
  roundRect(ctx, r.x, r.y, r.w, r.h, 5);
  ctx.fillStyle = r.overflow ? THEME.surfaceStrong : fillColor(color);
  ctx.fill();
  if (selectedStepId && r.stepId === selectedStepId) {
    ctx.strokeStyle = THEME.ink;
    ctx.lineWidth = 2;
    ctx.stroke();
  }
  ctx.fillStyle = THEME.ink;
  ctx.fillText(r.overflow ? r.label : labelOf(labels, r.stepId), r.x + r.w / 2, r.y + r.h / 2);
}

function drawPill(text, cx, cy) {
  const w = Math.ceil(ctx.measureText(text).width) + 12;
  roundRect(ctx, cx - w / 2, cy - BADGE_H / 2, w, BADGE_H, BADGE_H / 2);
  ctx.fillStyle = THEME.card;
  ctx.fill();
  ctx.strokeStyle = THEME.hairlineStrong;
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.fillStyle = THEME.ink;
  ctx.fillText(text, cx, cy);
}

// How far outside the shown rectangle a badge's outline, an arrow (width 3,
// head 7) or a pill's outline can still show, in world units.
const STROKE_REACH = 24;

/** Whether the box spanned by `points` (grown by `m`) meets the rectangle `vis`; always when no rectangle. */
function boxMeets(vis, m, ...points) {
  if (!vis) return true;
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const p of points) {
    if (!p) continue;
    if (p.x < left) left = p.x;
    if (p.x > right) right = p.x;
    if (p.y < top) top = p.y;
    if (p.y > bottom) bottom = p.y;
  }
  return right + m >= vis.left && left - m <= vis.right && bottom + m >= vis.top && top - m <= vis.bottom;
}

/** Whether a badge-sized rectangle `r` may show in `vis`. */
function rectMeets(vis, r) {
  return boxMeets(vis, STROKE_REACH, { x: r.x, y: r.y }, { x: r.x + r.w, y: r.y + r.h });
}

/**
 * Whether an arrow between two badges may show: its ends lie on the badges,
 * and a quadratic curve stays inside the box of its ends and control point.
 */
function arrowMeets(vis, a) {
  return boxMeets(vis, STROKE_REACH, a.ctrl, ...cornersOf(a.from), ...cornersOf(a.to));
}

function cornersOf(r) {
  return [{ x: r.x, y: r.y }, { x: r.x + r.w, y: r.y + r.h }];
}

// WHY: the layout of a long flow (labels, badges on every card, arrow bends)
// is the same in every frame until the document, the card sizes or the
// active flow change; inside a frame it is worked out once for them.
let keptLayout = null;

function flowLayout(flow) {
  const measure = (t) => textWidth(FONTS.badge, t);
  if (!inFrame()) return layoutFlow(flow, (t) => ctx.measureText(t).width);
  const key = `${revision}|${heightsKey()}|${state.blocks.length}|${state.flows.length}|${flow.id}|${flow.steps.length}`;
  if (keptLayout?.key !== key || keptLayout.ctx !== ctx) keptLayout = { key, ctx, layout: layoutFlow(flow, measure) };
  return keptLayout.layout;
}

/**
 * The badges of `flow` as its overlay lays them out, in drawing order
 * ({stepId, x, y, w, h}, an overflow badge with `overflow` and `label`),
 * worked out from the document without drawing.
 * WHY: hit tests answer from the document as it is now, not from what the
 * last paint left behind (a change not yet painted, a frame skipped).
 */
export function flowBadges(flow) {
  return withFrameRects(() => {
    // WHY: badge widths are measured in the badge font, which must be current.
    ctx.save();
    ctx.font = FONTS.badge;
    try {
      return flowLayout(flow).badges;
    } finally {
      ctx.restore();
    }
  });
}

/**
 * Draws the active flow's overlay and rebuilds `badgeRects`. `vis`, when
 * given, is the world rectangle the canvas shows: badges, arrows and pills
 * that cannot reach it are not drawn (every badge is still recorded).
 */
export function drawFlowOverlay(vis = null) {
  badgeRects.length = 0;
  const flow = findFlow(ui.activeFlowId);
  if (!flow) return;

  ctx.save();
  ctx.setLineDash([]);
  ctx.globalAlpha = 1;
  ctx.font = FONTS.badge;
  const { badges, badgeOf, arrows, labels } = flowLayout(flow);
  for (const r of badges) {
    badgeRects.push(r.overflow
      ? { stepId: r.stepId, x: r.x, y: r.y, w: r.w, h: r.h, overflow: true, label: r.label }
      : { stepId: r.stepId, x: r.x, y: r.y, w: r.w, h: r.h });
  }

  const selectedStepId = !plain && selected && selected.kind === 'step' ? selected.id : null;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  if (detail && detail.text(11) !== 'text') drawPlainBadges(badges, vis, selectedStepId, flow.color);
  else for (const r of badges) if (rectMeets(vis, r)) drawBadge(r, labels, selectedStepId, flow.color);
  const changed = markedSteps(flow);
  if (changed.size > 0) {
    for (const r of badges) if (!r.overflow && changed.has(r.stepId) && rectMeets(vis, r)) strokeStepMark(r);
  }

  const hover = !plain && ui.hoverStepId ? flow.steps.find((s) => s.id === ui.hoverStepId) || null : null;
  const isHot = (a) => !!hover && (a.fromStepId === hover.id || a.toStepId === hover.id);
  ctx.strokeStyle = flow.color;
  ctx.lineWidth = 2;
  ctx.globalAlpha = hover ? 0.35 : 1;
  if (detail) strokeArrowsAsOne(arrows.filter((a) => !isHot(a) && arrowMeets(vis, a)));
  else for (const a of arrows) if (!isHot(a) && arrowMeets(vis, a)) drawBadgeArrow(a.from, a.to, a.ctrl);

  const pills = [];
  if (hover) {
    ctx.globalAlpha = 1;
    ctx.lineWidth = 3;
    for (const a of arrows) {
      if (!isHot(a)) continue;
      const mid = drawBadgeArrow(a.from, a.to, a.ctrl);
      if (a.action) pills.push({ text: a.action, x: mid.x, y: mid.y });
    }
    const own = badgeOf.get(hover.id);
    if (hover.action && own && !arrows.some((a) => a.fromStepId === hover.id)) {
      pills.push({ text: hover.action, x: own.x + own.w / 2, y: own.y - BADGE_H });
    }
  }
  // The selected step's action stands above its badge, so the story can be
  // read while it is written; hovering it shows it as any hovered step.
  const chosen = selectedStepId && selectedStepId !== hover?.id ? flow.steps.find((s) => s.id === selectedStepId) : null;
  const chosenBadge = chosen ? badgeOf.get(chosen.id) : null;
  if (chosen?.action && chosenBadge) {
    pills.push({ text: chosen.action, x: chosenBadge.x + chosenBadge.w / 2, y: chosenBadge.y - BADGE_H });
  }

  ctx.globalAlpha = 1;
  ctx.font = FONTS.pill;
  for (const p of pills) {
    // ASSUMES: a pill (30 characters of 10px text) is under 800 wide, so it
    // reaches at most 400 either side of its anchor.
    if (boxMeets(vis, 400, p)) drawPill(pillText(p.text), p.x, p.y);
  }
  ctx.restore();
}

/**
 * Far out: badges as plain rectangles, one fill per colour, without labels;
 * a selected step's badge still outlined.
 */
function drawPlainBadges(badges, vis, selectedStepId, color) {
  for (const [over, fill] of [[false, fillColor(color)], [true, THEME.surfaceStrong]]) {
    ctx.beginPath();
    for (const r of badges) if (!!r.overflow === over && rectMeets(vis, r)) ctx.rect(r.x, r.y, r.w, r.h);
    ctx.fillStyle = fill;
    ctx.fill();
  }
  const sel = selectedStepId && badges.find((r) => r.stepId === selectedStepId);
  if (sel) {
    ctx.strokeStyle = THEME.ink;
    ctx.lineWidth = 2;
    ctx.strokeRect(sel.x, sel.y, sel.w, sel.h);
  }
}

/** Far out: every arrow (and the heads that are big enough to see) in one stroke. */
function strokeArrowsAsOne(arrows) {
  const heads = detail.head(HEAD_LEN);
  ctx.beginPath();
  for (const a of arrows) {
    const { a: p, b: q } = badgeArrowEnds(a.from, a.to, a.ctrl);
    ctx.moveTo(p.x, p.y);
    if (a.ctrl) ctx.quadraticCurveTo(a.ctrl.x, a.ctrl.y, q.x, q.y);
    else ctx.lineTo(q.x, q.y);
    if (heads) {
      const tail = a.ctrl || p;
      const [c1, c2] = headCorners(q, Math.atan2(q.y - tail.y, q.x - tail.x), HEAD_LEN, HEAD_THETA);
      ctx.moveTo(c1.x, c1.y);
      ctx.lineTo(q.x, q.y);
      ctx.lineTo(c2.x, c2.y);
    }
  }
  ctx.stroke();
}

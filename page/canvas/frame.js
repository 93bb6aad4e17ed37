// One frame of the canvas, layer by layer (ground, grid, bucket edges, bucket
// cards, architecture edges, cards, flow overlay, drag previews), with the
// opacity of flow mode and the focus view; and the redraw loop.

import {
  state, ui, view, dirty, clearDirty, findFlow, isCollapsed,
  archEdges, packageDepEdges, collapseView, nodeKey,
} from '../model/index.js';
import { ctx, cssSize } from './surface.js';
import { THEME } from './theme.js';
import {
  NODE_W, recordRect, nodeRect, cardRecord, withFrameRects, rectCenter,
} from './geometry.js';
import { drawNode } from './cards.js';
import { drawArrow, setEdgeClip } from './edges.js';
import { drawFlowOverlay, badgeRects } from './flow-overlay.js';

export const GRID_STEP = 40;
/** Opacity of the whole architecture in flow mode, so the overlay leads. */
export const FLOW_DIM = 0.75;

/** Link being dragged from a connect handle: {fromKind, fromId, mx, my} in world units, or null. */
export let dragLink = null;
/** Step chain being dragged from a badge: {fromStepId, mx, my} in world units, or null. */
export let stepLink = null;

export function setDragLink(link) { dragLink = link || null; }
export function setStepLink(link) { stepLink = link || null; }

function drawGrid(w, h) {
  const g = GRID_STEP * view.scale;
  if (!(g > 8)) return;
  const ox = ((view.tx % g) + g) % g;
  const oy = ((view.ty % g) + g) % g;
  ctx.strokeStyle = THEME.grid;
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let x = ox; x < w; x += g) { ctx.moveTo(x, 0); ctx.lineTo(x, h); }
  for (let y = oy; y < h; y += g) { ctx.moveTo(0, y); ctx.lineTo(w, y); }
  ctx.stroke();
}

function dashedLine(color, ax, ay, bx, by) {
  ctx.strokeStyle = color;
  ctx.lineWidth = 1.5;
  ctx.setLineDash([4, 4]);
  ctx.beginPath();
  ctx.moveTo(ax, ay);
  ctx.lineTo(bx, by);
  ctx.stroke();
  ctx.setLineDash([]);
}

// WHY: a large design is mostly outside the canvas; cards and edges that
// cannot reach it are skipped, which leaves every pixel as it would be.
// The margins are generous upper bounds: names drawn past a card's right
// edge, bucket tags growing leftwards, handles, rings, heads and labels.
const EDGE_MARGIN = 90;
const NAME_CHAR_MAX = 18;
const TAG_CHAR_MAX = 12;

/** The world rectangle that the canvas shows. */
function worldView(w, h) {
  return {
    left: -view.tx / view.scale,
    top: -view.ty / view.scale,
    right: (w - view.tx) / view.scale,
    bottom: (h - view.ty) / view.scale,
  };
}

function cardInView(kind, node, vis) {
  const nameLen = String(node.name ?? '').length;
  const right = node.x + NODE_W + 8 + nameLen * NAME_CHAR_MAX;
  const tag = kind === 'package' ? '' : String(cardRecord('package', node.packageId)?.name ?? '');
  const left = node.x - 3 - tag.length * TAG_CHAR_MAX;
  if (right < vis.left || left > vis.right || node.y - 3 > vis.bottom) return false;
  const r = recordRect(kind, node);
  return r.y + r.h + 3 >= vis.top;
}

function edgeInView(aKind, aId, bKind, bId, vis) {
  const a = cardRecord(aKind, aId);
  const b = cardRecord(bKind, bId);
  if (!a || !b) return false;
  const m = EDGE_MARGIN;
  if (Math.max(a.x, b.x) + NODE_W + m < vis.left || Math.min(a.x, b.x) - m > vis.right
    || Math.min(a.y, b.y) - m > vis.bottom) return false;
  const ra = recordRect(aKind, a);
  const rb = recordRect(bKind, b);
  return Math.max(ra.y + ra.h, rb.y + rb.h) + m >= vis.top;
}

/** The architecture, bucket edges to capability cards, at the opacity rules of mode and focus view. */
function drawArchitecture(vis) {
  const base = ui.mode === 'flow' ? FLOW_DIM : 1;
  const focus = collapseView();
  const active = !!focus.active;
  const nodeFactor = (kind, id) => (active ? focus.node.get(nodeKey(kind, id)) : 1);
  const bucketFactor = (id) => (active ? focus.bucket.get(id) : 1);

  for (const e of packageDepEdges()) {
    const fa = bucketFactor(e.from);
    const fb = bucketFactor(e.to);
    if (fa === undefined || fb === undefined) continue;
    if (!edgeInView('package', e.from, 'package', e.to, vis)) continue;
    ctx.globalAlpha = base * Math.min(fa, fb);
    drawArrow('package', e.from, 'package', e.to, e.circular ? 'pkgdep-circ' : 'pkgdep');
  }

  for (const p of state.packages) {
    const f = bucketFactor(p.id);
    if (f === undefined || !cardInView('package', p, vis)) continue;
    ctx.globalAlpha = base * f;
    drawNode('package', p);
  }

  for (const e of archEdges()) {
    const fa = nodeFactor(e.aKind, e.aId);
    const fb = nodeFactor(e.bKind, e.bId);
    if (fa === undefined || fb === undefined) continue;
    if (!edgeInView(e.aKind, e.aId, e.bKind, e.bId, vis)) continue;
    ctx.globalAlpha = base * Math.min(fa, fb);
    const red = active && (isCollapsed(e.aPkg) || isCollapsed(e.bPkg));
    drawArrow(e.aKind, e.aId, e.bKind, e.bId, e.kind, red);
  }

  for (const [kind, list] of [['block', state.blocks], ['capability', state.capabilities]]) {
    for (const n of list) {
      const f = nodeFactor(kind, n.id);
      if (f === undefined || !cardInView(kind, n, vis)) continue;
      ctx.globalAlpha = base * f;
      drawNode(kind, n);
    }
  }
  ctx.globalAlpha = 1;
}

function drawPreviews() {
  if (dragLink && ['block', 'capability', 'package'].includes(dragLink.fromKind)
    && cardRecord(dragLink.fromKind, dragLink.fromId)) {
    const r = nodeRect(dragLink.fromKind, dragLink.fromId);
    dashedLine(THEME.accent, r.x + r.w, r.y + r.h / 2, dragLink.mx, dragLink.my);
  }
  if (stepLink) {
    const r = badgeRects.find((b) => b.stepId === stepLink.fromStepId);
    const flow = findFlow(ui.activeFlowId);
    if (r && flow) {
      const c = rectCenter(r);
      dashedLine(flow.color, c.x, c.y, stepLink.mx, stepLink.my);
    }
  }
}

/** Repaints the frame when the canvas is dirty; otherwise does nothing. */
export function drawAll() {
  if (!dirty || !ctx) return;
  clearDirty();
  const { w, h } = cssSize();

  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.fillStyle = THEME.canvas;
  ctx.fillRect(0, 0, w, h);
  drawGrid(w, h);

  ctx.translate(view.tx, view.ty);
  ctx.scale(view.scale, view.scale);
  withFrameRects(() => {
    const vis = worldView(w, h);
    const m = EDGE_MARGIN;
    setEdgeClip({ left: vis.left - m, top: vis.top - m, right: vis.right + m, bottom: vis.bottom + m });
    try {
      drawArchitecture(vis);
    } finally {
      setEdgeClip(null);
    }
    if (ui.mode === 'flow') drawFlowOverlay();
    drawPreviews();
  });
  ctx.restore();
}

/** Draws when dirty, then asks for the next display frame; started once at start-up. */
export function loop() {
  drawAll();
  globalThis.requestAnimationFrame(loop);
}

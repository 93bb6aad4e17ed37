// One frame of the canvas, layer by layer (ground, grid, bucket edges, bucket
// cards, architecture edges, cards, flow overlay, drag previews), with the
// opacity of flow mode and the focus view; and the redraw loop.

import {
  state, ui, view, dirty, clearDirty, findFlow, isCollapsed, edgeLists, collapseView, nodeKey,
} from '../model/index.js';
import { ctx, plain, cssSize, useContext } from './surface.js';
import { THEME } from './theme.js';
import {
  NODE_W, recordRect, nodeRect, cardRecord, withFrameRects, rectCenter,
} from './geometry.js';
import { drawNode } from './cards.js';
import { strokeEdge, setEdgeClip } from './edges.js';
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
  for (let k = 0, x = ox; x < w; x = ox + ++k * g) { ctx.moveTo(x, 0); ctx.lineTo(x, h); }
  for (let k = 0, y = oy; y < h; y = oy + ++k * g) { ctx.moveTo(0, y); ctx.lineTo(w, y); }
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
// ASSUMES: no character of the 13px name font is wider than 18 world units,
// and none of the 9px tag font wider than 12.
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
  if (!vis) return true;
  const nameLen = String(node.name ?? '').length;
  const right = node.x + NODE_W + 8 + nameLen * NAME_CHAR_MAX;
  const tag = kind === 'package' ? '' : String(cardRecord('package', node.packageId)?.name ?? '');
  const left = node.x - 3 - tag.length * TAG_CHAR_MAX;
  if (right < vis.left || left > vis.right || node.y - 3 > vis.bottom) return false;
  const r = recordRect(kind, node);
  return r.y + r.h + 3 >= vis.top;
}

/** Whether an edge between the records a and b may reach the canvas. */
function edgeInView(aKind, a, bKind, b, vis) {
  if (!vis) return true;
  const m = EDGE_MARGIN;
  if (Math.max(a.x, b.x) + NODE_W + m < vis.left || Math.min(a.x, b.x) - m > vis.right
    || Math.min(a.y, b.y) - m > vis.bottom) return false;
  // WHY: a card's bottom is below its top, so when a top reaches the view the
  // sizes (which resolve inheritance) are not needed to decide.
  if (Math.max(a.y, b.y) + m >= vis.top) return true;
  const ra = recordRect(aKind, a);
  const rb = recordRect(bKind, b);
  return Math.max(ra.y + ra.h, rb.y + rb.h) + m >= vis.top;
}

/**
 * The opacity factors of the focus view: factor(kind, record) is the card's
 * or bucket's factor, undefined when it is hidden; 1 for all when inactive.
 */
function focusFactors(focus) {
  if (!focus.active) return () => 1;
  const known = new Map();
  return (kind, rec) => {
    let f = known.get(rec);
    if (f === undefined && !known.has(rec)) {
      f = kind === 'package' ? focus.bucket.get(rec.id) : focus.node.get(nodeKey(kind, rec.id));
      known.set(rec, f);
    }
    return f;
  };
}

/**
 * The architecture, bucket edges to capability cards, at the opacity rules of
 * mode and focus view; `lists` are the frame's edgeLists().
 */
function drawArchitecture(vis, lists) {
  const base = ui.mode === 'flow' ? FLOW_DIM : 1;
  const { arch, archEnds, packageDeps } = lists;
  const focus = collapseView(arch);
  const active = !!focus.active;
  const factor = focusFactors(focus);

  for (const e of packageDeps) {
    const a = cardRecord('package', e.from);
    const b = cardRecord('package', e.to);
    if (!a || !b || !edgeInView('package', a, 'package', b, vis)) continue;
    const fa = factor('package', a);
    const fb = factor('package', b);
    if (fa === undefined || fb === undefined) continue;
    ctx.globalAlpha = base * Math.min(fa, fb);
    strokeEdge(recordRect('package', a), recordRect('package', b), e.circular ? 'pkgdep-circ' : 'pkgdep');
  }

  for (const p of state.packages) {
    if (!cardInView('package', p, vis)) continue;
    const f = factor('package', p);
    if (f === undefined) continue;
    ctx.globalAlpha = base * f;
    drawNode('package', p);
  }

  for (let i = 0; i < arch.length; i++) {
    const e = arch[i];
    const a = archEnds[2 * i];
    const b = archEnds[2 * i + 1];
    if (!edgeInView(e.aKind, a, e.bKind, b, vis)) continue;
    const fa = factor(e.aKind, a);
    const fb = factor(e.bKind, b);
    if (fa === undefined || fb === undefined) continue;
    ctx.globalAlpha = base * Math.min(fa, fb);
    const red = active && (isCollapsed(e.aPkg) || isCollapsed(e.bPkg));
    strokeEdge(recordRect(e.aKind, a), recordRect(e.bKind, b), e.kind, red);
  }

  for (const [kind, list] of [['block', state.blocks], ['capability', state.capabilities]]) {
    for (const n of list) {
      if (!cardInView(kind, n, vis)) continue;
      const f = factor(kind, n);
      if (f === undefined) continue;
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

/**
 * Draws the scene, everything in world coordinates (bucket edges and cards,
 * architecture edges and cards, the flow overlay in flow mode, the drag
 * previews), into `context`: the canvas's own context or any object with its
 * drawing interface, under the context's current transform. `vis` is the
 * world rectangle that shows, at view scale `scale`: what cannot reach it is
 * skipped (null: nothing is). `plain` draws a picture of the design, without
 * the selection, the hovered step, search rings and drag previews.
 */
export function drawScene(context, { vis = null, scale = 1, plain: plainScene = false } = {}) {
  const was = { context: ctx, plain };
  useContext(context, { plain: plainScene });
  try {
    // WHY: the edge lists come from one pass over the document per frame, and
    // its id tables serve every lookup of the frame.
    const lists = edgeLists();
    withFrameRects(() => {
      setEdgeClip(vis, scale);
      drawArchitecture(vis, lists);
      setEdgeClip(null);
      if (ui.mode === 'flow') drawFlowOverlay(vis);
      if (!plainScene) drawPreviews();
    }, { blocks: lists.blocksById, caps: lists.capsById });
  } finally {
    setEdgeClip(null);
    useContext(was.context, { plain: was.plain });
  }
}

/** Repaints the frame when the canvas is dirty; otherwise does nothing. */
export function drawAll() {
  if (!dirty || !ctx) return;
  clearDirty();
  const { w, h } = cssSize();

  ctx.save();
  // WHY: a failure inside one frame must not leave the view transform or the
  // edge clip behind for the next one.
  try {
    ctx.globalAlpha = 1;
    ctx.setLineDash([]);
    ctx.fillStyle = THEME.canvas;
    ctx.fillRect(0, 0, w, h);
    drawGrid(w, h);

    ctx.translate(view.tx, view.ty);
    ctx.scale(view.scale, view.scale);
    drawScene(ctx, { vis: worldView(w, h), scale: view.scale });
  } finally {
    ctx.restore();
  }
}

/** Draws when dirty, then asks for the next display frame; started once at start-up. */
export function loop() {
  drawAll();
  globalThis.requestAnimationFrame(loop);
}

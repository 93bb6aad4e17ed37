// One frame of the canvas, layer by layer (ground, grid, bucket edges, bucket
// cards, architecture edges, cards, flow overlay, drag previews), with the
// opacity of flow mode and the focus view; and the redraw loop.

import {
  state, ui, viewport, dirty, markDirty, clearDirty, findFlow, isCollapsed, derivedEdgeLists, derivedCollapseView, nodeKey, searchQuery,
} from '../model/index.js';
import {
  ctx, plain, problemMarks, changeMarks, drawingSize, useContext,
} from './surface.js';
import { detailFor, setDetail, DETAIL_SCALE } from './detail.js';
import { canCacheTiles, drawFromTiles } from './tiles.js';
import { sceneIndex, eachMeeting } from './scene-index.js';
import { THEME } from './theme.js';
import {
  NODE_W, recordRect, nodeRect, cardRecord, withFrameRects, rectCenter,
} from './geometry.js';
import { drawNode, setRowBand, matchesSearch } from './cards.js';
import { strokeEdge, setEdgeClip, solidLines } from './edges.js';
import { drawFlowOverlay, badgeRects } from './flow-overlay.js';
import { drawGhosts, drawFarMarks } from './change-marks.js';
import { drawConflictMark } from './conflict-marks.js';

export const GRID_STEP = 40;
/** Opacity of the whole architecture in flow mode, so the overlay leads. */
export const FLOW_DIM = 0.75;

/** Link being dragged from a connect handle: {fromKind, fromId, mx, my} in world units, or null. */
export let dragLink = null;
/** Step chain being dragged from a badge: {fromStepId, mx, my} in world units, or null. */
export let stepLink = null;

/** Selection rectangle being dragged on empty canvas: {x, y, w, h} in world units, or null. */
export let selectBand = null;

// WHY: these overlays are the canvas's own view state, shown by no notice;
// setting one is a change of what the canvas shows, so it marks the repaint.
export function setDragLink(link) { dragLink = link || null; markDirty(); }
export function setSelectBand(rect) { selectBand = rect || null; markDirty(); }
export function setStepLink(link) { stepLink = link || null; markDirty(); }

/** The grid lines that cross the screen rectangle r = {x, y, w, h} under the view v. */
function drawGrid(v, r) {
  const g = GRID_STEP * v.scale;
  if (!(g > 8)) return;
  const ox = ((v.tx % g) + g) % g;
  const oy = ((v.ty % g) + g) % g;
  // WHY: a region that does not start at 0 (a cached tile) starts at its first
  // line; the lines are the same ones the whole canvas would have.
  const kx = Math.max(0, Math.ceil((r.x - ox) / g));
  const ky = Math.max(0, Math.ceil((r.y - oy) / g));
  const right = r.x + r.w;
  const bottom = r.y + r.h;
  ctx.strokeStyle = THEME.grid;
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let k = kx, x = ox + k * g; x < right; x = ox + ++k * g) { ctx.moveTo(x, r.y); ctx.lineTo(x, bottom); }
  for (let k = ky, y = oy + k * g; y < bottom; y = oy + ++k * g) { ctx.moveTo(r.x, y); ctx.lineTo(right, y); }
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
// The margins are generous upper bounds: handles, rings, heads and labels
// (a card cuts its name, tag and rows to its own width).
const EDGE_MARGIN = 90;

/** The world rectangle that the screen rectangle r shows under the view v. */
function worldView(v, r) {
  return {
    left: (r.x - v.tx) / v.scale,
    top: (r.y - v.ty) / v.scale,
    right: (r.x + r.w - v.tx) / v.scale,
    bottom: (r.y + r.h - v.ty) / v.scale,
  };
}

function cardInView(kind, node, vis) {
  if (!vis) return true;
  if (node.x + NODE_W + 8 < vis.left || node.x - 3 > vis.right || node.y - 3 > vis.bottom) return false;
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
 * mode and focus view; `lists` are the frame's edgeLists(); `layer` as
 * paintScene takes it.
 */
function drawArchitecture(vis, lists, d, index, layer) {
  const base = ui.mode === 'flow' ? FLOW_DIM : 1;
  const focus = derivedCollapseView();
  const factor = focusFactors(focus);
  // With a scene index only what meets `vis` is visited; without one, each
  // thing is tested here.
  const each = (g, list, fn) => {
    if (index) eachMeeting(index[g], vis, fn);
    else list.forEach(fn);
  };

  if (layer !== 'cards') drawUnder(vis, lists, d, index, each, { base, factor, active: !!focus.active });
  if (layer === 'under') return;
  for (const [kind, g, list] of [['block', 'blocks', state.blocks], ['capability', 'capabilities', state.capabilities]]) {
    each(g, list, (n) => {
      if (!index && !cardInView(kind, n, vis)) return;
      const f = factor(kind, n);
      if (f === undefined) return;
      ctx.globalAlpha = base * f;
      drawNode(kind, n);
      drawConflictMark(kind, n);
    });
  }
  ctx.globalAlpha = 1;
}

/**
 * Which circular bucket dependencies carry the "⚠ circular" label: a
 * dependency and its reverse lie on one line, so only one of the two does
 * (the one from the lower id).
 * WHY: two labels on one spot print the text twice, visibly so in a picture.
 */
function circularLabels(packageDeps) {
  let pairs = null;
  for (const e of packageDeps) if (e.circular) (pairs ??= new Set()).add(`${e.from}\u0000${e.to}`);
  if (!pairs) return () => true;
  return (e) => e.from < e.to || !pairs.has(`${e.to}\u0000${e.from}`);
}

/** What lies under the block and capability cards: bucket dependencies, buckets, edges. */
function drawUnder(vis, { arch, archEnds, packageDeps }, d, index, each, { base, factor, active }) {
  const labelled = circularLabels(packageDeps);
  each('packageDeps', packageDeps, (e) => {
    const a = cardRecord('package', e.from);
    const b = cardRecord('package', e.to);
    if (!a || !b || (!index && !edgeInView('package', a, 'package', b, vis))) return;
    const fa = factor('package', a);
    const fb = factor('package', b);
    if (fa === undefined || fb === undefined) return;
    ctx.globalAlpha = base * Math.min(fa, fb);
    strokeEdge(recordRect('package', a), recordRect('package', b), e.circular ? 'pkgdep-circ' : 'pkgdep', false,
      !e.circular || labelled(e));
  });
  solidLines();

  each('buckets', state.packages, (p) => {
    if (!index && !cardInView('package', p, vis)) return;
    const f = factor('package', p);
    if (f === undefined) return;
    ctx.globalAlpha = base * f;
    drawNode('package', p);
    drawConflictMark('package', p);
  });

  // Far out, bucket dependencies stand for the edges between cards.
  if (!d?.semantic) {
    each('arch', arch, (e, i) => {
      const a = archEnds[2 * i];
      const b = archEnds[2 * i + 1];
      if (!index && !edgeInView(e.aKind, a, e.bKind, b, vis)) return;
      const fa = factor(e.aKind, a);
      const fb = factor(e.bKind, b);
      if (fa === undefined || fb === undefined) return;
      ctx.globalAlpha = base * Math.min(fa, fb);
      const red = active && (isCollapsed(e.aPkg) || isCollapsed(e.bPkg));
      strokeEdge(recordRect(e.aKind, a), recordRect(e.bKind, b), e.kind, red);
    });
    solidLines();
  }
  ctx.globalAlpha = base;
  // WHY under the cards: a ghost where a card now stands stays behind it.
  drawGhosts(vis);
  ctx.globalAlpha = 1;
}

/** The smallest search mark on screen, in CSS pixels, and how far it stands off its card. */
export const SEARCH_MARK_MIN_PX = 16;
const SEARCH_MARK_PAD_PX = 4;

/**
 * Far out, where the cards' own search rings grow too thin to see, each
 * shown match gets a mark of its own: its card outlined a few screen pixels
 * out, never smaller than SEARCH_MARK_MIN_PX, its inside tinted.
 */
function drawSearchMarks(scale, vis) {
  if (searchQuery === '' || !(scale < DETAIL_SCALE)) return;
  const pad = SEARCH_MARK_PAD_PX / scale;
  const half = SEARCH_MARK_MIN_PX / 2 / scale;
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.strokeStyle = THEME.accent;
  ctx.fillStyle = THEME.accent;
  ctx.lineWidth = 2.5 / scale;
  const mark = (kind, rec) => {
    if (!matchesSearch(rec.name)) return;
    if (kind !== 'package' && isCollapsed(rec.packageId)) return;
    const r = recordRect(kind, rec);
    const cx = r.x + r.w / 2;
    const cy = r.y + r.h / 2;
    const hw = Math.max(r.w / 2 + pad, half);
    const hh = Math.max(r.h / 2 + pad, half);
    if (vis && (cx + hw < vis.left || cx - hw > vis.right || cy + hh < vis.top || cy - hh > vis.bottom)) return;
    ctx.globalAlpha = 0.18;
    ctx.fillRect(cx - hw, cy - hh, 2 * hw, 2 * hh);
    ctx.globalAlpha = 1;
    ctx.strokeRect(cx - hw, cy - hh, 2 * hw, 2 * hh);
  };
  for (const p of state.packages) mark('package', p);
  for (const b of state.blocks) mark('block', b);
  for (const c of state.capabilities) mark('capability', c);
  ctx.restore();
}

/** Whether a card is drawn now: its bucket is open (far-out marks follow the cards). */
function cardShown(kind, rec) {
  return kind === 'package' || !isCollapsed(rec.packageId);
}

function drawPreviews(scale, vis) {
  drawFarMarks(scale, vis, cardShown);
  drawSearchMarks(scale, vis);
  if (selectBand) {
    const { x, y, w, h } = selectBand;
    ctx.fillStyle = THEME.accent;
    ctx.globalAlpha = 0.12;
    ctx.fillRect(x, y, w, h);
    ctx.globalAlpha = 1;
    ctx.strokeStyle = THEME.accent;
    // WHY: one screen pixel whatever the zoom, like a pointer's trace.
    ctx.lineWidth = 1 / scale;
    ctx.setLineDash([4 / scale, 3 / scale]);
    ctx.strokeRect(x, y, w, h);
    ctx.setLineDash([]);
  }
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
  const { w, h } = drawingSize();
  if (canCacheTiles(ctx)) drawFromTiles(ctx, w, h, paintScene);
  else paintScene(ctx, { width: w, height: h });
}

/**
 * Draws the scene of the current document and view state onto `context`, any
 * object with the 2D context's drawing calls (a canvas, a cached tile, a
 * recorder that writes another format). Options:
 *   width, height  the area in CSS pixels (the context's own transform maps
 *                  them to its pixels)
 *   viewport       {tx, ty, scale}; the canvas's viewport when absent
 *   region         {x, y, w, h}: only this part of the area (default: all);
 *                  null: the whole scene, nothing skipped and no ground
 *   full           true: every detail whatever the zoom (an export)
 *   plain          true: a picture of the design, without the grid, the
 *                  selection, the hovered step, search rings, drag
 *                  previews, connect handles and eye toggles
 *   problems       with plain: draw the cards' problem marks all the same
 *   changes        with plain: draw the marks of the comparison shown
 *   ground         false: leave out the ground under the region
 *   architecture   false: leave out ground, grid, edges and cards
 *   layer          'under': only ground, grid, buckets and edges; 'cards':
 *                  only the block and capability cards drawn over them
 *   overlay        false: leave out the flow overlay and the drag previews
 *   indexed        true: find what shows through the scene index (only
 *                  where every change of the document bumps its revision)
 * The canvas's cached tiles play no part here: every call draws afresh.
 */
export function paintScene(context, options = {}) {
  const v = options.viewport ?? viewport;
  const region = options.region !== undefined ? options.region
    : { x: 0, y: 0, w: options.width ?? 0, h: options.height ?? 0 };
  const d = detailFor(v.scale, !!options.full);
  const previous = {
    context: ctx, plain, problems: problemMarks, changes: changeMarks,
  };
  useContext(context, { plain: !!options.plain, problems: !!options.problems, changes: !!options.changes });
  setDetail(d);
  ctx.save();
  // WHY: a failure inside one frame must not leave the view transform or the
  // edge clip behind for the next one.
  try {
    ctx.globalAlpha = 1;
    ctx.setLineDash([]);
    if (options.architecture !== false && region && options.layer !== 'cards' && options.ground !== false) {
      ctx.fillStyle = THEME.canvas;
      ctx.fillRect(region.x, region.y, region.w, region.h);
      if (!options.plain) drawGrid(v, region);
    }
    ctx.translate(v.tx, v.ty);
    ctx.scale(v.scale, v.scale);
    const vis = region ? worldView(v, region) : null;
    setRowBand(vis);
    withFrameRects(() => {
      if (options.architecture !== false) {
        setEdgeClip(vis, v.scale);
        drawArchitecture(vis, derivedEdgeLists(), d, options.indexed && vis ? sceneIndex() : null, options.layer);
        setEdgeClip(null);
      }
      if (options.overlay !== false) {
        if (ui.mode === 'flow') drawFlowOverlay(vis);
        if (!options.plain) drawPreviews(v.scale, vis);
      }
    });
  } finally {
    setEdgeClip(null);
    setRowBand(null);
    setDetail(null);
    ctx.restore();
    useContext(previous.context, { plain: previous.plain, problems: previous.problems, changes: previous.changes });
  }
}

/** Draws when dirty, then asks for the next display frame; started once at start-up. */
export function loop() {
  drawAll();
  globalThis.requestAnimationFrame(loop);
}

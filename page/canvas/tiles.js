// Kept bitmaps of the drawn architecture, as map viewers keep theirs: the
// scene is drawn into square tiles at the current zoom, and a pan only copies
// tiles (drawing the few that come into view). The tiles are drawn again when
// the document, the view state they show or the zoom changes; while a wheel
// zoom is under way the tiles of the zoom it started from are shown scaled,
// and the scene is drawn sharp once the wheel has rested.
// The flow overlay and the drag previews change with every hover and pointer
// move, so they are drawn over the tiles afresh in each frame.

import {
  ui, view, revision, state, selectionVersion, searchQuery, markDirty, keptArchVersion,
} from '../model/index.js';
import { pixelRatio } from './surface.js';
import { THEME } from './theme.js';

/** Side of a tile in device pixels. */
export const TILE = 512;
/** Tiles kept at most (each is TILE² × 4 bytes: 1 MiB). */
const TILES_KEPT = 64;
/** How long after the last wheel turn a zoom counts as under way, in ms. */
export const ZOOM_SETTLE_MS = 160;
/** Offsets closer than this (device pixels) count as the same sub-pixel phase. */
const PHASE_EPS = 1e-6;

/** The tile set being kept: {key, scale, dpr, fx, fy, tiles: Map "i,j" -> tile}, or null. */
let kept = null;
let zoomingUntil = 0;
let settleTimer = null;
let useCount = 0;
/** Canvases of dropped tiles, to draw the next ones on. */
const spare = [];

/** Whether the context can draw kept bitmaps (a real canvas in a page; not a recorder). */
export function canKeepBitmaps(context) {
  const Ctx = globalThis.CanvasRenderingContext2D;
  return !!Ctx && context instanceof Ctx && typeof globalThis.document?.createElement === 'function';
}

/** A wheel turned: for a moment the kept tiles may be shown scaled. */
export function noteZooming() {
  zoomingUntil = performance.now() + ZOOM_SETTLE_MS;
}

/** Forgets every kept tile (tests and benchmarks that time drawing from scratch). */
export function dropKeptBitmaps() {
  if (kept) for (const t of kept.tiles.values()) keepSpare(t.canvas);
  kept = null;
}

function keepSpare(canvas) {
  if (spare.length < TILES_KEPT) spare.push(canvas);
}

/**
 * What the architecture's pixels depend on besides the view: the document,
 * the mode, the collapsed buckets, the selection and the search.
 */
function sceneKey() {
  return `${revision}|${keptArchVersion()}|${state.blocks.length}|${state.capabilities.length}|${state.packages.length}`
    + `|${ui.mode}|${[...ui.collapsed].join(',')}|${selectionVersion}|${searchQuery}`;
}

function tileCanvas() {
  const c = spare.pop() ?? globalThis.document.createElement('canvas');
  c.width = TILE;
  c.height = TILE;
  return c;
}

/**
 * Draws the frame from kept tiles on `main` (w × h CSS pixels): draws the
 * missing tiles with `paint(context, options)` (the scene drawing), copies
 * them, then draws the overlay over them.
 */
export function drawKept(main, w, h, paint) {
  const dpr = pixelRatio();
  const key = sceneKey();
  const dx = view.tx * dpr;
  const dy = view.ty * dpr;
  const ix = Math.floor(dx);
  const iy = Math.floor(dy);
  const fx = dx - ix;
  const fy = dy - iy;
  const fits = kept && kept.key === key && kept.dpr === dpr;
  if (fits && kept.scale !== view.scale && performance.now() < zoomingUntil) {
    drawScaled(main, w, h, dpr);
    paint(main, { width: w, height: h, architecture: false });
    settleLater();
    return;
  }
  if (!fits || kept.scale !== view.scale
    || Math.abs(kept.fx - fx) > PHASE_EPS || Math.abs(kept.fy - fy) > PHASE_EPS) {
    dropKeptBitmaps();
    kept = { key, scale: view.scale, dpr, fx, fy, tiles: new Map() };
  }

  // Tiles lie on a grid in device pixels of the view's own phase: tile (i, j)
  // covers [i·TILE, (i+1)·TILE) of the screen's device pixels minus (ix, iy).
  const W = Math.ceil(w * dpr);
  const H = Math.ceil(h * dpr);
  const i0 = Math.floor(-ix / TILE);
  const j0 = Math.floor(-iy / TILE);
  const i1 = Math.floor((W - 1 - ix) / TILE);
  const j1 = Math.floor((H - 1 - iy) / TILE);
  useCount += 1;
  const phaseView = { tx: kept.fx / dpr, ty: kept.fy / dpr, scale: kept.scale };
  main.save();
  main.setTransform(1, 0, 0, 1, 0, 0);
  main.globalAlpha = 1;
  for (let j = j0; j <= j1; j++) {
    for (let i = i0; i <= i1; i++) {
      const id = `${i},${j}`;
      let tile = kept.tiles.get(id);
      if (!tile) {
        tile = { i, j, canvas: tileCanvas(), used: 0 };
        const c = tile.canvas.getContext('2d', { alpha: false });
        c.setTransform(dpr, 0, 0, dpr, -i * TILE, -j * TILE);
        paint(c, { view: phaseView, region: { x: (i * TILE) / dpr, y: (j * TILE) / dpr, w: TILE / dpr, h: TILE / dpr }, overlay: false, indexed: true });
        kept.tiles.set(id, tile);
      }
      tile.used = useCount;
      main.drawImage(tile.canvas, ix + i * TILE, iy + j * TILE);
    }
  }
  main.restore();
  paint(main, { width: w, height: h, architecture: false });
  evict();
}

/** While zooming: the ground, then the kept tiles scaled to the new zoom. */
function drawScaled(main, w, h, dpr) {
  const r = view.scale / kept.scale;
  main.save();
  main.setTransform(dpr, 0, 0, dpr, 0, 0);
  main.globalAlpha = 1;
  main.fillStyle = THEME.canvas;
  main.fillRect(0, 0, w, h);
  main.setTransform(r, 0, 0, r, view.tx * dpr - r * kept.fx, view.ty * dpr - r * kept.fy);
  main.imageSmoothingEnabled = true;
  for (const t of kept.tiles.values()) main.drawImage(t.canvas, t.i * TILE, t.j * TILE);
  main.restore();
}

function settleLater() {
  if (settleTimer !== null) return;
  const wait = Math.max(0, zoomingUntil - performance.now()) + 1;
  settleTimer = setTimeout(() => {
    settleTimer = null;
    if (performance.now() < zoomingUntil) settleLater();
    else markDirty();
  }, wait);
}

/** Keeps the tiles used most recently, at most TILES_KEPT of them. */
function evict() {
  if (kept.tiles.size <= TILES_KEPT) return;
  const byAge = [...kept.tiles.entries()].sort((a, b) => a[1].used - b[1].used);
  for (const [id, t] of byAge.slice(0, kept.tiles.size - TILES_KEPT)) {
    kept.tiles.delete(id);
    keepSpare(t.canvas);
  }
}

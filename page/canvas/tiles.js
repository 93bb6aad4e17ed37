// Cached bitmaps of the drawn architecture, as map viewers keep theirs: the
// scene is drawn into square tiles at the current zoom, and a pan only copies
// tiles (drawing the few that come into view). After an edit, a selection or
// a search, only the tiles the damage reaches are drawn again (scene-index.js
// tells where the scene changed); a change of zoom, mode or collapsed buckets
// draws them anew. A tile where something was edited keeps, beside its
// picture, the picture of what lies under the block and capability cards
// (ground, buckets, edges): where only cards change, that is copied back and
// the cards drawn over it again. While a wheel zoom is under way the tiles
// of the zoom it started from are shown scaled, and the scene is drawn sharp
// once the wheel has rested. The flow overlay and the drag previews change
// with every hover and pointer move, so they are drawn over the tiles afresh
// in each frame.

import {
  ui, viewport, state, selection, selectionVersion, searchQuery, markDirty,
} from '../model/index.js';
import { shownProblems } from '../design/index.js';
import { comparison } from '../design/comparison.js';
import { comparisonStamp, markKeys, ghostBoxes } from './change-marks.js';
import { pixelRatio } from './surface.js';
import { THEME, canvasTheme } from './theme.js';
import { withFrameRects, cardRecord } from './geometry.js';
import {
  sceneVersion, sceneDamageSince, cardBoxNow, noDamage, isDamaged, LINE_REACH,
} from './scene-index.js';
import { clipSegment } from './edges.js';

/** Side of a tile in device pixels. */
export const TILE = 512;
/** Tiles cached at most, unless one frame shows more (each is one or two canvases of TILE² × 4 bytes: 1 MiB each). */
const TILES_CACHED = 64;
/** How long after the last wheel turn a zoom counts as under way, in ms. */
export const ZOOM_SETTLE_MS = 160;
/** Offsets closer than this (device pixels) count as the same sub-pixel phase. */
const PHASE_EPS = 1e-6;
/** Device pixels of smoothing around every damaged box. */
const SMOOTHING_PX = 2;

/**
 * The tile set in the cache: {key, scale, dpr, fx, fy, tiles: Map "i,j" ->
 * tile, scene: the scene index version drawn, sel, search: the selection and
 * search drawn}, or null.
 */
let cache = null;
let zoomingUntil = 0;
let settleTimer = null;
let useCount = 0;
/**
 * Tiles drawn as they came into view, tiles drawn again after damage, and of
 * those the ones where only cards were drawn again, since the page started
 * (for tests and benchmarks).
 */
const counts = { drawn: 0, repaired: 0, cardsOnly: 0 };
/** Canvases of dropped tiles, to draw the next ones on. */
const spare = [];

/** Whether the context can draw cached bitmaps (a real canvas in a page; not a recorder). */
export function canCacheTiles(context) {
  const Ctx = globalThis.CanvasRenderingContext2D;
  return !!Ctx && context instanceof Ctx && typeof globalThis.document?.createElement === 'function';
}

/** A wheel turned: for a moment the cached tiles may be shown scaled. */
export function noteZooming() {
  zoomingUntil = performance.now() + ZOOM_SETTLE_MS;
}

/** How many tiles were drawn as they came into view, drawn again after damage, and of those only their cards, so far. */
export function cachedTileCounts() {
  return { ...counts };
}

/** Forgets every cached tile (tests and benchmarks that time drawing from scratch). */
export function dropCachedTiles() {
  if (cache) for (const t of cache.tiles.values()) keepSpare(t);
  cache = null;
}

/**
 * Runs `draw` with no tiles cached, so that it draws afresh, then goes back
 * to the tiles cached before; answers what `draw` answers (tests comparing
 * the two).
 */
export function withFreshTiles(draw) {
  const before = cache;
  cache = null;
  try {
    return draw();
  } finally {
    dropCachedTiles();
    cache = before;
  }
}

function keepSpare(tile) {
  for (const canvas of [tile.canvas, tile.under]) if (canvas && spare.length < 2 * TILES_CACHED) spare.push(canvas);
}

/** What draws tiles anew: the look, the mode, the collapsed buckets and the version compared with. */
function sceneKey() {
  return `${canvasTheme()}|${ui.mode}|${[...ui.collapsed].join(',')}|${comparisonStamp()}`;
}

/** The selected cards' keys (kind:id); a selected step draws nothing in the tiles. */
const selectedKeys = () => new Set(selection.map((s) => `${s.kind}:${s.id}`));

/** The kind of a card's record: blocks hold props, capabilities methods. */
function cardKind(rec) {
  if (Array.isArray(rec.props)) return 'block';
  return Array.isArray(rec.methods) ? 'capability' : 'package';
}

function matches(query, name) {
  return query !== '' && String(name ?? '').toLowerCase().includes(query);
}

/**
 * Where the scene changed since the tiles were drawn, {under, cards, lines}
 * as sceneDamageSince gives it: the scene's damage, the cards selected before
 * and now, and the cards whose match of the search changed; null when
 * everything may have. Notes the state it answers for. Call inside
 * withFrameRects.
 */
function takeDamage() {
  const out = sceneDamageSince(cache.scene);
  if (out === null) return null;
  cache.scene = sceneVersion();
  const box = (kind, rec) => {
    const b = rec && cardBoxNow(kind, rec);
    if (b) (kind === 'package' ? out.under : out.cards).push(...b);
  };
  if (selectionVersion !== cache.selVersion) {
    const sel = selectedKeys();
    const changed = [...cache.sel].filter((k) => !sel.has(k)).concat([...sel].filter((k) => !cache.sel.has(k)));
    for (const key of changed) {
      const at = key.indexOf(':');
      const kind = key.slice(0, at);
      if (kind === 'block' || kind === 'capability' || kind === 'package') box(kind, cardRecord(kind, key.slice(at + 1)));
    }
    cache.sel = sel;
    cache.selVersion = selectionVersion;
  }
  const problems = shownProblems();
  if (problems !== cache.problems) {
    // A card's warning mark (and the room its bucket tag leaves for it) follows the settled problems.
    const before = cache.problems?.byCard ?? new Map();
    for (const rec of new Set([...before.keys(), ...problems.byCard.keys()])) {
      if (before.has(rec) !== problems.byCard.has(rec)) box(cardKind(rec), rec);
    }
    cache.problems = problems;
  }
  const cmp = comparison();
  // WHY the changes: they stay the same list until the revision moves on.
  if ((cmp?.changes ?? null) !== (cache.comparison?.changes ?? null)) {
    // WHY: an edit keeps the comparison but may change the marks of cards
    // it did not touch (a pairing of renames) and the ghosts' lines.
    const before = markKeys(cache.comparison);
    const now = markKeys(cmp);
    for (const rec of new Set([...before.keys(), ...now.keys()])) {
      if (before.get(rec) !== now.get(rec)) box(cardKind(rec), rec);
    }
    const was = ghostBoxes(cache.comparison);
    const is = ghostBoxes(cmp);
    if (was.join(',') !== is.join(',')) out.under.push(...was, ...is);
    cache.comparison = cmp;
  }
  if (searchQuery !== cache.search) {
    for (const [kind, list] of /** @type {[string, import('../model/records.js').Card[]][]} */ ([['package', state.packages], ['block', state.blocks], ['capability', state.capabilities]])) {
      for (const rec of list) if (matches(cache.search, rec.name) !== matches(searchQuery, rec.name)) box(kind, rec);
    }
    cache.search = searchQuery;
  }
  return out;
}

function spareCanvas() {
  const c = spare.pop() ?? globalThis.document.createElement('canvas');
  c.width = TILE;
  c.height = TILE;
  return c;
}

/**
 * Draws the frame from cached tiles on `main` (w × h CSS pixels): draws the
 * damaged cached tiles again and draws the missing ones with
 * `paint(context, options)` (the scene drawing), copies them, then draws the
 * overlay over them.
 */
export function drawFromTiles(main, w, h, paint) {
  const dpr = pixelRatio();
  const key = sceneKey();
  const dx = viewport.tx * dpr;
  const dy = viewport.ty * dpr;
  const ix = Math.floor(dx);
  const iy = Math.floor(dy);
  const fx = dx - ix;
  const fy = dy - iy;
  let fits = !!cache && cache.key === key && cache.dpr === dpr;
  let damage = fits ? withFrameRects(takeDamage) : null;
  if (damage === null) fits = false;
  if (fits && cache.scale !== viewport.scale && performance.now() < zoomingUntil) {
    if (!isDamaged(damage)) {
      drawScaled(main, w, h, dpr);
      paint(main, { width: w, height: h, architecture: false });
      settleLater();
      return;
    }
    // An edit while the wheel turns: the scene is drawn afresh at this zoom.
    fits = false;
  }
  if (!fits || cache.scale !== viewport.scale
    || Math.abs(cache.fx - fx) > PHASE_EPS || Math.abs(cache.fy - fy) > PHASE_EPS) {
    dropCachedTiles();
    cache = { key, scale: viewport.scale, dpr, fx, fy, tiles: new Map(), scene: 0, sel: selectedKeys(), selVersion: selectionVersion, problems: shownProblems(), search: searchQuery, comparison: comparison() };
    cache.scene = withFrameRects(sceneVersion);
    damage = noDamage();
  }

  // Tiles lie on a grid in device pixels of the view's own phase: tile (i, j)
  // covers [i·TILE, (i+1)·TILE) of the screen's device pixels minus (ix, iy).
  const W = Math.ceil(w * dpr);
  const H = Math.ceil(h * dpr);
  const i0 = Math.floor(-ix / TILE);
  const j0 = Math.floor(-iy / TILE);
  const i1 = Math.floor((W - 1 - ix) / TILE);
  const j1 = Math.floor((H - 1 - iy) / TILE);
  const phaseView = { tx: cache.fx / dpr, ty: cache.fy / dpr, scale: cache.scale };
  if (isDamaged(damage)) repair(damage, (t) => t.i >= i0 && t.i <= i1 && t.j >= j0 && t.j <= j1, phaseView, paint);
  useCount += 1;
  main.save();
  main.setTransform(1, 0, 0, 1, 0, 0);
  main.globalAlpha = 1;
  for (let j = j0; j <= j1; j++) {
    for (let i = i0; i <= i1; i++) {
      const id = `${i},${j}`;
      let tile = cache.tiles.get(id);
      if (!tile) {
        tile = { i, j, canvas: spareCanvas(), under: null, used: 0 };
        paintTile(tile, dpr, phaseView, paint, 'fresh');
        cache.tiles.set(id, tile);
        counts.drawn += 1;
      }
      tile.used = useCount;
      main.drawImage(tile.canvas, ix + i * TILE, iy + j * TILE);
    }
  }
  main.restore();
  paint(main, { width: w, height: h, architecture: false });
  evict();
}

/** The part of the phase view's CSS pixels that tile t covers. */
function tileRegion(t, dpr) {
  return { x: (t.i * TILE) / dpr, y: (t.j * TILE) / dpr, w: TILE / dpr, h: TILE / dpr };
}

/**
 * Draws again each cached tile that `damage` ({under, cards, lines}) reaches:
 * whole where what lies under the cards changed (or no picture of it is
 * cached yet), else only its cards over the cached picture of what lies under
 * them; a damaged tile out of view (`shows(tile)` false) is dropped
 * instead, to be drawn when it comes into view.
 * WHY: whole tiles, not the damaged rectangles under a clip: a shape cut by
 * a clip goes through another path of the rasteriser, and its smoothed
 * pixels come out some levels off those of the tile drawn whole (up to 55 of
 * 255 on lines, measured), which a repaired tile must not show; and a clip
 * made drawing the cut tile three times slower.
 */
function repair(damage, shows, phaseView, paint) {
  const { dpr } = cache;
  for (const [id, tile] of cache.tiles) {
    const under = meets(tile, damage.under) || crosses(tile, damage.lines);
    if (!under && !meets(tile, damage.cards)) continue;
    if (!shows(tile)) {
      cache.tiles.delete(id);
      keepSpare(tile);
      continue;
    }
    const cardsOnly = !under && tile.under !== null;
    paintTile(tile, dpr, phaseView, paint, cardsOnly ? 'cards' : 'all');
    counts.repaired += 1;
    if (cardsOnly) counts.cardsOnly += 1;
  }
}

/** Whether a world box of the flat list `boxes` meets the cached tile t. */
function meets(t, boxes) {
  const s = cache.scale * cache.dpr;
  const ox = t.i * TILE - cache.fx;
  const oy = t.j * TILE - cache.fy;
  for (let k = 0; k < boxes.length; k += 4) {
    if (boxes[k] * s - ox - SMOOTHING_PX < TILE && boxes[k + 2] * s - ox + SMOOTHING_PX > 0
      && boxes[k + 1] * s - oy - SMOOTHING_PX < TILE && boxes[k + 3] * s - oy + SMOOTHING_PX > 0) return true;
  }
  return false;
}

/** Whether a line of the flat list `lines` [ax, ay, bx, by, …] (world units) passes over the cached tile t. */
function crosses(t, lines) {
  const s = cache.scale * cache.dpr;
  const m = LINE_REACH * s + SMOOTHING_PX;
  const ox = t.i * TILE - cache.fx;
  const oy = t.j * TILE - cache.fy;
  const r = { left: -m, top: -m, right: TILE + m, bottom: TILE + m };
  for (let k = 0; k < lines.length; k += 4) {
    const a = { x: lines[k] * s - ox, y: lines[k + 1] * s - oy };
    const b = { x: lines[k + 2] * s - ox, y: lines[k + 3] * s - oy };
    if (clipSegment(a, b, r)) return true;
  }
  return false;
}

/**
 * Draws the scene of tile t onto its canvas: `what` 'fresh' all in one go;
 * 'all' what lies under the cards first on a canvas of its own, cached, then
 * the cards over a copy of it; 'cards' only the cards, over a copy of the
 * cached picture.
 * WHY: a copy of the pixels under the cards, then the cards drawn over it,
 * leaves every pixel as drawing it all in one go does. A tile gets the
 * picture under its cards once something in it is edited: most tiles never
 * are, and the first frame needs one canvas per tile, not two.
 */
function paintTile(t, dpr, phaseView, paint, what) {
  const region = tileRegion(t, dpr);
  const c = t.canvas.getContext('2d', { alpha: false });
  if (what === 'fresh') {
    c.setTransform(dpr, 0, 0, dpr, -t.i * TILE, -t.j * TILE);
    paint(c, { viewport: phaseView, region, overlay: false, indexed: true });
    return;
  }
  if (what === 'all') {
    t.under ??= spareCanvas();
    const u = t.under.getContext('2d', { alpha: false });
    u.setTransform(dpr, 0, 0, dpr, -t.i * TILE, -t.j * TILE);
    paint(u, { viewport: phaseView, region, overlay: false, indexed: true, layer: 'under' });
  }
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  // ASSUMES: the picture under the cards is opaque and fills the tile.
  c.drawImage(t.under, 0, 0);
  c.setTransform(dpr, 0, 0, dpr, -t.i * TILE, -t.j * TILE);
  paint(c, { viewport: phaseView, region, overlay: false, indexed: true, layer: 'cards' });
}

/** While zooming: the ground, then the cached tiles scaled to the new zoom. */
function drawScaled(main, w, h, dpr) {
  const r = viewport.scale / cache.scale;
  main.save();
  main.setTransform(dpr, 0, 0, dpr, 0, 0);
  main.globalAlpha = 1;
  main.fillStyle = THEME.canvas;
  main.fillRect(0, 0, w, h);
  main.setTransform(r, 0, 0, r, viewport.tx * dpr - r * cache.fx, viewport.ty * dpr - r * cache.fy);
  main.imageSmoothingEnabled = true;
  for (const t of cache.tiles.values()) main.drawImage(t.canvas, t.i * TILE, t.j * TILE);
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

/** Keeps the tiles used most recently: at most TILES_CACHED of them, or all those of this frame. */
function evict() {
  if (cache.tiles.size <= TILES_CACHED) return;
  // WHY: a large screen at a high pixel ratio shows more tiles than are
  // kept otherwise; the tiles of this frame stay, or each frame would draw
  // some of them again.
  const byAge = [...cache.tiles.entries()].filter(([, t]) => t.used !== useCount).sort((a, b) => a[1].used - b[1].used);
  for (const [id, t] of byAge.slice(0, cache.tiles.size - TILES_CACHED)) {
    cache.tiles.delete(id);
    keepSpare(t);
  }
}

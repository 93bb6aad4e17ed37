// What the canvas shows of a comparison with an earlier version: added cards
// outlined and tagged "new", changed cards tagged with their changed rows
// marked, moved cards tagged with a faint ghost at their old place and a
// thin line to the new one, removed cards as faint dashed ghosts where they
// were, and the badges of changed steps ringed.

import { methodNameOf, flowLabels } from '../model/index.js';
import { comparison, changeOfRecord } from '../design/comparison.js';
import { ctx, changeMarks } from './surface.js';
import { THEME, FONTS } from './theme.js';
import { detail, DETAIL_SCALE } from './detail.js';
import {
  NODE_W, HEADER_H, ROW_H, PAD_Y, METHOD_GAP, recordRect, rectCenter, rectEdgePoint,
} from './geometry.js';
import { roundRect, textWidth, clipTextIn } from './primitives.js';

/** The tag a marked card carries, by what happened to it. */
export const CHANGE_TAGS = Object.freeze({ added: 'new', changed: 'changed', moved: 'moved' });

/** Height of a change tag's pill, and the room around its text. */
const TAG_H = 11;
const TAG_PAD = 5;
/** Room a change tag takes in a card's header line: its pill and the gap before it. */
const TAG_GAP = 4;
/** How far out of its card the outline of a marked card stands, and its width. */
const OUTLINE_OFF = 3;
const OUTLINE_W = 2;
/** The row mark: a bar in the card's left padding, clear of the row's text (which starts 10 in). */
const ROW_MARK_X = 3;
const ROW_MARK_W = 3;
/** How faint a ghost is. */
const GHOST_ALPHA = 0.55;
/** The smallest outline of a marked card far out, in CSS pixels. */
const FAR_MARK_PX = 2.5;

/**
 * The colour of a change: added, changed (and moved), removed.
 * WHY from the look's own tokens: the marks keep the palette's contrast in
 * both looks.
 */
export function changeColor(what) {
  if (what === 'added') return THEME.added;
  if (what === 'removed') return THEME.removed;
  return THEME.changed;
}

/**
 * The mark of a live card in the comparison shown, or null: {what: 'added' |
 * 'changed' | 'moved', tag, props: Set, methods: Set} (the names of the rows
 * to mark). Null when marks are not drawn (a picture that leaves them out).
 */
export function cardMark(rec) {
  if (!changeMarks) return null;
  const c = changeOfRecord(rec);
  if (!c || c.change === 'removed') return null;
  let what = 'added';
  if (c.change === 'changed') what = c.fields.length > 0 || c.renamed ? 'changed' : 'moved';
  // WHY no rows for an added card: all of them are new, which its tag says.
  const rows = what === 'added' ? null : c.rows;
  return {
    what,
    tag: CHANGE_TAGS[what],
    props: new Set(rows?.props ?? []),
    methods: new Set(rows?.methods ?? []),
  };
}

/** Width a card's change tag takes in its header line (0 without one). */
export function markTagWidth(mark) {
  if (!mark) return 0;
  return TAG_GAP + textWidth(FONTS.kind, mark.tag) + 2 * TAG_PAD;
}

/** Draws a card's change tag with its left side at x, on the header line of the card at y. */
export function drawMarkTag(mark, x, y) {
  const tw = textWidth(FONTS.kind, mark.tag);
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.fillStyle = changeColor(mark.what);
  roundRect(ctx, x + TAG_GAP, y + 6, tw + 2 * TAG_PAD, TAG_H, TAG_H / 2);
  ctx.fill();
  if (!detail || detail.text(9) === 'text') {
    ctx.font = FONTS.kind;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    ctx.fillStyle = THEME.card;
    ctx.fillText(mark.tag, x + TAG_GAP + TAG_PAD, y + 8);
  }
  ctx.restore();
}

/** Whether the row of a prop or method (by name) is marked. */
export function rowMarked(mark, row) {
  if (!mark) return false;
  if (row.prop !== undefined) return mark.props.has(row.prop);
  return mark.methods.has(methodNameOf(row.signature ?? ''));
}

/** Marks the row whose line starts at rowY on the card at x: a bar in its left padding. */
export function drawRowMark(mark, x, rowY) {
  ctx.fillStyle = changeColor(mark.what);
  ctx.fillRect(x + ROW_MARK_X, rowY + 1, ROW_MARK_W, ROW_H - 4);
}

/** Outlines a marked card out of its border (near enough to see; far out see drawFarMarks). */
export function strokeMarkOutline(mark, r) {
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.strokeStyle = changeColor(mark.what);
  ctx.lineWidth = OUTLINE_W;
  roundRect(ctx, r.x - OUTLINE_OFF, r.y - OUTLINE_OFF, r.w + 2 * OUTLINE_OFF, r.h + 2 * OUTLINE_OFF, 9);
  ctx.stroke();
  ctx.restore();
}

// ---- ghosts ----

/** Height of a card with `rows` rows, as the card layout gives it. */
function rowsHeight(rows) {
  return HEADER_H + 2 * PAD_Y + rows * ROW_H;
}

/**
 * The height a card of the earlier document had, as the card layout gives
 * it there: a block's props and methods through its parents and
 * implemented capabilities, a capability's methods, a bucket's members.
 */
export function earlierHeight(kind, rec, doc) {
  if (kind === 'capability') return rowsHeight((rec.methods ?? []).length);
  if (kind === 'package') {
    const members = (doc.blocks ?? []).filter((b) => b.packageId === rec.id).length
      + (doc.capabilities ?? []).filter((c) => c.packageId === rec.id).length;
    return rowsHeight(members);
  }
  const blocks = new Map((doc.blocks ?? []).map((b) => [b.id, b]));
  const chain = [];
  const seen = new Set();
  for (let b = rec; b && !seen.has(b.id); b = b.parentId ? blocks.get(b.parentId) : null) {
    seen.add(b.id);
    chain.push(b);
  }
  const props = new Set();
  for (const b of chain) for (const p of b.props ?? []) props.add(p.name);
  const capIds = new Set();
  for (const pair of doc.implementations ?? []) if (seen.has(pair.blockId)) capIds.add(pair.capabilityId);
  let methods = 0;
  for (const c of doc.capabilities ?? []) if (capIds.has(c.id)) methods += (c.methods ?? []).length;
  return rowsHeight(props.size + methods) + (props.size > 0 && methods > 0 ? METHOD_GAP : 0);
}

/**
 * The ghosts of a comparison: [{what: 'removed' | 'moved', kind, name, rect,
 * to}] — a removed card where it was, sized as the earlier document laid it
 * out; a moved card at its old place, sized as it is now, with `to` its
 * rectangle now (else null). Kept per comparison.
 */
const ghostsByChanges = new WeakMap();

export function ghostsOf(cmp) {
  if (!cmp) return [];
  // WHY keyed on the changes: the list stays the same until the revision moves on.
  let list = ghostsByChanges.get(cmp.changes);
  if (list) return list;
  list = [];
  for (const c of cmp.changes) {
    if (!CARD_KINDS.has(c.kind)) continue;
    if (c.change === 'removed' && c.before && Number.isFinite(c.before.x)) {
      const b = c.before;
      list.push({
        what: 'removed', kind: c.kind, name: b.name ?? '', to: null,
        rect: { x: b.x, y: b.y, w: NODE_W, h: earlierHeight(c.kind, b, cmp.before) },
      });
    } else if (c.change === 'changed' && c.moved && c.after) {
      const to = recordRect(c.kind, c.after);
      list.push({
        what: 'moved', kind: c.kind, name: c.after.name ?? '', to,
        rect: { x: c.moved.from.x, y: c.moved.from.y, w: to.w, h: to.h },
      });
    }
  }
  ghostsByChanges.set(cmp.changes, list);
  return list;
}

/** The ghosts to draw now: none when the marks are left out. */
export function shownGhosts() {
  return changeMarks ? ghostsOf(comparison()) : [];
}

const KIND_LABELS = { block: 'BLOCK', capability: 'CAPABILITY', package: 'BUCKET' };

function meets(vis, r, m) {
  return !vis || !(r.x + r.w + m < vis.left || r.x - m > vis.right || r.y + r.h + m < vis.top || r.y - m > vis.bottom);
}

/** Where the thin line from a moved card's ghost to the card runs: border to border, or null when they overlap. */
export function ghostLine(g) {
  if (!g.to) return null;
  const a = rectCenter(g.rect);
  const b = rectCenter(g.to);
  const overlap = g.rect.x < g.to.x + g.to.w && g.to.x < g.rect.x + g.rect.w
    && g.rect.y < g.to.y + g.to.h && g.to.y < g.rect.y + g.rect.h;
  if (overlap) return null;
  return { from: rectEdgePoint(g.rect, b.x, b.y), to: rectEdgePoint(g.to, a.x, a.y) };
}

/**
 * Draws the ghosts that meet `vis` (world units; null: all), under the
 * cards: a faint dashed outline with the card's kind and name, and for a
 * moved card a thin dashed line to where it is now.
 */
export function drawGhosts(vis) {
  const ghosts = shownGhosts();
  if (ghosts.length === 0) return;
  const s = detail ? detail.scale : 1;
  // WHY: far out a line of 1 world unit vanishes; it keeps about a pixel.
  const px = Math.max(1, 1 / s);
  ctx.save();
  for (const g of ghosts) {
    const line = ghostLine(g);
    if (line && meets(vis, {
      x: Math.min(line.from.x, line.to.x), y: Math.min(line.from.y, line.to.y),
      w: Math.abs(line.to.x - line.from.x), h: Math.abs(line.to.y - line.from.y),
    }, 2 * px)) {
      ctx.globalAlpha = GHOST_ALPHA;
      ctx.strokeStyle = changeColor('moved');
      ctx.lineWidth = px;
      ctx.setLineDash([4 * px, 4 * px]);
      ctx.beginPath();
      ctx.moveTo(line.from.x, line.from.y);
      ctx.lineTo(line.to.x, line.to.y);
      ctx.stroke();
    }
    if (!meets(vis, g.rect, 2 * px)) continue;
    const { x, y, w, h } = g.rect;
    ctx.globalAlpha = 0.35;
    ctx.fillStyle = THEME.card;
    roundRect(ctx, x, y, w, h, 7);
    ctx.fill();
    ctx.globalAlpha = GHOST_ALPHA;
    ctx.strokeStyle = changeColor(g.what);
    ctx.lineWidth = 1.5 * px;
    ctx.setLineDash([6 * px, 4 * px]);
    ctx.stroke();
    ctx.setLineDash([]);
    ghostText(g, x, y);
  }
  ctx.restore();
}

function ghostText(g, x, y) {
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.fillStyle = THEME.muted;
  if (!detail || detail.text(9) === 'text') {
    ctx.font = FONTS.kind;
    ctx.fillText(KIND_LABELS[g.kind], x + 10, y + 8);
  }
  if (!detail || detail.text(13) === 'text') {
    ctx.font = FONTS.name;
    ctx.fillText(clipTextIn(FONTS.name, g.name, NODE_W - 20), x + 10, y + 17);
  }
}

/**
 * The world boxes [left, top, right, bottom, …] that the ghosts of `cmp`
 * cover, lines included (what a cached tile must draw again when they come
 * or go).
 */
export function ghostBoxes(cmp) {
  const out = [];
  const m = 4;
  for (const g of ghostsOf(cmp)) {
    out.push(g.rect.x - m, g.rect.y - m, g.rect.x + g.rect.w + m, g.rect.y + g.rect.h + m);
    const line = ghostLine(g);
    if (line) {
      out.push(Math.min(line.from.x, line.to.x) - m, Math.min(line.from.y, line.to.y) - m,
        Math.max(line.from.x, line.to.x) + m, Math.max(line.from.y, line.to.y) + m);
    }
  }
  return out;
}

const CARD_KINDS = new Set(['block', 'capability', 'package']);
const stamps = new WeakMap();
let stampCount = 0;

/**
 * A number for the comparison shown (0: none), the same as long as it
 * compares with the same earlier version: what the cached tiles are drawn for.
 */
export function comparisonStamp() {
  const cmp = changeMarks ? comparison() : null;
  if (!cmp) return 0;
  let n = stamps.get(cmp.before);
  if (n === undefined) stamps.set(cmp.before, (n = ++stampCount));
  return n;
}

/** A text that differs whenever a live card's mark differs: record -> key, for the cached tiles. */
export function markKeys(cmp) {
  const keys = new Map();
  if (!cmp) return keys;
  for (const c of cmp.changes) {
    if (!c.after || c.change === 'removed' || !CARD_KINDS.has(c.kind)) continue;
    keys.set(c.after, `${c.change}|${c.fields.length > 0 || c.renamed}|${c.rows.props.join(',')}|${c.rows.methods.join(',')}`);
  }
  return keys;
}

// ---- far out and flows ----

/**
 * Far out, where a card's own outline grows too thin to see, each marked
 * card gets an outline of at least FAR_MARK_PX screen pixels, drawn over the
 * cached tiles like the search marks.
 */
export function drawFarMarks(scale, vis, cards) {
  const cmp = changeMarks && scale < DETAIL_SCALE ? comparison() : null;
  if (!cmp) return;
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  const lw = FAR_MARK_PX / scale;
  ctx.lineWidth = lw;
  for (const c of cmp.changes) {
    if (!c.after || c.change === 'removed' || !cards(c.kind, c.after)) continue;
    const r = recordRect(c.kind, c.after);
    if (!meets(vis, r, 2 * lw)) continue;
    const mark = cardMark(c.after);
    if (!mark) continue;
    ctx.strokeStyle = changeColor(mark.what);
    ctx.strokeRect(r.x - lw, r.y - lw, r.w + 2 * lw, r.h + 2 * lw);
  }
  ctx.restore();
}

/** The step ids of a flow whose badges are marked (added or changed steps), or an empty set. */
export function markedSteps(flow) {
  if (!changeMarks || !flow) return new Set();
  const c = changeOfRecord(flow);
  if (!c || c.change === 'removed') return new Set();
  const labels = new Set(c.rows?.steps ?? []);
  if (labels.size === 0) return new Set();
  const ids = new Set();
  for (const [id, label] of flowLabels(flow)) if (labels.has(label)) ids.add(id);
  return ids;
}

/** Rings the badge r of a changed step, just outside it. */
export function strokeStepMark(r) {
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.strokeStyle = THEME.changed;
  ctx.lineWidth = 2;
  roundRect(ctx, r.x - 3, r.y - 3, r.w + 6, r.h + 6, 7);
  ctx.stroke();
  ctx.restore();
}

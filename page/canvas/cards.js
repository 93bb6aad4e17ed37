// Drawing one card: blocks and capabilities with their bucket tag, rows and
// connect handle; bucket cards with member rows and the eye toggle; the search
// ring; and the full rows a card's hover tip lists.

import {
  state, ui, isSelected, searchQuery, findBlock, findCap,
  resolveProps, resolveMethods, packageMembers, propTypeLabel, isCollapsed,
} from '../model/index.js';
import { ctx, plain, problemMarks } from './surface.js';
import { THEME, FONTS, fillColor } from './theme.js';
import {
  NODE_W, HEADER_H, ROW_H, PAD_Y, HANDLE_R, TEXT_MAX, METHOD_GAP,
  recordRect, bucketEyeCenter, blockRows, bucketMembers, cardRecord,
} from './geometry.js';

// Far out (see detail.js) a text too small to read is a bar of about its
// length; these are the bars' widths per character and heights, in world units.
const ROW_CHAR_W = 7.2;
const NAME_CHAR_W = 7.5;
const ROW_BAR_H = 7;
const NAME_BAR_H = 9;
import { roundRect, headerStrip, textWidth, clipTextIn } from './primitives.js';
import { detail } from './detail.js';
import { cardProblems } from '../design/index.js';
import {
  cardMark, markTagWidth, drawMarkTag, rowMarked, drawRowMark, strokeMarkOutline,
} from './change-marks.js';

const BLOCK_MARK = '▪';
const CAP_MARK = '◇';

/** Widest a bucket card's name may be: it ends before the eye. */
const BUCKET_NAME_MAX = NODE_W - 46;
/** Width the warning mark takes after the kind label, gap included. */
const MARK_W = 15;
/** Space kept between the kind label (and its mark) and the bucket tag. */
const TAG_GAP = 6;

/**
 * Widest the bucket tag's text may be on a card whose kind label is `kind`:
 * the tag's pill (text + 12, ending 9 inside the right edge) starts TAG_GAP
 * after the label, its mark and its change tag (`changeW` wide).
 */
function tagMax(kind, marked, changeW = 0) {
  return NODE_W - 21 - 10 - TAG_GAP - textWidth(FONTS.kind, kind) - (marked ? MARK_W : 0) - changeW;
}

/** The small warning mark of a card with a problem: a red triangle with "!" whose left side is at x. */
function drawProblemMark(x, y) {
  ctx.save();
  ctx.fillStyle = THEME.circular;
  ctx.beginPath();
  ctx.moveTo(x + 5.5, y);
  ctx.lineTo(x + 11, y + 10);
  ctx.lineTo(x, y + 10);
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = THEME.card;
  ctx.fillRect(x + 4.9, y + 3, 1.2, 4);
  ctx.fillRect(x + 4.9, y + 8, 1.2, 1.2);
  ctx.restore();
}

/** Whether a card is drawn selected: it is, and this is no picture of the design. */
function drawnSelected(kind, id) {
  return !plain && isSelected(kind, id);
}

/** Whether a card gets the search ring: its name matches, and this is no picture of the design. */
function ringed(name) {
  return !plain && matchesSearch(name);
}

/** Whether a node name matches the active node search (already trimmed and lower-cased). */
export function matchesSearch(name) {
  return searchQuery !== '' && String(name ?? '').toLowerCase().includes(searchQuery);
}

function propLine(p) {
  return `${p.name ?? ''}: ${propTypeLabel(p)}`;
}

function memberLine(m) {
  return `${m.kind === 'block' ? BLOCK_MARK : CAP_MARK} ${m.record.name ?? ''}`;
}

/** A bucket's own colour (pkgColor, with the record found through the frame's index). */
function bucketColor(pkgId) {
  return cardRecord('package', pkgId)?.color || THEME.mutedSoft;
}

/** Body with its border, then the header strip over it. */
function drawBody(x, y, w, h, sel, border, headerFill) {
  roundRect(ctx, x, y, w, h, 7);
  ctx.fillStyle = THEME.card;
  ctx.fill();
  ctx.strokeStyle = sel ? THEME.primary : border;
  ctx.lineWidth = sel ? 2 : 1;
  ctx.stroke();
  ctx.fillStyle = headerFill;
  headerStrip(x, y, w);
}

function drawText(text, x, y, font, color) {
  ctx.font = font;
  ctx.fillStyle = color;
  ctx.fillText(text, x, y);
}

function drawHandle(x, y, w, h, sel) {
  ctx.fillStyle = sel ? THEME.primary : THEME.accent;
  ctx.beginPath();
  ctx.arc(x + w, y + h / 2, HANDLE_R, 0, Math.PI * 2);
  ctx.fill();
}

/** Outlines a card 3 outside its border, at full opacity whatever the card's. */
export function strokeSearchRing(x, y, w, h) {
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.strokeStyle = THEME.accent;
  ctx.lineWidth = 2.5;
  roundRect(ctx, x - 3, y - 3, w + 6, h + 6, 10);
  ctx.stroke();
  ctx.restore();
}

/** The eye glyph, about 16 wide, open (ellipse and pupil) or closed (lid and slash). */
export function drawEyeIcon(cx, cy, open, color) {
  ctx.save();
  ctx.strokeStyle = color;
  ctx.fillStyle = color;
  ctx.lineWidth = 1.4;
  ctx.setLineDash([]);
  ctx.beginPath();
  if (open) {
    ctx.ellipse(cx, cy, 7, 4.2, 0, 0, Math.PI * 2);
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(cx, cy, 1.9, 0, Math.PI * 2);
    ctx.fill();
  } else {
    ctx.moveTo(cx - 7, cy - 0.5);
    ctx.quadraticCurveTo(cx, cy + 5, cx + 7, cy - 0.5);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(cx - 6, cy + 4.5);
    ctx.lineTo(cx + 6, cy - 4.5);
    ctx.stroke();
  }
  ctx.restore();
}

/** Draws one card for the record `node` at the current opacity. */
export function drawNode(kind, node) {
  if (kind !== 'block' && kind !== 'capability') {
    drawPackageNode(node);
    return;
  }
  const { x, y, w, h } = recordRect(kind, node);
  const sel = drawnSelected(kind, node.id);
  const isCap = kind === 'capability';
  if (detail?.semantic) {
    plainCard(x, y, w, h, sel, isCap ? THEME.capPane : THEME.pane);
    if (ringed(node.name)) strokeSearchRing(x, y, w, h);
    return;
  }
  const change = cardMark(node);
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  const labels = !detail || detail.text(9) === 'text';

  drawBody(x, y, w, h, sel, THEME.hairlineStrong, isCap ? THEME.capPane : THEME.pane);
  const kindLabel = isCap ? 'CAPABILITY' : 'BLOCK';
  if (labels) drawText(kindLabel, x + 10, y + 8, FONTS.kind, isCap ? THEME.impl : THEME.muted);
  ctx.font = FONTS.kind;
  const marked = problemMarks && cardProblems(node).length > 0;
  if (marked) drawProblemMark(x + 10 + textWidth(FONTS.kind, kindLabel) + 4, y + 7);
  // WHY after the label and the problem mark: the header line has room
  // there, and the bucket tag gives up its width, so no text is covered.
  if (change) drawMarkTag(change, x + 10 + textWidth(FONTS.kind, kindLabel) + (marked ? MARK_W : 0), y);

  const pkg = cardRecord('package', node.packageId);
  if (pkg) {
    ctx.font = FONTS.kind;
    const tag = clipTextIn(FONTS.kind, pkg.name ?? '', tagMax(kindLabel, marked, markTagWidth(change)));
    const tw = textWidth(FONTS.kind, tag);
    ctx.fillStyle = fillColor(bucketColor(pkg.id));
    roundRect(ctx, x + w - tw - 21, y + 6, tw + 12, 13, 6.5);
    ctx.fill();
    if (labels) {
      ctx.fillStyle = THEME.ink;
      ctx.textAlign = 'right';
      ctx.fillText(tag, x + w - 15, y + 8);
      ctx.textAlign = 'left';
    }
  }

  nameText(node.name ?? '', x + 10, y + 17, TEXT_MAX);

  ctx.font = FONTS.row;
  let rowY = y + HEADER_H + PAD_Y;
  const rowLook = detail ? detail.text(12) : 'text';
  const row = (text, color, changed = false) => {
    if (changed && rowShows(rowY) && rowLook !== 'none') drawRowMark(change, x, rowY);
    ctx.fillStyle = color;
    if (!rowShows(rowY)) {
      // hidden from the view: nothing to draw
    } else if (rowLook === 'text') {
      ctx.fillText(clipTextIn(FONTS.row, text, TEXT_MAX), x + 10, rowY);
    } else if (rowLook === 'bar') {
      ctx.fillRect(x + 10, rowY + 3, Math.min(TEXT_MAX, text.length * ROW_CHAR_W), ROW_BAR_H);
    }
    rowY += ROW_H;
  };
  if (isCap) {
    for (const sig of node.methods || []) row(sig ?? '', THEME.body, rowMarked(change, { signature: sig }));
  } else {
    const { props, methods } = blockRows(node);
    for (const p of props) {
      const own = p.owner === node.id;
      row(propLine(p), own ? THEME.body : THEME.mutedSoft, own && rowMarked(change, { prop: p.name }));
    }
    if (props.length > 0 && methods.length > 0) rowY += METHOD_GAP;
    for (const m of methods) row(m.signature ?? '', THEME.method, m.owner === node.id && rowMarked(change, m));
  }

  if (ui.mode !== 'flow' && handleShows()) drawHandle(x, y, w, h, sel);
  if (change) strokeMarkOutline(change, { x, y, w, h });
  if (ringed(node.name)) strokeSearchRing(x, y, w, h);
}

/** A card's name at the top of its header, cut to `max`, or its bar when too small to read. */
function nameText(text, x, y, max) {
  const look = detail ? detail.text(13) : 'text';
  if (look === 'text') {
    ctx.font = FONTS.name;
    drawText(clipTextIn(FONTS.name, text, max), x, y, FONTS.name, THEME.ink);
  } else if (look === 'bar') {
    ctx.fillStyle = THEME.ink;
    ctx.fillRect(x, y + 2, Math.min(max, text.length * NAME_CHAR_W), NAME_BAR_H);
  }
}

/** Whether the editor's own controls (connect handle, eye) are drawn: on the canvas, when big enough to see. */
function handleShows() {
  if (plain) return false;
  return !detail || HANDLE_R * detail.scale >= 1;
}

/** Far out: a card as its body and header only, outlined only when selected. */
function plainCard(x, y, w, h, sel, headerFill) {
  ctx.fillStyle = THEME.card;
  ctx.fillRect(x, y, w, h);
  ctx.fillStyle = headerFill;
  ctx.fillRect(x, y, w, HEADER_H);
  if (sel) {
    ctx.strokeStyle = THEME.primary;
    ctx.lineWidth = 2 / detail.scale;
    ctx.strokeRect(x, y, w, h);
  }
}

/** The world band whose rows are drawn (the view's top and bottom), or null: all. */
let rowBand = null;

/** Draws card rows only between `band.top` and `band.bottom` (world units); null draws every row. */
export function setRowBand(band) {
  rowBand = band ? { top: band.top - ROW_H, bottom: band.bottom } : null;
}

// WHY: a card with thousands of rows (a bucket of every block, a block
// deep in a chain) reaches far past the view; its hidden rows cost a text
// measurement each and show nothing.
function rowShows(rowY) {
  return rowBand === null || (rowY >= rowBand.top && rowY <= rowBand.bottom);
}

/** Draws a bucket card: header in its colour, member rows when open, eye and handle outside flow mode. */
export function drawPackageNode(p) {
  const { x, y, w, h } = recordRect('package', p);
  const sel = drawnSelected('package', p.id);
  const color = bucketColor(p.id);
  const collapsed = isCollapsed(p.id);
  const members = bucketMembers(p);
  if (detail?.semantic) {
    plainCard(x, y, w, h, sel, fillColor(color));
    if (ringed(p.name)) strokeSearchRing(x, y, w, h);
    return;
  }
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';

  drawBody(x, y, w, h, sel, color, fillColor(color));
  const label = collapsed ? `BUCKET · ${members.length} HIDDEN` : 'BUCKET';
  if (!detail || detail.text(9) === 'text') drawText(label, x + 10, y + 8, FONTS.kind, THEME.ink);
  ctx.font = FONTS.kind;
  const problem = problemMarks && cardProblems(p).length > 0;
  if (problem) drawProblemMark(x + 10 + textWidth(FONTS.kind, label) + 4, y + 7);
  const change = cardMark(p);
  if (change) drawMarkTag(change, x + 10 + textWidth(FONTS.kind, label) + (problem ? MARK_W : 0), y);
  nameText(p.name ?? '', x + 10, y + 17, BUCKET_NAME_MAX);

  const rowLook = detail ? detail.text(12) : 'text';
  if (!collapsed && rowLook !== 'none') {
    ctx.font = FONTS.row;
    ctx.fillStyle = THEME.body;
    let rowY = y + HEADER_H + PAD_Y;
    for (const m of members) {
      if (!rowShows(rowY)) {
        // hidden from the view: nothing to draw
      } else if (rowLook === 'text') {
        ctx.fillText(clipTextIn(FONTS.row, memberLine(m), TEXT_MAX), x + 10, rowY);
      } else {
        ctx.fillRect(x + 10, rowY + 3, Math.min(TEXT_MAX, (2 + (m.record.name ?? '').length) * ROW_CHAR_W), ROW_BAR_H);
      }
      rowY += ROW_H;
    }
  }

  if (ui.mode !== 'flow' && handleShows()) {
    const eye = bucketEyeCenter(p);
    drawEyeIcon(eye.x, eye.y, !collapsed, THEME.ink);
    drawHandle(x, y, w, h, sel);
  }
  if (change) strokeMarkOutline(change, { x, y, w, h });
  if (ringed(p.name)) strokeSearchRing(x, y, w, h);
}

/** A card's content rows, uncut, for the hover tip. */
export function nodeLines(kind, id) {
  if (kind === 'capability') return [...(findCap(id)?.methods || [])].map((s) => s ?? '');
  if (kind === 'block') {
    if (!findBlock(id)) return [];
    return [
      ...resolveProps(id).map(propLine),
      ...resolveMethods(id).map((m) => m.signature ?? ''),
    ];
  }
  return packageMembers(id).map(memberLine);
}

/** Whether any content row is wider than TEXT_MAX in the row font (sets that font). */
export function nodeOverflows(kind, id) {
  ctx.font = FONTS.row;
  return nodeLines(kind, id).some((line) => ctx.measureText(line).width > TEXT_MAX);
}

function nodeRecord(kind, id) {
  if (kind === 'block') return findBlock(id);
  if (kind === 'capability') return findCap(id);
  return state.packages.find((p) => p.id === id) ?? null;
}

// The bucket tag's text when the card cuts it, else null.
function cutTag(kind, node) {
  if (kind === 'package') return null;
  const pkg = state.packages.find((p) => p.id === node.packageId);
  if (!pkg) return null;
  ctx.font = FONTS.kind;
  const label = kind === 'capability' ? 'CAPABILITY' : 'BLOCK';
  return ctx.measureText(pkg.name ?? '').width > tagMax(label, cardProblems(node).length > 0, markTagWidth(cardMark(node)))
    ? pkg.name : null;
}

/**
 * The hover tip of a card, or null when the card shows everything: its name,
 * its bucket when the tag is cut, its full rows and its problems ("⚠ …"). A
 * tip shows when the name, the tag or a row is cut, or the card has a problem.
 */
export function nodeTip(kind, id) {
  const node = nodeRecord(kind, id);
  if (!node) return null;
  const problems = cardProblems(node);
  const tag = cutTag(kind, node);
  ctx.font = FONTS.name;
  const nameCut = ctx.measureText(node.name ?? '').width > (kind === 'package' ? BUCKET_NAME_MAX : TEXT_MAX);
  if (!nameCut && tag === null && problems.length === 0 && !nodeOverflows(kind, id)) return null;
  return [
    node.name ?? '',
    ...(tag !== null ? [`bucket ${tag}`] : []),
    ...nodeLines(kind, id),
    ...problems.map((m) => `⚠ ${m}`),
  ];
}

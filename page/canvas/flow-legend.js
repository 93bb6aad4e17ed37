// The legend of a flow's picture: the flow's name in its colour as a title,
// then one row per step in label order (label badge, block, calls, action),
// so a reader can follow the story without the editor's panel.

import { findBlock, flowLabels, flowCallLabel } from '../model/index.js';
import { THEME, FONTS, UI_FAMILIES } from './theme.js';
import { roundRect } from './primitives.js';

export const LEGEND_FONTS = Object.freeze({
  title: `700 16px ${UI_FAMILIES}`,
  block: `600 12px ${UI_FAMILIES}`,
  calls: '11px ui-monospace, "SF Mono", Menlo, monospace',
  action: `12px ${UI_FAMILIES}`,
});

const PAD = 14;
const TITLE_H = 24;
const ROW_H = 24;
const COL_GAP = 12;
const BADGE_H = 18;
/** Widest a calls or action column may be; longer texts are cut with "…". */
const TEXT_MAX = 420;
const ELLIPSIS = '…';

/** The legend's rows in label order: [{label, block, calls, action}]. */
export function legendRows(flow) {
  const byId = new Map(flow.steps.map((s) => [s.id, s]));
  return [...flowLabels(flow)].map(([id, label]) => {
    const step = byId.get(id);
    return {
      label,
      block: findBlock(step.blockId)?.name ?? '?',
      calls: step.calls.map((c) => flowCallLabel(c) ?? '?').join(', '),
      action: step.action ?? '',
    };
  });
}

/** `text` cut to `max` wide in the context's current font, ending in "…" when cut. */
function cut(c, text, max) {
  if (c.measureText(text).width <= max) return text;
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  while (lo < hi) {
    const mid = Math.floor((lo + hi + 1) / 2);
    if (c.measureText(chars.slice(0, mid).join('') + ELLIPSIS).width <= max) lo = mid;
    else hi = mid - 1;
  }
  return chars.slice(0, lo).join('') + ELLIPSIS;
}

/**
 * The legend's layout in context `c` (which measures its text): the texts as
 * drawn and each column's x offset, and the legend's size {w, h}.
 */
export function layoutLegend(c, flow) {
  c.save();
  try {
    const rows = legendRows(flow);
    const widest = (font, key, max = Infinity) => {
      c.font = font;
      let w = 0;
      for (const r of rows) {
        r[key] = cut(c, r[key], max);
        w = Math.max(w, c.measureText(r[key]).width);
      }
      return Math.ceil(w);
    };
    const badgeW = Math.max(BADGE_H + 4, widest(FONTS.badge, 'label') + 12);
    const blockW = widest(LEGEND_FONTS.block, 'block', TEXT_MAX);
    const callsW = widest(LEGEND_FONTS.calls, 'calls', TEXT_MAX);
    const actionW = widest(LEGEND_FONTS.action, 'action', TEXT_MAX);
    c.font = LEGEND_FONTS.title;
    const title = cut(c, flow.name ?? '', 2 * TEXT_MAX);
    const titleW = Math.ceil(c.measureText(title).width) + 22;
    const cols = { badge: PAD, block: PAD + badgeW + COL_GAP };
    cols.calls = cols.block + blockW + (blockW ? COL_GAP : 0);
    cols.action = cols.calls + callsW + (callsW ? COL_GAP : 0);
    const w = Math.max(cols.action + actionW, PAD + titleW) + PAD;
    const h = PAD + TITLE_H + rows.length * ROW_H + (rows.length ? 6 : 0) + PAD - 6;
    return { rows, title, badgeW, cols, w, h };
  } finally {
    c.restore();
  }
}

/** Draws the legend of `flow` into context `c` with its top-left corner at (x, y); answers its layout. */
export function drawFlowLegend(c, flow, x, y, layout = layoutLegend(c, flow)) {
  const { rows, title, badgeW, cols, w, h } = layout;
  c.save();
  try {
    c.globalAlpha = 1;
    c.setLineDash([]);
    roundRect(c, x, y, w, h, 8);
    c.fillStyle = THEME.card;
    c.fill();
    c.strokeStyle = THEME.hairlineStrong;
    c.lineWidth = 1;
    c.stroke();

    c.textAlign = 'left';
    c.textBaseline = 'middle';
    const ty = y + PAD + TITLE_H / 2 - 4;
    roundRect(c, x + PAD, ty - 7, 14, 14, 3);
    c.fillStyle = flow.color;
    c.fill();
    c.font = LEGEND_FONTS.title;
    c.fillStyle = THEME.ink;
    c.fillText(title, x + PAD + 22, ty);

    let rowY = y + PAD + TITLE_H + 6;
    for (const r of rows) {
      const cy = rowY + ROW_H / 2;
      roundRect(c, x + cols.badge, cy - BADGE_H / 2, badgeW, BADGE_H, 5);
      c.fillStyle = flow.color;
      c.fill();
      c.font = FONTS.badge;
      c.fillStyle = THEME.ink;
      c.textAlign = 'center';
      c.fillText(r.label, x + cols.badge + badgeW / 2, cy);
      c.textAlign = 'left';
      c.font = LEGEND_FONTS.block;
      c.fillText(r.block, x + cols.block, cy);
      if (r.calls) {
        c.font = LEGEND_FONTS.calls;
        c.fillStyle = THEME.method;
        c.fillText(r.calls, x + cols.calls, cy);
      }
      if (r.action) {
        c.font = LEGEND_FONTS.action;
        c.fillStyle = THEME.body;
        c.fillText(r.action, x + cols.action, cy);
      }
      rowY += ROW_H;
    }
  } finally {
    c.restore();
  }
  return layout;
}

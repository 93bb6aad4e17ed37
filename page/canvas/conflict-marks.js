// The mark of a card whose node has a conflict a merge left undecided: a
// round badge on the card's top right corner with two opposed arrows (mine
// and theirs). Drawn on the editor's canvas only, never in a picture.
// WHY on the corner: the card's header holds the kind, the problem mark,
// the change tag and the bucket tag; the corner covers none of them.

import { conflictOfRecord } from '../design/conflicts.js';
import { ctx, plain } from './surface.js';
import { THEME } from './theme.js';
import { recordRect } from './geometry.js';

/** The badge's radius, in world units. */
export const CONFLICT_BADGE_R = 8;

/** Draws the conflict badge of a card (bucket, block or capability) that has one. */
export function drawConflictMark(kind, node) {
  if (plain || !conflictOfRecord(node)) return;
  const { x, y, w } = recordRect(kind, node);
  const cx = x + w;
  const cy = y;
  const r = CONFLICT_BADGE_R;
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.fillStyle = THEME.circular;
  ctx.strokeStyle = THEME.card;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, Math.PI * 2);
  ctx.fill();
  ctx.stroke();
  // Two arrows: one to the right above, one to the left below.
  ctx.lineWidth = 1.4;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  ctx.moveTo(cx - 4, cy - 2);
  ctx.lineTo(cx + 4, cy - 2);
  ctx.moveTo(cx + 2, cy - 4);
  ctx.lineTo(cx + 4, cy - 2);
  ctx.lineTo(cx + 2, cy);
  ctx.moveTo(cx + 4, cy + 2);
  ctx.lineTo(cx - 4, cy + 2);
  ctx.moveTo(cx - 2, cy);
  ctx.lineTo(cx - 4, cy + 2);
  ctx.lineTo(cx - 2, cy + 4);
  ctx.stroke();
  ctx.restore();
}

// What lies under a world point: nodes, connect handles, bucket eyes and step
// badges, found in the reverse of the drawing order so the topmost wins.

import { state, ui, findFlow } from '../../model/index.js';
import {
  recordRect, bucketEyeCenter, flowBadges, withFrameRects, cardsNear, NODE_W, HANDLE_R, BUCKET_EYE_R,
} from '../../canvas/index.js';

const HANDLE_REACH = HANDLE_R + 4;
/** No card is lower than a collapsed bucket (the header and 10). */
const MIN_CARD_H = 44;

/**
 * The first node under the world point (wx, wy), from the top of the drawing
 * down (capabilities, then blocks, then buckets, each kind from last to
 * first; members of a collapsed bucket skipped), for which `hit(kind, node)`
 * holds.
 */
function topmost(wx, wy, hit) {
  // WHY: one test may size several cards; inside a frame scope the card
  // heights come from the derived results.
  return withFrameRects(() => {
    for (const [kind, node] of cardsNear(wx, wy)) if (hit(kind, node)) return { kind, id: node.id };
    return null;
  });
}

// WHY (both tests): every card is NODE_W wide and starts at its position, so
// most nodes are settled on their position alone, before their height (which
// walks inheritance and implementations) is worked out.

/** The topmost node whose card contains the point (edges included). */
export function nodeAt(wx, wy) {
  return topmost(wx, wy, (kind, node) => {
    if (wx < node.x || wx > node.x + NODE_W || wy < node.y) return false;
    return wy <= node.y + MIN_CARD_H || wy <= node.y + recordRect(kind, node).h;
  });
}

/** The topmost node whose connect handle (middle of the right edge) is within 10 units. */
export function handleAt(wx, wy) {
  return topmost(wx, wy, (kind, node) => {
    const hx = wx - (node.x + NODE_W);
    if (Math.abs(hx) > HANDLE_REACH || wy < node.y + MIN_CARD_H / 2 - HANDLE_REACH) return false;
    const hy = wy - (node.y + recordRect(kind, node).h / 2);
    return hx * hx + hy * hy <= HANDLE_REACH * HANDLE_REACH;
  });
}

/** The bucket whose eye toggle square is under the point; null in flow mode. */
export function bucketEyeAt(wx, wy) {
  if (ui.mode === 'flow') return null;
  const pkgs = state.packages;
  for (let i = pkgs.length - 1; i >= 0; i--) {
    const c = bucketEyeCenter(pkgs[i]);
    if (Math.abs(wx - c.x) <= BUCKET_EYE_R && Math.abs(wy - c.y) <= BUCKET_EYE_R) return pkgs[i].id;
  }
  return null;
}

/** The step of the active flow's topmost badge containing the point (an overflow badge: its first hidden step). */
export function badgeAt(wx, wy) {
  const flow = findFlow(ui.activeFlowId);
  if (!flow) return null;
  const badges = flowBadges(flow);
  for (let i = badges.length - 1; i >= 0; i--) {
    const b = badges[i];
    if (wx >= b.x && wx <= b.x + b.w && wy >= b.y && wy <= b.y + b.h) return b.stepId;
  }
  return null;
}

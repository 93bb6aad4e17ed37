// What lies under a world point: nodes, connect handles, bucket eyes and step
// badges, found in the reverse of the drawing order so the topmost wins.

import { state, ui, isCollapsed } from '../model/index.js';
import { nodeRect, bucketEyeCenter, badgeRects, NODE_W, HANDLE_R, BUCKET_EYE_R } from '../canvas/index.js';

const HANDLE_REACH = HANDLE_R + 4;

/**
 * Visits hit candidates from the top of the drawing down: capabilities,
 * then blocks, then buckets, each kind from last to first. Members of a
 * collapsed bucket are skipped. Stops at the first visit returning a value.
 * WHY: no list is built, so a pointer move over a large design allocates
 * nothing per node.
 */
function topmost(visit) {
  for (const [kind, list] of [['capability', state.capabilities], ['block', state.blocks]]) {
    for (let i = list.length - 1; i >= 0; i--) {
      const node = list[i];
      if (isCollapsed(node.packageId)) continue;
      const hit = visit(kind, node);
      if (hit) return hit;
    }
  }
  const pkgs = state.packages;
  for (let i = pkgs.length - 1; i >= 0; i--) {
    const hit = visit('package', pkgs[i]);
    if (hit) return hit;
  }
  return null;
}

/** The topmost node whose card contains the point (edges included). */
export function nodeAt(wx, wy) {
  return topmost((kind, node) => {
    // WHY: every card is NODE_W wide and starts at its position, so most
    // nodes are ruled out before their height (which walks inheritance) is worked out.
    if (wx < node.x || wx > node.x + NODE_W || wy < node.y) return null;
    const r = nodeRect(kind, node.id);
    return wx >= r.x && wx <= r.x + r.w && wy >= r.y && wy <= r.y + r.h ? { kind, id: node.id } : null;
  });
}

/** The topmost node whose connect handle (middle of the right edge) is within 10 units. */
export function handleAt(wx, wy) {
  return topmost((kind, node) => {
    if (Math.abs(wx - (node.x + NODE_W)) > HANDLE_REACH || wy < node.y - HANDLE_REACH) return null;
    const r = nodeRect(kind, node.id);
    const hx = wx - (r.x + r.w);
    const hy = wy - (r.y + r.h / 2);
    return hx * hx + hy * hy <= HANDLE_REACH * HANDLE_REACH ? { kind, id: node.id } : null;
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

/** The step of the topmost badge containing the point, from the last painted overlay. */
export function badgeAt(wx, wy) {
  for (let i = badgeRects.length - 1; i >= 0; i--) {
    const b = badgeRects[i];
    if (wx >= b.x && wx <= b.x + b.w && wy >= b.y && wy <= b.y + b.h) return b.stepId;
  }
  return null;
}

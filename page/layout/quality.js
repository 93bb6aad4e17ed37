// How good a placement of cards is: pairs of cards that overlap, edges that
// cross, and how close each bucket's members are to their bucket's card.

import { rectCenter, edgeEnds } from '../canvas/index.js';

/** Pairs of rectangles {x, y, w, h} that overlap with some area (touching edges do not count). */
export function overlappingPairs(rects) {
  const sorted = [...rects].sort((a, b) => a.x - b.x);
  let pairs = 0;
  for (let i = 0; i < sorted.length; i += 1) {
    const a = sorted[i];
    for (let j = i + 1; j < sorted.length && sorted[j].x < a.x + a.w; j += 1) {
      const b = sorted[j];
      if (a.y < b.y + b.h && b.y < a.y + a.h) pairs += 1;
    }
  }
  return pairs;
}

function orient(p, q, r) {
  const v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
}

/** Whether two segments cross at a point inside both (shared or touching ends do not count). */
function segmentsCross(a, b, c, d) {
  return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

/**
 * Crossings among edges drawn as the canvas draws them: straight from card
 * border to card border. `edges`: [[rectA, rectB]]; edges that share a card
 * are not counted as crossing each other.
 */
export function edgeCrossings(edges) {
  const segs = edges.map(([ra, rb]) => {
    const { a, b } = edgeEnds(ra, rb);
    return { a, b, ra, rb, left: Math.min(a.x, b.x), right: Math.max(a.x, b.x), top: Math.min(a.y, b.y), bottom: Math.max(a.y, b.y) };
  });
  segs.sort((p, q) => p.left - q.left);
  let crossings = 0;
  for (let i = 0; i < segs.length; i += 1) {
    const s = segs[i];
    for (let j = i + 1; j < segs.length && segs[j].left <= s.right; j += 1) {
      const t = segs[j];
      if (t.top > s.bottom || t.bottom < s.top) continue;
      if (s.ra === t.ra || s.ra === t.rb || s.rb === t.ra || s.rb === t.rb) continue;
      if (segmentsCross(s.a, s.b, t.a, t.b)) crossings += 1;
    }
  }
  return crossings;
}

const dist = (p, q) => Math.hypot(p.x - q.x, p.y - q.y);

/**
 * For each bucket with members and another bucket to compare with: the mean
 * distance of its members' centres to its own card's centre, and to the
 * other buckets' cards. `buckets`: [{rect, members: [rect]}].
 * Answers [{own, others}].
 */
export function bucketCloseness(buckets) {
  const out = [];
  for (const b of buckets) {
    if (b.members.length === 0 || buckets.length < 2) continue;
    const c = rectCenter(b.rect);
    let own = 0;
    let others = 0;
    let n = 0;
    for (const m of b.members) {
      const mc = rectCenter(m);
      own += dist(mc, c);
      for (const o of buckets) {
        if (o === b) continue;
        others += dist(mc, rectCenter(o.rect));
        n += 1;
      }
    }
    out.push({ own: own / b.members.length, others: others / n });
  }
  return out;
}

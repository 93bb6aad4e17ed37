// Planning a layout of the current design: the engine lays the whole design
// out, and placement decides which cards go where: all of them, or only the
// ones asked for, next to the cards they relate to.

import { withFrameRects } from '../canvas/index.js';
import {
  cardKey, designCards, designLinks, layoutGraph, laidPositions, layoutSize,
} from './graph.js';
import { placeCards } from './placement.js';
import { runLayout } from './engine.js';

/**
 * The design as placement sees it, now: its cards with their records and
 * rectangles (`movable(key)` tells which may move), and the relations
 * between cards, a bucket and each of its members included.
 */
function snapshot(movable) {
  return withFrameRects(() => {
    const cards = designCards().map((c) => {
      const { w, h } = layoutSize(c.kind, c.record);
      return { ...c, x: c.record.x, y: c.record.y, w, h, movable: movable(c.key) };
    });
    const links = designLinks();
    for (const c of cards) {
      if (c.kind !== 'package') links.push([cardKey('package', /** @type {import('../model/records.js').Block} */ (c.record).packageId), c.key]);
    }
    return { cards, links, graph: layoutGraph() };
  });
}

/** The moves that bring the snapshot's movable cards to their places in the laid-out graph `laidGraph`. */
function movesOf({ cards, links }, laidGraph) {
  const places = placeCards(cards, laidPositions(laidGraph), links);
  const moves = [];
  for (const c of cards) {
    const p = places.get(c.key);
    if (p && (p.x !== c.x || p.y !== c.y)) {
      moves.push({ kind: c.kind, id: c.record.id, record: c.record, fromX: c.x, fromY: c.y, x: p.x, y: p.y });
    }
  }
  return moves;
}

/**
 * Lays the design out and answers where cards should go: [{kind, id,
 * record, fromX, fromY, x, y}] for each card that `movable(key)` allows to move and whose
 * place changes (all cards when `movable` is omitted). The answer comes from
 * the design as it was when asked; the caller checks it still holds.
 * @param {(key: string) => boolean} [movable]
 */
export async function planLayout(movable = () => true) {
  const snap = snapshot(movable);
  if (!snap.cards.some((c) => c.movable)) return [];
  return movesOf(snap, await runLayout(snap.graph));
}

/**
 * planLayout with the engine called in place: `layNow(graph)` answers the
 * laid-out graph at once (the command line, which has no worker to wait for).
 */
export function planLayoutNow(layNow, movable = () => true) {
  const snap = snapshot(movable);
  if (!snap.cards.some((c) => c.movable)) return [];
  return movesOf(snap, layNow(snap.graph));
}

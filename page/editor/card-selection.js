// What the user does with several cards at once: choosing them (Shift+click,
// the selection rectangle, all), moving them by the arrow keys, moving them
// into a bucket, removing them; and where new cards find a free place.

import {
  state, selection, selectionVersion, setSelection, isSelected, isCollapsed, findNode, transact,
  moveNode, removeNode, assignPackage, freeShift, rectsBounds, PLACE_RINGS, PLACE_STEP,
} from '../model/index.js';
import { recordRect, NODE_W } from '../canvas/index.js';

const CARD_KINDS = new Set(['block', 'capability', 'package']);

/** The selected cards that exist, as [{kind, id}] (a selected step is no card). */
export function selectedCards() {
  return selection.filter((s) => CARD_KINDS.has(s.kind) && findNode(s.kind, s.id));
}

/** Every card the canvas shows, as [kind, record] (members of collapsed buckets are hidden). */
function visibleCards() {
  const out = state.packages.map((p) => ['package', p]);
  for (const b of state.blocks) if (!isCollapsed(b.packageId)) out.push(['block', b]);
  for (const c of state.capabilities) if (!isCollapsed(c.packageId)) out.push(['capability', c]);
  return out;
}

/** Adds the card to the selection, or takes it out; a selected step gives way. */
export function toggleCard(kind, id) {
  const cards = selectedCards();
  setSelection(isSelected(kind, id)
    ? cards.filter((s) => s.kind !== kind || s.id !== id)
    : [...cards, { kind, id }]);
}

/** Selects every card the canvas shows. */
export function selectAllCards() {
  setSelection(visibleCards().map(([kind, rec]) => ({ kind, id: rec.id })));
}

export function clearSelection() {
  setSelection([]);
}

/** The shown cards lying wholly inside the world rectangle {x, y, w, h}. */
export function cardsInRect(r) {
  const out = [];
  for (const [kind, rec] of visibleCards()) {
    // WHY: the position settles most cards before their height is worked out.
    if (rec.x < r.x || rec.y < r.y || rec.x + NODE_W > r.x + r.w || rec.y > r.y + r.h) continue;
    const c = recordRect(kind, rec);
    if (c.y + c.h <= r.y + r.h) out.push({ kind, id: rec.id });
  }
  return out;
}

// ---- nudging ----

/** Keys idle this long end a burst of nudges (a new undo step follows). */
export const NUDGE_BURST_MS = 1000;
let burst = { at: -Infinity, selection: -1, n: 0 };

/** Moves the selected cards by (dx, dy) world units; a burst of nudges is one undo step. */
export function nudgeSelection(dx, dy) {
  const cards = selectedCards();
  if (cards.length === 0) return false;
  const now = performance.now();
  if (now - burst.at > NUDGE_BURST_MS || burst.selection !== selectionVersion) {
    burst = { at: now, selection: selectionVersion, n: burst.n + 1 };
  }
  burst.at = now;
  transact('Nudge', () => {
    for (const { kind, id } of cards) {
      const node = findNode(kind, id);
      moveNode(kind, id, node.x + dx, node.y + dy);
    }
  }, { merge: `nudge:${burst.n}` });
  return true;
}

/** The arrow key's direction as (dx, dy) for a step of `by`. */
export function arrowStep(key, by) {
  return {
    ArrowLeft: [-by, 0], ArrowRight: [by, 0], ArrowUp: [0, -by], ArrowDown: [0, by],
  }[key] ?? null;
}

// ---- all selected at once ----

/** Removes the selected cards (members before buckets): one undo step. */
export function removeCards(cards = selectedCards()) {
  if (cards.length === 0) return;
  const order = { block: 0, capability: 1, package: 2 };
  const sorted = cards.slice().sort((a, b) => order[a.kind] - order[b.kind]);
  transact(cards.length > 1 ? `Remove ${cards.length} cards` : 'Remove', () => {
    for (const { kind, id } of sorted) removeNode(kind, id);
  });
}

/** Moves every selected block and capability into the bucket: one undo step. */
export function moveCardsToBucket(pkgId, cards = selectedCards()) {
  transact('Move to bucket', () => {
    for (const { kind, id } of cards) if (kind !== 'package') assignPackage(kind, id, pkgId);
  });
}

// ---- free places ----

/** The rectangles of shown cards near the world rectangle `around`, leaving out the records in `except`. */
function occupiedNear(around, except) {
  const reach = PLACE_RINGS * PLACE_STEP + NODE_W;
  const out = [];
  for (const [kind, rec] of visibleCards()) {
    if (except.has(rec)) continue;
    if (rec.x > around.x + around.w + reach || rec.x + NODE_W < around.x - reach || rec.y > around.y + around.h + reach) continue;
    out.push(recordRect(kind, rec));
  }
  return out;
}

/**
 * The shift that takes the just-added cards ([{kind, rec}]) to the nearest
 * place where they meet no other card.
 */
export function freePlaceFor(list) {
  const rects = list.map(({ kind, rec }) => recordRect(kind, rec));
  const { left, top, right, bottom } = rectsBounds(rects);
  const except = new Set(list.map(({ rec }) => rec));
  return freeShift(rects, occupiedNear({ x: left, y: top, w: right - left, h: bottom - top }, except));
}

/** Moves the just-added card to the nearest free place (inside the adding step). */
export function moveToFreePlace(kind, rec) {
  const { dx, dy } = freePlaceFor([{ kind, rec }]);
  if (dx || dy) moveNode(kind, rec.id, rec.x + dx, rec.y + dy);
}

// What the user does with several cards at once: choosing them (Shift+click,
// the selection rectangle, all), moving them by the arrow keys, moving them
// into a bucket, removing them; and where new cards find a free place.

import {
  state, selection, selectionVersion, setSelection, isSelected, isCollapsed, findNode, transact, lastStepId,
  moveNode, removeNode, assignPackage, freeShift, rectsBounds, PLACE_RINGS, PLACE_STEP, hooks,
} from '../../model/index.js';
import { recordRect, NODE_W } from '../../canvas/index.js';

const CARD_KINDS = new Set(['block', 'capability', 'package']);

/** The selected cards that exist, as [{kind, id}] (a selected step is no card). */
export function selectedCards() {
  return selection.filter((s) => CARD_KINDS.has(s.kind) && findNode(s.kind, s.id));
}

/** Every card the canvas shows, as [kind, record] (members of collapsed buckets are hidden). */
/** @returns {[string, import('../../model/records.js').Card][]} */
function visibleCards() {
  /** @type {[string, import('../../model/records.js').Card][]} */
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

/** Removes the selected cards (members before buckets): one undo step, named `label`. */
export function removeCards(cards = selectedCards(), label = null) {
  if (cards.length === 0) return;
  const order = { block: 0, capability: 1, package: 2 };
  const sorted = cards.slice().sort((a, b) => order[a.kind] - order[b.kind]);
  transact(label ?? (cards.length > 1 ? `Remove ${cards.length} cards` : 'Remove'), () => {
    for (const { kind, id } of sorted) removeNode(kind, id);
  });
}

/** "a", "a and b", "a, b and c". */
export function listText(parts) {
  if (parts.length <= 1) return parts[0] ?? '';
  return `${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}`;
}

const counted = (n, word) => (n === 1 ? `1 ${word}` : `${n} ${word}s`);

/**
 * What removing the cards takes, in words: their names (two at most, else
 * their count) and the flow steps that go with the blocks ("Order and 2 steps").
 */
export function removalText(cards) {
  const names = cards.map(({ kind, id }) => findNode(kind, id)?.name || 'an unnamed card');
  const blocks = new Set(cards.filter((c) => c.kind === 'block').map((c) => c.id));
  let steps = 0;
  for (const flow of state.flows) for (const s of flow.steps) if (blocks.has(s.blockId)) steps += 1;
  const parts = names.length <= 2 ? names : [counted(names.length, 'card')];
  if (steps > 0) parts.push(counted(steps, 'step'));
  return listText(parts);
}

/**
 * Delete: removes the selected cards as one undo step named after what it
 * takes, and says so ("Deleted Order and 2 steps"); a refused removal says
 * only why (the model's toast).
 */
export function deleteCards(cards = selectedCards()) {
  if (cards.length === 0) return false;
  const what = removalText(cards);
  const gone = new Set(cards.map((c) => c.id));
  const buckets = new Set(cards.filter((c) => c.kind === 'package').map((c) => c.id));
  let moved = 0;
  for (const list of [state.blocks, state.capabilities]) {
    for (const n of list) if (buckets.has(n.packageId) && !gone.has(n.id)) moved += 1;
  }
  const before = lastStepId();
  removeCards(cards, `Delete ${what}`);
  if (lastStepId() === before) return false;
  const home = state.packages[0]?.name;
  hooks.toast(moved > 0 && home ? `Deleted ${what}; ${counted(moved, 'member')} moved to ${home}` : `Deleted ${what}`);
  return true;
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

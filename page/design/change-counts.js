// How many cards a list of changes added, changed, moved and removed, as a
// line people read ("2 added, 1 changed, 1 moved, 1 removed").

const CARDS = new Set(['package', 'block', 'capability']);

/**
 * The counts of the cards' changes: a card renamed or edited counts as
 * changed, one whose place changed as moved (one that did both counts in
 * each). Flows and the project are no cards.
 * @param {import('../model/diff.js').Change[]} changes
 */
export function cardChangeCounts(changes) {
  const counts = { added: 0, changed: 0, moved: 0, removed: 0 };
  for (const c of changes) {
    if (!CARDS.has(c.kind)) continue;
    if (c.change === 'added') counts.added += 1;
    else if (c.change === 'removed') counts.removed += 1;
    else {
      if (c.renamed || c.fields.length > 0) counts.changed += 1;
      if (c.moved) counts.moved += 1;
    }
  }
  return counts;
}

/** What cardChangeText says when no card changed. */
export const NO_CARD_CHANGED = 'no card changed';

/**
 * "2 added, 1 changed, 1 moved, 1 removed" (counts of none left out); NO_CARD_CHANGED for none.
 * @param {import('../model/diff.js').Change[]} changes
 */
export function cardChangeText(changes) {
  const counts = cardChangeCounts(changes);
  const parts = Object.entries(counts).filter(([, n]) => n > 0).map(([what, n]) => `${n} ${what}`);
  return parts.length ? parts.join(', ') : NO_CARD_CHANGED;
}

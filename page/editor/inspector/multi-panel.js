// The inspector's panel for several selected cards: how many, which, and
// what applies to all of them (moving into a bucket, removing).

import { state, findNode } from '../../model/index.js';
import { el } from '../el.js';
import { moveCardsToBucket, removeCards } from '../canvas-input/card-selection.js';

const MARK = { block: '▪', capability: '◇', package: '▣' };
/** Names listed at most; the rest are counted. */
export const NAMES_LISTED = 12;

/** The panel's parts for the cards [{kind, id}] (two or more); `readOnly` in flow mode. */
export function multiPanel(cards, readOnly) {
  const members = cards.filter((c) => c.kind !== 'package');
  const names = cards.slice(0, NAMES_LISTED)
    .map(({ kind, id }) => el('div', { className: 'inherited' }, `${MARK[kind]} ${findNode(kind, id)?.name ?? ''}`));
  if (cards.length > NAMES_LISTED) names.push(el('div', { className: 'empty' }, `and ${cards.length - NAMES_LISTED} more`));
  const parts = [el('h3', {}, `${cards.length} cards selected`), ...names];
  if (readOnly) return [...parts, el('div', { className: 'empty' }, 'Drag one of them to move them all.')];
  if (members.length > 0) {
    const buckets = new Set(members.map(({ kind, id }) => findNode(kind, id)?.packageId));
    const one = buckets.size === 1 ? [...buckets][0] : '';
    parts.push(
      el('label', {}, 'BUCKET'),
      el('select', {
        'data-key': 'bucket',
        on: { change: (e) => { if (e.target.value) moveCardsToBucket(e.target.value, members); } },
      },
      one ? [] : [el('option', { value: '', selected: true }, '— several —')],
      state.packages.map((p) => el('option', { value: p.id, selected: p.id === one }, p.name))),
    );
  }
  parts.push(
    el('div', { className: 'empty' }, 'Drag one of them, or use the arrow keys, to move them all.'),
    el('button', { type: 'button', className: 'delete', on: { click: () => removeCards(cards) } }, `Delete ${cards.length} cards`),
  );
  return parts;
}

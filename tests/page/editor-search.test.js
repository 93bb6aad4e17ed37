// The node search without a page: which cards match (names, any case) and
// in what order Enter visits them, and how the box counts them.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state, addPackage, addBlock, addCapability } from '../../page/model/index.js';
import { fresh } from './model-fixture.js';
import { searchMatches, countText } from '../../page/editor/panels/search.js';

test('matches are the cards whose names hold the query, top to bottom then left to right', () => {
  fresh();
  const pkg = addPackage('Orders', 0, 300);
  assert.ok(pkg);
  addBlock('OrderLine', 500, 0);
  addBlock('order', 100, 0);
  addCapability('Reorder', 100, 600);
  addBlock('Item', 0, 0);
  // WHY: one counter gives every record its id, so an id names one card.
  const names = (q) => searchMatches(q).map(({ id }) => [...state.packages, ...state.blocks, ...state.capabilities]
    .find((r) => r.id === id).name);
  assert.deepEqual(names('order'), ['order', 'OrderLine', 'Orders', 'Reorder']);
  assert.deepEqual(names('line'), ['OrderLine']);
  assert.deepEqual(names('nothing'), []);
  assert.deepEqual(names(''), [], 'no query, no matches');
});

test('the count: how many before Enter, "3 of 12" after', () => {
  const cases = [[0, -1, 'No matches'], [1, -1, '1 match'], [12, -1, '12 matches'], [12, 2, '3 of 12'], [1, 0, '1 of 1']];
  for (const [n, at, want] of cases) assert.equal(countText(n, at), want);
});

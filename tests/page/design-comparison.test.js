// The comparison shown: its changes follow every edit of the document, a
// card's record finds its change, and starting or closing it tells the views.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown } from '../../page/format/index.js';
import {
  state, replaceDocument, subscribe, transact, undo, moveNode, setPropType, changeLines, resetHistory,
} from '../../page/model/index.js';
import { startComparison, closeComparison, comparison, changeOfRecord } from '../../page/design/comparison.js';
import { fixture } from './format-support.js';
import { fresh } from './model-fixture.js';

const SKETCH = fixture('sketch-pad.md');
const byName = (name) => state.blocks.find((b) => b.name === name);

test('the changes follow the edits; a record finds its change; close and start tell the views', () => {
  fresh();
  replaceDocument(parseMarkdown(SKETCH));
  resetHistory();
  const told = [];
  const stop = subscribe((n) => { if (n.type === 'view') told.push(n.what); });
  assert.equal(comparison(), null);
  assert.equal(changeOfRecord(byName('Circle')), null, 'no comparison, no change');

  startComparison(parseMarkdown(SKETCH), { label: 'since save', source: 'saved' });
  assert.deepEqual(told, ['changes']);
  assert.deepEqual({ ...comparison(), before: null }, { label: 'since save', source: 'saved', before: null, changes: [] });

  transact('Move', () => moveNode('block', byName('Circle').id, 320, 500));
  transact('Type', () => setPropType(byName('Circle').id, 0, 'string'));
  const circle = changeOfRecord(byName('Circle'));
  assert.equal(circle.after, byName('Circle'));
  assert.deepEqual(changeLines(comparison().changes), ['> block Circle moved 300, 480 → 320, 500', '~ block Circle: prop radius: number → string']);
  assert.equal(changeOfRecord(byName('Shape')), null, 'an unchanged card has none');
  undo();
  assert.deepEqual(changeLines(comparison().changes), ['> block Circle moved 300, 480 → 320, 500'], 'undo is followed too');

  closeComparison();
  closeComparison();
  assert.deepEqual(told, ['changes', 'changes'], 'a second close says nothing');
  assert.equal(comparison(), null);
  assert.equal(changeOfRecord(byName('Circle')), null);
  stop();
});

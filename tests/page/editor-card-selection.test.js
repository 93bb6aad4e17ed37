// Several cards at once, without a page: what a selection rectangle takes,
// Shift+click toggling, nudges growing one undo step, removal together.

import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, selection, setSelected, undo, undoLabel, addPackage, addBlock, addCapability, resetHistory,
} from '../../page/model/index.js';
import { fresh } from './model-fixture.js';
import {
  cardsInRect, toggleCard, selectAllCards, nudgeSelection, removeCards, NUDGE_BURST_MS, removalText, listText,
} from '../../page/editor/canvas-input/card-selection.js';
import { addFlow, addStep } from '../../page/model/index.js';

let n;
beforeEach(() => {
  fresh();
  // Zero at the origin holds them all; blocks are 54 high, 210 wide.
  const zero = addPackage('Zero', 0, 0);
  n = {
    zero,
    a: addBlock('A', 300, 0),
    b: addBlock('B', 300, 100),
    cap: addCapability('Cap', 600, 0),
  };
  resetHistory();
});

const names = (list) => list.map((s) => [...state.blocks, ...state.capabilities, ...state.packages].find((r) => r.id === s.id).name).sort();

test('a rectangle takes the shown cards lying wholly inside it', () => {
  const cases = [
    ['around A and B', { x: 290, y: -10, w: 230, h: 170 }, ['A', 'B']],
    ['cutting B', { x: 290, y: -10, w: 230, h: 150 }, ['A']],
    ['everything', { x: -10, y: -10, w: 900, h: 300 }, ['A', 'B', 'Cap', 'Zero']],
    ['empty canvas', { x: 1000, y: 1000, w: 50, h: 50 }, []],
  ];
  for (const [what, r, want] of cases) assert.deepEqual(names(cardsInRect(r)), want, what);
  ui.collapsed.add(n.zero.id);
  assert.deepEqual(names(cardsInRect({ x: -10, y: -10, w: 900, h: 300 })), ['Zero'], 'members of a collapsed bucket hide');
  ui.collapsed.clear();
});

test('Shift+click adds and takes out; a selected step gives way; all selects every shown card', () => {
  setSelected({ kind: 'step', id: 's_9' });
  toggleCard('block', n.a.id);
  toggleCard('capability', n.cap.id);
  assert.deepEqual(names(selection), ['A', 'Cap']);
  toggleCard('block', n.a.id);
  assert.deepEqual(names(selection), ['Cap']);
  selectAllCards();
  assert.deepEqual(names(selection), ['A', 'B', 'Cap', 'Zero']);
});

test('a burst of nudges is one undo step; a pause or another selection starts the next', async () => {
  toggleCard('block', n.a.id);
  toggleCard('block', n.b.id);
  for (const [dx, dy] of [[10, 0], [10, 0], [0, -1]]) nudgeSelection(dx, dy);
  assert.deepEqual([n.a.x, n.a.y, n.b.x, n.b.y], [320, -1, 320, 99]);
  assert.equal(undoLabel(), 'Nudge');
  undo();
  assert.deepEqual([n.a.x, n.a.y, n.b.x, n.b.y], [300, 0, 300, 100]);
  assert.equal(undoLabel(), null, 'the burst was the only step');

  nudgeSelection(10, 0);
  setSelected({ kind: 'block', id: n.a.id });
  nudgeSelection(10, 0);
  await new Promise((r) => setTimeout(r, NUDGE_BURST_MS + 50));
  nudgeSelection(10, 0);
  assert.equal(n.a.x, 330);
  undo();
  assert.equal(n.a.x, 320, 'after a pause, a step of its own');
  undo();
  assert.deepEqual([n.a.x, n.b.x], [310, 310], 'another selection, a step of its own');
  setSelected(null);
  assert.equal(nudgeSelection(10, 0), false, 'nothing selected, nothing nudged');
});

test('selected cards go together in one step, members before their bucket', () => {
  selectAllCards();
  removeCards();
  assert.deepEqual([state.blocks.length, state.capabilities.length, state.packages.length], [0, 0, 1],
    'the last bucket stays');
  undo();
  assert.deepEqual([state.blocks.length, state.capabilities.length, state.packages.length], [2, 1, 1]);
  assert.deepEqual(names(selection), ['A', 'B', 'Cap', 'Zero'], 'undo brings the selection back');
});

test('what a removal takes, in words: names (two at most), then the steps of the blocks', () => {
  const flow = addFlow('F');
  addStep(flow.id, n.a.id);
  addStep(flow.id, n.a.id);
  addStep(flow.id, n.b.id);
  const card = (r, kind = 'block') => ({ kind, id: r.id });
  const cases = [
    [[card(n.a)], 'A and 2 steps'],
    [[card(n.b)], 'B and 1 step'],
    [[card(n.cap, 'capability')], 'Cap'],
    [[card(n.a), card(n.cap, 'capability')], 'A, Cap and 2 steps'],
    [[card(n.zero, 'package'), card(n.cap, 'capability')], 'Zero and Cap'],
    [[card(n.a), card(n.b), card(n.cap, 'capability')], '3 cards and 3 steps'],
  ];
  for (const [cards, want] of cases) assert.equal(removalText(cards), want);
  assert.deepEqual([[], ['x'], ['x', 'y'], ['x', 'y', 'z']].map(listText), ['', 'x', 'x and y', 'x, y and z']);
});

// Another version merged into the design (an assistant's turn, the file
// changed elsewhere): the user's edits stay, the merge is one undo step, the
// Changes view shows what came from the other version, a failed merge
// changes nothing; and the conflicts it leaves (or a file's conflict blocks
// bring), each resolved as one undo step, with no marker written once all
// are resolved.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, undo, redo, undoLabel, revision, isModified, markSaved, addProp, moveNode, renameNode, removeNode,
} from '../../page/model/index.js';
import { applyDocument, serializeMarkdown } from '../../page/format/index.js';
import { arriveMerged } from '../../page/editor/document/open.js';
import { conflicts, conflictOfRecord, resolveConflict } from '../../page/design/conflicts.js';
import { comparison } from '../../page/design/comparison.js';
import { documentProblems } from '../../page/design/problems.js';
import { cardChangeText } from '../../page/design/change-counts.js';
import { fresh } from './model-fixture.js';

const BASE = [
  '# Shop', '',
  '## Bucket: Core', 'position: 0, 0', '',
  '## Block: Order', 'bucket: Core', 'position: 40, 100', 'props:', '- total: number', '',
  '## Block: Cart', 'bucket: Core', 'position: 300, 100', '',
  '## Block: Legacy', 'bucket: Core', 'position: 600, 100', '',
].join('\n');

const block = (name) => state.blocks.find((b) => b.name === name) ?? null;
const propsOf = (name) => block(name)?.props.map((p) => `${p.name}: ${p.type}`);

/** The design read from BASE as opened from a file: saved, one undo step. */
function opened(text = BASE) {
  const toasts = fresh();
  applyDocument(text);
  markSaved();
  return toasts;
}

test('a merge keeps the user\'s edits, takes theirs, is one undo step and shows theirs\' changes', () => {
  const toasts = opened();
  // The user's edits since the base: a prop on Order, Cart moved.
  addProp(block('Order').id, { name: 'note', type: 'string' });
  moveNode('block', block('Cart').id, 320, 140);
  const mine = serializeMarkdown();
  const cartId = block('Cart').id;
  // Theirs: Legacy removed, Invoice added, Order's total changed, Cart renamed Basket.
  const theirs = BASE.replace('- total: number', '- total: string')
    .replace('## Block: Legacy\nbucket: Core\nposition: 600, 100\n', '## Block: Invoice\nbucket: Core\nposition: 600, 300\nprops:\n- due: string\n- paid: bool\n')
    .replace('## Block: Cart', '## Block: Basket');
  const at = revision;
  const result = arriveMerged(BASE, theirs, 'Assistant edit', { source: 'assistant', said: () => 'merged' });

  assert.deepEqual(result.conflicts, []);
  assert.equal(revision, at + 1, 'one change');
  assert.equal(undoLabel(), 'Assistant edit');
  assert.deepEqual(state.blocks.map((b) => b.name).sort(), ['Basket', 'Invoice', 'Order']);
  assert.deepEqual(propsOf('Order'), ['total: string', 'note: string']);
  assert.equal(block('Basket').id, cartId, 'a record kept by the merge keeps its id');
  assert.deepEqual([block('Basket').x, block('Basket').y], [320, 140], 'the user\'s move stays');
  assert.equal(isModified(), true, 'the merged design is unsaved');
  assert.equal(toasts.at(-1), 'merged');

  // The Changes view: only what came from theirs.
  const cmp = comparison();
  assert.equal(cmp.source, 'assistant');
  assert.deepEqual(cmp.changes.map((c) => `${c.change} ${c.name}${c.renamed ? ` (was ${c.oldName})` : ''}`),
    ['changed Basket (was Cart)', 'added Invoice', 'removed Legacy', 'changed Order']);
  assert.equal(cardChangeText(cmp.changes), '1 added, 2 changed, 1 removed');

  // One undo takes the whole merge back, the user's edits standing.
  undo();
  assert.equal(serializeMarkdown(), mine);
  redo();
  assert.deepEqual(propsOf('Order'), ['total: string', 'note: string']);
});

test('a merge that fails changes nothing and says why', () => {
  const cases = [
    ['theirs is no design', BASE, 'just some words', /^Merge failed: the new version: no buckets/],
    ['theirs is binary', BASE, 'a\0b', /^Merge failed: the new version is not a text file/],
    ['the base is no design', '', BASE, /^Merge failed: the earlier version: no buckets/],
  ];
  for (const [what, base, theirs, said] of cases) {
    const toasts = opened();
    addProp(block('Order').id, { name: 'note', type: 'string' });
    const text = serializeMarkdown();
    const at = revision;
    assert.equal(arriveMerged(base, theirs, 'Merge'), null, what);
    assert.equal(revision, at, what);
    assert.equal(serializeMarkdown(), text, what);
    assert.equal(undoLabel(), 'Add prop', what);
    assert.match(toasts.at(-1), said, what);
  }
});

test('conflicts of a merge: listed by field, each choice one undo step, marks on their cards', () => {
  const cases = [
    // [what, the user's edit, theirs' text, the row's field, after Keep mine, after Take theirs]
    ['the same prop changed on both sides',
      () => addProp(block('Order').id, { name: 'note', type: 'string' }),
      BASE.replace('- total: number', '- total: number\n- note: bool'), 'prop note',
      () => assert.deepEqual(propsOf('Order'), ['total: number', 'note: string']),
      () => assert.deepEqual(propsOf('Order'), ['total: number', 'note: bool'])],
    ['a card changed here and removed there',
      () => renameNode('block', block('Legacy').id, 'Old'),
      BASE.replace('## Block: Legacy\nbucket: Core\nposition: 600, 100\n', ''), 'node',
      () => assert.ok(block('Old')),
      () => assert.equal(block('Old'), null)],
    ['a card removed there that a prop added here names',
      () => addProp(block('Order').id, { name: 'old', type: 'struct', refId: block('Legacy').id, refKind: 'block' }),
      BASE.replace('## Block: Legacy\nbucket: Core\nposition: 600, 100\n', ''), 'node',
      () => assert.equal(block('Order').props[1].refId, block('Legacy')?.id),
      () => assert.equal(block('Legacy'), null)],
  ];
  for (const [what, edit, theirs, field, mine, taken] of cases) {
    for (const choice of /** @type {const} */ (['mine', 'theirs'])) {
      opened();
      edit();
      const result = arriveMerged(BASE, theirs, 'Merge');
      assert.equal(result.conflicts.length, 1, what);
      const [row] = conflicts();
      assert.equal(row.field, field, what);
      const card = state.blocks.find((b) => b.id === row.id);
      assert.equal(conflictOfRecord(card)?.field, field, `${what}: the card carries the conflict`);
      assert.equal(conflictOfRecord(block('Cart')), null, what);
      assert.match(serializeMarkdown(), /^<{7} ours$/m, `${what}: unresolved, Save keeps theirs in a block`);

      const before = serializeMarkdown();
      assert.equal(resolveConflict(row, choice), true, what);
      assert.equal(undoLabel(), choice === 'mine' ? 'Keep mine' : 'Take theirs', what);
      (choice === 'mine' ? mine : taken)();
      assert.deepEqual(conflicts(), [], what);
      assert.doesNotMatch(serializeMarkdown(), /<{7}|>{7}/, `${what}: resolved, no marker`);
      assert.equal(resolveConflict(row, choice), false, `${what}: a row resolved is gone`);
      undo();
      assert.equal(serializeMarkdown(), before, `${what}: undo brings the conflict back`);
      assert.equal(conflicts().length, 1, what);
    }
  }
});

test('theirs\' steps on a card removed here wait for the card: taken back first, they stand on it', () => {
  const flow = '\n## Flow: Buy\nsteps:\n- 1 @ Order: pay\n';
  const toasts = opened(BASE + flow);
  removeNode('block', block('Legacy').id);
  const theirs = BASE + flow + '- 2 < 1 @ Legacy: archive\n';
  arriveMerged(BASE + flow, theirs, 'Merge');
  const row = (field) => conflicts().find((r) => r.field === field);
  assert.deepEqual(conflicts().map((r) => r.field).sort(), ['node', 'steps']);

  const before = serializeMarkdown();
  resolveConflict(row('steps'), 'theirs');
  assert.match(toasts.at(-1), /^Refused: theirs' steps of Flow Buy needs Block Legacy, which is not in the design/);
  assert.equal(serializeMarkdown(), before, 'nothing changed');
  assert.equal(undoLabel(), 'Merge');

  resolveConflict(row('node'), 'theirs');
  resolveConflict(row('steps'), 'theirs');
  assert.deepEqual(conflicts(), []);
  assert.match(serializeMarkdown(), /^- 2 < 1 @ Legacy: archive$/m, 'the step stands on the card taken back');
});

test('a file with conflict blocks lists them; Take theirs and Keep mine leave no marker', () => {
  const conflicted = [
    '# Shop', '',
    '## Bucket: Core', 'position: 0, 0', '',
    '<<<<<<< ours',
    '## Block: Line', 'bucket: Core', 'position: 0, 300', 'props:', '- qty: string',
    '=======',
    '## Block: Line', 'bucket: Core', 'position: 0, 300', 'props:', '- qty: bool', '- price: number',
    '>>>>>>> theirs', '',
    '## Block: Order', 'bucket: Core', 'position: 0, 100', 'props:', '- lines: array(Line)', '',
    '<<<<<<< ours',
    '=======',
    '## Block: Gone', 'bucket: Core', 'position: 300, 300',
    '>>>>>>> theirs', '',
  ].join('\n');
  opened(conflicted);
  const orderId = block('Order').id;
  assert.deepEqual(conflicts().map((r) => [r.name, r.field]), [['Line', 'section'], ['Gone', 'section']]);
  assert.equal(conflictOfRecord(block('Line')).name, 'Line');
  assert.equal(documentProblems().list.filter((p) => p.message.startsWith('unresolved merge conflict')).length, 2);

  resolveConflict(conflicts()[0], 'theirs');
  assert.equal(undoLabel(), 'Take theirs');
  assert.deepEqual(propsOf('Line'), ['qty: bool', 'price: number']);
  assert.equal(block('Order').id, orderId, 'the other records keep their ids');
  assert.equal(block('Order').props[0].refId, block('Line').id, 'a reference to the node taken follows it');
  assert.deepEqual(conflicts().map((r) => r.name), ['Gone']);

  resolveConflict(conflicts()[0], 'mine');
  assert.equal(block('Gone'), null);
  assert.deepEqual(conflicts(), []);
  assert.deepEqual(documentProblems().list.filter((p) => p.message.startsWith('unresolved')), [],
    'the blocks\' notes go with their conflicts');
  const saved = serializeMarkdown();
  assert.doesNotMatch(saved, /<{7}|={7}|>{7}/);
  assert.match(saved, /## Block: Line\nbucket: Core\nposition: 0, 300\nprops:\n- qty: bool\n- price: number\n/);

  // Taking theirs where ours has no section brings theirs' node in.
  opened(conflicted);
  resolveConflict(conflicts()[1], 'theirs');
  assert.deepEqual([block('Gone')?.x, block('Gone')?.y], [300, 300]);
  assert.deepEqual(propsOf('Line'), ['qty: string'], 'the other conflict stays as read');
  assert.equal(conflicts().length, 1);
  undo();
  assert.equal(block('Gone'), null);
  assert.equal(conflicts().length, 2);
});

test('the counts of the cards\' changes name only what happened', () => {
  const mk = (change, kind, extra = {}) => ({ change, kind, renamed: false, moved: null, fields: [], ...extra });
  const moved = { from: { x: 0, y: 0 }, to: { x: 1, y: 1 } };
  const cases = [
    [[], 'no card changed'],
    [[mk('added', 'block'), mk('added', 'capability'), mk('changed', 'block', { fields: [{}] }),
      mk('changed', 'package', { moved }), mk('removed', 'block')], '2 added, 1 changed, 1 moved, 1 removed'],
    [[mk('changed', 'block', { renamed: true, moved })], '1 changed, 1 moved'],
    [[mk('added', 'flow'), mk('changed', 'project', { fields: [{}] })], 'no card changed'],
  ];
  for (const [changes, want] of cases) assert.equal(cardChangeText(changes), want);
});

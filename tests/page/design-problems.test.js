// The problems of the current document: the reader's notes of the text last
// read, standing until what they concern is edited, and the checks of
// `tarvio check`, following every change; undo brings back the notes of the
// document it brings back. Texts that are no design are refused.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, undo, setParent, setPropType, renameNode, moveNode, undoLabel, addProp,
} from '../../page/model/index.js';
import {
  applyDocument, newDocument, serializeMarkdown, DocumentRefused, noteWritten,
} from '../../page/format/index.js';
import {
  documentProblems, settleProblems, shownProblems, cardProblems,
} from '../../page/design/index.js';
import { textOfBytes } from '../../page/editor/texts.js';
import { fresh } from './model-fixture.js';

const SHOP = [
  '# Shop', '', '## Block: Entity', '',
  '## Block: Order', 'extends: Entiti', 'props:', '- total: money', '',
  '## Block: Order', '',
].join('\n');

const listed = () => documentProblems().list.map((p) => [p.line, p.place?.record.name ?? p.place?.kind ?? null, p.message]);

test('read notes and checks, by line, each with what it concerns', () => {
  fresh();
  newDocument();
  applyDocument(SHOP);
  const [entity, order, twin] = state.blocks;
  assert.deepEqual(listed(), [
    [5, 'Order', 'another block named Order follows on line 10, and every reference to the name means that one'],
    [6, 'Order', 'no block named Entiti to extend'],
    [8, 'Order', 'type money is none of string, number, bool, struct, array, map; it is kept as written'],
  ]);
  assert.equal(documentProblems().byCard.get(order).length, 3);
  assert.equal(documentProblems().byCard.get(twin), undefined);
  // A move changes no problem: what was found is kept, not worked out again.
  const found = documentProblems();
  moveNode('block', order.id, 500, 500);
  assert.equal(documentProblems(), found);

  // Acting on a record settles the reader's notes on it; checks follow the change.
  setParent(order.id, entity.id);
  setPropType(order.id, 0, 'number');
  renameNode('block', twin.id, 'Invoice');
  assert.deepEqual(listed(), []);
  // Undo brings each back: the name given twice, the unknown type, and with
  // the parent gone again the reader's note stands again.
  const firstWords = () => listed().map((p) => p[2].split(' ').slice(0, 3).join(' '));
  undo();
  assert.deepEqual(firstWords(), ['another block named']);
  undo();
  assert.deepEqual(firstWords(), ['another block named', 'type money is']);
  undo();
  assert.deepEqual(firstWords(), ['another block named', 'no block named', 'type money is']);
});

test('the shown problems change only when settled, so an edit does not wait for the checks', () => {
  fresh();
  newDocument();
  applyDocument(SHOP);
  settleProblems();
  const entity = state.blocks[0];
  const shown = shownProblems();
  assert.deepEqual(cardProblems(entity), []);
  addProp(entity.id, { name: 'id', type: 'uuid' });
  assert.equal(shownProblems(), shown, 'an edit leaves the shown problems as they were');
  assert.deepEqual(cardProblems(entity), []);
  assert.equal(settleProblems(), true);
  assert.match(cardProblems(entity).join(), /type uuid is none of/);
  assert.equal(settleProblems(), false, 'nothing new to settle');
});

test('undoing a read brings back the notes of the document before it; New forgets them', () => {
  fresh();
  newDocument();
  applyDocument(SHOP);
  applyDocument('## Block: Fine\n', 'Import');
  assert.deepEqual(listed(), []);
  undo();
  assert.equal(listed().length, 3);
  newDocument();
  assert.deepEqual(listed(), []);
});

test('texts and bytes that are no design are refused, and the document stays', () => {
  fresh();
  newDocument();
  applyDocument(SHOP);
  const before = serializeMarkdown();
  for (const text of ['', '   \n\n', 'just some words\n# A title alone\n']) {
    assert.throws(() => applyDocument(text, 'Import'), (e) => e instanceof DocumentRefused
      && e.message === 'no buckets, blocks, capabilities or flows found', JSON.stringify(text));
  }
  assert.equal(serializeMarkdown(), before);
  assert.equal(undoLabel(), 'Open');
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
  for (const bytes of [png, Uint8Array.from([0x41, 0, 0x42]), Uint8Array.from([0xc3, 0x28])]) {
    assert.throws(() => textOfBytes(bytes), (e) => e instanceof DocumentRefused && e.message === 'not a text file');
  }
  assert.equal(textOfBytes(new TextEncoder().encode('## Block: Ä\n')), '## Block: Ä\n');
  // An agent may still start a design from an empty file.
  applyDocument('', 'Read the file', null, { anyText: true });
  assert.deepEqual(state.blocks, []);
});

const KEEPS = [
  '# Keeps', '', '## Bucket: Core', '', '## Block: Base', '',
  '## Block: Order', 'extend: Base', 'status: draft', 'props:', '- id: string', '', '- lost: number', '',
].join('\n');

test('kept lines and misspelt keys stay problems while they are there, also after the node is edited', () => {
  fresh();
  newDocument();
  applyDocument(KEEPS);
  const order = state.blocks.find((b) => b.name === 'Order');
  const expected = [
    [8, 'Order', 'unknown key `extend:`; did you mean `extends:`?'],
    [13, 'Order', 'list item ignored: no "props:", "methods:" or "steps:" list is open here (a blank line or another key ends a list)'],
  ];
  assert.deepEqual(listed(), expected, 'status: draft is an extra, not reported');
  // WHY: a rename is an edit of the node, which settles other notes of the reader.
  renameNode('block', order.id, 'Purchase');
  assert.deepEqual(listed(), expected.map(([line, , message]) => [line, 'Purchase', message]));
  assert.deepEqual(documentProblems().byCard.get(order).length, 2);
});

test('after a save rewrote the file, the problems name the lines of the text written', () => {
  fresh();
  newDocument();
  applyDocument(KEEPS);
  addProp(state.blocks.find((b) => b.name === 'Base').id, { name: 'a', type: 'string' });
  const written = serializeMarkdown();
  noteWritten(written);
  const lines = written.split('\n');
  const rows = listed();
  assert.deepEqual(rows.map(([line, , message]) => [lines[line - 1], message.split(':')[0]]), [
    ['- lost: number', 'list item ignored'],
    ['extend: Base', 'unknown key `extend'],
  ]);
  // The records are the document's own, so a click still finds the block.
  assert.deepEqual(rows.map((r) => r[1]), ['Order', 'Order']);
});

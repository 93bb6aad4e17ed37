// Transactions and the undo history: every kind of edit is undone to the very
// text and records it started from and redone to the ones it made; typing
// and drags grow one step; a failing change leaves nothing behind; the
// selection, the current file and the saved state follow undo and redo.

import test from 'node:test';
import assert from 'node:assert/strict';
import * as m from '../../page/model/index.js';
import { applyDocument, newDocument, serializeMarkdown } from '../../page/format/index.js';
import { tryConnect } from '../../page/editor/canvas-input/gestures.js';
import { fixture } from './format-support.js';
import { fresh } from './model-fixture.js';

const {
  state, transact, undo, redo, undoLabel, resetHistory, hasUnrecordedChanges, isModified, markSaved,
} = m;

/** The whole document with its ids, as plain data. */
function dump() {
  return JSON.stringify(state, (k, v) => (v instanceof Map ? [...v] : v));
}

const byName = (list, name) => list.find((r) => r.name === name);
const block = (name) => byName(state.blocks, name);
const cap = (name) => byName(state.capabilities, name);
const bucket = (name) => byName(state.packages, name);
const flow = (name) => byName(state.flows, name);

/** The rich design, current, with a fresh history. */
function start() {
  const toasts = fresh();
  applyDocument(fixture('rich-design.md'));
  resetHistory();
  return toasts;
}

const EDITS = {
  'add a block': () => m.addBlock('Fresh', 5, 6),
  'add a capability': () => m.addCapability('Port'),
  'add a bucket': () => m.addPackage('Side', 1, 2),
  'remove a bucket with members': () => m.removePackage(bucket('Core').id),
  'move a node to a bucket': () => m.assignPackage('block', block('Base').id, bucket('Edge').id),
  'remove a block with children, pairs and steps': () => m.removeNode('block', block('Part').id),
  'remove a capability with pairs': () => m.removeNode('capability', cap('Store').id),
  'set a parent': () => m.setParent(block('Part').id, block('Base').id),
  'clear a parent': () => m.setParent(block('Record').id, null),
  'add an implementation': () => m.addImpl(block('Record').id, cap('Api').id),
  'remove an implementation': () => m.removeImpl(block('Part').id, cap('Api').id),
  'rename a node': () => m.renameNode('capability', cap('Api').id, 'Gateway'),
  'edit a node text': () => m.setNodeText('package', bucket('Edge').id, 'notes', 'outer'),
  'move a node': () => m.moveNode('block', block('Base').id, 120.5, -8),
  'edit the project': () => m.setProjectText('title', 'Renamed'),
  'add a prop': () => m.addProp(block('Base').id, { name: 'extra' }),
  'remove a prop': () => m.removeProp(block('Record').id, 1),
  'rename a prop': () => m.renameProp(block('Record').id, 0, 'named'),
  'change a type, dropping its reference': () => m.setPropType(block('Record').id, 2, 'string'),
  'point a reference': () => m.setPropTarget(block('Record').id, 3, { refId: block('Base').id }),
  'replace the props': () => m.setProps(block('Base').id, [{ name: 'only', type: 'number' }]),
  'add a method': () => m.addMethod(cap('Store').id, 'drop(): void'),
  'remove a method': () => m.removeMethod(cap('Api').id, 0),
  'edit a method': () => m.setMethod(cap('Api').id, 1, 'Record()'),
  'replace the methods': () => m.setMethods(cap('Store').id, []),
  'add a flow': () => m.addFlow('Third'),
  'remove a flow': () => m.removeFlow(flow('Save').id),
  'edit a flow': () => m.setFlowText(flow('Save').id, 'color', '#000000'),
  'add a step': () => m.addStep(flow('Empty').id, block('Base').id),
  'remove a step with children': () => m.removeStep(flow('Save').id, flow('Save').steps[1].id),
  'chain a step': () => m.setStepFrom(flow('Save').id, flow('Save').steps[3].id, flow('Save').steps[2].id),
  'change the calls': () => m.setStepCalls(flow('Save').id, flow('Save').steps[0].id, []),
  'edit an action': () => m.setStepAction(flow('Save').id, flow('Save').steps[2].id, 'finish'),
  'edit a note': () => m.setStepNotes(flow('Save').id, flow('Save').steps[0].id, ''),
  'link: extends': () => tryConnect('block', block('Part').id, 'block', block('Record').id),
  'link: implements': () => tryConnect('capability', cap('Api').id, 'block', block('Base').id),
  'link: into a bucket': () => tryConnect('block', block('Record').id, 'package', bucket('Edge').id),
  'a command of several edits': () => transact('Add block', () => {
    const b = m.addBlock('Many');
    m.addProp(b.id, { name: 'x' });
    m.setSelected({ kind: 'block', id: b.id });
  }),
  'change a block, then remove it': () => transact('Remove', () => {
    m.renameNode('block', block('Base').id, 'Gone');
    m.removeNode('block', block('Gone').id);
  }),
  New: () => newDocument(),
  Open: () => applyDocument(fixture('sketch-pad.md'), 'Open'),
  "the assistant's edit": () => applyDocument(`${serializeMarkdown()}\n## Block: Added\nposition: 1, 2\n`, 'Assistant edit'),
};

test('every kind of edit is one step that undo and redo replay exactly', () => {
  for (const [name, edit] of Object.entries(EDITS)) {
    start();
    const beforeText = serializeMarkdown();
    const beforeDump = dump();
    edit();
    const afterText = serializeMarkdown();
    const afterDump = dump();
    assert.notEqual(afterDump, beforeDump, `${name}: changes the document`);
    assert.equal(hasUnrecordedChanges(), false, `${name}: recorded`);
    assert.equal(m.historySize().undo, 1, `${name}: one step`);
    assert.equal(undo(), true, name);
    assert.equal(serializeMarkdown(), beforeText, `${name}: undo`);
    assert.equal(dump(), beforeDump, `${name}: undo restores the records`);
    assert.equal(redo(), true, name);
    assert.equal(serializeMarkdown(), afterText, `${name}: redo`);
    assert.equal(dump(), afterDump, `${name}: redo restores the records`);
    undo();
    assert.equal(dump(), beforeDump, `${name}: undo again`);
    assert.equal(hasUnrecordedChanges(), false, `${name}: nothing left over`);
  }
});

test('a sequence of edits unwinds step by step and winds up again', () => {
  start();
  const texts = [serializeMarkdown()];
  for (const name of ['add a block', 'remove a block with children, pairs and steps', 'rename a node', 'Open', 'move a node']) {
    try {
      EDITS[name]();
    } catch {
      // Some edits name records the previous one removed: they change nothing.
    }
    if (serializeMarkdown() !== texts.at(-1)) texts.push(serializeMarkdown());
  }
  for (let i = texts.length - 2; i >= 0; i--) {
    undo();
    assert.equal(serializeMarkdown(), texts[i]);
  }
  assert.equal(undo(), false, 'nothing more to undo');
  for (let i = 1; i < texts.length; i++) {
    redo();
    assert.equal(serializeMarkdown(), texts[i]);
  }
  assert.equal(redo(), false);
});

test('refusals and edits that change nothing make no step', () => {
  const toasts = start();
  const revision = m.revision;
  m.setParent(block('Base').id, block('Record').id);
  m.removePackage('p_404');
  m.renameNode('block', block('Base').id, 'Base');
  transact('Nothing', () => {});
  m.setSelected({ kind: 'block', id: block('Base').id });
  m.setViewMode('flow');
  m.setViewMode('arch');
  assert.deepEqual(toasts, ['Refused: would create inheritance cycle']);
  assert.equal(m.revision, revision, 'view state is no document change');
  assert.equal(undoLabel(), null);
});

test('typing and drags grow one step per visit; another change starts a new one', () => {
  start();
  const id = block('Base').id;
  for (const text of ['B', 'Ba', 'Bas', 'Bask']) transact('Rename', () => m.renameNode('block', id, text), { merge: 'field:1' });
  for (const x of [1, 2, 3]) transact('Move', () => m.moveNode('block', id, x, x), { merge: 'drag:1' });
  transact('Rename', () => m.renameNode('block', id, 'Basket'), { merge: 'field:2' });
  m.closeStep();
  transact('Rename', () => m.renameNode('block', id, 'Baskets'), { merge: 'field:2' });
  assert.equal(m.historySize().undo, 4);
  undo();
  assert.equal(block('Basket')?.id, id);
  undo();
  undo();
  assert.deepEqual([block('Bask').x, block('Bask').y], [100, 100]);
  undo();
  assert.equal(block('Base').id, id);
});

test('work that finishes later joins its step while that step is still the last one', () => {
  start();
  const id = block('Base').id;
  const before = dump();
  transact('Rename', () => m.renameNode('block', id, 'Root'));
  const step = m.lastStepId();
  transact('Later', () => m.moveNode('block', id, 5, 6), { amend: step });
  assert.equal(m.historySize().undo, 1);
  assert.equal(undoLabel(), 'Rename');
  undo();
  assert.equal(dump(), before, 'one undo takes back both');
  redo();
  assert.deepEqual([block('Root').x, block('Root').y], [5, 6]);

  // Once another step followed, the late work is a step of its own.
  transact('Rename', () => m.renameNode('block', id, 'Stem'));
  transact('Other', () => m.renameNode('block', id, 'Trunk'));
  const was = m.historySize().undo;
  transact('Later', () => m.moveNode('block', id, 7, 8), { amend: step });
  assert.equal(m.historySize().undo, was + 1);
  assert.equal(undoLabel(), 'Later');
});

test('a change that fails half way is taken back whole', () => {
  start();
  const before = dump();
  const revision = m.revision;
  assert.throws(() => transact('Broken', () => {
    m.addBlock('Half');
    m.removeNode('capability', cap('Api').id);
    throw new Error('boom');
  }), /boom/);
  assert.equal(dump(), before);
  assert.equal(m.revision, revision);
  assert.equal(undoLabel(), null);
});

test('undo and redo bring the selection back to what the step changed', () => {
  start();
  const base = block('Base');
  m.setSelected({ kind: 'block', id: base.id });
  m.removeNode('block', base.id);
  assert.equal(m.selected, null);
  undo();
  assert.deepEqual(m.selected, { kind: 'block', id: base.id });
  redo();
  assert.equal(m.selected, null);
  const added = transact('Add block', () => {
    const b = m.addBlock('Selected');
    m.setSelected({ kind: 'block', id: b.id });
    return b;
  });
  undo();
  assert.equal(m.selected, null, 'the added block is gone, so is its selection');
  redo();
  assert.deepEqual(m.selected, { kind: 'block', id: added.id });
});

test('several selected cards: removing one takes it out, undo brings back the whole selection', () => {
  start();
  const a = block('Loop1');
  const b = block('Part');
  const both = [{ kind: 'block', id: a.id }, { kind: 'block', id: b.id }];
  m.setSelection([...both, both[0]]);
  assert.deepEqual([m.selection, m.selected, m.isSelected('block', b.id)], [both, null, true], 'repeats count once');
  m.removeNode('block', a.id);
  assert.deepEqual([m.selection, m.selected], [[both[1]], both[1]], 'the one left is the selected thing');
  undo();
  assert.deepEqual(m.selection, both);
  redo();
  assert.deepEqual(m.selection, [both[1]]);
});

test('New and Open take the current file with them; saved state follows the history', () => {
  start();
  let file = 'a.md';
  m.trackValue('file', () => file, (v) => { file = v; });
  m.installHooks({ setCurrentFile: (v) => { file = v; } });
  markSaved();
  assert.equal(isModified(), false);
  m.renameNode('block', block('Base').id, 'Root');
  assert.equal(isModified(), true);
  undo();
  assert.equal(isModified(), false, 'undone back to the saved document');
  redo();
  newDocument();
  assert.equal(file, null);
  undo();
  assert.equal(file, 'a.md');
  assert.equal(block('Root')?.name, 'Root');
  markSaved();
  undo();
  redo();
  assert.equal(isModified(), false);
  m.addBlock('Late');
  undo();
  assert.equal(isModified(), false);
  m.resetHooks();
});

test('the history keeps its newest steps and forgets the oldest', () => {
  start();
  const id = block('Base').id;
  for (let i = 0; i < m.HISTORY_STEPS + 20; i++) m.moveNode('block', id, i, 0);
  assert.equal(m.historySize().undo, m.HISTORY_STEPS);
  let undone = 0;
  while (undo()) undone++;
  assert.equal(undone, m.HISTORY_STEPS);
  assert.equal(block('Base').x, 19);
});

test('each transaction sends one change notice with a new revision', () => {
  start();
  const seen = [];
  const stop = m.subscribe((n) => { if (n.type === 'document') seen.push([n.revision, n.label, n.origin]); });
  const r = m.revision;
  transact('Add block', () => { m.addBlock('A'); m.addBlock('B'); }, { origin: 'test' });
  undo();
  redo();
  stop();
  assert.deepEqual(seen, [[r + 1, 'Add block', 'test'], [r + 2, 'Undo Add block', 'undo'], [r + 3, 'Redo Add block', 'redo']]);
});

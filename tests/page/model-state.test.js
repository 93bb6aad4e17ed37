// Document state, ids, lookups, the prop type labels and the method-name rule.

import test from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../page/model/index.js';
import {
  state, newId, addPackage, addBlock, addCapability, addFlow, addStep, removeNode,
  findBlock, findCap, findPackage, findFlow, findStep, findNode,
  propTypeLabel, propRefTarget, methodNameOf, PROP_TYPES, REF_TYPES, NATIVE_TYPES,
  replaceDocument, blankDocument, emptyDocument, markDirty, clearDirty, setSelected, setSearchQuery,
  setSelection, setViewport, resetViewport, setHoverStep, setActiveFlow, subscribe, transact, undo, ui, viewport,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

// Runs first in this file's process, so it sees the counter as a fresh page does.
test('ids run on one counter that loading a document does not reset', () => {
  fresh();
  assert.equal(addPackage('Zero', 40, 40).id, 'p_1');
  assert.equal(addBlock().id, 'b_2');
  // A document read now takes fresh ids from the running counter.
  const doc = blankDocument();
  doc.blocks.push({ id: newId('b'), name: 'A', packageId: doc.packages[0].id });
  replaceDocument(doc);
  assert.deepEqual([state.packages[0].id, state.blocks[0].id], ['p_3', 'b_4']);
  assert.deepEqual([addCapability().id, addFlow().id], ['c_5', 'f_6']);
});

test('replacing the document keeps the state object and fills missing fields', () => {
  fresh();
  const before = state;
  replaceDocument({ project: { title: 'T', description: '', notes: '' }, packages: [{ id: 'p_x', name: 'X' }] });
  assert.equal(model.state, before);
  assert.equal(state.project.title, 'T');
  assert.deepEqual([state.blocks, state.capabilities, state.implementations, state.flows], [[], [], [], []]);
  const blank = blankDocument();
  assert.deepEqual(blank.packages.map((p) => [p.name, p.x, p.y]), [['Zero', 40, 40]]);
  assert.deepEqual(emptyDocument().packages, []);
});

test('view state: selection is copied, dirty and search text have setters', () => {
  fresh();
  const sel = { kind: 'block', id: 'b_1' };
  setSelected(sel);
  sel.id = 'b_2';
  assert.deepEqual(model.selected, { kind: 'block', id: 'b_1' });
  clearDirty();
  assert.equal(model.dirty, false);
  markDirty();
  assert.equal(model.dirty, true);
  setSearchQuery('foo');
  assert.equal(model.searchQuery, 'foo');
  assert.deepEqual(model.ui, { mode: 'arch', activeFlowId: null, hoverStepId: null, collapsed: new Set() });
});

test('the viewport and the hovered step change through setters: a notice and a repaint, none when nothing changes', () => {
  fresh();
  const heard = [];
  const stop = subscribe((n) => heard.push(n.what));
  try {
    const cases = [
      ['pan', () => setViewport({ tx: 5 }), 'viewport'],
      ['zoom', () => setViewport({ scale: 2, ty: -3 }), 'viewport'],
      ['the same viewport', () => setViewport({ tx: 5, ty: -3, scale: 2 }), null],
      ['reset', () => resetViewport(), 'viewport'],
      ['hover', () => setHoverStep('s_1'), 'hover'],
      ['the same hover', () => setHoverStep('s_1'), null],
      ['hover ends', () => setHoverStep(null), 'hover'],
    ];
    for (const [name, act, want] of cases) {
      heard.length = 0;
      clearDirty();
      act();
      assert.deepEqual([heard, model.dirty], [want ? [want] : [], !!want], name);
    }
    assert.deepEqual([{ ...viewport }, ui.hoverStepId], [{ tx: 0, ty: 0, scale: 1 }, null]);
  } finally {
    stop();
  }
});

test('after a change the active flow and the selection name only what exists', () => {
  fresh();
  const { blocks } = design({ blocks: { X: {}, Y: {} } });
  setSelection([{ kind: 'block', id: blocks.X.id }, { kind: 'block', id: blocks.Y.id }]);
  removeNode('block', blocks.Y.id);
  assert.deepEqual(model.selected, { kind: 'block', id: blocks.X.id }, 'several, one left: that one');
  // A change made by hand (as an assistant's edit reads in) settles the same way.
  transact('Drop', () => { state.blocks.length = 0; });
  assert.deepEqual(model.selection, []);
  undo();
  const a = addFlow();
  const b = addFlow();
  const step = addStep(b.id, blocks.X.id);
  ui.mode = 'flow';
  setActiveFlow(b.id);
  setSelected({ kind: 'step', id: step.id });
  transact('Drop flow', () => { state.flows.splice(1, 1); });
  assert.deepEqual([ui.activeFlowId, model.selected], [a.id, null], 'flow mode shows the first flow left');
  undo();
  assert.deepEqual([ui.activeFlowId, model.selected], [a.id, null], 'the step of another flow is not selected again');
  ui.mode = 'arch';
});

test('lookups answer the first record with the id, or null', () => {
  fresh();
  const { blocks, caps, buckets } = design({ buckets: ['A'], blocks: { X: {} }, caps: { C: {} } });
  const flow = addFlow();
  const step = addStep(flow.id, blocks.X.id);
  const twin = { ...blocks.X, name: 'Twin' };
  state.blocks.push(twin);
  assert.equal(findBlock(blocks.X.id), blocks.X);
  assert.equal(findCap(caps.C.id), caps.C);
  assert.equal(findPackage(buckets.A.id), buckets.A);
  assert.equal(findFlow(flow.id), flow);
  assert.equal(findStep(flow.id, step.id), step);
  assert.equal(findNode('block', blocks.X.id), blocks.X);
  assert.equal(findNode('capability', caps.C.id), caps.C);
  assert.equal(findNode('package', buckets.A.id), buckets.A);
  // Steps are scoped to their flow: findNode never finds one.
  assert.equal(findNode('step', step.id), null);
  for (const miss of [findBlock('b_404'), findBlock(null), findBlock(''), findCap(blocks.X.id),
    findStep('f_404', step.id), findStep(flow.id, 's_404'), findNode('flow', flow.id)]) {
    assert.equal(miss, null);
  }
});

test('lookups stay right after the lists change under them', () => {
  fresh();
  const { blocks } = design({ blocks: { A: {}, B: {}, C: {} } });
  assert.equal(findBlock(blocks.C.id), blocks.C);
  removeNode('block', blocks.A.id); // shifts B and C
  assert.equal(findBlock(blocks.A.id), null);
  assert.equal(findBlock(blocks.C.id), blocks.C);
  // Swap a record for another at the same position, behind the model's back.
  const D = { ...blocks.B, id: 'b_d' };
  state.blocks[0] = D;
  assert.equal(findBlock(blocks.B.id), null);
  assert.equal(findBlock('b_d'), D);
  state.blocks.unshift({ ...blocks.C, name: 'earlier copy' });
  assert.equal(findBlock(blocks.C.id).name, 'earlier copy');
});

test('type sets and the offered order of base types', () => {
  assert.deepEqual(PROP_TYPES, ['string', 'number', 'bool', 'struct', 'array', 'map']);
  assert.deepEqual([...REF_TYPES], ['struct', 'array', 'map']);
  assert.deepEqual([...NATIVE_TYPES], ['string', 'number', 'bool']);
});

test('propTypeLabel and propRefTarget', () => {
  fresh();
  const { blocks, caps } = design({ blocks: { Layer: {}, Gone: {} }, caps: { Drawer: {} } });
  const goneId = blocks.Gone.id;
  removeNode('block', goneId);
  const cases = [
    [{ type: 'string' }, 'string', null],
    [{ type: 'struct', refId: blocks.Layer.id }, 'struct(Layer)', blocks.Layer],
    [{ type: 'struct', refId: blocks.Layer.id, refKind: 'block' }, 'struct(Layer)', blocks.Layer],
    [{ type: 'struct', refId: goneId }, 'struct', null],
    [{ type: 'array', elem: 'number' }, 'array(number)', null],
    [{ type: 'map', refId: caps.Drawer.id, refKind: 'capability' }, 'map(Drawer)', caps.Drawer],
    // A capability id read as a block id names nothing.
    [{ type: 'map', refId: caps.Drawer.id }, 'map', null],
    [{ type: 'array' }, 'array', null],
    // Unrecognised type text is held verbatim.
    [{ type: 'list<string>' }, 'list<string>', null],
  ];
  for (const [p, label, target] of cases) {
    assert.equal(propTypeLabel(p), label, JSON.stringify(p));
    assert.equal(propRefTarget(p), target, JSON.stringify(p));
  }
});

test('methodNameOf', () => {
  const cases = [
    ['draw(): void', 'draw'],
    ['  load (path: string)', 'load'],
    ['get value()', 'method'],
    ['', 'method'],
    ['_x9()', '_x9'],
    ['9lives()', 'method'],
    ['save', 'method'],
    ['\tsize\t(', 'size'],
  ];
  for (const [sig, name] of cases) assert.equal(methodNameOf(sig), name, JSON.stringify(sig));
});

// Edits of node texts, positions, props and methods: each changes only what it
// names, keeps the prop rules, and does nothing for what does not exist.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, renameNode, setNodeText, moveNode, setProjectText, addProp, removeProp, renameProp,
  setPropType, setPropTarget, setProps, addMethod, removeMethod, setMethod, setMethods,
  addFlow, setFlowText,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

const propText = (p) => `${p.name}:${p.type}:${p.refKind ?? ''}:${p.refId ?? ''}:${p.elem ?? ''}`;

test('texts and positions of nodes, flows and the project', () => {
  fresh();
  const { buckets, blocks, caps } = design({ blocks: { A: {} }, caps: { K: {} } });
  renameNode('block', blocks.A.id, 'Order');
  renameNode('capability', caps.K.id, 'Store');
  renameNode('package', buckets.Zero.id, 'Core');
  setNodeText('block', blocks.A.id, 'notes', 'n');
  setNodeText('block', blocks.A.id, 'name', 'not a text field');
  moveNode('capability', caps.K.id, 12, -4);
  moveNode('capability', caps.K.id, Infinity, 0);
  setProjectText('title', 'T');
  setProjectText('nope', 'x');
  const flow = addFlow('F');
  setFlowText(flow.id, 'color', '#000000');
  setFlowText(flow.id, 'id', 'f_999');
  renameNode('block', 'b_404', 'ghost');
  assert.deepEqual([blocks.A.name, blocks.A.notes, caps.K.name, caps.K.x, caps.K.y, buckets.Zero.name],
    ['Order', 'n', 'Store', 12, -4, 'Core']);
  assert.deepEqual([state.project.title, 'nope' in state.project, flow.color, flow.id === 'f_999'], ['T', false, '#000000', false]);
});

test('prop rows: add, rename, type changes drop what the type cannot carry, targets, replace', () => {
  fresh();
  const { blocks, caps } = design({ blocks: { A: {}, B: {} }, caps: { K: {} } });
  const id = blocks.A.id;
  const i = addProp(id);
  renameProp(id, i, 'items');
  setPropType(id, i, 'array');
  setPropTarget(id, i, { elem: 'number' });
  assert.equal(propText(blocks.A.props[i]), 'items:array:::number');
  setPropTarget(id, i, { refId: caps.K.id, refKind: 'capability' });
  assert.equal(propText(blocks.A.props[i]), `items:array:capability:${caps.K.id}:`);
  setPropType(id, i, 'struct');
  assert.equal(propText(blocks.A.props[i]), `items:struct:capability:${caps.K.id}:`);
  setPropTarget(id, i, { elem: 'string' });
  assert.equal(propText(blocks.A.props[i]), 'items:struct:::', 'a struct has no element type');
  setPropTarget(id, i, { refId: blocks.B.id });
  setPropType(id, i, 'bool');
  assert.equal(propText(blocks.A.props[i]), 'items:bool:::');
  assert.equal(addProp('b_404'), -1);
  removeProp(id, 7);
  setProps(id, [{ name: 'x', type: 'map', refId: blocks.B.id }, { name: 'y' }]);
  assert.deepEqual(blocks.A.props.map(propText), [`x:map:block:${blocks.B.id}:`, 'y:string:::']);
  removeProp(id, 0);
  assert.deepEqual(blocks.A.props.map(propText), ['y:string:::']);
});

test('method rows: add, set, remove, replace', () => {
  fresh();
  const { caps } = design({ caps: { K: { methods: ['a()'] } } });
  const id = caps.K.id;
  const i = addMethod(id, 'b(x: number)');
  setMethod(id, 0, 'a(): bool');
  setMethod(id, 9, 'nothing');
  assert.deepEqual(caps.K.methods, ['a(): bool', 'b(x: number)']);
  removeMethod(id, i);
  assert.deepEqual(caps.K.methods, ['a(): bool']);
  const given = ['c()'];
  setMethods(id, given);
  given.push('d()');
  assert.deepEqual(caps.K.methods, ['c()']);
});

// Editing a prop's type and reference: the type cycle, what a new type
// clears, and the reference picker's values.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state, addBlock, setProps, setPropType, setPropTarget } from '../../page/model/index.js';
import { nextPropType, refPickValue, refPickTarget } from '../../page/editor/inspector/prop-types.js';
import { fresh } from './model-fixture.js';

test('nextPropType cycles string → … → map → string; an unknown type steps like map', () => {
  const cases = [
    ['string', 1, 'number'], ['bool', 1, 'struct'], ['map', 1, 'string'],
    ['string', -1, 'map'], ['struct', -1, 'bool'],
    ['list<string>', 1, 'string'], ['int', -1, 'array'],
  ];
  for (const [type, dir, want] of cases) assert.equal(nextPropType(type, dir), want, `${type} ${dir}`);
});

test('a type change keeps only what the new type can carry', () => {
  fresh();
  const block = addBlock('A');
  const withRef = { refId: 'b_1', refKind: 'block', elem: null };
  const withElem = { refId: null, refKind: null, elem: 'number' };
  const none = { refId: null, refKind: null, elem: null };
  const cases = [
    { from: { type: 'array', ...withElem }, to: 'map', want: withElem },
    { from: { type: 'map', ...withRef }, to: 'array', want: withRef },
    { from: { type: 'array', ...withRef }, to: 'struct', want: withRef },
    { from: { type: 'array', ...withElem }, to: 'struct', want: none },
    { from: { type: 'struct', ...withRef }, to: 'string', want: none },
    { from: { type: 'map', ...withElem }, to: 'bool', want: none },
  ];
  for (const { from, to, want } of cases) {
    setProps(block.id, [{ name: 'p', ...from }]);
    setPropType(block.id, 0, to);
    assert.deepEqual(state.blocks[0].props[0], { name: 'p', type: to, ...want }, `${from.type} → ${to}`);
  }
});

test('the reference picker reads and writes block, capability, element type and nothing', () => {
  fresh();
  const block = addBlock('A');
  const cases = [
    { value: 'native:string', want: { refId: null, refKind: null, elem: 'string' } },
    { value: 'cap:c_4', want: { refId: 'c_4', refKind: 'capability', elem: null } },
    { value: 'b_7', want: { refId: 'b_7', refKind: 'block', elem: null } },
    { value: '', want: { refId: null, refKind: null, elem: null } },
  ];
  for (const { value, want } of cases) {
    setProps(block.id, [{ name: 'p', type: 'array', refId: 'b_9', refKind: 'capability' }]);
    setPropTarget(block.id, 0, refPickTarget(value));
    const prop = state.blocks[0].props[0];
    assert.deepEqual(prop, { name: 'p', type: 'array', ...want }, value);
    assert.equal(refPickValue(prop), value, `reads back ${value}`);
  }
});

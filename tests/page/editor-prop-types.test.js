// Editing a prop's type and reference: the type cycle, what a new type
// clears, and the reference picker's values.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nextPropType, setPropType, refPickValue, applyRefPick } from '../../page/editor/prop-types.js';

test('nextPropType cycles string → … → map → string; an unknown type steps like map', () => {
  const cases = [
    ['string', 1, 'number'], ['bool', 1, 'struct'], ['map', 1, 'string'],
    ['string', -1, 'map'], ['struct', -1, 'bool'],
    ['list<string>', 1, 'string'], ['int', -1, 'array'],
  ];
  for (const [type, dir, want] of cases) assert.equal(nextPropType(type, dir), want, `${type} ${dir}`);
});

test('setPropType keeps only what the new type can carry', () => {
  const withRef = { refId: 'b_1', refKind: 'block', elem: null };
  const withElem = { refId: null, refKind: null, elem: 'number' };
  const cases = [
    { from: { type: 'array', ...withElem }, to: 'map', want: withElem },
    { from: { type: 'map', ...withRef }, to: 'array', want: withRef },
    { from: { type: 'array', ...withRef }, to: 'struct', want: withRef },
    { from: { type: 'array', ...withElem }, to: 'struct', want: { refId: null, refKind: null, elem: null } },
    { from: { type: 'struct', ...withRef }, to: 'string', want: { refId: null, refKind: null, elem: null } },
    { from: { type: 'map', ...withElem }, to: 'bool', want: { refId: null, refKind: null, elem: null } },
  ];
  for (const { from, to, want } of cases) {
    const prop = { name: 'p', ...from };
    setPropType(prop, to);
    assert.deepEqual(prop, { name: 'p', type: to, ...want }, `${from.type} → ${to}`);
  }
});

test('the reference picker reads and writes block, capability, element type and nothing', () => {
  const cases = [
    { value: 'native:string', want: { refId: null, refKind: null, elem: 'string' } },
    { value: 'cap:c_4', want: { refId: 'c_4', refKind: 'capability', elem: null } },
    { value: 'b_7', want: { refId: 'b_7', refKind: 'block', elem: null } },
    { value: '', want: { refId: null, refKind: 'block', elem: null }, reads: '' },
  ];
  for (const { value, want, reads = value } of cases) {
    const prop = { name: 'p', type: 'array', refId: 'b_9', refKind: 'capability', elem: 'bool' };
    applyRefPick(prop, value);
    assert.deepEqual(prop, { name: 'p', type: 'array', ...want }, value);
    assert.equal(refPickValue(prop), reads, `reads back ${value}`);
  }
});

// A step's CALLS list: the entries offered for its block and the stored call
// order after ticking, with broken calls kept at the end.

import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  replaceDocument, emptyDocument, addPackage, addBlock, addCapability, addImpl, setParent,
  addFlow, addStep,
} from '../../page/model/index.js';
import { stepCallGroups, entryTicked, rebuildStepCalls, brokenCallText } from '../../page/editor/inspector/step-calls.js';

let d;
beforeEach(() => {
  replaceDocument(emptyDocument());
  addPackage('Zero');
  const base = addBlock('Base');
  const shape = addBlock('Shape');
  const draw = addCapability('Drawer');
  draw.methods.push('draw(): void', 'clear()');
  const tick = addCapability('Ticker');
  setParent(shape.id, base.id);
  addImpl(base.id, draw.id);
  addImpl(shape.id, tick.id);
  const flow = addFlow('F');
  const step = addStep(flow.id, shape.id);
  d = { base, shape, draw, tick, flow, step };
});

const labels = (groups) => groups.map((g) => [g.cap.name, g.entries.map((e) => e.label)]);
const tick = (entry, on) => { d.step.calls = rebuildStepCalls(d.step, stepCallGroups(d.step, d.shape.id), entry, on); };
const entry = (cap, method) => ({ capabilityId: cap.id, method });

test('entries: inherited capabilities first, one per method, a method-less capability as a whole', () => {
  assert.deepEqual(labels(stepCallGroups(d.step, d.shape.id)), [
    ['Drawer', ['draw', 'clear']],
    ['Ticker', ['Ticker']],
  ]);
  assert.deepEqual(stepCallGroups(d.step, d.base.id).map((g) => g.cap.name), ['Drawer']);
});

test('ticking stores calls in entry order whatever the click order; broken calls stay last', () => {
  const raw = { capabilityId: null, method: null, raw: 'Gone.run' };
  const stale = { capabilityId: d.draw.id, method: 'vanished' };
  d.step.calls = [raw, stale];
  tick(entry(d.tick, null), true);
  tick(entry(d.draw, 'clear'), true);
  tick(entry(d.draw, 'draw'), true);
  assert.deepEqual(d.step.calls, [
    { capabilityId: d.draw.id, method: 'draw' },
    { capabilityId: d.draw.id, method: 'clear' },
    { capabilityId: d.tick.id, method: null },
    raw, stale,
  ]);
  tick(entry(d.draw, 'draw'), false);
  assert.deepEqual(d.step.calls.map((c) => c.method ?? c.raw ?? null), ['clear', null, 'Gone.run', 'vanished']);
  assert.equal(entryTicked(d.step, entry(d.draw, 'clear')), true);
  assert.equal(entryTicked(d.step, entry(d.draw, 'draw')), false);
});

test('a whole-capability call on a capability with methods is listed and survives other ticks', () => {
  d.step.calls = [{ capabilityId: d.draw.id, method: null }];
  assert.deepEqual(labels(stepCallGroups(d.step, d.shape.id))[0], ['Drawer', ['Drawer', 'draw', 'clear']]);
  tick(entry(d.draw, 'clear'), true);
  assert.deepEqual(d.step.calls, [
    { capabilityId: d.draw.id, method: null },
    { capabilityId: d.draw.id, method: 'clear' },
  ]);
  tick(entry(d.draw, null), false);
  assert.deepEqual(d.step.calls, [{ capabilityId: d.draw.id, method: 'clear' }]);
  assert.deepEqual(labels(stepCallGroups(d.step, d.shape.id))[0], ['Drawer', ['draw', 'clear']]);
});

test('brokenCallText names raw tokens, capabilities and gone capabilities', () => {
  const cases = [
    [{ capabilityId: null, method: null, raw: 'X.y' }, 'X.y'],
    [{ capabilityId: 'c_missing', method: 'run' }, '?.run'],
    [{ capabilityId: 'c_missing', method: null }, '?'],
  ];
  for (const [call, want] of cases) assert.equal(brokenCallText(call), want);
  assert.equal(brokenCallText({ capabilityId: d.draw.id, method: 'gone' }), 'Drawer.gone');
});

// Flows and steps: edits, labels, call texts, broken calls and step cycles.

import test from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../page/model/index.js';
import {
  state, ui, addFlow, removeFlow, addStep, removeStep, setStepFrom, setStepCalls, setStepAction,
  setStepNotes, flowLabels, stepLetters, brokenCalls, wouldCycleStep, flowCallLabel, FLOW_COLORS,
  setSelected, clearDirty, removeNode, removeImpl, setParent, transact, setActiveFlow, setViewMode,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

/**
 * A flow from parent indexes: chain([null, 0, 0, 1]) makes four steps where
 * step 1 and 2 follow step 0 and step 3 follows step 1. Answers {flow, steps}.
 */
function chain(parents) {
  const { blocks } = design({ blocks: { X: {} } });
  // WHY: one transaction: a flow of 20,000 steps is built in one undo step.
  return transact('Chain', () => {
    const flow = addFlow();
    const steps = parents.map(() => addStep(flow.id, blocks.X.id));
    parents.forEach((p, i) => { if (p !== null) steps[i].fromId = steps[p].id; });
    return { flow, steps, block: blocks.X };
  });
}

/** Labels in map order, as step index:label. */
function labels(flow, steps) {
  return [...flowLabels(flow)].map(([id, label]) => `${steps.findIndex((s) => s.id === id)}:${label}`);
}

test('labels: depth plus a letter when the depth is shared, in walkthrough order', () => {
  const cases = [
    [[null, 0, 1], ['0:1', '1:2', '2:3']],
    [[null, 0, 0, 1], ['0:1', '1:2a', '2:2b', '3:3']],
    [[null, null, 0, 1], ['0:1a', '1:1b', '2:2a', '3:2b']],
    // Letters follow pre-order across the whole flow, not list order or siblings.
    [[null, null, 1, 0, 2, 3], ['0:1a', '1:1b', '3:2a', '2:2b', '5:3a', '4:3b']],
    [[3, null, 1, 1], ['1:1', '2:2a', '3:2b', '0:3']],
    [[], []],
  ];
  for (const [parents, wanted] of cases) {
    fresh();
    const { flow, steps } = chain(parents);
    assert.deepEqual(labels(flow, steps), wanted, JSON.stringify(parents));
  }
  assert.deepEqual(flowLabels(null), new Map());
});

test('labels: an unchained step and a parent outside the flow make roots', () => {
  fresh();
  const { flow, steps, block } = chain([null, 0]);
  steps.push(addStep(flow.id, block.id));
  assert.deepEqual(labels(flow, steps), ['0:1a', '2:1b', '1:2']);
  const other = chain([null]);
  steps[2].fromId = other.steps[0].id;
  assert.deepEqual(labels(flow, steps), ['0:1a', '2:1b', '1:2']);
});

test('step letters run like spreadsheet columns', () => {
  const cases = [[0, 'a'], [1, 'b'], [25, 'z'], [26, 'aa'], [27, 'ab'], [51, 'az'], [52, 'ba'], [701, 'zz'], [702, 'aaa']];
  for (const [i, text] of cases) assert.equal(stepLetters(i), text, String(i));
  fresh();
  const { flow, steps } = chain(Array(27).fill(null));
  assert.equal(flowLabels(flow).get(steps[26].id), '1aa');
});

test('a long chain is labelled without exhausting the stack', () => {
  fresh();
  const parents = Array.from({ length: 20000 }, (_, i) => (i === 0 ? null : i - 1));
  const { flow, steps } = chain(parents);
  assert.equal(flowLabels(flow).get(steps.at(-1).id), '20000');
});

test('removing a step hands its children its own parent', () => {
  const cases = [
    // parents, removed step, labels after
    [[null, 0, 1], 1, ['0:1', '2:2']],
    [[null, 0, 0], 0, ['1:1a', '2:1b']],
    [[null, 0, 1, 1], 1, ['0:1', '2:2a', '3:2b']],
  ];
  for (const [parents, doomed, wanted] of cases) {
    fresh();
    const { flow, steps } = chain(parents);
    setSelected({ kind: 'step', id: steps[doomed].id });
    removeStep(flow.id, steps[doomed].id);
    assert.deepEqual(labels(flow, steps), wanted, JSON.stringify(parents));
    assert.equal(model.selected, null);
  }
});

test('chaining refuses step cycles and keeps the old link', () => {
  const toasts = fresh();
  const { flow, steps } = chain([null, 0, 1]);
  const refused = [[0, 2], [0, 1], [1, 1]];
  for (const [step, from] of refused) {
    assert.equal(setStepFrom(flow.id, steps[step].id, steps[from].id), false);
  }
  assert.deepEqual(toasts, Array(3).fill('Refused: would create a step cycle'));
  assert.deepEqual(steps.map((s) => s.fromId), [null, steps[0].id, steps[1].id]);
  assert.equal(setStepFrom(flow.id, steps[2].id, steps[0].id), true);
  assert.equal(setStepFrom(flow.id, steps[1].id, ''), true);
  assert.deepEqual(steps.map((s) => s.fromId), [null, null, steps[0].id]);
  assert.equal(setStepFrom(flow.id, 's_404', steps[0].id), false);
  assert.equal(toasts.length, 3);
});

test('wouldCycleStep walks fromId within one flow', () => {
  fresh();
  const { flow, steps } = chain([null, 0, null, null]);
  steps[2].fromId = steps[3].id; // a loop read from a file
  steps[3].fromId = steps[2].id;
  const cases = [
    [1, null, false],
    [1, 1, true],
    [0, 1, true],
    [1, 0, false],
    [0, 2, true], // the proposed parent's chain already loops
    [0, 's_404', false],
  ];
  for (const [step, from, wanted] of cases) {
    assert.equal(wouldCycleStep(flow.id, steps[step].id, from === null || typeof from === 'string' ? from : steps[from].id), wanted, `${step} after ${from}`);
  }
});

test('flows take the palette in rotation and default their fields', () => {
  fresh();
  assert.deepEqual(FLOW_COLORS, ['#9fc9a2', '#9fbbe0', '#c0a8dd', '#dfa88f', '#c08532', '#daa35a']);
  const flows = Array.from({ length: 15 }, () => addFlow());
  assert.deepEqual([flows[2], flows[8], flows[14]].map((f) => f.color), Array(3).fill('#c0a8dd'));
  assert.deepEqual({ ...flows[0], id: 'x' }, { id: 'x', name: 'NewFlow', color: '#9fc9a2', description: '', steps: [] });
  assert.equal(addFlow('Flow 17').name, 'Flow 17');
});

test('removing a flow clears its selected step and the active flow; flow mode shows the first flow left', () => {
  fresh();
  const a = chain([null]);
  const b = chain([null]);
  setActiveFlow(b.flow.id);
  setSelected({ kind: 'step', id: b.steps[0].id });
  removeFlow(a.flow.id);
  assert.deepEqual(model.selected, { kind: 'step', id: b.steps[0].id }, 'a step of the shown flow stays selected');
  assert.equal(ui.activeFlowId, b.flow.id);
  removeFlow(b.flow.id);
  assert.deepEqual([model.selected, ui.activeFlowId], [null, null]);
  const c = chain([null]);
  const d = chain([null]);
  setViewMode('flow');
  assert.equal(ui.activeFlowId, c.flow.id, 'flow mode shows the first flow');
  setSelected({ kind: 'step', id: c.steps[0].id });
  setActiveFlow(d.flow.id);
  assert.equal(model.selected, null, 'a step of another flow gives way');
  removeFlow(d.flow.id);
  assert.equal(ui.activeFlowId, c.flow.id);
  removeFlow(c.flow.id);
  assert.equal(ui.activeFlowId, null);
  assert.deepEqual(state.flows, []);
});

test('step edits change nothing for a missing flow, step or block', () => {
  fresh();
  const { flow, steps, block } = chain([null]);
  const before = structuredClone(state.flows);
  clearDirty();
  assert.equal(addStep('f_404', block.id), null);
  assert.equal(addStep(flow.id, 'b_404'), null);
  removeFlow('f_404');
  removeStep(flow.id, 's_404');
  removeStep('f_404', steps[0].id);
  for (const set of [setStepCalls, setStepAction, setStepNotes]) {
    set(flow.id, 's_404', []);
    set('f_404', steps[0].id, []);
  }
  assert.deepEqual(state.flows, before);
  assert.equal(model.dirty, false);
  setStepCalls(flow.id, steps[0].id, [{ capabilityId: null, method: null, raw: 'X.y' }]);
  setStepAction(flow.id, steps[0].id, 'act');
  setStepNotes(flow.id, steps[0].id, 'n');
  assert.deepEqual([steps[0].calls.length, steps[0].action, steps[0].notes], [1, 'act', 'n']);
  assert.equal(model.dirty, true);
});

test('call labels', () => {
  fresh();
  const { caps } = design({ caps: { Store: { methods: ['save()'] }, Gone: {} } });
  const goneId = caps.Gone.id;
  removeNode('capability', goneId);
  const cases = [
    [{ capabilityId: caps.Store.id, method: 'save' }, 'Store.save'],
    [{ capabilityId: caps.Store.id, method: null }, 'Store'],
    [{ capabilityId: null, method: null, raw: 'Cache.flush' }, 'Cache.flush'],
    [{ capabilityId: goneId, method: 'x' }, null],
  ];
  for (const [call, text] of cases) assert.equal(flowCallLabel(call), text, JSON.stringify(call));
});

test('broken calls follow the model: methods, implementations and inheritance', () => {
  fresh();
  const { blocks: { Parent, Child }, caps: { Store, Bare, Stray } } = design({
    blocks: { Parent: {}, Child: { extends: 'Parent' } },
    caps: { Store: { methods: ['save(d: Doc): void', 'load()'] }, Bare: {}, Stray: { methods: ['x()'] } },
    impls: [['Parent', 'Store'], ['Child', 'Bare']],
  });
  const flow = addFlow();
  const step = addStep(flow.id, Child.id);
  const save = { capabilityId: Store.id, method: 'save' };
  const whole = { capabilityId: Store.id, method: null };
  const bare = { capabilityId: Bare.id, method: null };
  const missingMethod = { capabilityId: Bare.id, method: 'size' };
  const stray = { capabilityId: Stray.id, method: 'x' };
  const raw = { capabilityId: null, method: null, raw: 'Store.save' };
  const none = { capabilityId: null, method: null };
  setStepCalls(flow.id, step.id, [save, whole, bare, missingMethod, stray, raw, none]);
  assert.deepEqual(brokenCalls(step), [missingMethod, stray, raw, none]);

  Store.methods[0] = 'store(d: Doc): void';
  assert.deepEqual(brokenCalls(step), [save, missingMethod, stray, raw, none], 'renamed method');
  Store.methods[0] = 'save(d: Doc): void';
  assert.deepEqual(brokenCalls(step), [missingMethod, stray, raw, none], 'renamed back');

  removeImpl(Parent.id, Store.id);
  assert.deepEqual(brokenCalls(step), [save, whole, missingMethod, stray, raw, none], 'parent stops implementing');
  state.implementations.push({ blockId: Parent.id, capabilityId: Store.id });
  setParent(Child.id, null);
  assert.deepEqual(brokenCalls(step), [save, whole, missingMethod, stray, raw, none], 'no longer inherits');
  assert.equal(step.calls.length, 7, 'broken calls stay in the step');
});

// Edits of buckets, nodes, parent links and implementation pairs, with their
// cascades and refusals.

import test from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../page/model/index.js';
import {
  state, addBlock, addCapability, addPackage, removePackage, assignPackage, removeNode,
  setParent, addImpl, removeImpl, currentPackage, packageMembers, setSelected, clearDirty, resetHistory,
  addFlow, addStep, setStepFrom, flowLabels, findBlock,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

const names = (records) => records.map((r) => r.name);

test('new nodes get defaults and join the current bucket', () => {
  fresh();
  const { buckets, blocks, caps } = design({ buckets: ['Home', 'Core'], blocks: { InCore: { in: 'Core' } }, caps: { Cap: { in: 'Core' } } });
  const cases = [
    [null, 'Home'],
    [{ kind: 'step', id: 's_1' }, 'Home'],
    [{ kind: 'block', id: 'b_404' }, 'Home'],
    [{ kind: 'package', id: buckets.Core.id }, 'Core'],
    [{ kind: 'block', id: blocks.InCore.id }, 'Core'],
    [{ kind: 'capability', id: caps.Cap.id }, 'Core'],
  ];
  for (const [sel, bucket] of cases) {
    setSelected(sel);
    assert.equal(currentPackage().name, bucket, JSON.stringify(sel));
    assert.equal(addBlock().packageId, state.packages.find((p) => p.name === bucket).id);
  }
  setSelected(null);
  clearDirty();
  const b = addBlock(undefined, 5, 6);
  assert.equal(model.dirty, true);
  assert.deepEqual({ ...b, id: 'x', extras: [...b.extras] }, {
    id: 'x', name: 'NewBlock', x: 5, y: 6, parentId: null, packageId: buckets.Home.id,
    props: [], description: '', notes: '', extras: [],
  });
  const c = addCapability();
  assert.deepEqual([c.name, c.x, c.y, c.methods, c.packageId], ['NewCapability', 0, 0, [], buckets.Home.id]);
  const p = addPackage();
  assert.deepEqual([p.name, state.packages.at(-1)], ['NewBucket', p]);
});

test('packageMembers lists blocks then capabilities, each in list order', () => {
  fresh();
  const { buckets } = design({
    buckets: ['A', 'B'],
    caps: { C1: { in: 'A' }, C2: { in: 'B' }, C3: { in: 'A' } },
    blocks: { B1: { in: 'B' }, B2: { in: 'A' }, B3: { in: 'A' } },
  });
  const members = packageMembers(buckets.A.id);
  assert.deepEqual(members.map((m) => [m.kind, m.record.name]),
    [['block', 'B2'], ['block', 'B3'], ['capability', 'C1'], ['capability', 'C3']]);
  assert.deepEqual(packageMembers('p_404'), []);
});

test('removing a bucket moves its members home and names the home bucket', () => {
  const cases = [
    // removed bucket, bucket of X and K (Y stays in Empty or Core), toasts, home after
    ['Zero', 'Zero', ['2 members moved to Core'], 'Core'],
    ['Core', 'Core', ['2 members moved to Zero'], 'Zero'],
    ['Empty', 'Core', [], 'Zero'],
  ];
  for (const [doomed, xk, toastsWanted, homeAfter] of cases) {
    const toasts = fresh();
    const { buckets, blocks } = design({
      buckets: ['Zero', 'Core', 'Empty'],
      blocks: { X: { in: xk }, Y: { in: doomed === 'Core' ? 'Zero' : 'Core' } },
      caps: { K: { in: xk } },
    });
    const flow = addFlow();
    addStep(flow.id, blocks.X.id);
    setSelected({ kind: 'package', id: buckets[doomed].id });
    removePackage(buckets[doomed].id);
    assert.deepEqual(toasts, toastsWanted, doomed);
    assert.equal(state.packages[0].name, homeAfter);
    assert.ok(!state.packages.includes(buckets[doomed]));
    assert.equal(model.selected, null);
    assert.equal(state.blocks.length + state.capabilities.length, 3, 'no member is removed');
    for (const n of [...state.blocks, ...state.capabilities]) assert.ok(state.packages.some((p) => p.id === n.packageId));
    assert.equal(state.flows[0].steps.length, 1);
  }
});

test('the last bucket cannot be removed, whatever the id', () => {
  for (const id of [null, 'p_404', 'own']) {
    const toasts = fresh();
    const { buckets } = design({ buckets: ['Only'], blocks: { X: {} } });
    removePackage(id === 'own' ? buckets.Only.id : id);
    removeNode('package', id === 'own' ? buckets.Only.id : id);
    assert.deepEqual(toasts, ['Refused: nodes cannot live outside a bucket', 'Refused: nodes cannot live outside a bucket']);
    assert.deepEqual(names(state.packages), ['Only']);
  }
});

test('removing a missing id changes nothing and asks for no repaint', () => {
  const toasts = fresh();
  design({ buckets: ['A', 'B'], blocks: { X: {} }, caps: { C: {} }, impls: [['X', 'C']] });
  // WHY: the design helper writes some lists directly; the design is where the history starts.
  resetHistory();
  const before = structuredClone(state);
  for (const op of [() => removePackage('p_404'), () => removeNode('block', 'b_404'),
    () => removeNode('capability', 'c_404'), () => removeImpl('b_404', 'c_404')]) {
    clearDirty();
    op();
    assert.equal(model.dirty, false);
  }
  assert.deepEqual(state, before);
  assert.deepEqual(toasts, []);
});

test('assignPackage moves a node only when both ends exist', () => {
  fresh();
  const { buckets, blocks, caps } = design({ buckets: ['A', 'B'], blocks: { X: {} }, caps: { C: {} } });
  assignPackage('block', blocks.X.id, buckets.B.id);
  assignPackage('capability', caps.C.id, buckets.B.id);
  assert.deepEqual([blocks.X.packageId, caps.C.packageId], [buckets.B.id, buckets.B.id]);
  clearDirty();
  assignPackage('block', blocks.X.id, 'p_404');
  assignPackage('block', 'b_404', buckets.A.id);
  assignPackage('capability', blocks.X.id, buckets.A.id);
  assert.equal(blocks.X.packageId, buckets.B.id);
  assert.equal(model.dirty, false);
});

test('removing a block frees its children, drops its pairs and keeps references', () => {
  fresh();
  const { blocks, caps } = design({
    blocks: { A: { props: ['a:string'] }, B: { extends: 'A' }, C: { extends: 'B' }, R: { props: ['b:struct>B'] } },
    caps: { K: {} },
    impls: [['B', 'K'], ['C', 'K'], ['B', 'K']],
  });
  setSelected({ kind: 'block', id: blocks.B.id });
  removeNode('block', blocks.B.id);
  assert.deepEqual(names(state.blocks), ['A', 'C', 'R']);
  assert.equal(blocks.C.parentId, null, 'C becomes a root, not a child of A');
  assert.deepEqual(model.resolveProps(blocks.C.id), []);
  assert.deepEqual(state.implementations, [{ blockId: blocks.C.id, capabilityId: caps.K.id }]);
  assert.equal(blocks.R.props[0].refId, blocks.B.id);
  assert.equal(model.selected, null);
});

test('removing a capability drops its pairs and keeps the calls that name it', () => {
  fresh();
  const { blocks, caps } = design({ blocks: { X: {} }, caps: { K: {}, L: {} }, impls: [['X', 'K'], ['X', 'L']] });
  const flow = addFlow();
  const step = addStep(flow.id, blocks.X.id);
  step.calls = [{ capabilityId: caps.K.id, method: null }];
  setSelected({ kind: 'block', id: blocks.X.id });
  removeNode('capability', caps.K.id);
  assert.deepEqual(state.implementations, [{ blockId: blocks.X.id, capabilityId: caps.L.id }]);
  assert.equal(step.calls.length, 1);
  assert.deepEqual(model.selected, { kind: 'block', id: blocks.X.id }, 'another node stays selected');
});

test('removing a block re-links the flows around its steps', () => {
  // Chain 1 -> 2 -> 3 -> 4 with 2 and 3 on the removed block, in either list order.
  for (const order of [[0, 1, 2, 3], [0, 2, 1, 3], [3, 2, 1, 0]]) {
    fresh();
    const { blocks } = design({ blocks: { Keep: {}, Gone: {} } });
    const flow = addFlow();
    const on = [blocks.Keep, blocks.Gone, blocks.Gone, blocks.Keep];
    const steps = order.map((i) => [i, addStep(flow.id, on[i].id)]).sort((a, b) => a[0] - b[0]).map(([, s]) => s);
    for (let i = 1; i < 4; i++) setStepFrom(flow.id, steps[i].id, steps[i - 1].id);
    removeNode('block', blocks.Gone.id);
    assert.deepEqual(flow.steps.map((s) => s.id).sort(), [steps[0].id, steps[3].id].sort());
    assert.equal(steps[3].fromId, steps[0].id, `order ${order}`);
  }
  // Steps 1 and 2 on the removed block in the chain 1 -> 2 -> 3: 3 becomes a root.
  fresh();
  const { blocks } = design({ blocks: { Keep: {}, Gone: {} } });
  const flow = addFlow();
  const [s1, s2, s3] = [addStep(flow.id, blocks.Gone.id), addStep(flow.id, blocks.Gone.id), addStep(flow.id, blocks.Keep.id)];
  setStepFrom(flow.id, s2.id, s1.id);
  setStepFrom(flow.id, s3.id, s2.id);
  removeNode('block', blocks.Gone.id);
  assert.equal(s3.fromId, null);
  assert.deepEqual([...flowLabels(flow)], [[s3.id, '1']]);
});

test('setParent links, unlinks and refuses loops', () => {
  const toasts = fresh();
  const { blocks } = design({ blocks: { A: {}, B: {}, C: {} } });
  const { A, B, C } = blocks;
  assert.equal(setParent(B.id, A.id), true);
  assert.equal(setParent(C.id, B.id), true);
  const refused = [[A.id, B.id], [A.id, C.id], [A.id, A.id]];
  for (const [child, parent] of refused) {
    assert.equal(setParent(child, parent), false);
  }
  assert.deepEqual(toasts, Array(3).fill('Refused: would create inheritance cycle'));
  assert.equal(A.parentId, null);
  assert.equal(setParent('b_404', A.id), false);
  assert.equal(setParent(C.id, ''), true);
  assert.equal(C.parentId, null);
  assert.equal(setParent(C.id, 'b_404'), true, 'the parent is not checked');
  assert.equal(toasts.length, 3);
});

test('a loop read from a file: walks stop and new links into it are refused', () => {
  const toasts = fresh();
  const { blocks } = design({
    blocks: { Self: { extends: 'Self' }, P: { extends: 'Q' }, Q: { extends: 'P' }, Free: {}, Kid: { extends: 'P' } },
  });
  assert.equal(model.wouldCycle(blocks.Free.id, blocks.P.id), true, 'the ancestry of P already loops');
  assert.equal(setParent(blocks.Free.id, blocks.Self.id), false);
  assert.equal(toasts.length, 1);
  assert.deepEqual(names(model.ancestorChain(blocks.Self.id)), ['Self']);
  assert.deepEqual(names(model.ancestorChain(blocks.Kid.id)), ['Q', 'P']);
  assert.deepEqual(names(model.ancestorChain(blocks.P.id)), ['P', 'Q']);
  assert.equal(model.wouldCycle(blocks.Free.id, null), false);
  assert.equal(findBlock(blocks.Free.id).parentId, null);
});

test('implementation pairs are stored once by the editor and removed with repeats', () => {
  fresh();
  const { blocks, caps } = design({ blocks: { X: {} }, caps: { K: {} } });
  addImpl(blocks.X.id, caps.K.id);
  clearDirty();
  addImpl(blocks.X.id, caps.K.id);
  assert.equal(model.dirty, false, 'an existing pair is not even a repaint');
  assert.equal(state.implementations.length, 1);
  addImpl('b_404', 'c_404');
  assert.equal(state.implementations.length, 2, 'ids are not checked');
  state.implementations.push({ blockId: blocks.X.id, capabilityId: caps.K.id });
  const list = state.implementations;
  removeImpl(blocks.X.id, caps.K.id);
  assert.equal(state.implementations, list);
  assert.deepEqual(list, [{ blockId: 'b_404', capabilityId: 'c_404' }]);
});

test('inside refusalsThrown a refusal is a RefusalError with the toast\'s text, and the transaction around it is undone', () => {
  const cases = [
    ['a loop of inheritance', ({ A, B }) => setParent(A.id, B.id), 'Refused: would create inheritance cycle'],
    ['the last bucket', (_, only) => removePackage(only.id), 'Refused: nodes cannot live outside a bucket'],
    ['a taken name', ({ A }) => model.renameFollowing('block', A.id, 'B'), 'Refused: a block named B exists'],
    ['a loop of steps', ({ A }) => {
      const flow = addFlow('F');
      const first = addStep(flow.id, A.id);
      const second = addStep(flow.id, A.id);
      setStepFrom(flow.id, second.id, first.id);
      setStepFrom(flow.id, first.id, second.id);
    }, 'Refused: would create a step cycle'],
  ];
  for (const [what, refused, text] of cases) {
    const toasts = fresh();
    const { blocks, buckets } = design({ buckets: ['Only'], blocks: { A: {}, B: { extends: 'A' } } });
    const before = JSON.stringify(state);
    assert.throws(
      () => model.refusalsThrown(() => model.transact('Tool', () => {
        addBlock('Made');
        refused(blocks, buckets.Only);
      })),
      (err) => err instanceof model.RefusalError && err.message === text,
      what,
    );
    assert.equal(JSON.stringify(state), before, `${what}: nothing stays`);
    assert.deepEqual(toasts, [], `${what}: no toast`);
    refused(blocks, buckets.Only);
    assert.deepEqual(toasts, [text], `${what}: outside refusalsThrown it is the toast`);
  }
});

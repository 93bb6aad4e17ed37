// The kept results against fresh computations: after every step of random
// edit sequences (moves, texts, props, inheritance, implementations, buckets,
// removals, flows, undo and redo), each kept result equals what the model's
// own functions compute from the document at that moment.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as m from '../../page/model/index.js';
import { fresh } from './model-fixture.js';

/** A seeded random source: rand(n) gives 0 … n-1. */
function randomSource(seed) {
  let s = seed;
  return (n) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return Math.floor((s / 2147483648) * n);
  };
}

const pick = (rand, list) => (list.length ? list[rand(list.length)] : null);
const ids = (list) => list.map((r) => r.id);

/** The edits a user can make, each answering nothing; `r` is the random source. */
const EDITS = [
  (r) => m.addBlock(`B${r(50)}`, r(900), r(900)),
  (r) => m.addCapability(`C${r(20)}`, r(900), r(900)),
  (r) => { if (r(4) === 0) m.addPackage(`P${r(9)}`, r(900), r(900)); },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.moveNode('block', b.id, r(900), r(900)); },
  (r) => { const p = pick(r, m.state.packages); if (p) m.moveNode('package', p.id, r(900), r(900)); },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.addProp(b.id, { name: `f${r(5)}` }); },
  (r) => {
    const b = pick(r, m.state.blocks);
    if (b?.props.length) m.setPropType(b.id, r(b.props.length), pick(r, [...m.PROP_TYPES]));
  },
  (r) => {
    const b = pick(r, m.state.blocks);
    const t = r(2) ? pick(r, m.state.blocks) : pick(r, m.state.capabilities);
    if (b?.props.length && t) {
      m.setPropType(b.id, 0, 'struct');
      m.setPropTarget(b.id, 0, { refId: t.id, refKind: t.id.startsWith('c_') ? 'capability' : 'block' });
    }
  },
  (r) => { const b = pick(r, m.state.blocks); if (b?.props.length) m.removeProp(b.id, r(b.props.length)); },
  (r) => { const b = pick(r, m.state.blocks); if (b?.props.length) m.renameProp(b.id, 0, `g${r(4)}`); },
  (r) => { const b = pick(r, m.state.blocks); const p = pick(r, m.state.blocks); if (b && p) m.setParent(b.id, r(3) ? p.id : null); },
  (r) => { const b = pick(r, m.state.blocks); const c = pick(r, m.state.capabilities); if (b && c) m.addImpl(b.id, c.id); },
  (r) => { const pair = pick(r, m.state.implementations); if (pair) m.removeImpl(pair.blockId, pair.capabilityId); },
  (r) => {
    const c = pick(r, m.state.capabilities);
    const b = pick(r, m.state.blocks);
    if (c) m.addMethod(c.id, `op${r(3)}(x: ${b?.name ?? 'number'}): void`);
  },
  (r) => { const c = pick(r, m.state.capabilities); if (c?.methods.length) m.removeMethod(c.id, 0); },
  (r) => {
    const kind = pick(r, ['block', 'capability', 'package']);
    const n = pick(r, kind === 'block' ? m.state.blocks : kind === 'capability' ? m.state.capabilities : m.state.packages);
    if (n) m.renameNode(kind, n.id, `${kind[0].toUpperCase()}${r(50)}`);
  },
  (r) => {
    const kind = r(2) ? 'block' : 'capability';
    const n = pick(r, kind === 'block' ? m.state.blocks : m.state.capabilities);
    const p = pick(r, m.state.packages);
    if (n && p) m.assignPackage(kind, n.id, p.id);
  },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.setNodeText('block', b.id, 'description', `d${r(9)}`); },
  (r) => {
    const kind = pick(r, ['block', 'block', 'capability', 'package']);
    const n = pick(r, kind === 'block' ? m.state.blocks : kind === 'capability' ? m.state.capabilities : m.state.packages);
    if (n) m.removeNode(kind, n.id);
  },
  (r) => { if (m.state.flows.length < 2) m.addFlow(`Flow ${r(9)}`); },
  (r) => {
    const f = pick(r, m.state.flows);
    const b = pick(r, m.state.blocks);
    if (f && b) {
      const s = m.addStep(f.id, b.id);
      const parent = pick(r, f.steps);
      if (s && parent) m.setStepFrom(f.id, s.id, parent.id);
    }
  },
  (r) => { const f = pick(r, m.state.flows); const s = f && pick(r, f.steps); if (s) m.removeStep(f.id, s.id); },
  (r) => { const p = pick(r, m.state.packages); if (p) m.setCollapsed([p.id], !m.ui.collapsed.has(p.id)); },
  (r) => m.setViewMode(r(4) ? 'arch' : 'flow'),
  () => m.undo(),
  () => m.undo(),
  () => m.redo(),
];

const edgeIds = (lists) => ({
  arch: lists.arch,
  ends: lists.archEnds.map((rec) => rec.id),
  packageDeps: lists.packageDeps.map(({ from, to, circular }) => ({ from, to, circular })),
  blocksById: [...lists.blocksById.keys()],
  capsById: [...lists.capsById.keys()],
});

/** Every kept result beside the fresh computation it stands for. */
function assertKeptEqualsFresh(where) {
  assert.deepEqual(edgeIds(m.keptEdgeLists()), edgeIds(m.edgeLists()), `${where}: edge lists`);
  assert.deepEqual(m.keptPackageDepEdges(), m.packageDepEdges(), `${where}: bucket dependencies`);
  assert.deepEqual(m.keptImplementations(), m.implementationsByBlock(), `${where}: implementations`);
  const byBlock = m.implementationsByBlock();
  for (const b of m.state.blocks) {
    assert.deepEqual(m.keptRows(b), { props: m.resolveProps(b.id), methods: m.resolveMethods(b.id, byBlock) }, `${where}: rows of ${b.name}`);
  }
  for (const p of m.state.packages) assert.deepEqual(m.keptMembers(p.id), m.packageMembers(p.id), `${where}: members`);
  assert.deepEqual([...m.keptPackagesById().keys()], ids(m.state.packages), `${where}: buckets by id`);
  const view = m.keptCollapseView();
  const freshView = m.collapseView();
  assert.deepEqual([view.active, [...view.node], [...view.bucket]], [freshView.active, [...freshView.node], [...freshView.bucket]], `${where}: focus view`);
  for (const f of m.state.flows) assert.deepEqual(m.keptFlowLabels(f), m.flowLabels(f), `${where}: labels`);
}

test('every kept result equals a fresh computation after each step of random edits, undo and redo', () => {
  for (const seed of [1, 7, 42, 1234]) {
    fresh();
    const rand = randomSource(seed);
    m.addPackage('Home', 0, 0);
    for (let i = 0; i < 6; i++) m.addBlock(`B${i}`, i * 240, 100);
    for (let i = 0; i < 3; i++) m.addCapability(`C${i}`, i * 240, 400);
    assertKeptEqualsFresh(`seed ${seed}, start`);
    for (let step = 0; step < 150; step++) {
      const edit = EDITS[rand(EDITS.length)];
      edit(rand);
      assertKeptEqualsFresh(`seed ${seed}, step ${step} (${edit.toString().slice(0, 60)})`);
    }
  }
});

test('a move keeps the kept architecture; an edit that changes what it reads drops it', () => {
  fresh();
  m.addPackage('Home', 0, 0);
  const a = m.addBlock('A', 0, 0);
  const b = m.addBlock('B', 300, 0);
  const version = m.keptArchVersion();
  const lists = m.keptEdgeLists();
  m.moveNode('block', a.id, 50, 60);
  m.setNodeText('block', b.id, 'notes', 'n');
  assert.equal(m.keptArchVersion(), version, 'a move and a note keep it');
  assert.equal(m.keptEdgeLists(), lists);
  m.setParent(a.id, b.id);
  assert.notEqual(m.keptArchVersion(), version, 'a new parent drops it');
  assert.equal(m.keptEdgeLists().arch[0].kind, 'inherit');
  m.replaceDocument(m.emptyDocument());
  assert.deepEqual(m.keptEdgeLists().arch, [], 'a replaced document is seen without a transaction');
});

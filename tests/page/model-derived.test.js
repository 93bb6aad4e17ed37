// The derived results against fresh computations: after every step of random
// edit sequences (moves, texts, props, inheritance, implementations, buckets,
// removals, flows, undo and redo), each kept result equals what the model's
// own functions compute from the document at that moment, and the change
// log names every card whose look changed and every edge that came or went.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as m from '../../page/model/index.js';
import { fresh } from './model-fixture.js';
import { randomSource, EDITS } from './random-edits.js';

const ids = (list) => list.map((r) => r.id);

const edgeIds = (lists) => ({
  arch: lists.arch,
  ends: lists.archEnds.map((rec) => rec.id),
  packageDeps: lists.packageDeps.map(({ from, to, circular }) => ({ from, to, circular })),
  // The id tables answer lookups; the order of their keys plays no part.
  blocksById: new Set(lists.blocksById.keys()),
  capsById: new Set(lists.capsById.keys()),
});

/** Every kept result beside the fresh computation it stands for. */
function assertKeptEqualsFresh(where) {
  assert.deepEqual(edgeIds(m.derivedEdgeLists()), edgeIds(m.edgeLists()), `${where}: edge lists`);
  assert.deepEqual(m.derivedPackageDepEdges(), m.packageDepEdges(), `${where}: bucket dependencies`);
  assert.deepEqual(m.derivedImplementations(), m.implementationsByBlock(), `${where}: implementations`);
  const byBlock = m.implementationsByBlock();
  for (const b of m.state.blocks) {
    assert.deepEqual(m.derivedRows(b), { props: m.resolveProps(b.id), methods: m.resolveMethods(b.id, byBlock) }, `${where}: rows of ${b.name}`);
  }
  for (const p of m.state.packages) assert.deepEqual(m.derivedMembers(p.id), m.packageMembers(p.id), `${where}: members`);
  assert.deepEqual(new Set(m.derivedPackagesById().keys()), new Set(ids(m.state.packages)), `${where}: buckets by id`);
  const view = m.derivedCollapseView();
  const freshView = m.collapseView();
  assert.deepEqual([view.active, [...view.node], [...view.bucket]], [freshView.active, [...freshView.node], [...freshView.bucket]], `${where}: focus view`);
  for (const f of m.state.flows) assert.deepEqual(m.derivedFlowLabels(f), m.flowLabels(f), `${where}: labels`);
}

/** Every card's look apart from its place, from the model's own functions: key -> text. */
function looks() {
  const out = new Map();
  const bucket = (id) => `${m.findPackage(id)?.name}@${m.state.packages.findIndex((p) => p.id === id)}`;
  for (const b of m.state.blocks) {
    out.set(b, [b.name, bucket(b.packageId),
      ...m.resolveProps(b.id).map((p) => `${p.name}: ${m.propTypeLabel(p)} ${p.owner === b.id}`),
      ...m.resolveMethods(b.id).map((x) => x.signature)].join('|'));
  }
  for (const c of m.state.capabilities) out.set(c, [c.name, bucket(c.packageId), ...c.methods].join('|'));
  m.state.packages.forEach((p, i) => out.set(p, [p.name, i, ...m.packageMembers(p.id).map((x) => x.record.name)].join('|')));
  return out;
}

const places = () => new Map([...m.state.packages, ...m.state.blocks, ...m.state.capabilities].map((n) => [n, `${n.x},${n.y}`]));

/** The change log since `stamp` names whatever differs between `before` and now. */
function assertLogged(where, stamp, before) {
  const log = m.derivedChangesSince(stamp);
  if (log === null) return false;
  const lookNow = looks();
  const placeNow = places();
  for (const [node, look] of lookNow) {
    const was = before.looks.get(node);
    if (was === undefined) assert.ok(log.added.has(node), `${where}: ${node.name} came unlogged`);
    else if (was !== look) assert.ok(log.cards.has(node) || log.added.has(node), `${where}: ${node.name} changed unlogged`);
    else if (before.places.get(node) !== placeNow.get(node)) assert.ok(log.moved.has(node), `${where}: ${node.name} moved unlogged`);
  }
  for (const node of before.looks.keys()) {
    if (!lookNow.has(node)) assert.ok(log.removed.has(node), `${where}: ${node.name} went unlogged`);
  }
  const edges = new Set(m.derivedEdgeLists().arch);
  for (const e of edges) if (!before.edges.has(e)) assert.ok(log.edgesAdded.has(e), `${where}: an edge came unlogged`);
  for (const e of before.edges) if (!edges.has(e)) assert.ok(log.edgesRemoved.has(e), `${where}: an edge went unlogged`);
  if (m.derivedEdgeLists().packageDeps !== before.packageDeps) assert.ok(log.packageDeps, `${where}: dependencies changed unlogged`);
  return true;
}

test('every kept result equals a fresh computation after each step of random edits, undo and redo', () => {
  let steps = 0;
  let logged = 0;
  for (const seed of [1, 7, 42, 1234]) {
    fresh();
    const rand = randomSource(seed);
    // Three buckets with members in each, so that dependencies between them come and go.
    const buckets = ['Home', 'North', 'South'].map((name, i) => m.addPackage(name, i * 300, 0));
    for (let i = 0; i < 6; i++) m.assignPackage('block', m.addBlock(`B${i}`, i * 240, 100).id, buckets[i % 3].id);
    for (let i = 0; i < 3; i++) m.assignPackage('capability', m.addCapability(`C${i}`, i * 240, 400).id, buckets[(i + 1) % 3].id);
    assertKeptEqualsFresh(`seed ${seed}, start`);
    for (let step = 0; step < 150; step++) {
      const stamp = m.derivedStamp();
      const before = { looks: looks(), places: places(), edges: new Set(m.derivedEdgeLists().arch), packageDeps: m.derivedEdgeLists().packageDeps };
      const edit = EDITS[rand(EDITS.length)];
      edit(rand);
      const where = `seed ${seed}, step ${step} (${edit.toString().slice(0, 60)})`;
      assertKeptEqualsFresh(where);
      steps += 1;
      if (assertLogged(where, stamp, before)) logged += 1;
    }
  }
  // Building from scratch answers every case; the log shows that edits were followed one by one.
  assert.ok(logged > steps * 0.9, `${logged} of ${steps} steps were followed without building from scratch`);
});

test('a move keeps the derived architecture; an edit updates what it reaches; a replaced document is seen', () => {
  fresh();
  m.addPackage('Home', 0, 0);
  const a = m.addBlock('A', 0, 0);
  const b = m.addBlock('B', 300, 0);
  const version = m.derivedArchVersion();
  const lists = m.derivedEdgeLists();
  let stamp = m.derivedStamp();
  m.moveNode('block', a.id, 50, 60);
  m.setNodeText('block', b.id, 'notes', 'n');
  assert.equal(m.derivedArchVersion(), version, 'a move and a note keep it');
  assert.equal(m.derivedEdgeLists(), lists);
  assert.deepEqual([...m.derivedChangesSince(stamp).moved], [a]);
  stamp = m.derivedStamp();
  m.setParent(a.id, b.id);
  assert.equal(m.derivedArchVersion(), version, 'a new parent is followed, not built from scratch');
  assert.equal(m.derivedEdgeLists().arch[0].kind, 'inherit');
  const log = m.derivedChangesSince(stamp);
  assert.deepEqual([[...log.cards], log.edgesAdded.size], [[a], 1]);
  m.replaceDocument(m.emptyDocument());
  assert.deepEqual(m.derivedEdgeLists().arch, [], 'a replaced document is seen without a transaction');
  assert.notEqual(m.derivedArchVersion(), version);
  assert.equal(m.derivedChangesSince(stamp), null, 'what changed is not known then');
});

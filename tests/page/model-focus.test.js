// The focus view: shown, ghosted and hidden cards and buckets under collapse.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, collapseView, packageDepEdges, nodeKey, GHOST_ALPHA, addBlock, addCapability, addPackage,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

/** Factors by name: {cards: {X: 1, Y: 0.4}, buckets: {A: 1}}; hidden ones are absent. */
function seen() {
  const view = collapseView();
  const cards = {};
  for (const b of state.blocks) if (view.node.has(nodeKey('block', b.id))) cards[b.name] = view.node.get(nodeKey('block', b.id));
  for (const c of state.capabilities) if (view.node.has(nodeKey('capability', c.id))) cards[c.name] = view.node.get(nodeKey('capability', c.id));
  const buckets = {};
  for (const p of state.packages) if (view.bucket.has(p.id)) buckets[p.name] = view.bucket.get(p.id);
  return { active: view.active, cards, buckets };
}

function collapse(buckets, ...names) {
  for (const n of names) ui.collapsed.add(buckets[n].id);
}

test('nothing collapsed, or flow mode: the view is inactive', () => {
  fresh();
  const { buckets } = design({ buckets: ['A', 'B'], blocks: { X: { in: 'B' } } });
  assert.deepEqual(seen(), { active: false, cards: {}, buckets: {} });
  collapse(buckets, 'B');
  ui.mode = 'flow';
  assert.deepEqual(seen(), { active: false, cards: {}, buckets: {} });
  ui.mode = 'arch';
  assert.equal(seen().active, true, 'switching back restores the collapse');
});

test('members of a collapsed bucket: ghosted when linked to an open member, else hidden', () => {
  fresh();
  const { buckets } = design({
    buckets: ['A', 'B'],
    caps: { K: { in: 'B' }, Free: { in: 'B' } },
    blocks: {
      X: { in: 'A', props: ['y:struct>Y'] },
      Y: { in: 'B' },
      Z: { in: 'B' },
      Back: { in: 'B', props: ['x:struct>X'] },
      Impl: { in: 'A' },
      Deep: { in: 'B', props: ['y:struct>Y'] },
    },
    impls: [['Impl', 'K']],
  });
  collapse(buckets, 'B');
  assert.deepEqual(seen(), {
    active: true,
    cards: { X: 1, Y: GHOST_ALPHA, Back: GHOST_ALPHA, Impl: 1, K: GHOST_ALPHA },
    buckets: { A: 1, B: 1 },
  });
  assert.equal(GHOST_ALPHA, 0.4);
});

test('bucket cards reach two rings of dependencies, directions ignored', () => {
  const cases = [
    // links between buckets (block props), collapsed, expected bucket factors
    [[], ['B'], { A: 1 }],
    [['A>B', 'B>C'], ['B', 'C'], { A: 1, B: 1, C: GHOST_ALPHA }],
    [['A>B', 'B>C', 'C>D'], ['B', 'C', 'D'], { A: 1, B: 1, C: GHOST_ALPHA }],
    [['B>A', 'C>B'], ['B', 'C'], { A: 1, B: 1, C: GHOST_ALPHA }],
    [['A>B', 'B>C'], ['A', 'B', 'C'], { A: 1, B: 1, C: 1 }],
  ];
  for (const [links, collapsed, wanted] of cases) {
    fresh();
    const names = ['A', 'B', 'C', 'D'].filter((n) => n === 'A' || links.join().includes(n) || collapsed.includes(n));
    const blocks = {};
    for (const n of names) blocks[n] = { in: n, props: [] };
    for (const link of links) {
      const [from, to] = link.split('>');
      blocks[from].props.push(`to${to}:struct>${to}`);
    }
    const { buckets } = design({ buckets: names, blocks });
    collapse(buckets, ...collapsed);
    assert.deepEqual(seen().buckets, wanted, `${links} / ${collapsed}`);
  }
});

test('with every bucket collapsed only bucket cards remain', () => {
  fresh();
  const { buckets } = design({
    buckets: ['A', 'B'],
    blocks: { X: { in: 'A', props: ['y:struct>Y'] }, Y: { in: 'B' } },
  });
  collapse(buckets, 'A', 'B');
  assert.deepEqual(seen(), { active: true, cards: {}, buckets: { A: 1, B: 1 } });
});

test('a stale id in the collapsed set hides nothing', () => {
  fresh();
  design({ buckets: ['A'], blocks: { X: {} } });
  ui.collapsed.add('p_removed');
  assert.deepEqual(seen(), { active: true, cards: { X: 1 }, buckets: { A: 1 } });
});

// The bucket layer, worked out the long way from the dependency records.
function bucketLayerFromDependencies() {
  const open = state.packages.filter((p) => !ui.collapsed.has(p.id)).map((p) => p.id);
  if (open.length === 0) return new Map(state.packages.map((p) => [p.id, 1]));
  const deps = packageDepEdges();
  const dist = new Map(open.map((id) => [id, 0]));
  for (let d = 1; d <= 2; d++) {
    for (const { from, to } of deps) {
      for (const [x, y] of [[from, to], [to, from]]) {
        if (dist.get(x) === d - 1 && !dist.has(y)) dist.set(y, d);
      }
    }
  }
  return new Map([...dist].map(([id, n]) => [id, n <= 1 ? 1 : GHOST_ALPHA]));
}

test('the bucket layer agrees with the dependency records on mixed designs', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
    fresh();
    let s = seed;
    const pick = (n) => { s = (s * 48271) % 2147483647; return s % n; };
    for (let i = 0; i < 10; i++) addPackage(`P${i}`);
    const caps = [];
    for (let i = 0; i < 6; i++) {
      const c = addCapability(`C${i}`);
      c.packageId = state.packages[pick(10)].id;
      caps.push(c);
    }
    for (let i = 0; i < 12; i++) {
      const b = addBlock(`B${i}`);
      b.packageId = state.packages[pick(10)].id;
      if (i > 0 && pick(3) === 0) b.parentId = state.blocks[pick(i)].id;
      if (pick(4) === 0) b.props.push({ name: 'r', type: 'array', refId: state.blocks[pick(i + 1)].id, refKind: null, elem: null });
      if (pick(4) === 0) state.implementations.push({ blockId: b.id, capabilityId: caps[pick(6)].id });
    }
    for (const c of caps) if (pick(3) === 0) c.methods.push(`m(x: B${pick(12)}): C${pick(6)}`);
    for (const p of state.packages) if (pick(4) !== 0) ui.collapsed.add(p.id);
    assert.deepEqual(collapseView().bucket, bucketLayerFromDependencies(), `seed ${seed}`);
  }
});

// Architecture edges, signature references and the derived bucket dependencies.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, archEdges, packageDepEdges, methodTypeRefs, isCollapsed, nodeKey,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

/** Dependencies as "A>B" -> reasons, with a trailing "!" on circular ones. */
function deps() {
  const name = (id) => state.packages.find((p) => p.id === id).name;
  return packageDepEdges().map((d) => [`${name(d.from)}>${name(d.to)}${d.circular ? '!' : ''}`, d.reasons]);
}

const nameOf = (kind, id) => (kind === 'block' ? state.blocks : state.capabilities).find((n) => n.id === id).name;
const edgeText = (e) => `${e.kind} ${nameOf(e.aKind, e.aId)}>${nameOf(e.bKind, e.bId)}`;

test('architecture edges: kinds, direction, order and merging', () => {
  fresh();
  const { buckets, blocks, caps } = design({
    buckets: ['A', 'B'],
    caps: {
      Store: { methods: ['save(d: Doc, again: Doc): Store'] },
      Drawer: { in: 'B', methods: ['draw(s: Store)'] },
    },
    blocks: {
      Doc: { props: ['self:struct>Doc', 'a:struct>Shape', 'b:array>Shape', 'c:map>@Drawer', 'n:array(string)', 'x:string'] },
      Shape: { in: 'B', extends: 'Base' },
      Base: {},
      Lone: { extends: 'Gone' },
      Gone: {},
    },
    impls: [['Shape', 'Drawer'], ['Doc', 'Store']],
  });
  state.blocks.splice(state.blocks.findIndex((b) => b.name === 'Gone'), 1);
  assert.deepEqual(archEdges().map(edgeText), [
    'inherit Shape>Base',
    'impl Drawer>Shape',
    'impl Store>Doc',
    'uses Doc>Shape',
    'uses Doc>Drawer',
    'uses Store>Doc',
    'uses Drawer>Store',
  ]);
  const [inherit] = archEdges();
  assert.deepEqual(inherit, {
    aKind: 'block', aId: blocks.Shape.id, aPkg: buckets.B.id,
    bKind: 'block', bId: blocks.Base.id, bPkg: buckets.A.id, kind: 'inherit',
  });
  assert.equal(caps.Store.packageId, buckets.A.id);
});

test('edges skip missing ends and inherited props', () => {
  fresh();
  const { blocks, caps } = design({
    blocks: { Gone: {}, P: { props: ['g:struct>Gone'] }, K: { extends: 'P' } },
    caps: { C: {} },
    impls: [['K', 'C']],
  });
  state.implementations.push({ blockId: blocks.K.id, capabilityId: 'c_404' });
  state.blocks.splice(0, 1); // Gone, behind the model's back
  state.capabilities.splice(0, 1); // C
  assert.deepEqual(archEdges().map(edgeText), ['inherit K>P']);
  assert.equal(caps.C.name, 'C');
});

test('signature references: identifiers, name collisions and self', () => {
  fresh();
  const { caps, blocks } = design({
    caps: {
      Order: {},
      Finder: { methods: ['find(id: string): Order', '2fast(x: Finder, again: Order)', 'list(): Drawer'] },
      Drawer: {},
      Self: { methods: ['me(): Self', 'order(): order'] },
    },
    blocks: { Order: {}, fast: {}, Self: {} },
  });
  const refs = (cap) => methodTypeRefs(cap).map((r) => `${r.kind}:${r.node.name}`);
  assert.deepEqual(refs(caps.Finder), ['block:Order', 'block:fast', 'capability:Drawer']);
  assert.equal(methodTypeRefs(caps.Finder)[0].node, blocks.Order, 'the block wins over the capability');
  assert.deepEqual(refs(caps.Self), ['block:Self'], 'a block bearing the name is referenced, case matters');
});

test('signature references: of several equal names the last wins, skipping the capability itself', () => {
  fresh();
  const { caps } = design({ caps: { Twin: { methods: ['a(): Twin'] }, Other: { methods: ['b(): Twin'] } } });
  const second = { ...caps.Twin, id: 'c_twin2', methods: ['c(): Twin'] };
  state.capabilities.push(second);
  assert.deepEqual(methodTypeRefs(caps.Twin).map((r) => r.node), [second]);
  assert.deepEqual(methodTypeRefs(second).map((r) => r.node), [caps.Twin]);
  assert.deepEqual(methodTypeRefs(caps.Other).map((r) => r.node), [second]);
});

test('bucket dependencies carry one reason per member relation', () => {
  fresh();
  design({
    buckets: ['A', 'B'],
    caps: { Finder: { in: 'A', methods: ['find(id: string): Order', 'all(): Order'] }, Repo: { in: 'B' }, Order: { in: 'A' } },
    blocks: {
      Order: { in: 'A', extends: 'Entity', props: ['customer:struct>Customer', 'again:array>Customer', 'me:struct>Order'] },
      Entity: { in: 'B' },
      Customer: { in: 'B', props: ['orders:map>Order'] },
    },
    impls: [['Order', 'Repo']],
  });
  assert.deepEqual(deps(), [
    ['A>B!', ['Order extends Entity', 'Order.customer → Customer', 'Order.again → Customer', 'Order implements Repo']],
    ['B>A!', ['Customer.orders → Order']],
  ]);
});

test('signature references give a dependency; same-bucket and bucketless relations give none', () => {
  fresh();
  const { blocks } = design({
    buckets: ['A', 'B'],
    caps: { Finder: { in: 'A', methods: ['find(id: string): Order'] }, Order: { in: 'A' } },
    blocks: { Order: { in: 'B' }, Local: { in: 'A', props: ['f:struct>@Finder'] }, Loose: { props: ['o:struct>Order'] } },
  });
  blocks.Loose.packageId = null;
  assert.deepEqual(deps(), [['A>B', ['Finder references Order']]]);
});

test('circularity marks exactly the dependencies on a cycle of buckets', () => {
  const cases = [
    [['A>B', 'B>A'], ['A>B!', 'B>A!']],
    [['A>B', 'B>C', 'C>A'], ['A>B!', 'B>C!', 'C>A!']],
    [['A>B', 'B>C'], ['A>B', 'B>C']],
    [['A>B', 'B>C', 'C>B', 'C>D'], ['A>B', 'B>C!', 'C>B!', 'C>D']],
    [['A>B', 'B>A', 'C>D', 'D>E', 'E>C', 'B>C'], ['A>B!', 'B>A!', 'C>D!', 'D>E!', 'E>C!', 'B>C']],
  ];
  for (const [links, wanted] of cases) {
    fresh();
    const buckets = [...new Set(links.join('>').split('>'))].sort();
    const blocks = {};
    for (const b of buckets) blocks[b] = { in: b, props: [] };
    for (const link of links) {
      const [from, to] = link.split('>');
      blocks[from].props.push(`to${to}:struct>${to}`);
    }
    design({ buckets, blocks });
    assert.deepEqual(deps().map(([pair]) => pair).sort(), wanted.sort(), links.join(' '));
  }
});

test('collapse applies outside flow mode only; node keys', () => {
  fresh();
  ui.collapsed.add('p_9');
  assert.equal(isCollapsed('p_9'), true);
  assert.equal(isCollapsed('p_8'), false);
  ui.mode = 'flow';
  assert.equal(isCollapsed('p_9'), false);
  assert.equal(nodeKey('block', 'b_3'), 'block:b_3');
});

// What a block has through inheritance: props, capabilities and methods.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, resolveProps, resolveCapabilities, resolveMethods, addImpl, removeImpl, removeNode,
  setParent, replaceDocument, emptyDocument, ancestorChain, inheritanceResolver, derivedRows,
} from '../../page/model/index.js';
import { applyDocument, serializeBrief } from '../../page/format/index.js';
import { blockSize } from '../../page/canvas/geometry.js';
import { fresh, design } from './model-fixture.js';

const props = (blockId) => resolveProps(blockId).map((p) => [p.name, p.type, p.owner]);
const capsOf = (blockId) => resolveCapabilities(blockId).map(({ cap, owner }) => [cap.name, owner]);

test('resolveProps: overrides take the type and owner but keep the first position', () => {
  fresh();
  const { blocks: { A, B, C } } = design({
    blocks: {
      A: { props: ['id:string', 'kind:string'] },
      B: { extends: 'A', props: ['kind:number', 'name:string'] },
      C: { extends: 'B', props: ['x:string', 'x:bool', ':string', 'id:array(number)'] },
    },
  });
  assert.deepEqual(props(B.id), [['id', 'string', A.id], ['kind', 'number', B.id], ['name', 'string', B.id]]);
  assert.deepEqual(props(C.id), [
    ['id', 'array', C.id], ['kind', 'number', B.id], ['name', 'string', B.id], ['x', 'bool', C.id], ['', 'string', C.id],
  ]);
  assert.equal(resolveProps(C.id)[0].elem, 'number');
  assert.deepEqual(resolveProps('b_404'), []);
});

test('resolved props are copies with the reference fields', () => {
  fresh();
  const { blocks: { T, U } } = design({ blocks: { T: {}, U: { props: ['t:struct>T'] } } });
  const [r] = resolveProps(U.id);
  assert.deepEqual(r, { name: 't', type: 'struct', refId: T.id, refKind: null, elem: null, owner: U.id });
  r.name = 'changed';
  assert.equal(U.props[0].name, 't');
});

test('resolveCapabilities: each once, ancestors first, owned by the root-most implementer', () => {
  fresh();
  const { blocks: { A, B }, caps } = design({
    blocks: { A: {}, B: { extends: 'A' } },
    caps: { Drawable: { methods: ['draw(): void', 'size(): number'] }, Own: { methods: ['draw(): void'] }, Bare: {} },
    impls: [['B', 'Own'], ['B', 'Drawable'], ['A', 'Drawable'], ['B', 'Bare'], ['B', 'Own']],
  });
  assert.deepEqual(capsOf(B.id), [['Drawable', A.id], ['Own', B.id], ['Bare', B.id]]);
  assert.deepEqual(resolveMethods(B.id), [
    { signature: 'draw(): void', capName: 'Drawable', owner: A.id },
    { signature: 'size(): number', capName: 'Drawable', owner: A.id },
    { signature: 'draw(): void', capName: 'Own', owner: B.id },
  ]);
  removeNode('capability', caps.Drawable.id);
  assert.deepEqual(capsOf(B.id), [['Own', B.id], ['Bare', B.id]]);
  assert.deepEqual(resolveCapabilities('b_404'), []);
  assert.deepEqual(resolveMethods('b_404'), []);
});

test('a pair naming a missing capability is skipped', () => {
  fresh();
  const { blocks: { X }, caps: { K } } = design({ blocks: { X: {} }, caps: { K: {} } });
  addImpl(X.id, 'c_404');
  addImpl(X.id, K.id);
  assert.deepEqual(capsOf(X.id), [['K', X.id]]);
});

test('resolution follows every kind of edit at once', () => {
  fresh();
  const { blocks: { A, B, Other }, caps: { K, L } } = design({
    blocks: { A: {}, B: {}, Other: {} }, caps: { K: {}, L: {} },
  });
  const steps = [
    ['addImpl on the parent-to-be', () => addImpl(A.id, K.id), []],
    ['setParent', () => setParent(B.id, A.id), [['K', A.id]]],
    ['addImpl on the block', () => addImpl(B.id, L.id), [['K', A.id], ['L', B.id]]],
    ['removeImpl', () => removeImpl(A.id, K.id), [['L', B.id]]],
    ['a pair pushed directly', () => state.implementations.push({ blockId: A.id, capabilityId: K.id }), [['K', A.id], ['L', B.id]]],
    ['a pair rewritten in place', () => { state.implementations[0].blockId = Other.id; }, [['K', A.id]]],
    ['a pair swapped at the same length', () => { state.implementations[1] = { blockId: B.id, capabilityId: K.id }; }, [['K', B.id]]],
    ['the list replaced', () => replaceDocument({ ...emptyDocument(), blocks: [A, B], capabilities: [K, L] }), []],
  ];
  for (const [what, edit, wanted] of steps) {
    capsOf(B.id); // resolve before the edit, so any stale grouping would show
    edit();
    assert.deepEqual(capsOf(B.id), wanted, what);
  }
});

test('a block that extends itself resolves once through itself', () => {
  fresh();
  const { blocks: { S, T } } = design({
    blocks: { S: { extends: 'S', props: ['a:string'] }, T: { extends: 'S', props: ['b:string'] } },
    caps: { K: { methods: ['k()'] } },
    impls: [['S', 'K']],
  });
  assert.deepEqual(props(S.id), [['a', 'string', S.id]]);
  assert.deepEqual(props(T.id), [['a', 'string', S.id], ['b', 'string', T.id]]);
  assert.deepEqual(capsOf(T.id), [['K', S.id]]);
  assert.equal(resolveMethods(S.id).length, 1);
});

test('long looped ancestries stop at the first repeated parent', () => {
  fresh();
  // B0 <- B1 <- ... <- B39, and B0 extends B9: a loop of ten under a long tail.
  const spec = {};
  for (let i = 0; i < 40; i++) spec[`B${i}`] = { extends: i === 0 ? 'B9' : `B${i - 1}` };
  const { blocks } = design({ blocks: spec });
  const chainOf = (name) => ancestorChain(blocks[name].id).map((b) => Number(b.name.slice(1)));
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, k) => from + k);
  // From B39 the walk goes down the tail, round the loop, and meets B9 again.
  assert.deepEqual(chainOf('B39'), range(0, 38));
  // From B5 the walk goes round the loop and through B5 itself.
  assert.deepEqual(chainOf('B5'), [...range(5, 9), ...range(0, 4)]);
  assert.deepEqual(props(blocks.B39.id), []);
});

test('a pair swapped behind the model\'s back is seen by the next task', async () => {
  fresh();
  const { blocks: { B, Other }, caps: { K, L } } = design({ blocks: { B: {}, Other: {} }, caps: { K: {}, L: {} } });
  state.implementations.push({ blockId: Other.id, capabilityId: L.id });
  assert.deepEqual(capsOf(B.id), []);
  state.implementations[0] = { blockId: B.id, capabilityId: K.id }; // same length, no markDirty
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(capsOf(B.id), [['K', B.id]]);
});

test('the resolver gives what the single calls give, loops and gaps included', () => {
  fresh();
  // Overrides down a chain, a self loop, a loop of two with a tail, a parent
  // that is gone, and a pair naming a missing capability.
  const spec = {
    A: { props: ['id:string', 'kind:string'] },
    B: { extends: 'A', props: ['kind:number', 'name:string'] },
    C: { extends: 'B' },
    D: { extends: 'C', props: ['id:array(number)'] },
    S: { extends: 'S', props: ['s:string'] },
    P: { extends: 'Q', props: ['p:string'] },
    Q: { extends: 'P', props: ['q:string'] },
    Tail: { extends: 'Q', props: ['t:bool'] },
    Orphan: { extends: 'A' },
  };
  const { blocks, caps } = design({
    blocks: spec,
    caps: { K: { methods: ['k()'] }, L: { methods: ['l()', 'm()'] } },
    impls: [['A', 'K'], ['C', 'L'], ['D', 'K'], ['P', 'L'], ['S', 'K']],
  });
  blocks.Orphan.parentId = 'b_gone';
  state.implementations.push({ blockId: blocks.D.id, capabilityId: 'c_gone' });
  void caps;
  // Asked in every order: leaf first, root first.
  for (const order of [Object.keys(spec), Object.keys(spec).reverse()]) {
    const resolver = inheritanceResolver();
    for (const name of order) {
      const id = blocks[name].id;
      assert.deepEqual(resolver.props(id), resolveProps(id), `props of ${name}`);
      assert.deepEqual(resolver.capabilities(id), resolveCapabilities(id), `capabilities of ${name}`);
      assert.deepEqual(resolver.methods(id), resolveMethods(id), `methods of ${name}`);
      assert.equal(resolver.methodCount(id), resolveMethods(id).length, `method count of ${name}`);
    }
  }
  assert.deepEqual(inheritanceResolver().props('b_404'), []);
});

test('a chain 10,000 blocks deep reads, sizes its cards and writes its brief', () => {
  fresh();
  const depth = 10000;
  const lines = ['# Deep', '', '## Bucket: Core', '', '## Capability: Store', 'bucket: Core', 'methods:', '- save(): bool', ''];
  lines.push('## Block: L0', 'bucket: Core', 'implements: Store', 'props:', '- id: string', '');
  for (let i = 1; i < depth; i++) lines.push(`## Block: L${i}`, 'bucket: Core', `extends: L${i - 1}`, '');
  applyDocument(lines.join('\n'));
  assert.equal(state.blocks.length, depth);
  const last = state.blocks.find((b) => b.name === `L${depth - 1}`);
  const rows = derivedRows(last);
  assert.deepEqual(rows.props.map((p) => p.name), ['id']);
  assert.deepEqual(rows.methods.map((m) => m.signature), ['save(): bool']);
  assert.equal(blockSize(last).h, blockSize(state.blocks[0]).h, 'every link has the root\'s rows');
  const brief = serializeBrief();
  assert.match(brief, new RegExp(`### L${depth - 1} — extends L${depth - 2}\\n- inherited props: \`id: string\` \\(from L0\\)\\n- methods \\(via Store\\): \`save\\(\\): bool\``));
});

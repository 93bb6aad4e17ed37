// Renames that follow: a renamed block or capability takes its whole-word
// uses in method signatures and in step calls kept as written along, as one
// undo step, so the edges they make stay.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, renameFollowing, renameNode, rewriteNameUses, nameUses, addFlow, addStep, undo, redo, undoLabel, archEdges,
  hasUnrecordedChanges, resetHistory, installHooks, resetHooks, historySize,
} from '../../page/model/index.js';
import { fresh, design } from './model-fixture.js';

/** Order, Item, OrderLine (blocks) and Store (capability) with the given signatures. */
function shop(methods) {
  fresh();
  const made = design({
    blocks: { Order: {}, Item: {}, OrderLine: {} },
    caps: { Store: { methods }, Audit: { methods: ['log(o: Order): void'] } },
  });
  // A call kept as written: Store has no method "refund".
  const flow = addFlow('Buy');
  const step = addStep(flow.id, made.blocks.Order.id);
  step.calls = [{ capabilityId: null, method: null, raw: 'Store.refund' }];
  resetHistory();
  return { ...made, step };
}

const signatures = () => state.capabilities.map((c) => c.methods);

test('renaming rewrites whole-word uses only', () => {
  const cases = [
    // [what, signatures, kind, old, new, expected Store signatures]
    ['parameter and result', ['save(o: Order): Order'], 'block', 'Order', 'Purchase', ['save(o: Purchase): Purchase']],
    ['longer names and parts of words stay', ['add(l: OrderLine, orders: Order[]): Orders'], 'block', 'Order', 'Purchase',
      ['add(l: OrderLine, orders: Purchase[]): Orders']],
    ['generic arguments', ['all(): Map<Item, Order>'], 'block', 'Item', 'Product', ['all(): Map<Product, Order>']],
    ['a method named like the block', ['Order(): void'], 'block', 'Order', 'Sale', ['Sale(): void']],
    ['a capability named in a signature', ['wrap(s: Store): Store'], 'capability', 'Store', 'Shelf', ['wrap(s: Shelf): Shelf']],
  ];
  for (const [what, methods, kind, from, to, expected] of cases) {
    const made = shop(methods);
    const node = kind === 'block' ? made.blocks[from] : made.caps[from];
    renameFollowing(kind, node.id, to);
    assert.equal(node.name, to, what);
    const store = state.capabilities.find((c) => c.name === 'Store' || c === made.caps.Store);
    assert.deepEqual(store.methods, expected, what);
    assert.equal(hasUnrecordedChanges(), false, what);
  }
});

test('step calls kept as written follow a capability, resolved calls need nothing', () => {
  const { caps, step } = shop(['save(o: Order): void']);
  renameFollowing('capability', caps.Store.id, 'Shelf');
  assert.deepEqual(step.calls.map((c) => c.raw), ['Shelf.refund']);
});

test('a name another node still bears is left alone: the uses mean that node', () => {
  const { blocks } = shop(['save(o: Order): void']);
  design({ buckets: [], blocks: { Order: {} } });
  renameFollowing('block', blocks.Order.id, 'Purchase');
  assert.deepEqual(state.capabilities[0].methods, ['save(o: Order): void']);
});

test('a rename with its rewrites is one undo step, and the signature edge stays', () => {
  const { blocks } = shop(['save(o: Order): void']);
  const edgeTo = (name) => archEdges().some((e) => e.kind === 'uses' && e.bId === state.blocks.find((b) => b.name === name)?.id);
  assert.equal(edgeTo('Order'), true);
  const before = JSON.stringify(signatures());
  renameFollowing('block', blocks.Order.id, 'Purchase');
  assert.equal(undoLabel(), 'Rename');
  assert.equal(edgeTo('Purchase'), true, 'the signature edge follows the rename');
  assert.deepEqual(signatures(), [['save(o: Purchase): void'], ['log(o: Purchase): void']]);
  undo();
  assert.equal(blocks.Order.name, 'Order');
  assert.equal(JSON.stringify(signatures()), before);
  assert.equal(edgeTo('Order'), true);
  redo();
  assert.equal(blocks.Order.name, 'Purchase');
  assert.deepEqual(signatures(), [['save(o: Purchase): void'], ['log(o: Purchase): void']]);
});

test('a name taken in the name space, or one the file cannot read back, is refused and changes nothing', (t) => {
  const toasts = [];
  t.after(resetHooks);
  const cases = [
    // [kind, node, new name, toast]
    ['block', 'Order', 'Item', 'Refused: a block named Item exists'],
    ['block', 'Order', 'Audit', 'Refused: a capability named Audit exists'],
    ['capability', 'Store', 'Order', 'Refused: a block named Order exists'],
    ['block', 'Order', 'Order Repo', /^Refused: "Order Repo" cannot be read back as one name \(a block's name is one word/],
    ['block', 'Order', '  ', /^Refused: " {2}" cannot be read back as one name/],
    ['capability', 'Store', 'bool', /^Refused: bool cannot be read back as one name \(bool is a type/],
  ];
  for (const [kind, from, to, toast] of cases) {
    const made = shop(['save(o: Order): Order']);
    const node = kind === 'block' ? made.blocks[from] : made.caps[from];
    toasts.length = 0;
    installHooks({ toast: (m) => toasts.push(m) });
    assert.equal(renameFollowing(kind, node.id, to), false, to);
    assert.equal(node.name, from, to);
    assert.deepEqual(signatures(), [['save(o: Order): Order'], ['log(o: Order): void']], to);
    assert.equal(toasts.length, 1, to);
    assert.match(toasts[0], toast instanceof RegExp ? toast : new RegExp(`^${toast}$`), to);
    assert.equal(historySize().undo, 0, `${to}: no undo step`);
  }
});

test('a rename typed key by key rewrites from the texts it started with, never to a taken or unreadable name', () => {
  const { blocks } = shop(['save(o: Order, p: P, i: Item): O']);
  const base = nameUses();
  for (const typed of ['Orde', 'O', '', 'P', 'Pu', 'It', 'Item', 'Item2', 'Item 2', 'Purchase']) {
    renameNode('block', blocks.Order.id, typed);
    rewriteNameUses('Order', typed, base);
    const expected = typed.trim() === '' || typed === 'Item' || typed === 'Item 2' ? 'Order' : typed;
    if (typed === 'Item') {
      // WHY: "Item" is taken: the use of Item stays, and so does the one of Order.
      assert.deepEqual(state.capabilities[0].methods, ['save(o: Order, p: P, i: Item): O']);
      continue;
    }
    assert.deepEqual(state.capabilities[0].methods, [`save(o: ${expected}, p: P, i: Item): O`], JSON.stringify(typed));
  }
});

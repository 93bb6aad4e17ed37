// Cards arriving as text: free names, names the text leaves open found in
// the design, adding them as one undo step, and free places for new cards.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, selection, undo, freeName, pasteCards, addCards, freeShift, rectsMeet,
} from '../../page/model/index.js';
import { parseMarkdown, serializeCards, ReadReport } from '../../page/format/index.js';
import { fresh, design } from './model-fixture.js';

test('a taken name gets the lowest free number, after the number it ends in', () => {
  const cases = [
    ['Order', [], 'Order'],
    ['Order', ['Order'], 'Order2'],
    ['Order2', ['Order', 'Order2'], 'Order3'],
    ['Order2', ['Order2'], 'Order3'],
    ['Order', ['Order', 'Order2', 'Order4'], 'Order3'],
    ['Order10', ['Order10', 'Order2'], 'Order3'],
    ['A1B', ['A1B'], 'A1B2'],
    ['7', ['7'], '72'],
    ['', [''], '2'],
  ];
  for (const [name, taken, want] of cases) assert.equal(freeName(name, new Set(taken)), want, `${name} among ${taken}`);
});

/** The design the pastes land in: buckets Home and Core, Customer and Payments in Core, Entity in Home. */
function landing() {
  return design({
    buckets: ['Home', 'Core'],
    caps: { Payments: { in: 'Core', methods: ['pay(): bool'] } },
    blocks: { Entity: {}, Customer: { in: 'Core' } },
  });
}

/** Reads the text and prepares its cards for the design, into `into`. */
function prepare(text, into) {
  const report = new ReadReport();
  return pasteCards(parseMarkdown(text, { report }), report.missing, report.homeAdded, into);
}

const nameOf = (id) => [...state.blocks, ...state.capabilities, ...state.packages].find((r) => r.id === id)?.name
  ?? `(pasted ${id})`;

test('pasted names are made free, and references find the pasted card first, then the design\'s', () => {
  // [what, text, check(cards, pastedByName)]
  const cases = [
    ['a name taken by a block', '## Block: Customer\n', (c) => assert.deepEqual(c.blocks.map((b) => b.name), ['Customer2'])],
    ['blocks and capabilities share names', '## Block: Payments\n## Capability: Entity\n',
      (c) => assert.deepEqual([c.blocks[0].name, c.capabilities[0].name], ['Payments2', 'Entity2'])],
    ['two of one name in the paste', '## Block: Order\n## Block: Order\n',
      (c) => assert.deepEqual(c.blocks.map((b) => b.name), ['Order', 'Order2'])],
    ['a reference inside the paste follows its renamed card',
      '## Block: Customer\n## Block: Order\nprops:\n- buyer: struct(Customer)\n',
      (c, p) => assert.equal(p.Order.props[0].refId, p.Customer2.id)],
    ['a reference to the design\'s block', '## Block: Order\nprops:\n- buyer: struct(Customer)\n- tags: array(string)\n',
      (c, p) => {
        assert.equal(nameOf(p.Order.props[0].refId), 'Customer');
        assert.deepEqual([p.Order.props[1].type, p.Order.props[1].elem, p.Order.props[1].refId], ['array', 'string', null]);
      }],
    ['a reference to the design\'s capability', '## Block: Order\nprops:\n- gate: map(Payments)\n',
      (c, p) => assert.deepEqual([nameOf(p.Order.props[0].refId), p.Order.props[0].refKind], ['Payments', 'capability'])],
    ['a reference to nothing stays bare, its name kept as written', '## Block: Order\nprops:\n- x: struct(Nowhere)\n',
      (c, p) => {
        assert.deepEqual([p.Order.props[0].type, p.Order.props[0].refId, p.Order.props[0].refName], ['struct', null, 'Nowhere']);
        assert.equal(c.unresolved, 1);
      }],
    ['extends and implements name the design\'s cards; a name the design lacks is kept', '## Block: Order\nextends: Entity\nimplements: Payments, Nowhere\n',
      (c, p) => {
        assert.equal(nameOf(p.Order.parentId), 'Entity');
        assert.deepEqual(c.implementations.map((i) => nameOf(i.capabilityId)), ['Payments']);
        assert.deepEqual([p.Order.keptExtends, p.Order.keptImplements, c.unresolved], [undefined, ['Nowhere'], 1]);
      }],
    ['a bucket line naming the design\'s bucket', '## Block: Order\nbucket: Core\n',
      (c, p) => assert.equal(nameOf(p.Order.packageId), 'Core')],
    ['no bucket line: the current bucket; one naming a bucket nobody has: a new bucket beside the cards',
      '## Block: Order\nposition: 100, 50\n## Block: Line\nbucket: Nowhere\nposition: 400, 80\n',
      (c, p) => {
        assert.equal(nameOf(p.Order.packageId), 'Home');
        assert.deepEqual(c.packages.map((x) => [x.name, x.x, x.y]), [['Nowhere', 100 - 240, 50]], 'the reader\'s own home bucket is not pasted');
        assert.deepEqual([p.Line.packageId, p.Line.keptBucket, c.unresolved, c.madeBuckets], [c.packages[0].id, undefined, 0, ['Nowhere']]);
      }],
    ['a pasted bucket is renamed and keeps its members', '## Bucket: Core\n## Block: Order\nbucket: Core\n## Block: Free\n',
      (c, p) => {
        assert.deepEqual(c.packages.map((x) => x.name), ['Core2']);
        assert.deepEqual([p.Order.packageId, p.Free.packageId], [p.Core2.id, p.Core2.id]);
      }],
  ];
  for (const [what, text, check] of cases) {
    fresh();
    const { buckets } = landing();
    const cards = prepare(text, buckets.Home.id);
    assert.ok(cards, what);
    const pasted = Object.fromEntries([...cards.packages, ...cards.blocks, ...cards.capabilities].map((r) => [r.name, r]));
    try {
      check(cards, pasted);
    } catch (err) {
      err.message = `${what}: ${err.message}`;
      throw err;
    }
    assert.deepEqual(state.blocks.map((b) => b.name), ['Entity', 'Customer'], `${what}: the design is untouched`);
  }
});

test('a text with no card pastes nothing', () => {
  for (const text of ['', 'just words', '# Title\n\ndescription: x\n', '## Flow: Story\nsteps:\n- 1 @ Customer\n', '### Block: Deep\n']) {
    fresh();
    landing();
    assert.equal(prepare(text, null), null, JSON.stringify(text));
  }
});

test('added cards take the place asked for, are selected, and go with one undo', () => {
  fresh();
  const { buckets } = landing();
  const cards = prepare('## Block: A\nposition: 10, 20\n\n## Block: B\nposition: 110, 320\n', buckets.Core.id);
  const list = addCards(cards, { x: 500, y: 600 }, 'Paste', () => ({ dx: 20, dy: 0 }));
  assert.deepEqual(state.blocks.slice(2).map((b) => [b.name, b.x, b.y]), [['A', 520, 600], ['B', 620, 900]]);
  assert.deepEqual(selection.map((s) => s.id), list.map((x) => x.rec.id));
  undo();
  assert.deepEqual(state.blocks.map((b) => b.name), ['Entity', 'Customer']);
  assert.deepEqual(selection, []);
});

test('copied cards are written relative to their corner, with references to cards left out', () => {
  fresh();
  const { blocks, caps } = design({
    buckets: ['Core'],
    caps: { Payments: { methods: ['pay(): bool'] } },
    blocks: { Customer: {}, Order: { extends: 'Customer', props: ['buyer:struct>Customer'] } },
    impls: [['Order', 'Payments']],
  });
  Object.assign(blocks.Customer, { x: 300, y: 80 });
  Object.assign(blocks.Order, { x: 340.5, y: 280 });
  Object.assign(caps.Payments, { x: 900, y: 900 });
  assert.equal(serializeCards([{ kind: 'block', id: blocks.Order.id }]),
    '## Block: Order\nbucket: Core\nextends: Customer\nimplements: Payments\nposition: 0, 0\nprops:\n- buyer: struct(Customer)\n');
  const both = serializeCards([{ kind: 'block', id: blocks.Order.id }, { kind: 'block', id: blocks.Customer.id }, { kind: 'step', id: 's_1' }]);
  assert.match(both, /^## Block: Customer\nbucket: Core\nposition: 0, 0\n\n## Block: Order\n[^#]*position: 41, 200\n/);
  assert.equal(serializeCards([]), '');
});

test('the nearest free place for new cards', () => {
  const card = (x, y, w = 210, h = 60) => ({ x, y, w, h });
  // [what, group, occupied, want]
  const cases = [
    ['free where it is', [card(0, 0)], [card(300, 0)], { dx: 0, dy: 0 }],
    ['nothing around', [card(0, 0)], [], { dx: 0, dy: 0 }],
    ['on top of a card: just below it', [card(0, 0)], [card(0, 0)], { dx: 0, dy: 80 }],
    ['a column taken: beside it', [card(0, 0, 210, 60)], [card(0, -2000, 210, 4000)], { dx: 240, dy: 0 }],
  ];
  for (const [what, group, occupied, want] of cases) {
    const got = freeShift(group, occupied);
    assert.deepEqual(got, want, what);
    for (const r of group) {
      const moved = { ...r, x: r.x + got.dx, y: r.y + got.dy };
      assert.ok(!occupied.some((o) => rectsMeet(moved, o)), `${what}: free after the shift`);
    }
  }
  // A group keeps its shape and clears every card.
  const group = [card(0, 0), card(0, 100)];
  const taken = [card(0, 100)];
  const { dx, dy } = freeShift(group, taken);
  assert.ok(group.every((r) => !taken.some((o) => rectsMeet({ ...r, x: r.x + dx, y: r.y + dy }, o, 12))), `${dx}, ${dy}`);
});

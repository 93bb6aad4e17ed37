// The three-way merge of designs: small triples of texts, one situation each;
// "Take theirs"; and the identity and symmetry properties on random edits.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
import { mergeDocuments, applyTheirs } from '../../page/model/merge.js';
import { mergeTexts } from '../../page/format/merge-file.js';
import * as m from '../../page/model/index.js';
import { randomSource, EDITS } from './random-edits.js';

const BASE = `# Shop

## Bucket: Core
position: 0, 0
color: #dfa88f

## Capability: Store
bucket: Core
position: 300, 0
methods:
- save(o: Order): bool
- load(id: string): Order

## Block: Line
bucket: Core
position: 0, 300
props:
- qty: number
- of: struct(Order)

## Block: Order
bucket: Core
implements: Store
position: 0, 100
description: An order.
props:
- id: string
- total: number

## Flow: Buy
color: #9fc9a2
steps:
- 1 @ Order [Store.save]: place
`;

/** Edits of a text: each [from, to] replaces the first `from` (a function replaces the whole text). */
const edit = (...pairs) => (t) => pairs.reduce((acc, p) => (typeof p === 'function' ? p(acc) : acc.replace(p[0], p[1])), t);
const same = (t) => t;

const merge = (base, ours, theirs) => mergeDocuments(parseMarkdown(base), parseMarkdown(ours), parseMarkdown(theirs));
const written = (doc) => serializeMarkdown(doc);
const conflictNames = (r) => r.conflicts.map((c) => `${c.kind} ${c.name}: ${c.field}`).sort();

const TRIPLES = [
  {
    name: 'a change on one side is taken',
    ours: same,
    theirs: edit(['position: 0, 300', 'position: 50, 320'], ['- qty: number', '- qty: string']),
    want: edit(['position: 0, 300', 'position: 50, 320'], ['- qty: number', '- qty: string']),
  },
  {
    name: 'changes of different fields of one node on both sides both stay',
    ours: edit(['description: An order.', 'description: A customer order.']),
    theirs: edit(['position: 0, 100', 'position: 40, 140'], ['- total: number', '- total: number\n- paid: bool']),
    want: edit(['description: An order.', 'description: A customer order.'], ['position: 0, 100', 'position: 40, 140'],
      ['- total: number', '- total: number\n- paid: bool']),
  },
  {
    name: 'props added on both sides to one block both stay, in name order of the additions',
    ours: edit(['- total: number', '- total: number\n- paid: bool']),
    theirs: edit(['- total: number', '- total: number\n- coupon: string']),
    want: edit(['- total: number', '- total: number\n- coupon: string\n- paid: bool']),
  },
  {
    name: 'one method changed on each side',
    ours: edit(['- save(o: Order): bool', '- save(o: Order, force: bool): bool']),
    theirs: edit(['- load(id: string): Order', '- load(id: number): Order']),
    want: edit(['- save(o: Order): bool', '- save(o: Order, force: bool): bool'], ['- load(id: string): Order', '- load(id: number): Order']),
  },
  {
    name: 'the same change on both sides is taken once',
    ours: edit(['- qty: number', '- qty: string']),
    theirs: edit(['- qty: number', '- qty: string']),
    want: edit(['- qty: number', '- qty: string']),
  },
  {
    name: 'implements merges as a set',
    ours: edit(['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nimplements: Store\n']),
    theirs: edit(['implements: Store\n', '']),
    want: edit(['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nimplements: Store\n'], ['## Block: Order\nbucket: Core\nimplements: Store\n', '## Block: Order\nbucket: Core\n']),
  },
  {
    name: 'a card moved on both sides keeps ours, without a conflict',
    ours: edit(['position: 0, 300', 'position: 10, 300']),
    theirs: edit(['position: 0, 300', 'position: 99, 99']),
    want: edit(['position: 0, 300', 'position: 10, 300']),
  },
  {
    name: 'the same field changed differently is a conflict that keeps ours',
    ours: edit(['- qty: number', '- qty: string']),
    theirs: edit(['- qty: number', '- qty: bool']),
    want: edit(['- qty: number', '- qty: string']),
    conflicts: ['block Line: prop qty'],
    values: { ours: 'string', theirs: 'bool', base: 'number' },
  },
  {
    name: 'a text changed differently is a conflict',
    ours: edit(['description: An order.', 'description: Mine.']),
    theirs: edit(['description: An order.', 'description: Theirs.']),
    want: edit(['description: An order.', 'description: Mine.']),
    conflicts: ['block Order: description'],
    values: { ours: 'Mine.', theirs: 'Theirs.', base: 'An order.' },
  },
  {
    name: 'removed in theirs and changed in ours: a conflict, ours stands',
    ours: edit(['- qty: number', '- qty: string']),
    theirs: edit([/## Block: Line\n[^#]*/, '']),
    want: edit(['- qty: number', '- qty: string']),
    conflicts: ['block Line: node'],
  },
  {
    name: 'removed in ours and changed in theirs: a conflict, the removal stands',
    ours: edit([/## Block: Line\n[^#]*/, '']),
    theirs: edit(['- qty: number', '- qty: string']),
    want: edit([/## Block: Line\n[^#]*/, '']),
    conflicts: ['block Line: node'],
  },
  {
    name: 'removed in theirs while ours adds a step on it: the block and the steps conflict, the block and the step stand',
    ours: edit(['- 1 @ Order [Store.save]: place', '- 1 @ Order [Store.save]: place\n- 2 < 1 @ Line: count']),
    theirs: edit([/## Block: Line\n[^#]*/, '']),
    want: edit(['- 1 @ Order [Store.save]: place', '- 1 @ Order [Store.save]: place\n- 2 < 1 @ Line: count']),
    conflicts: ['block Line: node', 'flow Buy: steps'],
  },
  {
    name: 'removed in ours while theirs adds a step on it: the block and the steps conflict, the removal and ours\' steps stand',
    ours: edit([/## Block: Line\n[^#]*/, '']),
    theirs: edit(['- 1 @ Order [Store.save]: place', '- 1 @ Order [Store.save]: place\n- 2 < 1 @ Line: count']),
    want: edit([/## Block: Line\n[^#]*/, '']),
    conflicts: ['block Line: node', 'flow Buy: steps'],
  },
  {
    name: 'removed in theirs while ours adds a prop naming it: a conflict, the block stands',
    ours: edit(['- total: number', '- total: number\n- line: struct(Line)']),
    theirs: edit([/## Block: Line\n[^#]*/, '']),
    want: edit(['- total: number', '- total: number\n- line: struct(Line)']),
    conflicts: ['block Line: node'],
  },
  {
    name: 'removed in theirs while ours makes a block extend it: a conflict, the parent stands',
    ours: edit(['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nextends: Order\n']),
    theirs: edit([/## Block: Order\n[^#]*/, ''], ['- of: struct(Order)', '- of: string']),
    want: edit(['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nextends: Order\n'], ['- of: struct(Order)', '- of: string']),
    conflicts: ['block Order: node'],
  },
  {
    name: 'removed in ours while theirs adds a call of it: a conflict, the removal stands, the call kept as written',
    ours: edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', '']),
    theirs: (t) => `${t}\n## Flow: Fetch\nsteps:\n- 1 @ Line [Store.load]: fetch\n`,
    want: (t) => `${edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', ''])(t)}\n## Flow: Fetch\nsteps:\n- 1 @ Line [Store.load]: fetch\n`,
    conflicts: ['capability Store: node'],
  },
  {
    name: 'removed in ours while theirs makes a block implement it: a conflict, the removal stands',
    ours: edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', '']),
    theirs: edit(['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nimplements: Store\n']),
    want: edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', ''], ['## Block: Line\nbucket: Core\n', '## Block: Line\nbucket: Core\nimplements: Store\n']),
    conflicts: ['capability Store: node'],
  },
  {
    name: 'removed in theirs while ours changes another field of a node that names it: removed, no conflict',
    ours: edit(['description: An order.', 'description: A customer order.']),
    theirs: edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', '']),
    want: edit([/## Capability: Store\n[^#]*/, ''], ['implements: Store\n', ''], ['description: An order.', 'description: A customer order.']),
  },
  {
    name: 'removed on one side and unchanged on the other is removed',
    ours: same,
    theirs: edit([/## Block: Line\n[^#]*/, '']),
    want: edit([/## Block: Line\n[^#]*/, '']),
  },
  {
    name: 'a block renamed in theirs and given a prop in ours is one renamed block with the prop; references follow',
    ours: edit(['- total: number', '- total: number\n- paid: bool']),
    theirs: (t) => t.replaceAll('Order', 'Purchase'),
    want: (t) => edit(['- total: number', '- total: number\n- paid: bool'])(t).replaceAll('Order', 'Purchase'),
  },
  {
    name: 'a method added in ours that names a block renamed in theirs follows the rename',
    rewrites: true,
    ours: edit(['- load(id: string): Order', '- load(id: string): Order\n- find(q: string): Order']),
    theirs: (t) => t.replaceAll('Order', 'Purchase'),
    want: (t) => edit(['- load(id: string): Order', '- load(id: string): Order\n- find(q: string): Order'])(t).replaceAll('Order', 'Purchase'),
  },
  {
    name: 'renamed differently on both sides is a conflict on the name',
    ours: (t) => t.replaceAll('Line', 'Item'),
    theirs: (t) => t.replaceAll('Line', 'Row'),
    want: (t) => t.replaceAll('Line', 'Item'),
    conflicts: ['block Item: name'],
  },
  {
    name: 'added on both sides with one name and the same content is one node',
    ours: (t) => `${t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: number\n\n## Flow')}`,
    theirs: (t) => `${t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: number\n\n## Flow')}`,
    want: (t) => `${t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: number\n\n## Flow')}`,
  },
  {
    name: 'added on both sides with one name and different content: fields conflict',
    ours: (t) => t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: number\n\n## Flow'),
    theirs: (t) => t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: string\n\n## Flow'),
    want: (t) => t.replace(/\n## Flow/, '\n## Block: Tax\nbucket: Core\nposition: 500, 500\nprops:\n- rate: number\n\n## Flow'),
    conflicts: ['block Tax: prop rate'],
  },
  {
    name: 'steps changed on one side and a block on the other',
    ours: edit(['- 1 @ Order [Store.save]: place', '- 1 @ Order [Store.save]: place\n- 2 < 1 @ Line: count']),
    theirs: edit(['- qty: number', '- qty: string']),
    want: edit(['- 1 @ Order [Store.save]: place', '- 1 @ Order [Store.save]: place\n- 2 < 1 @ Line: count'], ['- qty: number', '- qty: string']),
  },
  {
    name: 'the project\'s title changed differently is a conflict',
    ours: edit(['# Shop', '# My Shop']),
    theirs: edit(['# Shop', '# Their Shop']),
    want: edit(['# Shop', '# My Shop']),
    conflicts: ['project My Shop: title'],
  },
];

test('a merge of small triples takes each side\'s changes and lists the conflicts', async (t) => {
  for (const c of TRIPLES) {
    await t.test(c.name, () => {
      const ours = c.ours(BASE);
      const theirs = c.theirs(BASE);
      const r = merge(BASE, ours, theirs);
      assert.equal(written(r.document), written(parseMarkdown(c.want(BASE))));
      assert.deepEqual(conflictNames(r), c.conflicts ?? []);
      if (c.values) {
        const { ours: o, theirs: th, base: b } = r.conflicts[0];
        assert.deepEqual({ ours: o, theirs: th, base: b }, c.values);
      }
      if (!r.bothMoved.length && !c.rewrites) {
        // Nothing either side added or changed is lost: each such line is in
        // the merged text or in theirs' side of its conflict blocks.
        const { text: merged } = mergeTexts(BASE, ours, theirs);
        const have = new Set(merged.split('\n'));
        const baseLines = new Set(BASE.split('\n'));
        for (const line of [...ours.split('\n'), ...theirs.split('\n')]) {
          if (!baseLines.has(line)) assert.ok(have.has(line), `lost: ${line}`);
        }
      }
      if (!c.conflicts) {
        // Without conflicts the result does not depend on which side is ours.
        const swapped = merge(BASE, theirs, ours);
        if (!r.bothMoved.length) assert.deepEqual(sections(written(swapped.document)), sections(written(r.document)));
      }
    });
  }
});

test('the inputs are left untouched', () => {
  const docs = [BASE, edit(['- qty: number', '- qty: string'])(BASE), BASE.replaceAll('Order', 'Purchase')].map((x) => parseMarkdown(x));
  const before = docs.map(written);
  mergeDocuments(...docs);
  assert.deepEqual(docs.map(written), before);
});

test('"Take theirs" gives each conflicting field or node theirs\' version', async (t) => {
  const cases = [
    ['a prop', edit(['- qty: number', '- qty: string']), edit(['- qty: number', '- qty: bool'])],
    ['a text', edit(['description: An order.', 'description: Mine.']), edit(['description: An order.', 'description: Theirs.'])],
    ['a name', (x) => x.replaceAll('Line', 'Item'), (x) => x.replaceAll('Line', 'Row')],
    ['a node theirs removed', edit(['- qty: number', '- qty: string']), edit([/## Block: Line\n[^#]*/, ''])],
    ['a node ours removed', edit([/## Block: Line\n[^#]*/, '']), edit(['- qty: number', '- qty: string'])],
    ['the title', edit(['# Shop', '# My Shop']), edit(['# Shop', '# Their Shop'])],
  ];
  for (const [name, ours, theirs] of cases) {
    await t.test(name, () => {
      const r = merge(BASE, ours(BASE), theirs(BASE));
      assert.equal(r.conflicts.length, 1);
      // WHY: through JSON, as the conflicts travel to the command line and back.
      const c = JSON.parse(JSON.stringify(r.conflicts[0]));
      if (c.take.restore) c.take.restore.extras = new Map(Object.entries(c.take.restore.extras ?? {}));
      assert.equal(applyTheirs(r.document, c), true);
      assert.deepEqual(sections(written(r.document)), sections(written(parseMarkdown(theirs(BASE)))));
    });
  }
});

// ---- properties on random edits ----

/** The text's sections, sorted: the merge keeps no order of sections. */
function sections(text) {
  return text.split(/\n(?=## )/).map((s) => s.trimEnd()).sort();
}

/** The text of the current document after n random edits from `start`. */
function edited(start, rand, n) {
  m.replaceDocument(parseMarkdown(start));
  m.clearHistory?.();
  for (let i = 0; i < n; i++) {
    const e = EDITS[rand(EDITS.length)];
    // WHY: undo would go back past the start into another document.
    if (String(e).includes('undo') || String(e).includes('redo')) continue;
    e(rand);
  }
  return serializeMarkdown(m.state);
}

test('merging a version with itself or with the base gives that version, on random edits', () => {
  for (let seed = 1; seed <= 40; seed++) {
    const rand = randomSource(seed);
    const base = edited(BASE, rand, 20);
    const x = edited(base, rand, 1 + rand(12));
    const want = sections(written(parseMarkdown(x)));
    for (const [o, th] of [[x, base], [base, x], [x, x]]) {
      const r = merge(base, o, th);
      assert.deepEqual(r.conflicts, [], `seed ${seed}`);
      assert.deepEqual(sections(written(r.document)), want, `seed ${seed}`);
    }
  }
});

test('without conflicts the merge is the same whichever side is ours, on random edits', () => {
  let clean = 0;
  for (let seed = 1; seed <= 80; seed++) {
    const rand = randomSource(seed * 7919);
    const base = edited(BASE, rand, 20);
    const ours = edited(base, rand, 1 + rand(6));
    const theirs = edited(base, rand, 1 + rand(6));
    const r = merge(base, ours, theirs);
    const s = merge(base, theirs, ours);
    assert.equal(r.conflicts.length, s.conflicts.length, `seed ${seed}`);
    if (r.conflicts.length || r.bothMoved.length) continue;
    clean += 1;
    assert.deepEqual(sections(written(s.document)), sections(written(r.document)), `seed ${seed}`);
  }
  // WHY: the property says nothing if every random pair conflicts.
  assert.ok(clean >= 20, `only ${clean} clean merges`);
});

// The design diff: a table of small edits of the worked example (one kind of
// change each) with the lines people read, what a card and a revert need
// from a change, and the inverse, self-compare and order properties on
// random edits.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
import * as m from '../../page/model/index.js';
import { diffDocuments, invertChanges, changeLines, changesToJson } from '../../page/model/index.js';
import { fixture, sketchPadEdited as edited } from './format-support.js';
import { fresh } from './model-fixture.js';
import { randomSource, EDITS } from './random-edits.js';

const SKETCH = fixture('sketch-pad.md');

const diffTexts = (a, b) => diffDocuments(parseMarkdown(a), parseMarkdown(b));

const CASES = [
  ['a block added', [['## Block: Shape', '## Block: Invoice\nbucket: Render\nposition: 700, 300\n\n## Block: Shape']],
    ['+ block Invoice (bucket Render)']],
  ['a bucket added', [['## Capability: Drawable', '## Bucket: Billing\nposition: 900, 40\n\n## Capability: Drawable']],
    ['+ bucket Billing']],
  ['a capability removed', [[/## Capability: Store\n[^#]*/, '']],
    ['- capability Store (bucket Core)']],
  ['a block renamed, every reference following', [[/Shape/g, 'Figure']],
    ['= block Shape renamed Figure']],
  ['a block renamed alone, the names that named it now naming nothing', [['## Block: Shape', '## Block: Figure']],
    ['~ block Circle: extends Shape → Shape (names nothing)', '~ block Drawing: prop shapes: array(Shape) → array(Shape) (names nothing)',
      '= block Shape renamed Figure',
      '~ flow Persist: step 2a < 1 @ Shape [Drawable.bounds]: "measure each shape" removed; step 2b < 1 @ Shape [Cache.flush] removed']],
  ['a block renamed and moved', [['## Block: Circle', '## Block: Ring'], ['position: 300, 480', 'position: 320, 500']],
    ['= block Circle renamed Ring', '> block Ring moved 300, 480 → 320, 500']],
  ['a block renamed in place with a prop changed', [['## Block: Circle', '## Block: Ring'], ['- radius: number', '- radius: string']],
    ['= block Circle renamed Ring', '~ block Ring: prop radius: number → string']],
  ['a bucket moved', [['position: 560, 40', 'position: 600, 80']],
    ['> bucket Render moved 560, 40 → 600, 80']],
  ['a bucket recoloured and described', [['color: #dfa88f', 'color: #123456\ndescription: the core']],
    ['~ bucket Core: color #dfa88f → #123456; description "the core" added']],
  ['a block into another bucket', [['## Block: Shape\nbucket: Core', '## Block: Shape\nbucket: Render']],
    ['~ block Shape: bucket Core → Render']],
  ['extends removed', [['extends: Shape\n', '']],
    ['~ block Circle: extends Shape removed']],
  ['extends changed', [['extends: Shape', 'extends: Drawing']],
    ['~ block Circle: extends Shape → Drawing']],
  ['implements added and removed', [['implements: Store\nposition: 40, 261', 'implements: Drawable\nposition: 40, 261']],
    ['~ block Drawing: implements Drawable added; implements Store removed']],
  ['props added, removed, retyped and reordered', [['- id: string\n- tags: array(string)', '- tags: array(string)\n- id: number\n- size: number'],
    ['- meta: map(string)\n', '']],
  ['~ block Drawing: prop meta: map(string) removed',
    '~ block Shape: prop id: string → number; prop size: number added; props order id, tags → tags, id']],
  ['a prop pointed at another block', [['- shapes: array(Shape)', '- shapes: array(Circle)']],
    ['~ block Drawing: prop shapes: array(Shape) → array(Circle)']],
  ['methods added, removed and changed', [['- draw(ctx: Canvas): void\n- bounds(): Rect', '- draw(ctx: Canvas, at: Point): void\n- hide(): void']],
    ['~ capability Drawable: method bounds(): Rect removed; method draw(ctx: Canvas): void → draw(ctx: Canvas, at: Point): void; method hide(): void added']],
  ['methods reordered', [['- draw(ctx: Canvas): void\n- bounds(): Rect', '- bounds(): Rect\n- draw(ctx: Canvas): void']],
    ['~ capability Drawable: methods order draw, bounds → bounds, draw']],
  ['description, notes and an extra key', [['status: stable', 'status: beta\nowner: ana\ndescription: round\nnotes: n']],
    ['~ block Circle: description "round" added; notes "n" added; owner: ana added; status: stable → beta']],
  ['the project', [['# Sketch Pad', '# Sketch Board'], ['description: A drawing tool.', 'notes: wip']],
    ['~ project: title Sketch Pad → Sketch Board; description "A drawing tool." removed; notes "wip" added']],
  ['a flow added', [[/$/, '\n## Flow: Draw\nsteps:\n- 1 @ Shape\n']],
    ['+ flow Draw (1 step)']],
  ['a flow removed', [[/## Flow: Persist[^]*$/, '']],
    ['- flow Persist (3 steps)']],
  ['a flow renamed and recoloured', [['## Flow: Persist\ncolor: #9fc9a2', '## Flow: Save\ncolor: #9fc9a2']],
    ['= flow Persist renamed Save']],
  ['a flow recoloured and described', [['## Flow: Persist\ncolor: #9fc9a2', '## Flow: Persist\ncolor: #000000\ndescription: saving']],
    ['~ flow Persist: color #9fc9a2 → #000000; description "saving" added']],
  ['a step added', [['- 2b < 1 @ Shape [Cache.flush]', '- 2b < 1 @ Shape [Cache.flush]\n- 3 < 2a @ Circle: fill']],
    ['~ flow Persist: step 3 < 2a @ Circle: "fill" added']],
  ['a step removed', [['\n- 2b < 1 @ Shape [Cache.flush]', '']],
    ['~ flow Persist: step 2: label 2a → 2; step 2b < 1 @ Shape [Cache.flush] removed']],
  ['a step changed: block, calls, action, note', [['- 1 @ Drawing [Store.save]: persist the drawing\n> runs on every save', '- 1 @ Circle [Store.save, Drawable.draw]: keep it\n> once']],
    ['~ flow Persist: step 1: block Drawing → Circle, calls [Store.save] → [Store.save, Drawable.draw], action "persist the drawing" → "keep it", note "runs on every save" → "once"']],
  ['a step following another', [['- 2b < 1 @ Shape [Cache.flush]', '- 3 < 2a @ Shape [Cache.flush]']],
    ['~ flow Persist: step 2: label 2a → 2; step 3: follows 1 → 2, label 2b → 3']],
];

test('each kind of change gives its lines, and the other way round its inverse', () => {
  for (const [what, edits, lines] of CASES) {
    const before = parseMarkdown(SKETCH);
    const after = parseMarkdown(edited(...edits));
    const changes = diffDocuments(before, after);
    assert.deepEqual(changeLines(changes), lines, what);
    assert.deepEqual(diffDocuments(after, before), invertChanges(changes), `${what}: the inverse`);
    assert.deepEqual(invertChanges(invertChanges(changes)), changes, `${what}: inverted twice`);
  }
});

test('a design compared with itself, read twice or written in another form, has no change', () => {
  for (const text of [SKETCH, fixture('rich-design.md')]) {
    assert.deepEqual(diffTexts(text, text), []);
    const [head, ...sections] = text.split('\n## ');
    const shuffled = [head, ...sections.reverse()].join('\n## ');
    assert.deepEqual(diffTexts(text, shuffled), [], 'sections in another order');
  }
});

test('a change carries what a card marks and what puts a removed node back', () => {
  const before = parseMarkdown(SKETCH);
  const after = parseMarkdown(edited([/## Capability: Store\n[^#]*/, ''], ['- radius: number', '- radius: string\n- area: number']));
  const changes = diffDocuments(before, after);
  const store = changes.find((c) => c.name === 'Store');
  assert.equal(store.before, before.capabilities.find((c) => c.name === 'Store'), 'the record as it was');
  assert.equal(store.after, null);
  assert.deepEqual(store.rows.methods, ['save']);
  assert.deepEqual(store.references, [
    { kind: 'block', name: 'Drawing', field: 'implements', row: null },
    { kind: 'block', name: 'Drawing', field: 'prop', row: 'backend' },
    { kind: 'flow', name: 'Persist', field: 'call', row: '1' },
  ]);
  const circle = changes.find((c) => c.name === 'Circle');
  assert.deepEqual([circle.before, circle.after], [before.blocks.find((b) => b.name === 'Circle'), after.blocks.find((b) => b.name === 'Circle')]);
  assert.deepEqual(circle.rows, { props: ['area', 'radius'], methods: [], steps: [] });
  // The JSON form names buckets as the user does and holds no records.
  const json = JSON.parse(JSON.stringify(changesToJson(changes)));
  assert.deepEqual(json.find((c) => c.name === 'Store'),
    { change: 'removed', kind: 'capability', name: 'Store', bucket: 'Core', references: store.references });
  assert.equal(JSON.stringify(changesToJson(diffTexts(SKETCH, edited(['position: 560, 40', 'position: 600, 80'])))),
    '[{"change":"changed","kind":"bucket","name":"Render","moved":{"from":{"x":560,"y":40},"to":{"x":600,"y":80}}}]');
});

test('renames need equal content; equal content that is ambiguous stays added and removed', () => {
  const two = '# T\n\n## Bucket: Zero\nposition: 0, 0\n\n## Block: A\nbucket: Zero\nposition: 0, 0\n\n## Block: B\nbucket: Zero\nposition: 100, 0\n';
  // Both gone and both come with empty content at new places: no way to tell which is which.
  const moved = two.replace('Block: A\nbucket: Zero\nposition: 0, 0', 'Block: C\nbucket: Zero\nposition: 0, 500')
    .replace('Block: B\nbucket: Zero\nposition: 100, 0', 'Block: D\nbucket: Zero\nposition: 100, 500');
  assert.deepEqual(changeLines(diffTexts(two, moved)), ['- block A (bucket Zero)', '- block B (bucket Zero)', '+ block C (bucket Zero)', '+ block D (bucket Zero)']);
  // At their places they pair by position.
  const renamed = two.replace('Block: A', 'Block: C').replace('Block: B', 'Block: D');
  assert.deepEqual(changeLines(diffTexts(two, renamed)), ['= block A renamed C', '= block B renamed D']);
  // Another content at another place is a new block.
  const other = two.replace('Block: A\nbucket: Zero\nposition: 0, 0', 'Block: C\nbucket: Zero\nposition: 0, 500\nprops:\n- x: number');
  assert.deepEqual(changeLines(diffTexts(two, other)), ['- block A (bucket Zero)', '+ block C (bucket Zero)']);
});

// Detached copies of the current document, as a file read gives them.
const snapshot = () => serializeMarkdown(m.state);

test('on random edits: no change against itself, the inverse the other way, sorted, and a change exactly when the text differs', () => {
  let compared = 0;
  const KIND_ORDER = ['project', 'package', 'capability', 'block', 'flow'];
  for (const seed of [5, 23, 101]) {
    fresh();
    const rand = randomSource(seed);
    const buckets = ['Home', 'North'].map((name, i) => m.addPackage(name, i * 400, 0));
    for (let i = 0; i < 6; i++) m.assignPackage('block', m.addBlock(`B${i}`, i * 240, 100).id, buckets[i % 2].id);
    for (let i = 0; i < 3; i++) m.addCapability(`C${i}`, i * 240, 400);
    const texts = [snapshot()];
    for (let step = 0; step < 120; step++) {
      EDITS[rand(EDITS.length)](rand);
      if (step % 4 === 3) texts.push(snapshot());
    }
    for (let i = 0; i + 1 < texts.length; i++) {
      const a = texts[i];
      const b = texts[i + 1 + rand(Math.min(3, texts.length - i - 1))];
      const where = `seed ${seed}, snapshot ${i}`;
      const [docA, docB] = [parseMarkdown(a), parseMarkdown(b)];
      const forward = diffDocuments(docA, docB);
      assert.deepEqual(diffTexts(a, a), [], `${where}: itself`);
      assert.deepEqual(diffDocuments(docB, docA), invertChanges(forward), `${where}: the inverse`);
      assert.equal(forward.length === 0, a === b, `${where}: a change exactly when the text differs`);
      for (let k = 1; k < forward.length; k++) {
        const [p, q] = [forward[k - 1], forward[k]];
        const order = KIND_ORDER.indexOf(p.kind) - KIND_ORDER.indexOf(q.kind) || (p.name < q.name ? -1 : p.name > q.name ? 1 : 0);
        assert.ok(order <= 0, `${where}: ${p.kind} ${p.name} before ${q.kind} ${q.name}`);
      }
      assert.deepEqual(changeLines(diffTexts(a, b)), changeLines(forward), `${where}: the same lines on another read`);
      assert.ok(changeLines(forward).length >= forward.length, `${where}: a line for every change`);
      compared += 1;
    }
  }
  assert.ok(compared > 60);
});

test('on damaged files (lines dropped, repeated and moved): no change against a second read, and the inverse the other way', () => {
  const rand = randomSource(11);
  const texts = ['sketch-pad.md', 'rich-design.md', 'broken-design.md'].map(fixture);
  // WHY: lines of one example moved into another give names given twice,
  // references to nothing and steps in the wrong place, as damaged files do.
  const pool = texts.flatMap((t) => t.split('\n'));
  const damage = (text) => {
    const lines = text.split('\n');
    for (let k = 1 + rand(4); k > 0; k--) {
      const at = rand(lines.length);
      const what = rand(3);
      if (what === 0) lines.splice(at, 1);
      else if (what === 1) lines.splice(at, 0, lines[rand(lines.length)]);
      else lines.splice(at, 0, pool[rand(pool.length)]);
    }
    return lines.join('\n');
  };
  for (let i = 0; i < 150; i++) {
    const a = damage(texts[rand(texts.length)]);
    const b = rand(2) ? damage(a) : damage(texts[rand(texts.length)]);
    const [docA, docB] = [parseMarkdown(a), parseMarkdown(b)];
    const forward = diffDocuments(docA, docB);
    assert.deepEqual(diffDocuments(docB, docA), invertChanges(forward), `case ${i}:\n${a}\n----\n${b}`);
    assert.deepEqual(diffTexts(a, a), [], `case ${i}: itself`);
    assert.ok(changeLines(forward).length >= forward.length);
  }
});

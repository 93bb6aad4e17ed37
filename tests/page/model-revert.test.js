// Taking one change of a comparison back: for each kind of change, the
// earlier document compared with the document after the revert no longer
// lists that change and still lists the others; the revert is one undo step.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
import {
  state, replaceDocument, transact, undo, diffDocuments, changeLines, revertChange, revertLabel,
  removeNode, findBlock, findCap, resetHistory, refusalsThrown, RefusalError, undoLabel,
} from '../../page/model/index.js';
import { fixture, sketchPadEdited as edited } from './format-support.js';
import { fresh } from './model-fixture.js';

const SKETCH = fixture('sketch-pad.md');
const OTHER = ['# Sketch Pad', '# Sketch Board'];
const OTHER_LINE = '~ project: title Sketch Pad → Sketch Board';

const byName = (name) => [...state.blocks, ...state.capabilities].find((r) => r.name === name);

// [what, edits of the text, edit through the model (or null), the change's name,
//  the changes that go with it: references to a removed node that went with it]
const CASES = [
  ['a block added', [['## Block: Shape', '## Block: Invoice\nbucket: Render\nposition: 700, 300\nprops:\n- s: struct(Shape)\n\n## Block: Shape']], null, 'Invoice'],
  ['a bucket added', [['## Capability: Drawable', '## Bucket: Billing\nposition: 900, 40\n\n## Capability: Drawable']], null, 'Billing'],
  ['a flow added', [[/$/, '\n## Flow: Draw\nsteps:\n- 1 @ Shape\n- 2 < 1 @ Circle\n']], null, 'Draw'],
  ['a capability removed in the file', [[/## Capability: Store\n[^#]*/, '']], null, 'Store'],
  ['a capability removed in the editor', [], () => removeNode('capability', byName('Store').id), 'Store', ['Drawing']],
  ['a block removed in the editor, with its steps and its child', [], () => removeNode('block', byName('Shape').id), 'Shape', ['Circle', 'Drawing', 'Persist']],
  ['a block removed in the file', [[/## Block: Circle\n[^#]*/, '']], null, 'Circle'],
  ['a bucket removed in the editor, its members moved home', [['## Bucket: Core', '## Bucket: Aaa\nposition: 0, 900\ncolor: #000000\ndescription: home\n\n## Bucket: Core']],
    () => removeNode('package', state.packages.find((p) => p.name === 'Core').id), 'Core', ['Store', 'Circle', 'Drawing', 'Shape']],
  ['a flow removed', [[/## Flow: Persist[^]*$/, '']], null, 'Persist'],
  ['a block renamed, references following', [[/Circle/g, 'Ring']], null, 'Ring'],
  ['a block moved', [['position: 300, 480', 'position: 320, 500']], null, 'Circle'],
  ['a block changed in every field', [['## Block: Drawing\nbucket: Core\nimplements: Store',
    '## Block: Drawing\nbucket: Render\nextends: Circle\nimplements: Drawable\ndescription: new\nnotes: n\nowner: ana'],
  ['- shapes: array(Shape)\n- meta: map(string)', '- meta: map(number)\n- shapes: array(Circle)\n- extra: string']], null, 'Drawing'],
  ['methods changed', [['- draw(ctx: Canvas): void\n- bounds(): Rect', '- bounds(): Rect\n- hide(): void']], null, 'Drawable'],
  ['a bucket recoloured and described', [['color: #dfa88f', 'color: #123456\ndescription: the core']], null, 'Core'],
  ['a flow renamed, recoloured and its steps changed', [['## Flow: Persist\ncolor: #9fc9a2', '## Flow: Save\ncolor: #000000\ndescription: saving'],
    ['- 2b < 1 @ Shape [Cache.flush]', '- 3 < 2a @ Circle [Drawable.draw]: fill']], null, 'Save'],
];

test('each kind of change is taken back alone, as one undo step', () => {
  for (const [what, edits, operation, name, along = []] of CASES) {
    fresh();
    replaceDocument(parseMarkdown(edited(...edits, OTHER)));
    if (operation) transact('Edit', operation);
    resetHistory();
    const before = parseMarkdown(SKETCH);
    const lines = changeLines(diffDocuments(before, state));
    const changes = diffDocuments(before, state);
    const change = changes.find((c) => c.name === name);
    assert.ok(change, `${what}: ${lines.join(' | ')}`);
    const rest = changeLines(changes.filter((c) => c !== change && !along.includes(c.name)));
    transact(revertLabel(change), () => revertChange(change, before));
    assert.deepEqual(changeLines(diffDocuments(before, state)), rest, what);
    assert.ok(rest.includes(OTHER_LINE), `${what}: the other change stays`);
    // What was put back is written and read again as it is.
    assert.deepEqual(changeLines(diffDocuments(before, parseMarkdown(serializeMarkdown()))), rest, `${what}: written and read`);
    undo();
    assert.deepEqual(changeLines(diffDocuments(before, state)), lines, `${what}: undone`);
  }
});

test('a removed capability comes back with the references that went with it', () => {
  fresh();
  replaceDocument(parseMarkdown(SKETCH));
  transact('Remove', () => removeNode('capability', byName('Store').id));
  const before = parseMarkdown(SKETCH);
  const change = diffDocuments(before, state).find((c) => c.name === 'Store');
  assert.equal(revertLabel(change), 'Revert Store');
  const store = transact('Revert Store', () => revertChange(change, before));
  assert.equal(findCap(store.id), store);
  assert.deepEqual(store.methods, ['save(d: Drawing): bool']);
  const drawing = byName('Drawing');
  assert.ok(state.implementations.some((p) => p.blockId === drawing.id && p.capabilityId === store.id), 'implements');
  assert.equal(drawing.props.find((p) => p.name === 'backend').refId, store.id, 'the prop points at it');
  assert.equal(state.flows[0].steps[0].calls[0].capabilityId, store.id, 'the step calls it');
  assert.equal(findBlock(drawing.id), drawing);
});

test('the project is put back; a revert of a change already taken back changes nothing more', () => {
  fresh();
  replaceDocument(parseMarkdown(edited(OTHER, ['description: A drawing tool.', 'notes: wip'])));
  const before = parseMarkdown(SKETCH);
  const [change] = diffDocuments(before, state);
  transact(revertLabel(change), () => revertChange(change, before));
  assert.deepEqual(diffDocuments(before, state), []);
  assert.deepEqual({ ...state.project }, { ...state.project, title: 'Sketch Pad', description: 'A drawing tool.', notes: '' });
});

test('taking back the only bucket is refused and changes nothing', () => {
  fresh();
  const text = (name, color) => `# T\n\n## Bucket: ${name}\nposition: 0, 0\ncolor: ${color}\n`;
  replaceDocument(parseMarkdown(text('Later', '#111111')));
  resetHistory();
  const before = parseMarkdown(text('Earlier', '#222222'));
  const added = diffDocuments(before, state).find((c) => c.change === 'added');
  assert.throws(() => refusalsThrown(() => transact(revertLabel(added), () => revertChange(added, before))), RefusalError);
  assert.deepEqual(state.packages.map((p) => p.name), ['Later']);
  assert.equal(undoLabel(), null);
});

test('a flow whose steps stand on a block that is gone waits for the block; reverting the block brings its steps back', () => {
  fresh();
  replaceDocument(parseMarkdown(SKETCH));
  removeNode('block', findBlock(byName('Shape').id).id);
  resetHistory();
  const before = parseMarkdown(SKETCH);
  const flowChange = () => diffDocuments(before, state).find((c) => c.kind === 'flow' && c.name === 'Persist');
  const flow = flowChange();
  assert.throws(() => refusalsThrown(() => transact(revertLabel(flow), () => revertChange(flow, before))),
    (err) => err instanceof RefusalError && /block Shape, which is gone/.test(err.message));
  assert.equal(undoLabel(), null, 'nothing changed');

  const shape = diffDocuments(before, state).find((c) => c.kind === 'block' && c.name === 'Shape');
  transact(revertLabel(shape), () => revertChange(shape, before));
  assert.equal(flowChange(), undefined, 'the steps came back with their block');
  assert.deepEqual(serializeMarkdown(state), serializeMarkdown(before));
});

// Renames that follow, in real Chromium: typing a block's new name in the
// inspector rewrites the signatures that mention it, key by key, so the
// signature edge stays; the whole rename is one undo step.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const DESIGN = [
  '## Capability: Store', 'position: 400, 80', 'methods:', '- save(o: Order): Order', '- find(id: OrderId): Orders', '',
  '## Block: Order', 'position: 80, 80', '',
].join('\n');

test('a block renamed in the inspector takes its signatures along, in one undo step', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  const usesEdge = () => ed.run((m) => m.archEdges().filter((e) => e.kind === 'uses').length);
  assert.equal(await usesEdge(), 1);
  const r = await ed.rect('Order');
  await ed.clickWorld(r.x + 40, r.y + 40);
  const name = ed.page.locator('#inspector-body input[data-key="name"]');
  await name.click();
  await ed.page.keyboard.press('Control+A');
  await ed.page.keyboard.press('Backspace');
  await ed.page.keyboard.type('Purchase');
  await ed.page.keyboard.press('Escape');
  const methods = () => ed.run((m) => m.state.capabilities[0].methods);
  assert.deepEqual(await methods(), ['save(o: Purchase): Purchase', 'find(id: OrderId): Orders']);
  assert.equal(await usesEdge(), 1, 'the signature edge stays');

  await ed.page.keyboard.press('Control+Z');
  assert.deepEqual(await ed.run((m) => m.state.blocks.map((b) => b.name)), ['Order']);
  assert.deepEqual(await methods(), ['save(o: Order): Order', 'find(id: OrderId): Orders']);
  assert.deepEqual(ed.errors, []);
});

const SHAPES = [
  '## Bucket: Core', 'position: 40, 40', '',
  '## Bucket: Render', 'position: 700, 40', '',
  '## Capability: Drawable', 'bucket: Core', 'position: 400, 300', 'methods:', '- draw(s: Shape): void', '',
  '## Block: Shape', 'bucket: Core', 'position: 80, 300', '',
  '## Block: Circle', 'bucket: Core', 'extends: Shape', 'position: 80, 520', '',
  '## Flow: Paint', 'steps:', '- 1 @ Shape', '',
  '## Flow: Print', 'steps:', '- 1 @ Circle', '',
].join('\n');

/** Selects a card by name and answers its inspector's name field. */
async function nameFieldOf(ed, name) {
  const r = await ed.rect(name);
  await ed.clickWorld(r.x + 40, r.y + 30);
  return ed.page.locator('#inspector-body input[data-key="name"]');
}

async function typeInto(ed, field, text) {
  await field.click();
  await ed.page.keyboard.press('Control+A');
  await ed.page.keyboard.type(text);
}

test('leaving a name field with a taken or unreadable name is refused and puts the old name back', async () => {
  const ed = await editor.open();
  const design = () => ed.run((m) => ({
    names: m.state.blocks.map((b) => b.name).concat(m.state.capabilities.map((c) => c.name), m.state.packages.map((p) => p.name)),
    parent: m.state.blocks.find((b) => b.name === 'Circle')?.parentId === m.state.blocks.find((b) => b.name === 'Shape')?.id,
    methods: m.state.capabilities[0].methods,
    modified: m.isModified(),
    undo: m.historySize().undo,
  }));
  const cases = [
    // [card, typed, how the field is left, toast]
    ['Shape', 'Circle', 'Escape', 'Refused: a block named Circle exists'],
    ['Shape', 'Drawable', 'click', 'Refused: a capability named Drawable exists'],
    ['Drawable', 'Shape', 'Enter', 'Refused: a block named Shape exists'],
    ['Shape', 'Order Repo', 'click', 'Refused: "Order Repo" cannot be read back as one name (a block\'s name is one word of ASCII letters, digits and _, not starting with a digit)'],
    ['Core', 'Render', 'Escape', 'Refused: a bucket named Render exists'],
    ['Core', 'Core ', 'Escape', 'Refused: "Core " cannot be read back as one name (a name cannot start or end with a blank)'],
  ];
  for (const [card, typed, leave, toast] of cases) {
    await ed.load(SHAPES);
    await ed.run((m) => m.markSaved());
    const before = await design();
    const field = await nameFieldOf(ed, card);
    await typeInto(ed, field, typed);
    // WHY: the checks run once the design rests and rebuild the panel; the typing goes on.
    await ed.page.waitForTimeout(800);
    assert.equal(await field.inputValue(), typed, `${typed}: a pause in the typing refuses nothing`);
    const typing = await design();
    assert.equal(await ed.run((m) => m.findNode(m.selected.kind, m.selected.id).name), typed, `${typed}: the card follows the typing`);
    assert.deepEqual(typing.methods, ['draw(s: Shape): void'], `${typed}: no use is rewritten to a taken name`);
    if (leave === 'click') await ed.clickWorld(1500, 1500);
    else await ed.page.keyboard.press(leave);
    assert.equal(await ed.toast(), toast, typed);
    assert.deepEqual(await design(), before, `${typed}: the design is as it was, saved, with no step to undo`);
    if (leave !== 'click') assert.equal(await field.inputValue(), card, `${typed}: the field shows the old name`);
  }
  assert.deepEqual(ed.errors, []);
});

test('a free name is kept when the field is left, and a flow name taken by another flow is refused', async () => {
  const ed = await editor.open();
  await ed.load(SHAPES);
  const field = await nameFieldOf(ed, 'Shape');
  await typeInto(ed, field, 'Figure');
  await ed.page.keyboard.press('Escape');
  assert.deepEqual(await ed.run((m) => [m.state.blocks.map((b) => b.name), m.state.capabilities[0].methods]),
    [['Figure', 'Circle'], ['draw(s: Figure): void']]);

  await ed.page.keyboard.press('Escape');
  await ed.page.keyboard.press('f');
  const flowName = ed.page.locator('#inspector-body input[data-key="name"]');
  assert.equal(await flowName.inputValue(), 'Paint');
  await typeInto(ed, flowName, 'Print');
  await ed.page.keyboard.press('Escape');
  assert.equal(await ed.toast(), 'Refused: a flow named Print exists');
  assert.deepEqual(await ed.run((m) => m.state.flows.map((f) => f.name)), ['Paint', 'Print']);

  // A name read from a file that breaks the rules stays until it is changed.
  await ed.page.keyboard.press('a');
  await ed.load(`${SHAPES}\n## Block: Order Repo\nposition: 400, 520\n`);
  const legacy = await nameFieldOf(ed, 'Order Repo');
  await ed.run(() => { document.getElementById('toast').textContent = ''; });
  await legacy.click();
  await ed.page.keyboard.press('Escape');
  assert.doesNotMatch(await ed.toast(), /Refused/);
  assert.ok(await ed.run((m) => m.state.blocks.some((b) => b.name === 'Order Repo')));
  assert.deepEqual(ed.errors, []);
});

test('a prop name holding ":" is refused when its field is left', async () => {
  const ed = await editor.open();
  await ed.load(`${SHAPES}\n## Block: Order\nposition: 400, 520\nprops:\n- id: string\n`);
  await nameFieldOf(ed, 'Order');
  const field = ed.page.locator('#inspector-body input[data-key="prop-name:0"]');
  await typeInto(ed, field, 'id: number');
  await ed.page.keyboard.press('Escape');
  assert.equal(await ed.toast(), 'Refused: "id: number" cannot be read back as one name (a prop name cannot hold ":")');
  assert.deepEqual(await ed.run((m) => m.state.blocks.find((b) => b.name === 'Order').props.map((p) => p.name)), ['id']);
  assert.equal(await field.inputValue(), 'id');
  assert.deepEqual(ed.errors, []);
});

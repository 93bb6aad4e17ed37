// Undo, redo and work that is never lost, in real Chromium: a design built
// from the keyboard, a delete with its cascades undone and redone, typing
// undone in its field and then on the canvas, the toolbar buttons, the title
// mark, and a reload that brings unsaved work back.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const text = (ed) => ed.run((m, f) => f.serializeMarkdown());
const unrecorded = (ed) => ed.run((m) => m.hasUnrecordedChanges());

/** The text the Export .md button downloads. */
async function exported(ed) {
  const download = await ed.exportDownload('#btn-export');
  return readFile(await download.path(), 'utf8');
}

test('a delete with its cascades is undone and redone whole, from keys and buttons', async () => {
  const ed = await editor.open();
  const kb = ed.page.keyboard;
  const undoButton = ed.page.locator('#btn-undo');
  assert.equal(await undoButton.isDisabled(), true, 'nothing to undo at start');
  // A block with a prop, a capability it implements, and a flow step on it.
  await kb.press('b');
  await kb.type('Shape');
  await kb.press('Enter');
  await kb.type('id');
  await kb.press('Escape');
  await kb.press('c');
  await kb.type('Drawer');
  await kb.press('Enter');
  await kb.type('draw(): void');
  await kb.press('Escape');
  await ed.run((m) => {
    const shape = m.state.blocks.find((b) => b.name === 'Shape');
    const cap = m.state.capabilities[0];
    m.transact('Link', () => {
      m.addImpl(shape.id, cap.id);
      const flow = m.addFlow('Paint');
      const step = m.addStep(flow.id, shape.id);
      m.setStepCalls(flow.id, step.id, [{ capabilityId: cap.id, method: 'draw' }]);
    });
  });
  assert.equal(await ed.page.title(), '• Tarvio');
  const beforeDelete = await exported(ed);
  assert.match(beforeDelete, /implements: Drawer[\s\S]*- 1 @ Shape \[Drawer\.draw\]/);

  await ed.run((m, f, e) => e.select('block', m.state.blocks.find((x) => x.name === 'Shape').id));
  await kb.press('Delete');
  const afterDelete = await text(ed);
  assert.doesNotMatch(afterDelete, /Shape/);

  await kb.press('Control+z');
  assert.equal(await exported(ed), beforeDelete, 'undo brings back the block, its pair and its step');
  assert.deepEqual(await ed.run((m) => m.selected?.kind), 'block', 'the restored block is selected');
  await kb.press('Control+Shift+z');
  assert.equal(await text(ed), afterDelete);
  await ed.page.click('#btn-undo');
  assert.equal(await text(ed), beforeDelete);
  assert.equal(await ed.page.locator('#btn-redo').isDisabled(), false);
  await ed.page.click('#btn-redo');
  assert.equal(await text(ed), afterDelete);
  await kb.press('Control+y');
  assert.equal(await text(ed), afterDelete, 'nothing more to redo');
  assert.equal(await ed.page.locator('#btn-redo').isDisabled(), true);
  assert.equal(await unrecorded(ed), false, 'every edit went through a transaction');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('typing is undone in its field first, then as one step from the canvas', async () => {
  const ed = await editor.open();
  const kb = ed.page.keyboard;
  await kb.press('b');
  const start = await text(ed);
  await kb.type('Order');
  const name = ed.page.locator('#inspector-body input[data-key="name"]');
  assert.equal(await name.inputValue(), 'Order');
  // In the field, Ctrl+Z is the field's own undo; the document follows it.
  await kb.press('Control+z');
  const undone = await name.inputValue();
  // WHY Block1 too: the browser may take back the whole typing, which
  // replaced the selected default name, as one of its own undo steps.
  assert.ok(undone !== 'Order' && ('Order'.startsWith(undone) || undone === 'Block1'), `the field undid typing: ${undone}`);
  assert.equal(await ed.run((m) => m.state.blocks[0].name), undone);
  await kb.press('Control+Shift+z');
  assert.equal(await name.inputValue(), 'Order');
  assert.equal(await ed.run((m) => m.state.blocks[0].name), 'Order');
  await kb.type('Line');
  await kb.press('Escape');
  assert.match(await text(ed), /## Block: OrderLine/);
  // On the canvas, the whole visit of the field is one step.
  await kb.press('Control+z');
  assert.equal(await text(ed), start);
  assert.equal(await name.inputValue(), 'Block1', 'the inspector shows the name again');
  await kb.press('Control+z');
  assert.equal(await ed.run((m) => m.state.blocks.length), 0, 'then the block itself');
  assert.equal(await ed.page.title(), 'Tarvio', 'back at the start: nothing unsaved');
  // A drag is one step too.
  await kb.press('Control+Shift+z');
  const r = await ed.rect('Block1');
  await ed.dragWorld({ x: r.x + 30, y: r.y + 10 }, { x: r.x + 230, y: r.y + 110 });
  assert.equal(await ed.run((m) => m.undoLabel()), 'Move Block1', 'one step, named after the card');
  await kb.press('Control+z');
  assert.deepEqual(await ed.rect('Block1'), r);
  assert.equal(await unrecorded(ed), false);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a reload with unsaved work asks first, and the work comes back', async () => {
  const ed = await editor.open();
  const kb = ed.page.keyboard;
  await kb.press('b');
  await kb.type('Keeper');
  await kb.press('Escape');
  const work = await text(ed);
  const asked = [];
  ed.page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
  await ed.page.reload();
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent === 'Recovered unsaved changes');
  assert.deepEqual(asked, ['beforeunload']);
  assert.equal(await text(ed), work);
  assert.equal(await ed.page.title(), '• Tarvio');
  // New, then undo, gets back to it; a saved (exported) document keeps no copy.
  await ed.page.click('#btn-new');
  assert.equal(await ed.page.title(), 'Tarvio');
  await kb.press('Control+z');
  assert.equal(await text(ed), work);
  await exported(ed);
  assert.equal(await ed.page.title(), 'Tarvio');
  await ed.page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('tarvio.recovery.tab.')));
  // The design New replaced while it was unsaved stays kept: the page asks
  // before it goes, and offers it again after the reload.
  await ed.page.reload();
  await ed.page.waitForFunction(() => document.querySelector('#inspector-body .recovered'));
  assert.equal(await ed.run((m) => m.state.blocks.length), 0, 'a clean document is not recovered');
  assert.deepEqual(asked, ['beforeunload', 'beforeunload']);
  await ed.page.click('#inspector-body .recovered-discard');
  await ed.page.reload();
  await ed.page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
  assert.equal(await ed.run((m) => m.state.blocks.length), 0);
  assert.deepEqual(asked, ['beforeunload', 'beforeunload'], 'nothing to ask about');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

/** A design with every kind of inspector field: Core ← Base, Shape extends Base, Drawer, a flow with a step. */
const FIELDS_DESIGN = `# Fields

## Bucket: Core
position: 40, 40

## Bucket: IO
position: 40, 400

## Capability: Drawer
bucket: IO
position: 600, 60
methods:
- draw(): void

## Block: Base
bucket: Core
position: 300, 60
props:
- id: string
- parts: array(Base)

## Block: Shape
bucket: Core
extends: Base
implements: Drawer
position: 300, 260

## Flow: Paint
steps:
- 1 @ Shape: paint
`;

test('each inspector field is one step that undo and redo replay', async () => {
  const ed = await editor.open();
  await ed.load(FIELDS_DESIGN);
  const body = ed.page.locator('#inspector-body');
  const field = (key) => body.locator(`[data-key="${key}"]`);
  const selectNode = (kind, name) => ed.run((m, f, e, [k, n]) => {
    if (!k) return e.select(null);
    const list = { block: m.state.blocks, capability: m.state.capabilities, package: m.state.packages }[k];
    return e.select(k, list.find((x) => x.name === n).id);
  }, [kind, name]);
  const flowMode = (on) => ed.run((m, f, e, flow) => {
    e.setMode(flow ? 'flow' : 'arch');
    if (flow) e.select('step', m.state.flows[0].steps[0].id);
  }, on);
  const type = async (key, text) => { await field(key).fill(text); await ed.page.keyboard.press('Escape'); };
  const cases = [
    ['project title', () => selectNode(null), () => type('title', 'Renamed')],
    ['project notes', () => selectNode(null), () => type('notes', 'kept')],
    ['block name', () => selectNode('block', 'Shape'), () => type('name', 'Form')],
    ['block description', () => selectNode('block', 'Shape'), () => type('description', 'a shape')],
    ['bucket', () => selectNode('block', 'Shape'), async () => { await field('bucket').focus(); await field('bucket').selectOption({ label: 'IO' }); }],
    ['extends', () => selectNode('block', 'Shape'), async () => { await field('extends').focus(); await field('extends').selectOption({ label: '— none —' }); }],
    ['implements', () => selectNode('block', 'Base'), () => body.locator('.row.impl input').first().check()],
    ['prop name', () => selectNode('block', 'Base'), () => type('prop-name:0', 'key')],
    ['prop type', () => selectNode('block', 'Base'), () => field('prop-type:1').selectOption('map')],
    ['prop reference', () => selectNode('block', 'Base'), async () => { await field('prop-ref:1').focus(); await field('prop-ref:1').selectOption({ label: 'number' }); }],
    ['prop removed', () => selectNode('block', 'Base'), () => body.locator('.row button[title="remove"]').first().click()],
    ['method', () => selectNode('capability', 'Drawer'), () => type('method:0', 'draw(c: Canvas): void')],
    ['bucket name', () => selectNode('package', 'IO'), () => type('name', 'Outside')],
    ['flow name', () => flowMode(true).then(() => ed.run((m, f, e) => e.select(null))), () => type('name', 'Render')],
    ['flow colour', () => flowMode(true).then(() => ed.run((m, f, e) => e.select(null))), () => body.locator('.swatch').nth(3).click()],
    ['step action', () => flowMode(true), () => type('action', 'draw it')],
    ['step notes', () => flowMode(true), () => type('notes', 'every frame')],
    ['step calls', () => flowMode(true), () => body.locator('.row.impl input').first().check()],
  ];
  const text = () => ed.run((m, f) => f.serializeMarkdown());
  for (const [name, prepare, act] of cases) {
    await ed.load(FIELDS_DESIGN);
    await flowMode(false);
    await prepare();
    const before = await text();
    await act();
    const after = await text();
    assert.notEqual(after, before, `${name}: changes the design`);
    await ed.run(() => document.activeElement?.blur());
    await ed.page.keyboard.press('Control+z');
    assert.equal(await text(), before, `${name}: undo`);
    await ed.page.keyboard.press('Control+Shift+z');
    assert.equal(await text(), after, `${name}: redo`);
    assert.equal(await unrecorded(ed), false, `${name}: recorded`);
  }
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// The toolbar in real Chromium: modes and what each shows, flows and the
// Step button, add buttons and their automatic names, the hint line, and the
// browser-mode New, Import and Export through the file field and downloads.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, writeFile, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startEditor } from './editor-harness.js';

let editor;
let tmp;
before(async () => {
  editor = await startEditor();
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-editor-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

const ARCH_ONLY = ['#btn-add-block', '#btn-add-cap', '#btn-add-pkg', '#btn-collapse-all'];
const FLOW_ONLY = ['#flow-pick', '#btn-add-step'];
const NB = '\u00a0·\u00a0';

async function visible(ed, selectors) {
  return Promise.all(selectors.map((s) => ed.page.locator(s).isVisible()));
}

test('modes switch the toolbar, the hint and the inspector; flows are made from the picker', async () => {
  const ed = await editor.open();
  const hint = ed.page.locator('#hint');
  assert.deepEqual(await visible(ed, ARCH_ONLY), [true, true, true, true]);
  assert.deepEqual(await visible(ed, FLOW_ONLY), [false, false]);
  assert.equal(await hint.textContent(),
    `drag node = move${NB}drag handle (right edge) = link${NB}wheel = zoom${NB}space+drag or middle-drag = pan${NB}`
    + 'del = remove · p/m = add prop/method · enter = add next · alt+↑↓ = cycle type · / = search · ? = shortcuts');

  await ed.page.locator('#btn-add-block').click();
  await ed.page.locator('#btn-mode-flow').click();
  assert.deepEqual(await visible(ed, ARCH_ONLY), [false, false, false, false]);
  assert.deepEqual(await visible(ed, FLOW_ONLY), [true, true]);
  assert.equal(await hint.textContent(),
    `click badge = select${NB}drag badge→badge = chain (parent→child)${NB}drag block = move${NB}del = remove step · ? = shortcuts · s = next step`);
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'No flows');
  assert.equal(await ed.page.locator('#flow-pick-dot').evaluate((d) => getComputedStyle(d).backgroundColor), 'rgba(0, 0, 0, 0)');
  assert.ok(await ed.page.locator('#btn-add-step').isDisabled());
  assert.match(await ed.page.locator('#inspector-body').textContent(), /Architecture is read-only in Flow mode\. Switch to Arch to edit\./);

  // The menu holds only "＋ New flow" until a flow exists.
  await ed.page.locator('#flow-pick-btn').click();
  assert.deepEqual(await ed.page.locator('#flow-menu > *').evaluateAll((els) => els.map((e) => e.className)), ['fm-item fm-new']);
  const menuOpen = () => ed.page.locator('#flow-menu').evaluate((m) => m.classList.contains('open'));
  for (const expected of ['Flow 1', 'Flow 2']) {
    if (!(await menuOpen())) await ed.page.locator('#flow-pick-btn').click();
    await ed.page.getByText('＋ New flow').click();
    assert.ok(!(await menuOpen()));
    assert.equal(await ed.page.locator('#flow-pick-name').textContent(), expected);
  }
  await ed.page.locator('#flow-pick-btn').click();
  assert.deepEqual(await ed.page.locator('#flow-menu > *').evaluateAll((els) => els.map((e) => [e.className, e.textContent])),
    [['fm-item', 'Flow 1'], ['fm-item active', 'Flow 2'], ['fm-sep', ''], ['fm-item fm-new', '＋ New flow']]);
  await ed.page.mouse.click(600, 500); // a click elsewhere closes the menu and clears the selection
  assert.ok(!(await menuOpen()));
  assert.equal((await ed.page.locator('#inspector-body h3').first().textContent()), 'Flow');

  // Step needs an active flow and a selected block; it selects the new step.
  await ed.run((m, f, e) => e.select('block', m.state.blocks[0].id));
  assert.ok(await ed.page.locator('#btn-add-step').isEnabled());
  await ed.page.locator('#btn-add-step').click();
  const d = await ed.doc();
  assert.equal(d.flows[1].steps.length, 1);
  assert.deepEqual(d.selected, { kind: 'step', id: d.flows[1].steps[0].id });
  assert.ok(await ed.page.locator('#btn-add-step').isDisabled());

  // Back in arch mode the selected step keeps its panel.
  await ed.page.keyboard.press('a');
  assert.match(await ed.page.locator('#inspector-body h3').first().textContent(), /^Step 1 — Block1$/);
  assert.deepEqual(await visible(ed, ARCH_ONLY), [true, true, true, true]);
  await ed.page.keyboard.press('Delete');
  assert.deepEqual([(await ed.doc()).flows[1].steps.length, (await ed.doc()).selected], [0, null]);

  // Choosing another flow while a step of this one is selected shows the new flow's panel.
  await ed.page.keyboard.press('f');
  await ed.run((m, f, e) => e.select('block', m.state.blocks[0].id));
  await ed.page.locator('#btn-add-step').click();
  assert.equal((await ed.doc()).selected.kind, 'step');
  await ed.page.locator('#flow-pick-btn').click();
  await ed.page.locator('#flow-menu .fm-item', { hasText: 'Flow 1' }).click();
  assert.equal((await ed.doc()).selected, null);
  assert.equal(await ed.page.locator('#inspector-body input[type="text"]').inputValue(), 'Flow 1');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('add buttons place named nodes at the canvas centre; names count, they are not unique', async () => {
  const ed = await editor.open();
  const click = (id) => ed.page.locator(id).click();
  await ed.page.keyboard.press('Control+b'); // a collapsed inspector opens again for a new node
  await click('#btn-add-block');
  await click('#btn-add-block');
  // The centre is left free (a card there would send the new one beside it).
  await ed.run((m) => {
    m.removeNode('block', m.state.blocks[0].id);
    m.moveNode('block', m.state.blocks[0].id, 2000, 2000);
  });
  await click('#btn-add-block');
  await click('#btn-add-cap');
  await click('#btn-add-pkg');
  const d = await ed.doc();
  assert.deepEqual(d.blocks.map((b) => b.name), ['Block2', 'Block2']);
  assert.deepEqual([d.capabilities[0].name, d.packages[1].name], ['Capability1', 'Bucket2']);
  const canvas = await ed.page.locator('#canvas').boundingBox();
  assert.deepEqual([d.blocks[1].x, d.blocks[1].y], [canvas.width / 2 - 105, canvas.height / 2 - 30]);
  assert.ok(!(await ed.page.evaluate(() => document.body.classList.contains('inspector-collapsed'))));
  assert.equal(await ed.page.evaluate(() => document.activeElement.value), 'Bucket2');
  await ed.close();
});

test('import through the file field, export .md and the brief through downloads', async () => {
  const ed = await editor.open();
  // A design written by the page itself, so an export must give back the same text.
  const original = await ed.run((m, f) => {
    f.newDocument();
    m.state.project.title = 'Sketch Pad';
    const core = m.state.packages[0];
    core.name = 'Core';
    const shape = m.addBlock('Shape', 300, 80);
    shape.props.push({ name: 'id', type: 'string', refId: null, refKind: null, elem: null });
    const cap = m.addCapability('Drawer', 600, 80);
    cap.methods.push('draw(): void');
    m.addImpl(shape.id, cap.id);
    const flow = m.addFlow('Render');
    m.addStep(flow.id, shape.id).action = 'paint';
    return f.serializeMarkdown();
  });
  const file = path.join(tmp, 'sketch.md');
  await writeFile(file, original);
  await ed.run((m) => { m.viewport.tx = 30; m.viewport.ty = 40; m.viewport.scale = 3; });
  await ed.page.locator('#btn-new').click();
  assert.equal(await ed.toast(), 'New document');
  assert.equal((await ed.doc()).blocks.length, 0);
  assert.deepEqual(await ed.run((m) => [m.viewport.tx, m.viewport.ty, m.viewport.scale]), [0, 0, 1]);

  await ed.run((m) => { m.viewport.tx = 50; m.viewport.scale = 2; });
  for (let i = 0; i < 2; i++) {
    // The same file twice in a row imports twice.
    await ed.page.locator('#file-import').setInputFiles(file);
    await ed.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Imported'));
    assert.equal(await ed.toast(), 'Imported 1 bucket, 1 block, 1 capability');
    await ed.run((m, f, e) => e.toast(''));
  }
  const d = await ed.doc();
  assert.deepEqual(d.view, { tx: 0, ty: 0, scale: 1 });
  assert.equal(await ed.page.locator('#proj-title').inputValue(), 'Sketch Pad');

  const exports = [
    { button: '#btn-export', name: 'sketch-pad.md', text: original },
    { button: '#btn-export-brief', name: 'sketch-pad-brief.md', text: await ed.run((m, f) => f.serializeBrief()) },
  ];
  for (const { button, name, text } of exports) {
    const download = await ed.exportDownload(button);
    assert.equal(download.suggestedFilename(), name);
    assert.equal(await readFile(await download.path(), 'utf8'), text);
    assert.equal(await ed.toast(), `Exported ${name}`);
  }
  assert.match(exports[1].text, /Drawer/);

  // An untitled design is exported as tarvio.md.
  await ed.page.locator('#proj-title').fill('');
  const download = await ed.exportDownload('#btn-export');
  assert.equal(download.suggestedFilename(), 'tarvio.md');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// The inspector's panels in real Chromium: project, flow, step, bucket,
// block and capability, with their fields writing into the document.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const bodyText = (ed) => ed.page.locator('#inspector-body').evaluate((b) => [...b.children].map((c) => c.textContent).join('|'));

/** Core holds Base ← Shape (Shape extends Base), IO holds Drawer (draw, clear) and Ticker. */
async function openDesign(ed) {
  await ed.run((m, f, e) => {
    const core = m.state.packages[0];
    core.name = 'Core';
    const io = m.addPackage('IO', 40, 400);
    const base = m.addBlock('Base', 300, 60);
    base.props.push({ name: 'id', type: 'string', refId: null, refKind: null, elem: null });
    const shape = m.addBlock('Shape', 300, 260);
    m.setParent(shape.id, base.id);
    const draw = m.addCapability('Drawer', 600, 60);
    draw.methods.push('draw(): void', 'clear()');
    const tick = m.addCapability('Ticker', 600, 260);
    draw.packageId = io.id;
    tick.packageId = io.id;
    m.addImpl(base.id, draw.id);
    m.addImpl(shape.id, tick.id);
    e.renderInspector();
  });
}

test('project panel: title follows the toolbar field both ways; Enter leaves the field', async () => {
  const ed = await editor.open();
  assert.equal(await bodyText(ed), 'Project|TITLE||DESCRIPTION||NOTES||Click a node to edit it, or use the toolbar to add one.');
  const title = ed.page.locator('#inspector-body input[type="text"]');
  await title.fill('Sketch');
  assert.equal(await ed.page.locator('#proj-title').inputValue(), 'Sketch');
  await ed.page.locator('#proj-title').fill('Sketch Pad');
  assert.equal(await title.inputValue(), 'Sketch Pad');
  assert.equal((await ed.doc()).project.title, 'Sketch Pad');
  await title.focus();
  await ed.page.keyboard.press('Enter');
  assert.equal(await ed.focusedId(), 'BODY');
  await ed.close();
});

test('block panel: extends, implements, own and inherited props, type and reference choices', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  await ed.run((m, f, e) => e.select('block', m.state.blocks[1].id)); // Shape
  const body = ed.page.locator('#inspector-body');
  assert.equal(await bodyText(ed),
    'Inspector|BLOCK NAME||BUCKET|Core|EXTENDS|— none —Base|IMPLEMENTS|Drawer|Ticker|OWN PROPS|+ prop|INHERITED|id: string  ← Base|DESCRIPTION||NOTES||Delete');
  // The bucket list fills when the select is first pressed; the choice moves the block.
  const bucketSelect = body.locator('select[data-key="bucket"]');
  await bucketSelect.dispatchEvent('mousedown');
  assert.deepEqual(await bucketSelect.locator('option').allTextContents(), ['Core', 'IO']);
  await bucketSelect.selectOption({ label: 'IO' });
  let d = await ed.doc();
  assert.equal(d.blocks[1].packageId, d.packages[1].id);
  assert.equal(await bucketSelect.evaluate((s) => s.selectedOptions[0].textContent), 'IO');
  // Only direct implementations are ticked.
  assert.deepEqual(await body.locator('.row.impl input').evaluateAll((c) => c.map((x) => x.checked)), [false, true]);
  await body.locator('.row.impl input').first().check();
  assert.equal((await ed.doc()).implementations.length, 3);

  // Base may not extend Shape: the refusal stands and the old parent shows again.
  await ed.run((m, f, e) => e.select('block', m.state.blocks[0].id));
  const extendsSelect = body.locator('select').nth(1);
  // Block lists fill when the select is first focused or pressed.
  assert.deepEqual(await extendsSelect.locator('option').allTextContents(), ['— none —']);
  await extendsSelect.focus();
  assert.deepEqual(await extendsSelect.locator('option').allTextContents(), ['— none —', 'Shape']);
  await extendsSelect.selectOption({ label: 'Shape' });
  assert.equal(await ed.toast(), 'Refused: would create inheritance cycle');
  assert.equal(await body.locator('select').nth(1).inputValue(), '');

  // A prop turned into an array: the picker offers element types, blocks and capabilities.
  d = await ed.doc();
  assert.equal(d.blocks[0].packageId, d.packages[0].id, 'the other block stays in its bucket');
  const typeSelect = body.locator('.row:not(.impl):not(.sub) select').first();
  await typeSelect.selectOption('array');
  assert.equal(await ed.page.evaluate(() => document.activeElement.closest('.row') !== null && document.activeElement.tagName), 'SELECT');
  const picker = body.locator('.row.sub select');
  await picker.focus();
  assert.deepEqual(await picker.locator('option').allTextContents(),
    ['— plain —', 'string', 'number', 'bool', 'Shape', '◇ Drawer', '◇ Ticker']);
  await picker.selectOption({ label: 'number' });
  assert.deepEqual((await ed.doc()).blocks[0].props[0], { name: 'id', type: 'array', refId: null, refKind: null, elem: 'number' });
  await picker.selectOption({ label: '◇ Ticker' });
  // A rebuild keeps the focus on the picker (and its full list); away from it, it holds its choice.
  await ed.run((m, f, e) => { document.activeElement.blur(); e.renderInspector(); });
  assert.deepEqual(await picker.locator('option').allTextContents(), ['— plain —', '◇ Ticker'], 'a closed picker shows its choice');
  let prop = (await ed.doc()).blocks[0].props[0];
  assert.deepEqual([prop.refKind, prop.elem], ['capability', null]);
  await typeSelect.selectOption('struct');
  assert.deepEqual(await body.locator('.row.sub option').first().textContent(), '— pick block —');
  await typeSelect.selectOption('bool');
  prop = (await ed.doc()).blocks[0].props[0];
  assert.deepEqual([prop.type, prop.refId, prop.refKind], ['bool', null, null]);
  assert.equal(await body.locator('.row.sub').count(), 0);

  await body.locator('.row button[title="remove"]').click();
  assert.equal((await ed.doc()).blocks[0].props.length, 0);

  // A type read from a file that is none of the six shows as itself.
  await ed.run((m, f, e) => {
    m.state.blocks[0].props.push({ name: 'ids', type: 'list<int>', refId: null, refKind: null, elem: null });
    e.renderInspector();
  });
  assert.equal(await body.locator('.row select').first().evaluate((s) => s.selectedOptions[0].textContent), 'list<int>');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('block panel rebuilt after one edit: unchanged rows are taken again, every field shows the document', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  const body = ed.page.locator('#inspector-body');
  await ed.run((m, f, e) => {
    const base = m.state.blocks[0];
    base.props.push({ name: 'size', type: 'number', refId: null, refKind: null, elem: null },
      { name: 'tags', type: 'string', refId: null, refKind: null, elem: null });
    e.select('block', base.id);
    e.renderInspector();
    for (const [i, node] of [...document.getElementById('inspector-body').children].entries()) node.mark = i;
  });
  const marks = () => body.evaluate((b) => [...b.children].map((c) => c.mark ?? 'new'));
  const before = await marks();
  const changed = await body.evaluate((b) => b.querySelector('[data-key="prop-type:1"]').parentElement.mark);
  await body.locator('.row:not(.impl):not(.sub) select').nth(1).selectOption('map');
  const after = await marks();
  assert.equal(after.filter((x) => x === 'new').length, 2, 'the changed prop row and its new picker row are built');
  assert.deepEqual(after.filter((x) => x !== 'new'), before.filter((x) => x !== changed),
    'every other part stays, in order');
  assert.deepEqual(await body.locator('.row:not(.impl):not(.sub) select').evaluateAll((s) => s.map((x) => x.value)),
    ['string', 'map', 'string']);

  // Values the document does not hold go back to the document's on a rebuild.
  const shown = await ed.run((m, f, e) => {
    const b = document.getElementById('inspector-body');
    b.querySelector('[data-key="prop-name:0"]').value = 'typed';
    b.querySelector('[data-key="prop-type:2"]').value = 'bool';
    b.querySelector('[data-key="description"]').value = 'typed';
    e.renderInspector();
    return ['prop-name:0', 'prop-type:2', 'description'].map((k) => b.querySelector(`[data-key="${k}"]`).value);
  });
  assert.deepEqual(shown, ['id', 'string', '']);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('another block\'s panel takes rows that show the same: its fields show and change that block', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  const body = ed.page.locator('#inspector-body');
  await ed.run((m, f, e) => {
    const [base, shape] = m.state.blocks;
    const prop = (name, type, extra = {}) => ({ name, type, refId: null, refKind: null, elem: null, ...extra });
    m.setProps(base.id, [prop('id', 'string'), prop('size', 'number'), prop('parts', 'array', { elem: 'bool' })]);
    m.setProps(shape.id, [prop('w', 'number'), prop('label', 'string'), prop('items', 'array', { elem: 'bool' })]);
    e.select('block', base.id);
    e.renderInspector();
    for (const node of document.getElementById('inspector-body').querySelectorAll('.row')) node.mark = 'Base';
  });
  const shown = () => body.evaluate((b) => ({
    names: [...b.querySelectorAll('[data-key^="prop-name:"]')].map((x) => `${x.dataset.key}=${x.value}`),
    types: [...b.querySelectorAll('[data-key^="prop-type:"]')].map((x) => `${x.dataset.key}=${x.value}`),
    pickers: [...b.querySelectorAll('[data-key^="prop-ref:"]')].map((x) => `${x.dataset.key}=${x.selectedOptions[0].textContent}`),
    ticks: [...b.querySelectorAll('.row.impl input')].map((x) => x.checked),
    taken: [...b.querySelectorAll('.row:not(.impl)')].filter((x) => x.mark === 'Base').length,
  }));
  // Shape shown after Base: at once, with the project or a capability's panel in between.
  for (const between of [null, 'project', 'capability']) {
    await ed.run((m, f, e, via) => {
      e.select('block', m.state.blocks[0].id);
      e.renderInspector();
      if (via) {
        e.select(via === 'project' ? null : 'capability', m.state.capabilities[0].id);
        e.renderInspector();
      }
      e.select('block', m.state.blocks[1].id);
      e.renderInspector();
    }, between);
    assert.deepEqual(await shown(), {
      names: ['prop-name:0=w', 'prop-name:1=label', 'prop-name:2=items'],
      types: ['prop-type:0=number', 'prop-type:1=string', 'prop-type:2=array'],
      pickers: ['prop-ref:2=bool'],
      ticks: [false, true],
      taken: 4,
    }, `Base's prop rows and picker serve Shape (${between})`);
  }

  // Every control of the taken rows writes into Shape, never into Base.
  await body.locator('[data-key="prop-name:0"]').fill('width');
  await body.locator('[data-key="prop-type:1"]').selectOption('bool');
  await body.locator('[data-key="prop-ref:2"]').focus();
  await body.locator('[data-key="prop-ref:2"]').selectOption({ label: 'Base' });
  await body.locator('.row.impl input').first().check();
  await body.locator('.row button[title="remove"]').first().click();
  const d = await ed.doc();
  const props = (b) => b.props.map((p) => `${p.name}:${p.type}:${p.elem ?? p.refId ?? ''}`);
  assert.deepEqual(props(d.blocks[1]), ['label:bool:', `items:array:${d.blocks[0].id}`]);
  assert.deepEqual(props(d.blocks[0]), ['id:string:', 'size:number:', 'parts:array:bool']);
  assert.deepEqual(d.implementations.filter((i) => i.blockId === d.blocks[1].id).length, 2);
  assert.deepEqual(d.implementations.filter((i) => i.blockId === d.blocks[0].id).length, 1);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('bucket and capability panels: members, dependencies, methods', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  await ed.run((m, f, e) => e.select('package', m.state.packages[0].id));
  assert.equal(await bodyText(ed),
    'Inspector|BUCKET NAME||COLOR||MEMBERS|▪ Base|▪ Shape|DEPENDS ON|→ IO|DESCRIPTION||NOTES||Delete');
  // The palette: a press gives the bucket that colour, as one undo step.
  await ed.page.click('#inspector-body .swatch[data-key="color:#c0a8dd"]');
  assert.equal(await ed.run((m) => `${m.state.packages[0].color} ${m.undoLabel()}`), '#c0a8dd Bucket colour');
  assert.equal(await ed.page.getAttribute('#inspector-body .swatch.active', 'aria-label'), '#c0a8dd');
  assert.equal(await ed.page.locator('#inspector-body .inherited').last().getAttribute('title'),
    'Base implements Drawer\nShape implements Ticker');
  // A dependency back makes both circular, drawn in the error colour.
  await ed.run((m, f, e) => {
    m.state.capabilities[0].methods.push('attach(b: Base)');
    e.renderInspector();
  });
  // WHY: read in one go; the problem check settling in between rebuilds the panel.
  const dep = await ed.page.evaluate(() => {
    const d = [...document.querySelectorAll('#inspector-body .inherited')].pop();
    return [d.textContent, getComputedStyle(d).color];
  });
  assert.deepEqual(dep, ['→ IO  ⚠ circular', 'rgb(207, 45, 86)']);

  await ed.run((m, f, e) => e.select('capability', m.state.capabilities[1].id)); // Ticker, no methods
  const body = ed.page.locator('#inspector-body');
  await body.getByText('+ method').click();
  await ed.page.keyboard.type('tick()');
  await ed.page.keyboard.press('Enter');
  await ed.page.keyboard.type('stop()');
  assert.deepEqual((await ed.doc()).capabilities[1].methods, ['tick()', 'stop()']);
  assert.equal(await body.locator('.row input').first().getAttribute('placeholder'), 'draw(): void');
  await body.locator('.row button[title="remove"]').first().click();
  assert.deepEqual((await ed.doc()).capabilities[1].methods, ['stop()']);
  await ed.close();
});

test('step panel: calls tick in a fixed order, broken calls stay until removed', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  await ed.run((m, f, e) => {
    const flow = m.addFlow('Render');
    const step = m.addStep(flow.id, m.state.blocks[1].id);
    step.calls.push({ capabilityId: null, method: null, raw: 'Gone.run' });
    e.setMode('flow');
    e.select('step', step.id);
  });
  const body = ed.page.locator('#inspector-body');
  assert.equal(await bodyText(ed),
    'Step 1 — Shape|AFTER|— none: starts the flow —|CALLS|Drawer|draw|clear|Ticker|Ticker|BROKEN CALLS|Gone.run×|ACTION||NOTES||Delete step');
  const boxes = body.locator('.row.impl input');
  await boxes.nth(2).check(); // Ticker
  await boxes.nth(1).check(); // clear
  await boxes.nth(0).check(); // draw
  const calls = async () => (await ed.doc()).flows[0].steps[0].calls.map((c) => c.raw ?? `${c.method ?? '*'}`);
  assert.deepEqual(await calls(), ['draw', 'clear', '*', 'Gone.run']);
  await boxes.nth(0).uncheck();
  assert.deepEqual(await calls(), ['clear', '*', 'Gone.run']);
  await body.locator('.row.broken button').click();
  assert.deepEqual(await calls(), ['clear', '*']);
  assert.equal(await body.locator('.row.broken').count(), 0);

  await body.locator('input[type="text"]').fill('paint');
  assert.equal((await ed.doc()).flows[0].steps[0].action, 'paint');
  await body.getByText('Delete step').click();
  assert.equal((await ed.doc()).flows[0].steps.length, 0);
  assert.equal(await ed.page.locator('#inspector-body h3').first().textContent(), 'Flow');
  await ed.close();
});

test('flow panel: name, colour swatches and Delete flow', async () => {
  const ed = await editor.open();
  await ed.run((m, f, e) => { m.addFlow('One'); m.addFlow('Two'); e.setMode('flow'); });
  const body = ed.page.locator('#inspector-body');
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'One');
  await body.locator('input[type="text"]').fill('Checkout');
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'Checkout');
  assert.deepEqual(await body.locator('.swatch').evaluateAll((s) => s.map((x) => x.classList.contains('active'))),
    [true, false, false, false, false, false]);
  await body.locator('.swatch').nth(3).click();
  assert.equal((await ed.doc()).flows[0].color, '#dfa88f');
  assert.ok(await body.locator('.swatch').nth(3).evaluate((x) => x.classList.contains('active')));
  assert.equal(await ed.page.locator('#flow-pick-dot').evaluate((d) => d.style.background), 'rgb(223, 168, 143)');

  await body.getByText('Delete flow').click();
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'Two');
  await body.getByText('Delete flow').click();
  assert.equal(await bodyText(ed), 'Flow|No flow selected. Create one from the toolbar.');
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'No flows');

  // A document read in flow mode shows its first flow at once, in the picker and the panel.
  await ed.load('## Flow: Imported\n');
  assert.equal(await ed.page.locator('#flow-pick-name').textContent(), 'Imported');
  assert.equal(await body.locator('input[type="text"]').inputValue(), 'Imported');
  await ed.close();
});

test('a click on a label gives its field the focus, so the words typed next go into it', async () => {
  const ed = await editor.open();
  await openDesign(ed);
  await ed.run((m, f, e) => e.select('block', m.state.blocks.find((b) => b.name === 'Shape').id));
  const cases = [
    // label text, the field's data-key, what typing "Circle" leaves in the document
    ['DESCRIPTION', 'description', (m) => m.state.blocks.find((b) => b.name === 'Shape').description],
    ['BLOCK NAME', 'name', (m) => m.state.blocks[1].name],
  ];
  for (const [text, key, read] of cases) {
    await ed.page.locator('#canvas').click({ position: { x: 900, y: 700 } });
    await ed.run((m, f, e) => e.select('block', m.state.blocks[1].id));
    await ed.page.locator('#inspector-body label', { hasText: new RegExp(`^${text}$`) }).click();
    assert.equal(await ed.page.evaluate(() => document.activeElement?.dataset?.key), key, text);
    await ed.page.keyboard.type('Circle');
    assert.match(await ed.run(read), /Circle$/, text);
    assert.deepEqual(await ed.run((m) => m.state.capabilities.map((c) => c.name)), ['Drawer', 'Ticker'], `${text}: no letter command ran`);
    await ed.page.keyboard.press('Escape');
  }
  // A label with no field of its own (a list's heading) leaves the focus alone.
  await ed.run((m, f, e) => e.select('package', m.state.packages[0].id));
  await ed.page.locator('#inspector-body label', { hasText: /^MEMBERS$/ }).click();
  assert.notEqual(await ed.page.evaluate(() => document.activeElement?.tagName), 'INPUT');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

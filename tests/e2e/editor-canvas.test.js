// Pointer gestures on the canvas in real Chromium: select and move, links
// dragged from handles, step badges chained and selected, bucket eyes and
// collapse-all, zoom, pan and the hover tip.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor, centre, handle } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

/** Zero (home, at 40,40) holds Shape, Circle and Drawer; IO is a second bucket. */
async function openDesign() {
  const ed = await editor.open();
  await ed.run((m, f, e) => {
    m.addPackage('IO', 40, 420);
    m.addBlock('Shape', 400, 60);
    m.addBlock('Circle', 400, 260);
    m.addCapability('Drawer', 760, 60);
    e.renderInspector();
  });
  return ed;
}

const byName = (list, name) => list.find((n) => n.name === name);

test('a press selects and moves a node; a press on empty canvas clears the selection', async () => {
  const ed = await openDesign();
  const r = await ed.rect('Shape');
  await ed.clickWorld(r.x + 50, r.y + 20);
  let d = await ed.doc();
  assert.deepEqual(d.selected, { kind: 'block', id: byName(d.blocks, 'Shape').id });
  assert.deepEqual([byName(d.blocks, 'Shape').x, byName(d.blocks, 'Shape').y], [400, 60], 'a click does not move');
  assert.equal(await ed.page.locator('#inspector-body h3').first().textContent(), 'Inspector');

  await ed.dragWorld({ x: r.x + 50, y: r.y + 20 }, { x: r.x + 110, y: r.y + 60 });
  d = await ed.doc();
  assert.deepEqual([byName(d.blocks, 'Shape').x, byName(d.blocks, 'Shape').y], [460, 100]);

  await ed.clickWorld(900, 650);
  d = await ed.doc();
  assert.equal(d.selected, null);
  assert.equal(await ed.page.locator('#inspector-body h3').first().textContent(), 'Project');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('links dragged from handles extend, implement, move into buckets or are refused', async () => {
  const ed = await openDesign();
  const rows = [
    { from: 'Circle', to: 'Shape', toast: 'Circle extends Shape', check: (d) => byName(d.blocks, 'Circle').parentId === byName(d.blocks, 'Shape').id },
    { from: 'Shape', to: 'Circle', toast: 'Refused: would create inheritance cycle', check: (d) => byName(d.blocks, 'Shape').parentId === null },
    { from: 'Drawer', to: 'Shape', toast: 'Shape implements Drawer', check: (d) => d.implementations.length === 1 },
    { from: 'Shape', to: 'Drawer', toast: 'Shape implements Drawer', check: (d) => d.implementations.length === 1 },
    { from: 'Circle', to: 'IO', toast: 'Circle moved to IO', check: (d) => byName(d.blocks, 'Circle').packageId === byName(d.packages, 'IO').id },
    { from: 'IO', to: 'Drawer', toast: 'Drawer moved to IO', check: (d) => byName(d.capabilities, 'Drawer').packageId === byName(d.packages, 'IO').id },
    { from: 'IO', to: 'Zero', toast: 'Bucket dependencies are derived from member references', check: () => true },
  ];
  for (const row of rows) {
    const a = await ed.rect(row.from);
    const b = await ed.rect(row.to);
    await ed.dragWorld(handle(a), centre(b));
    assert.equal(await ed.toast(), row.toast, `${row.from} → ${row.to}`);
    assert.ok(row.check(await ed.doc()), `${row.from} → ${row.to} changed the document`);
  }

  // Released on its own card or on empty canvas: nothing changes, no new toast.
  const before = await ed.doc();
  await ed.run((m, f, e) => e.toast(''));
  const shape = await ed.rect('Shape');
  await ed.dragWorld(handle(shape), centre(shape));
  await ed.dragWorld(handle(shape), { x: 900, y: 650 });
  const afterDrops = await ed.doc();
  assert.deepEqual(afterDrops.blocks, before.blocks);
  assert.equal(await ed.toast(), '');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a block lying over a bucket box is the link target, not the bucket', async () => {
  const ed = await openDesign();
  await ed.run((m) => { m.state.blocks[1].x = 60; m.state.blocks[1].y = 440; m.markDirty(); }); // Circle over IO
  const shape = await ed.rect('Shape');
  const circle = await ed.rect('Circle');
  await ed.dragWorld(handle(shape), { x: circle.x + 20, y: circle.y + 20 });
  assert.equal(await ed.toast(), 'Shape extends Circle');
  await ed.close();
});

test('flow mode: badges are selected by a click and chained by a drag', async () => {
  const ed = await openDesign();
  await ed.run((m) => {
    const flow = m.addFlow('Checkout');
    const [shape, circle] = m.state.blocks;
    m.addStep(flow.id, shape.id);
    m.addStep(flow.id, circle.id);
  });
  await ed.page.keyboard.press('f');
  await ed.frame();
  const badges = async () => ed.run(() => import('/canvas/index.js').then((c) => c.badgeRects.map((b) => ({ ...b }))));
  const [b1, b2] = await badges();
  const stepIds = (await ed.doc()).flows[0].steps.map((s) => s.id);

  // Within 4 pixels a press is a click: it selects the step.
  await ed.dragWorld(centre(b1), { x: centre(b1).x + 1, y: centre(b1).y + 1 });
  let d = await ed.doc();
  assert.deepEqual(d.selected, { kind: 'step', id: stepIds[0] });
  assert.match(await ed.page.locator('#inspector-body h3').first().textContent(), /^Step 1a — Shape$/);

  // Dragged onto another badge: the dragged step becomes the parent.
  await ed.dragWorld(centre(b1), centre(b2));
  d = await ed.doc();
  assert.equal(d.flows[0].steps[1].fromId, stepIds[0]);
  assert.match(await ed.page.locator('#inspector-body h3').first().textContent(), /^Step 1 — Shape$/);

  // Back again would close a cycle; dragged off any badge, nothing happens.
  await ed.frame();
  const [c1, c2] = await badges();
  await ed.dragWorld(centre(c2), centre(c1));
  assert.equal(await ed.toast(), 'Refused: would create a step cycle');
  await ed.dragWorld(centre(c2), { x: 900, y: 650 });
  d = await ed.doc();
  assert.equal(d.flows[0].steps[0].fromId, null);
  assert.deepEqual(d.selected, { kind: 'step', id: stepIds[0] });

  // Delete removes the selected step; with a block selected in flow mode it does nothing.
  await ed.page.keyboard.press('Delete');
  d = await ed.doc();
  assert.deepEqual(d.flows[0].steps.map((s) => s.id), [stepIds[1]]);
  const shape = await ed.rect('Shape');
  await ed.clickWorld(shape.x + 60, shape.y + 40);
  assert.equal((await ed.doc()).selected.kind, 'block');
  await ed.page.keyboard.press('Backspace');
  assert.equal((await ed.doc()).blocks.length, 2);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('bucket eyes and collapse-all hide members from hit tests and flip the button', async () => {
  const ed = await openDesign();
  const zero = await ed.rect('Zero');
  const btn = ed.page.locator('#btn-collapse-all');
  await ed.clickWorld(zero.x + 192, zero.y + 17);
  let d = await ed.doc();
  const zeroId = byName(d.packages, 'Zero').id;
  assert.deepEqual(d.ui.collapsed, [zeroId]);
  assert.equal(d.selected, null, 'the eye does not select');
  assert.equal(await btn.getAttribute('title'), 'Collapse all buckets (focus on cross-bucket links)');

  // Shape lives in the collapsed Zero: a press where it lies hits nothing.
  const shape = await ed.rect('Shape');
  await ed.clickWorld(shape.x + 60, shape.y + 30);
  assert.equal((await ed.doc()).selected, null);

  await btn.click();
  d = await ed.doc();
  assert.equal(d.ui.collapsed.length, 2);
  assert.equal(await btn.getAttribute('title'), 'Show all bucket contents');
  await btn.click();
  assert.deepEqual((await ed.doc()).ui.collapsed, []);
  assert.equal(await btn.getAttribute('title'), 'Collapse all buckets (focus on cross-bucket links)');
  await ed.close();
});

test('a press on collapse-all is a click though the toolbar follows a change before the release', async () => {
  const ed = await openDesign();
  const box = await ed.page.locator('#btn-collapse-all').boundingBox();
  await ed.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await ed.page.mouse.down();
  // A change the toolbar follows, between the press and the release.
  await ed.run((m) => m.setSelected({ kind: 'block', id: m.state.blocks[0].id }));
  await ed.frame();
  await ed.page.mouse.up();
  const d = await ed.doc();
  assert.equal(d.ui.collapsed.length, d.packages.length, 'every bucket collapsed');
  await ed.close();
});

test('wheel zooms around the pointer within 0.01–3; space-drag and middle-drag pan', async () => {
  const ed = await editor.open();
  const box = await ed.page.locator('#canvas').boundingBox();
  await ed.page.mouse.move(box.x + 300, box.y + 200);
  await ed.page.mouse.wheel(0, 100);
  await ed.until((m) => m.viewport.scale !== 1);
  let v = (await ed.doc()).view;
  assert.ok(Math.abs(v.scale - Math.exp(-0.15)) < 1e-6, `scale ${v.scale}`);
  assert.ok(Math.abs(300 - v.tx - 300 * v.scale) < 1e-6, 'the world origin of the pointer stays put');
  for (let i = 0; i < 12; i++) await ed.page.mouse.wheel(0, 400);
  await ed.until((m) => m.viewport.scale === 0.01);
  v = (await ed.doc()).view;
  assert.equal(v.scale, 0.01);

  const start = { ...v };
  await ed.page.mouse.move(box.x + 500, box.y + 500);
  await ed.page.keyboard.down('Space');
  await ed.page.mouse.down();
  await ed.page.mouse.move(box.x + 540, box.y + 470, { steps: 2 });
  await ed.page.mouse.up();
  await ed.page.keyboard.up('Space');
  v = (await ed.doc()).view;
  assert.deepEqual([v.tx - start.tx, v.ty - start.ty, v.scale], [40, -30, 0.01]);

  await ed.page.mouse.down({ button: 'middle' });
  await ed.page.mouse.move(box.x + 520, box.y + 480, { steps: 2 });
  await ed.page.mouse.up({ button: 'middle' });
  const w = (await ed.doc()).view;
  assert.deepEqual([w.tx - v.tx, w.ty - v.ty], [-20, 10]);
  assert.equal((await ed.doc()).selected, null, 'panning selects nothing');
  await ed.close();
});

test('the hover tip shows cut-off rows in full and hides off the card', async () => {
  const ed = await openDesign();
  await ed.run((m) => {
    const shape = m.state.blocks[0];
    shape.props.push({ name: 'aVeryLongPropertyNameThatCannotFit', type: 'string', refId: null, refKind: null, elem: null });
    m.state.blocks[1].props.push({ name: 'r', type: 'number', refId: null, refKind: null, elem: null });
    m.markDirty();
  });
  const tip = ed.page.locator('#node-tip');
  const shape = await ed.rect('Shape');
  const p = await ed.client(shape.x + 60, shape.y + 30);
  await ed.page.mouse.move(p.x, p.y);
  await ed.page.mouse.move(p.x + 2, p.y);
  assert.ok(await tip.isVisible());
  assert.equal(await tip.textContent(), 'Shape\naVeryLongPropertyNameThatCannotFit: string');

  const circle = await ed.rect('Circle');
  const q = await ed.client(circle.x + 60, circle.y + 30);
  await ed.page.mouse.move(q.x, q.y);
  assert.ok(!(await tip.isVisible()), 'no tip for a card whose rows fit');
  await ed.close();
});

test('Shift+1 fits the whole design in view, Shift+2 the selection, Shift+0 goes back to 100 %', async () => {
  const ed = await openDesign();
  await ed.run((m) => { m.addBlock('Far', 6000, 4000); });
  const canvasBox = await ed.page.locator('#canvas').boundingBox();
  const inView = (v, r) => r.x * v.scale + v.tx >= 0 && (r.x + r.w) * v.scale + v.tx <= canvasBox.width
    && r.y * v.scale + v.ty >= 0 && (r.y + r.h) * v.scale + v.ty <= canvasBox.height;

  await ed.page.keyboard.press('Shift+Digit1');
  let v = await ed.until((m) => m.viewport.scale < 1 && { ...m.viewport });
  for (const name of ['Zero', 'Shape', 'Far', 'Drawer']) assert.ok(inView(v, await ed.rect(name)), `${name} in view`);

  await ed.run((m, f, e) => e.select('block', m.state.blocks.find((b) => b.name === 'Shape').id));
  await ed.page.keyboard.press('Shift+Digit2');
  v = await ed.until((m) => m.viewport.scale === 1 && { ...m.viewport });
  const shape = await ed.rect('Shape');
  const c = { x: (shape.x + shape.w / 2) * v.scale + v.tx, y: (shape.y + shape.h / 2) * v.scale + v.ty };
  assert.ok(Math.abs(c.x - canvasBox.width / 2) < 1 && Math.abs(c.y - canvasBox.height / 2) < 1, 'the selection is centred');

  await ed.page.keyboard.press('Shift+Digit1');
  await ed.until((m) => m.viewport.scale < 1);
  await ed.page.keyboard.press('Shift+Digit0');
  v = await ed.until((m) => m.viewport.scale === 1 && { ...m.viewport });
  assert.equal(v.scale, 1);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// Several cards at once and the clipboard in real Chromium, with real mouse
// and keys: the selection rectangle, Shift+click, moving and removing
// together with one undo, arrow nudges, new cards finding a free place,
// copy and paste between documents, a hand-written paste, duplicates.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const SHOP = `## Bucket: Shop
position: 40, 40

## Capability: Payments
bucket: Shop
position: 700, 60
methods:
- pay(o: Order): bool

## Block: Customer
bucket: Shop
position: 300, 80

## Block: Order
bucket: Shop
implements: Payments
position: 300, 280
props:
- buyer: struct(Customer)
`;

const SHOT_DIR = process.env.SHOT_DIR;

async function shot(ed, name) {
  if (SHOT_DIR) await ed.page.screenshot({ path: `${SHOT_DIR}/${name}.png` });
}

const names = (d) => d.blocks.map((b) => b.name).sort();
const selectedNames = (ed) => ed.run((m) => m.selection.map((s) => m.findNode(s.kind, s.id)?.name).sort());

test('a rectangle selects two cards; they move, go and come back together', async () => {
  const ed = await editor.open();
  await ed.load(SHOP);
  await ed.frame();
  const customer = await ed.rect('Customer');
  const order = await ed.rect('Order');
  // Drawn from empty canvas around both blocks (the rectangle shows while dragging).
  const a = await ed.client(customer.x - 30, customer.y - 30);
  const b = await ed.client(order.x + order.w + 30, order.y + order.h + 30);
  await ed.page.mouse.move(a.x, a.y);
  await ed.page.mouse.down();
  await ed.page.mouse.move(b.x, b.y, { steps: 5 });
  await ed.frame();
  await shot(ed, 'selection-band');
  await ed.page.mouse.up();
  assert.deepEqual(await selectedNames(ed), ['Customer', 'Order']);
  await ed.frame();
  assert.equal(await ed.page.locator('#inspector-body h3').first().textContent(), '2 cards selected');
  await shot(ed, 'selection-inspector');

  // Dragging one moves both by the same amount: one undo step.
  await ed.dragWorld({ x: order.x + 40, y: order.y + 15 }, { x: order.x + 100, y: order.y + 55 });
  let d = await ed.doc();
  assert.deepEqual(d.blocks.map((x) => [x.name, x.x, x.y]), [['Customer', 360, 120], ['Order', 360, 320]]);
  assert.deepEqual(await selectedNames(ed), ['Customer', 'Order'], 'the drag keeps the selection');

  await ed.page.keyboard.press('Delete');
  d = await ed.doc();
  assert.deepEqual(d.blocks, []);
  assert.deepEqual(d.implementations, []);
  await ed.page.keyboard.press('Control+z');
  d = await ed.doc();
  assert.deepEqual(d.blocks.map((x) => [x.name, x.x, x.y]), [['Customer', 360, 120], ['Order', 360, 320]]);
  assert.equal(d.implementations.length, 1, 'the implementation came back with its block');
  assert.equal(d.blocks[1].props[0].refId, d.blocks[0].id);
  await ed.page.keyboard.press('Control+z');
  d = await ed.doc();
  assert.deepEqual(d.blocks.map((x) => [x.x, x.y]), [[300, 80], [300, 280]], 'the move was one step');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Shift+click, Ctrl+A, Esc, arrow nudges in one step, and bucket moves for all', async () => {
  const ed = await editor.open();
  await ed.load(`${SHOP}\n## Bucket: Back\nposition: 40, 600\n`);
  await ed.frame();
  const customer = await ed.rect('Customer');
  const payments = await ed.rect('Payments');
  await ed.clickWorld(customer.x + 40, customer.y + 15);
  const p = await ed.client(payments.x + 40, payments.y + 15);
  await ed.page.keyboard.down('Shift');
  await ed.page.mouse.click(p.x, p.y);
  await ed.page.keyboard.up('Shift');
  assert.deepEqual(await selectedNames(ed), ['Customer', 'Payments']);
  // Shift+click on a selected card takes it out.
  await ed.page.keyboard.down('Shift');
  await ed.page.mouse.click(p.x, p.y);
  await ed.page.keyboard.up('Shift');
  assert.deepEqual(await selectedNames(ed), ['Customer']);

  await ed.page.keyboard.press('Control+a');
  assert.deepEqual(await selectedNames(ed), ['Back', 'Customer', 'Order', 'Payments', 'Shop']);
  await ed.page.keyboard.press('Escape');
  assert.deepEqual(await selectedNames(ed), []);

  // Nudges: 10 units, 1 with Shift; the burst undoes at once.
  await ed.page.mouse.move(5, 5);
  await ed.clickWorld(customer.x + 40, customer.y + 15);
  await ed.page.keyboard.down('Shift');
  await ed.page.mouse.click(p.x, p.y);
  await ed.page.keyboard.up('Shift');
  for (const k of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'Shift+ArrowLeft']) await ed.page.keyboard.press(k);
  let d = await ed.doc();
  assert.deepEqual([d.blocks[0].x, d.blocks[0].y, d.capabilities[0].x, d.capabilities[0].y], [319, 90, 719, 70]);
  await ed.page.keyboard.press('Control+z');
  d = await ed.doc();
  assert.deepEqual([d.blocks[0].x, d.blocks[0].y, d.capabilities[0].x, d.capabilities[0].y], [300, 80, 700, 60]);

  // The inspector moves every selected card into the chosen bucket at once.
  await ed.page.keyboard.press('Control+Shift+z');
  await ed.page.locator('#inspector-body select[data-key="bucket"]').selectOption({ label: 'Back' });
  d = await ed.doc();
  const back = d.packages.find((x) => x.name === 'Back').id;
  assert.deepEqual([d.blocks[0].packageId, d.capabilities[0].packageId, d.blocks[1].packageId === back], [back, back, false]);
  await ed.page.keyboard.press('Control+z');
  d = await ed.doc();
  assert.notEqual(d.blocks[0].packageId, back, 'the move into the bucket was one step');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('new cards land at the centre, or beside what is already there', async () => {
  const ed = await editor.open();
  await ed.page.keyboard.press('b');
  await ed.page.keyboard.press('Escape');
  await ed.page.keyboard.press('b');
  await ed.page.keyboard.press('Escape');
  await ed.page.keyboard.press('c');
  await ed.page.keyboard.press('Escape');
  const rects = await Promise.all(['Block1', 'Block2', 'Capability1'].map((n) => ed.rect(n)));
  const meet = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  assert.ok(!meet(rects[0], rects[1]) && !meet(rects[0], rects[2]) && !meet(rects[1], rects[2]), JSON.stringify(rects));
  const box = await ed.page.locator('#canvas').boundingBox();
  assert.deepEqual([rects[0].x, rects[0].y], [box.width / 2 - 105, box.height / 2 - 30], 'the first at the centre');
  assert.ok(Math.hypot(rects[1].x - rects[0].x, rects[1].y - rects[0].y) < 150, 'the second near it');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('copied cards paste into a new document with their reference; a hand-written section pastes too', async () => {
  const ed = await editor.open();
  await ed.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await ed.load(SHOP);
  await ed.frame();
  const customer = await ed.rect('Customer');
  const order = await ed.rect('Order');
  await ed.clickWorld(customer.x + 40, customer.y + 15);
  const o = await ed.client(order.x + 40, order.y + 15);
  await ed.page.keyboard.down('Shift');
  await ed.page.mouse.click(o.x, o.y);
  await ed.page.keyboard.up('Shift');
  await ed.page.keyboard.press('Control+c');
  assert.equal(await ed.toast(), 'Copied 2 cards');
  const copied = await ed.page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^## Block: Customer\nbucket: Shop\nposition: 0, 0\n/);
  assert.match(copied, /## Block: Order\nbucket: Shop\nimplements: Payments\nposition: 0, 200\nprops:\n- buyer: struct\(Customer\)\n/);

  await ed.page.locator('#btn-new').click();
  const spot = await ed.client(300, 200);
  await ed.page.mouse.move(spot.x, spot.y);
  await ed.page.keyboard.press('Control+v');
  let d = await ed.doc();
  // What the new design lacks is kept as written and said: no Payments here,
  // and no bucket Shop, which is made beside the pasted cards.
  assert.equal(await ed.toast(), 'Pasted 2 cards · 1 reference has no target · new bucket Shop');
  assert.deepEqual(d.blocks.map((b) => [b.name, b.x, b.y]), [['Customer', 300, 200], ['Order', 300, 400]], 'at the pointer');
  assert.equal(d.blocks[1].props[0].refId, d.blocks[0].id, 'the reference between them is kept');
  assert.deepEqual(d.packages.map((p) => [p.name, p.x, p.y]), [['Zero', 40, 40], ['Shop', 60, 200]], 'left of the cards');
  assert.deepEqual(d.blocks.map((b) => b.packageId), [d.packages[1].id, d.packages[1].id]);
  assert.deepEqual(await selectedNames(ed), ['Customer', 'Order', 'Shop']);
  const exported = await ed.run((m, f) => f.serializeMarkdown());
  assert.match(exported, /## Block: Customer\nbucket: Shop\nposition: 300, 200\n/);
  assert.match(exported, /## Block: Order\nbucket: Shop\nimplements: Payments\nposition: 300, 400\nprops:\n- buyer: struct\(Customer\)\n/);
  assert.deepEqual(await ed.run(async () => (await import('/design/index.js')).documentProblems().list.map((p) => [p.place?.record.name, p.message])),
    [['Order', 'no capability named Payments to implement']]);
  await ed.page.keyboard.press('Escape');
  await shot(ed, 'paste-kept');

  // Pasted again: new names, and the reference follows the renamed Customer.
  await ed.page.keyboard.press('Control+v');
  assert.equal(await ed.toast(), 'Pasted 2 cards · 1 reference has no target', 'the bucket Shop exists now');
  d = await ed.doc();
  assert.deepEqual(names(d), ['Customer', 'Customer2', 'Order', 'Order2']);
  const order2 = d.blocks.find((b) => b.name === 'Order2');
  assert.equal(order2.props[0].refId, d.blocks.find((b) => b.name === 'Customer2').id);
  await ed.page.keyboard.press('Control+z');
  assert.deepEqual(names(await ed.doc()), ['Customer', 'Order'], 'one paste is one undo step');

  // A section written by hand, naming a card of this design.
  await ed.page.evaluate(() => navigator.clipboard.writeText('Here is the block:\n\n## Block: Invoice\nprops:\n- order: struct(Order)\n- total: number\n'));
  await ed.page.keyboard.press('Control+v');
  d = await ed.doc();
  const invoice = d.blocks.find((b) => b.name === 'Invoice');
  assert.equal(invoice.props[0].refId, d.blocks.find((b) => b.name === 'Order').id, 'the reference finds the design\'s Order');
  assert.equal(invoice.props[1].type, 'number');

  await ed.page.evaluate(() => navigator.clipboard.writeText('just some words'));
  await ed.page.keyboard.press('Control+v');
  assert.match(await ed.toast(), /^Nothing to paste/);
  assert.equal((await ed.doc()).blocks.length, 3);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Ctrl+D duplicates beside the original, twice: Order2 then Order3, each selected; Ctrl+X cuts', async () => {
  const ed = await editor.open();
  await ed.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await ed.load(SHOP);
  await ed.frame();
  const order = await ed.rect('Order');
  await ed.clickWorld(order.x + 40, order.y + 15);
  await ed.page.keyboard.press('Control+d');
  assert.deepEqual(await selectedNames(ed), ['Order2']);
  await ed.page.keyboard.press('Control+d');
  assert.deepEqual(await selectedNames(ed), ['Order3']);
  const d = await ed.doc();
  assert.deepEqual(d.blocks.map((b) => [b.name, b.x, b.y]).slice(2), [['Order2', 330, 310], ['Order3', 360, 340]]);
  const ids = Object.fromEntries(d.blocks.map((b) => [b.name, b.id]));
  const pays = d.capabilities[0].id;
  for (const n of ['Order2', 'Order3']) {
    assert.ok(d.implementations.some((p) => p.blockId === ids[n] && p.capabilityId === pays), `${n} implements Payments`);
    assert.equal(d.blocks.find((b) => b.name === n).props[0].refId, ids.Customer, `${n} refers to the design's Customer`);
  }
  await ed.page.keyboard.press('Control+x');
  assert.deepEqual(names(await ed.doc()), ['Customer', 'Order', 'Order2']);
  assert.match(await ed.page.evaluate(() => navigator.clipboard.readText()), /^## Block: Order3\nbucket: Shop\n/);
  await ed.page.keyboard.press('Control+z');
  assert.deepEqual(names(await ed.doc()), ['Customer', 'Order', 'Order2', 'Order3'], 'a cut is one undo step');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

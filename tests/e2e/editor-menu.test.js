// The right button's menu, the toasts that say what happened, and where the
// letter keys act, in real Chromium with the real mouse and keys.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor, centre } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const DESIGN = `# Shop

## Bucket: Core
position: 40, 40

## Capability: Pay
bucket: Core
position: 700, 120
methods:
- pay(): bool

## Block: Order
bucket: Core
position: 100, 120
props:
- id: string

## Block: Item
bucket: Core
position: 400, 120
props:
- sku: string

## Flow: Checkout
steps:
- s1 @ Order: start
- s2 < s1 @ Order: again
- s3 < s2 @ Item: last
`;

/** The open menu's entries as the user sees them: [label, key]. */
const shownMenu = (ed) => ed.page.evaluate(() => {
  const m = document.getElementById('context-menu');
  if (!m.classList.contains('open')) return null;
  return [...m.querySelectorAll('.cm-item')].map((b) => [b.dataset.command, b.querySelector('span').textContent, b.querySelector('kbd')?.textContent ?? '']);
});

/**
 * What the command table says the menu at `where` holds now: every command
 * whose `menu` names the place and that can run, with its label there and
 * the key the overlay shows for it, in menu order.
 */
const tableMenu = (ed, where) => ed.run(async (m, f, e, w) => {
  const input = await import('/editor/commands/command-input.js');
  const ctx = input.currentContext();
  return e.COMMANDS
    .filter((c) => c.menu?.[w] && input.applies(c, ctx, true) && (!c.enabled || c.enabled()))
    .sort((a, b) => a.menu.order - b.menu.order)
    .map((c) => [c.id, c.menu[w], e.keysText(c) ?? '']);
}, where);

async function rightClick(ed, name, dy = 0) {
  const r = await ed.rect(name);
  const p = await ed.client(centre(r).x, r.y + 20 + dy);
  await ed.page.mouse.click(p.x, p.y, { button: 'right' });
}

const names = (ed) => ed.run((m) => m.selection.map((s) => m.findNode(s.kind, s.id)?.name ?? s.kind));

test('the right button: on a card its commands, on empty canvas the canvas\'s, as the command table lists them', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  const situations = [
    // [what, act, menu place, the ids the user should find]
    ['a block', () => rightClick(ed, 'Order'), 'card',
      ['copy', 'cut', 'duplicate', 'delete_selection', 'zoom_selection', 'tidy_layout', 'add_prop']],
    ['a capability', () => rightClick(ed, 'Pay'), 'card',
      ['copy', 'cut', 'duplicate', 'delete_selection', 'zoom_selection', 'tidy_layout', 'add_method']],
    ['empty canvas', async () => {
      const p = await ed.client(300, 500);
      await ed.page.mouse.click(p.x, p.y, { button: 'right' });
    }, 'canvas', ['paste', 'add_block', 'add_capability', 'add_bucket', 'zoom_fit', 'tidy_layout']],
  ];
  for (const [what, act, where, ids] of situations) {
    await act();
    const shown = await shownMenu(ed);
    assert.deepEqual(shown, await tableMenu(ed, where), `${what}: the menu is the table's`);
    assert.deepEqual(shown.map(([id]) => id), ids, what);
    assert.ok(shown.every(([, label, key]) => label && key), `${what}: labels and keys shown`);
    await ed.page.keyboard.press('Escape');
    assert.equal(await shownMenu(ed), null, `${what}: Esc closes`);
  }
  // The examples, spelled for the user.
  await rightClick(ed, 'Order');
  assert.deepEqual((await shownMenu(ed)).slice(0, 4).map(([, l, k]) => `${l} ${k}`),
    ['Copy Ctrl+C', 'Cut Ctrl+X', 'Duplicate Ctrl+D', 'Delete Del']);
  await ed.page.keyboard.press('Escape');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a right click selects the card unless it is selected already; entries run on the selection and where the click was', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  // Two selected: the right click on one keeps both.
  await ed.clickWorld(centre(await ed.rect('Order')).x, (await ed.rect('Order')).y + 20);
  const item = await ed.rect('Item');
  const p = await ed.client(centre(item).x, item.y + 20);
  await ed.page.keyboard.down('Shift');
  await ed.page.mouse.click(p.x, p.y);
  await ed.page.keyboard.up('Shift');
  await rightClick(ed, 'Item');
  assert.deepEqual((await names(ed)).sort(), ['Item', 'Order']);
  await ed.page.click('#context-menu [data-command="duplicate"]');
  assert.equal(await shownMenu(ed), null, 'an entry closes the menu');
  assert.deepEqual((await ed.doc()).blocks.map((b) => b.name).sort(), ['Item', 'Item2', 'Order', 'Order2']);

  // Not selected: the right click selects it alone.
  await rightClick(ed, 'Pay');
  assert.deepEqual(await names(ed), ['Pay']);
  await ed.page.click('#context-menu [data-command="copy"]');
  // Empty canvas: "New block here" and "Paste" put the cards where the click was.
  const spot = { x: 200, y: 700 };
  let q = await ed.client(spot.x, spot.y);
  await ed.page.mouse.click(q.x, q.y, { button: 'right' });
  assert.deepEqual(await names(ed), [], 'a right click on empty canvas clears the selection');
  await ed.page.click('#context-menu [data-command="add_block"]');
  const added = (await ed.doc()).blocks.at(-1);
  assert.equal(added.name, 'Block5');
  const r = await ed.rect('Block5');
  assert.ok(Math.abs(centre(r).x - spot.x) < 1 && Math.abs(r.y + 30 - spot.y) < 1, `placed at the click: ${JSON.stringify(r)}`);
  await ed.page.keyboard.press('Escape');

  q = await ed.client(900, 600);
  await ed.page.mouse.click(q.x, q.y, { button: 'right' });
  await ed.page.click('#context-menu [data-command="paste"]');
  const caps = await ed.until((m) => m.state.capabilities.length === 2 && m.state.capabilities.map((c) => [c.name, c.x, c.y]));
  assert.deepEqual(caps[1], ['Pay2', 900, 600], 'pasted at the click');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Shift+F10 and the context-menu key open the selection\'s menu; arrows and Enter choose; flow mode offers "Add step here"', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  const kb = ed.page.keyboard;
  await ed.clickWorld(centre(await ed.rect('Order')).x, (await ed.rect('Order')).y + 20);
  await kb.press('Shift+F10');
  assert.equal((await shownMenu(ed))[0][0], 'copy');
  assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.command), 'copy', 'the first entry has the focus');
  // A letter while the menu is open runs nothing.
  await kb.press('b');
  assert.equal((await ed.doc()).blocks.length, 2);
  await kb.press('ArrowDown');
  await kb.press('ArrowDown');
  assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.command), 'duplicate');
  await kb.press('Enter');
  assert.equal(await shownMenu(ed), null);
  assert.deepEqual((await ed.doc()).blocks.map((b) => b.name), ['Order', 'Item', 'Order2']);
  // The keys are the canvas's again.
  await kb.press('ContextMenu');
  assert.ok(await shownMenu(ed));
  await kb.press('Escape');
  assert.equal(await shownMenu(ed), null);
  await kb.press('b');
  assert.equal((await ed.doc()).blocks.length, 4);
  await kb.press('Escape');

  await kb.press('f');
  await rightClick(ed, 'Item');
  const shown = await shownMenu(ed);
  assert.deepEqual(shown, await tableMenu(ed, 'card'));
  assert.deepEqual(shown.map(([id]) => id), ['copy', 'delete_selection', 'zoom_selection', 'add_step']);
  await ed.page.click('#context-menu [data-command="add_step"]');
  const flow = (await ed.doc()).flows[0];
  assert.equal(flow.steps.length, 4, 'a step on Item');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('the toasts say what Delete, Undo and Redo did, why S did nothing, and New flow names the new flow', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  const kb = ed.page.keyboard;
  const order = await ed.rect('Order');
  await ed.dragWorld(centre(order), { x: centre(order).x + 40, y: centre(order).y + 60 });
  await kb.press('Control+z');
  assert.equal(await ed.toast(), 'Undid Move Order');
  await kb.press('Control+Shift+z');
  assert.equal(await ed.toast(), 'Redid Move Order');

  await ed.clickWorld(centre(await ed.rect('Order')).x, (await ed.rect('Order')).y + 20);
  await kb.press('Delete');
  assert.equal(await ed.toast(), 'Deleted Order and 2 steps');
  assert.equal((await ed.doc()).flows[0].steps.length, 1);
  await kb.press('Control+z');
  assert.equal(await ed.toast(), 'Undid Delete Order and 2 steps');
  assert.equal((await ed.doc()).flows[0].steps.length, 3);

  await kb.press('l');
  await ed.until((m) => m.undoLabel() === 'Tidy layout');
  await kb.press('Control+z');
  await kb.press('Control+y');
  assert.equal(await ed.toast(), 'Redid Tidy layout');

  // S: in architecture mode, with no flow, with no block picked.
  await kb.press('s');
  assert.equal(await ed.toast(), 'Steps belong to flows: press F for flow mode, pick a block, then S');
  await kb.press('f');
  await ed.run((m) => m.setSelected(null));
  await kb.press('s');
  assert.equal(await ed.toast(), 'Select a block first: S adds a step on it');
  await ed.run((m) => { m.removeFlow(m.state.flows[0].id); });
  await kb.press('s');
  assert.equal(await ed.toast(), 'No flow to add a step to: make one with "＋ New flow" in the flow menu');

  await ed.page.click('#flow-pick-btn');
  await ed.page.locator('#flow-menu .fm-new').click();
  const focused = await ed.page.evaluate(() => [document.activeElement.tagName, document.activeElement.value,
    document.activeElement.selectionStart, document.activeElement.selectionEnd]);
  assert.deepEqual(focused, ['INPUT', 'Flow 1', 0, 6], 'the new flow\'s name is ready to type over');
  await kb.type('Refund');
  assert.equal((await ed.doc()).flows[0].name, 'Refund');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('letters act on the canvas only: not after a press on a panel, not in a select or a menu; Esc or the pointer gives them back', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  const kb = ed.page.keyboard;
  const blocks = async () => (await ed.doc()).blocks.length;
  // A press on the inspector's background (no control there), then typing.
  const inspector = await ed.page.locator('#inspector-body').boundingBox();
  await ed.page.mouse.click(inspector.x + inspector.width / 2, inspector.y + inspector.height - 10);
  assert.equal(await ed.focusedId(), 'BODY');
  const before = JSON.stringify((await ed.doc()).blocks.map((b) => [b.x, b.y]));
  await kb.type('lb');
  assert.equal(await blocks(), 2, 'no block added');
  assert.equal(JSON.stringify((await ed.doc()).blocks.map((b) => [b.x, b.y])), before, 'no tidy');
  // The pointer back on the canvas gives the keys back.
  const box = await ed.page.locator('#canvas').boundingBox();
  await ed.page.mouse.move(box.x + 200, box.y + 500);
  await kb.press('b');
  assert.equal(await blocks(), 3);
  await kb.press('Escape');

  // Esc after a press on a panel gives them back too (the pointer away).
  await ed.page.mouse.click(inspector.x + inspector.width / 2, inspector.y + inspector.height - 10);
  await kb.press('b');
  assert.equal(await blocks(), 3);
  await kb.press('Escape');
  await kb.press('b');
  assert.equal(await blocks(), 4);
  await kb.press('Escape');
  // A field clicked into and left with Esc: the pointer still over the panel, the keys are the canvas's.
  await ed.page.locator('#inspector-body input[type="text"]').first().click();
  await kb.press('Escape');
  await kb.press('b');
  assert.equal(await blocks(), 5);

  // A select of the inspector has the focus: letters go to it.
  await ed.page.locator('#inspector-body select').first().focus();
  await ed.page.mouse.move(box.x + 200, box.y + 500);
  await kb.press('v');
  assert.equal((await ed.doc()).packages.length, 1);
  // An open menu (the flow picker's) owns the keys.
  await ed.run(() => document.activeElement.blur());
  await kb.press('f');
  await ed.page.click('#flow-pick-btn');
  await ed.page.mouse.move(box.x + 200, box.y + 500);
  await kb.press('a');
  assert.equal((await ed.doc()).ui.mode, 'flow');
  await kb.press('Escape');
  await kb.press('a');
  assert.equal((await ed.doc()).ui.mode, 'arch');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

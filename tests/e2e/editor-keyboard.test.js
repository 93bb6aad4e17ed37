// The keyboard in real Chromium: a design typed without the mouse, the focus
// rules of the canvas shortcuts, the shortcuts overlay, the search box and
// the inspector toggle.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const props = (b) => b.props.map((p) => `${p.name}: ${p.type}`);

test('a small design built from the keyboard alone', async () => {
  const ed = await editor.open();
  const kb = ed.page.keyboard;
  // Block: name → Enter adds a prop → Enter to its type → Enter adds the next prop.
  await kb.press('b');
  await kb.type('Shape');
  await kb.press('Enter');
  await kb.type('id');
  await kb.press('Enter');
  assert.equal(await ed.page.evaluate(() => document.activeElement.tagName), 'SELECT');
  await kb.press('Enter');
  await kb.type('tags');
  for (let i = 0; i < 4; i++) await kb.press('Alt+ArrowDown'); // string → array
  await kb.press('Alt+ArrowUp'); // → struct
  // The cursor stays in the name field, its text selected.
  assert.equal(await ed.page.evaluate(() => document.getSelection().toString()
    || document.activeElement.value.slice(document.activeElement.selectionStart, document.activeElement.selectionEnd)), 'tags');
  await kb.press('Escape');
  assert.equal(await ed.focusedId(), 'BODY');
  await kb.press('p');
  await kb.type('size');
  await kb.press('Alt+ArrowUp'); // string → map
  await kb.press('Escape');

  // Capability: name → Enter adds a method → Enter adds the next.
  await kb.press('c');
  await kb.type('Drawer');
  await kb.press('Enter');
  await kb.type('draw(): void');
  await kb.press('Enter');
  await kb.type('clear()');
  await kb.press('Escape');
  await kb.press('m');
  await kb.press('Escape');

  // Bucket: its name field leaves on Enter.
  await kb.press('v');
  await kb.type('IO');
  await kb.press('Enter');
  assert.equal(await ed.focusedId(), 'BODY');

  const d = await ed.doc();
  assert.deepEqual(d.packages.map((p) => p.name), ['Zero', 'IO']);
  assert.equal(d.blocks.length, 1);
  assert.deepEqual(props(d.blocks[0]), ['id: string', 'tags: struct', 'size: map']);
  assert.equal(d.blocks[0].name, 'Shape');
  assert.deepEqual(d.capabilities.map((c) => [c.name, c.methods]), [['Drawer', ['draw(): void', 'clear()', '']]]);
  assert.equal(d.capabilities[0].packageId, d.packages[0].id, 'nodes join the current bucket');
  // The new bucket is selected, its panel shows, and P adds nothing there.
  assert.equal(d.selected.kind, 'package');
  await kb.press('p');
  assert.equal((await ed.doc()).blocks[0].props.length, 3);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('in a text field Space, Delete, P, M and letters type; ⌘B/Ctrl+B still toggles the inspector', async () => {
  const ed = await editor.open();
  await ed.page.keyboard.press('b');
  const name = ed.page.locator('#inspector-body input[type="text"]').first();
  await name.fill('');
  await ed.page.keyboard.type('a b p m v');
  await ed.page.keyboard.press('Backspace');
  await ed.page.keyboard.press('Delete');
  let d = await ed.doc();
  assert.equal(d.blocks[0].name, 'a b p m ');
  assert.deepEqual([d.blocks.length, d.blocks[0].props.length, d.packages.length, d.ui.mode], [1, 0, 1, 'arch']);

  await ed.page.keyboard.press('Control+b');
  assert.ok(await ed.page.evaluate(() => document.body.classList.contains('inspector-collapsed')));
  assert.ok(await ed.page.locator('#inspector-tab').isVisible());
  await ed.page.keyboard.press('Control+B');
  assert.ok(!(await ed.page.evaluate(() => document.body.classList.contains('inspector-collapsed'))));

  // Hiding the panel took the focus from its field (Esc now would clear the
  // selection): back on the canvas, Delete removes the selected block.
  assert.equal(await ed.focusedId(), 'BODY');
  await ed.page.keyboard.press('Delete');
  d = await ed.doc();
  assert.deepEqual([d.blocks.length, d.selected], [0, null]);
  // The only bucket cannot go.
  await ed.page.keyboard.press('v');
  await ed.page.keyboard.press('Escape');
  await ed.run((m, f, e) => e.select('package', m.state.packages[0].id));
  await ed.page.keyboard.press('Delete');
  await ed.run((m, f, e) => e.select('package', m.state.packages[0].id));
  await ed.page.keyboard.press('Delete');
  assert.equal(await ed.toast(), 'Refused: nodes cannot live outside a bucket');
  assert.equal((await ed.doc()).packages.length, 1);
  await ed.close();
});

test('the shortcuts overlay: ? opens, Esc, × and the backdrop close, the card does not', async () => {
  const ed = await editor.open();
  const overlay = ed.page.locator('#shortcuts');
  const open = () => overlay.evaluate((o) => o.classList.contains('open'));
  const closers = [
    async () => ed.page.keyboard.press('Escape'),
    async () => ed.page.locator('#shortcuts-close').click(),
    async () => ed.page.mouse.click(10, 400),
  ];
  for (const close of closers) {
    await ed.page.keyboard.press('?');
    assert.ok(await open());
    await ed.page.locator('.shortcuts-card h2').click();
    assert.ok(await open(), 'a press on the card keeps it open');
    await close();
    assert.ok(!(await open()));
  }
  await ed.page.locator('#btn-help').click();
  const text = await ed.page.locator('.shortcuts-card').textContent();
  for (const line of [
    'Keyboard shortcuts', 'View', 'Create', 'Edit (block / capability selected)', 'Canvas',
    'Name → prop, prop → type, type → next', 'Link (extends / implements / ref)',
    'Most keys work when the canvas has focus (press Esc to leave a text field).',
  ]) assert.ok(text.includes(line), line);
  // Behind the open overlay the canvas keys keep working.
  await ed.page.keyboard.press('b');
  assert.equal((await ed.doc()).blocks.length, 1);
  await ed.close();
});

test('search: / opens, typing rings matches, a canvas click keeps it, Esc clears', async () => {
  const ed = await editor.open();
  const box = ed.page.locator('#search');
  await ed.page.keyboard.press('/');
  assert.equal(await ed.focusedId(), 'search');
  assert.ok(await box.isVisible());
  assert.equal(await box.getAttribute('placeholder'), 'Search nodes…  (Esc to clear)');
  await ed.page.keyboard.type('  FoO ');
  const query = () => ed.run((m) => m.searchQuery);
  assert.equal(await query(), 'foo');

  await ed.clickWorld(600, 500);
  assert.equal(await query(), 'foo');
  assert.ok(await box.isVisible());
  await ed.page.keyboard.press('/');
  assert.equal(await ed.focusedId(), 'search');
  assert.deepEqual(await box.evaluate((b) => [b.selectionStart, b.selectionEnd]), [0, 6], 'its text is selected');

  await ed.page.keyboard.press('Escape');
  assert.equal(await query(), '');
  assert.ok(!(await box.isVisible()));
  assert.equal(await box.inputValue(), '');
  assert.equal(await ed.focusedId(), 'BODY');
  await ed.close();
});

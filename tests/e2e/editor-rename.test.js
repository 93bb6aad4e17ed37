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

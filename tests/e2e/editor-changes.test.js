// The Changes view in real Chromium: a design compared with an earlier
// version chosen in the "Compare…" file field lists its changes in the
// project panel; one change is reverted alone (one undo step, undone again),
// editing a marked card updates its row, "Keep all" clears the list, the D
// key compares with the text last opened, and another document closes the
// comparison.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startEditor } from './editor-harness.js';

let editor;
let tmp;
before(async () => {
  editor = await startEditor();
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-changes-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

// Screenshots for a person to look at: into TARVIO_SHOTS when it names a folder.
const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const EARLIER = `# Shop

## Bucket: Core
position: 40, 40

## Block: Cart
bucket: Core
position: 80, 120

## Block: Legacy
bucket: Core
position: 80, 300
props:
- cart: struct(Cart)

## Block: Order
bucket: Core
position: 320, 120
props:
- total: number
`;

const NOW = EARLIER
  .replace(/## Block: Legacy\n[^#]*/, '')
  .replace('## Block: Cart\nbucket: Core\nposition: 80, 120', '## Block: Cart\nbucket: Core\nposition: 80, 160')
  .replace('- total: number', '- total: string\n- lines: array(Cart)')
  .concat('\n## Block: Invoice\nbucket: Core\nposition: 560, 120\n');

const ROWS = [
  '> block Cart moved 80, 120 → 80, 160',
  '+ block Invoice (bucket Core)',
  '- block Legacy (bucket Core)',
  '~ block Order: prop lines: array(Cart) added; prop total: number → string',
];

async function chooseFile(ed, input, name, content) {
  const file = path.join(tmp, name);
  await writeFile(file, content);
  await ed.page.locator(input).setInputFiles(file);
}

const rowTexts = (ed) => ed.page.locator('#inspector-body .change .change-go').allTextContents();

async function rowsBecome(ed, want) {
  const end = Date.now() + 5000;
  let got;
  while (JSON.stringify(got = await rowTexts(ed)) !== JSON.stringify(want) && Date.now() < end) await ed.page.waitForTimeout(50);
  return got;
}

test('compared with a file: the list, one revert alone, an edit followed, Keep all', async () => {
  const ed = await editor.open();
  await chooseFile(ed, '#file-import', 'shop.md', NOW);
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Imported'));
  await chooseFile(ed, '#file-compare', 'shop-v1.md', EARLIER);
  assert.deepEqual(await rowsBecome(ed, ROWS), ROWS);
  assert.equal(await ed.page.locator('#inspector-body .changes-head label').textContent(), 'CHANGES (4)');
  assert.equal(await ed.page.locator('#inspector-body .changes-against').textContent(), 'against shop-v1.md');
  await ed.page.screenshot({ path: shotPath('changes-list.png') });

  // Revert of the removed block alone: it comes back with its prop pointing at Cart.
  const undoBefore = await ed.run((m) => m.undoLabel());
  await ed.page.locator('#inspector-body .change', { hasText: 'Legacy' }).locator('.change-revert').click();
  assert.deepEqual(await rowsBecome(ed, [ROWS[0], ROWS[1], ROWS[3]]), [ROWS[0], ROWS[1], ROWS[3]]);
  const legacy = await ed.run((m) => {
    const b = m.state.blocks.find((x) => x.name === 'Legacy');
    return b && { x: b.x, y: b.y, target: m.findBlock(b.props[0].refId)?.name };
  });
  assert.deepEqual(legacy, { x: 80, y: 300, target: 'Cart' });
  assert.equal(await ed.run((m) => m.undoLabel()), 'Revert Legacy', 'one undo step');
  await ed.page.keyboard.press('Escape');
  await ed.page.click('#btn-undo');
  assert.deepEqual(await rowsBecome(ed, ROWS), ROWS, 'undo brings the change back');
  assert.equal(await ed.run((m) => m.undoLabel()), undoBefore);

  // A marked card's panel lists its changed fields; editing it updates its row.
  await ed.page.locator('#inspector-body .change-go', { hasText: 'block Order' }).click();
  assert.deepEqual(await ed.page.locator('#inspector-body .card-change-line').allTextContents(),
    ['prop lines: array(Cart) added', 'prop total: number → string']);
  await ed.page.screenshot({ path: shotPath('changes-card.png') });
  await ed.run((m) => m.setPropType(m.state.blocks.find((b) => b.name === 'Order').id, 0, 'number'));
  await ed.page.waitForFunction(() => document.querySelectorAll('#inspector-body .card-change-line').length === 1);
  await ed.run((m) => m.setSelected(null));
  const edited = [ROWS[0], ROWS[1], ROWS[2], '~ block Order: prop lines: array(Cart) added'];
  assert.deepEqual(await rowsBecome(ed, edited), edited);

  // Revert in the card's panel: Cart goes back to its place.
  await ed.page.locator('#inspector-body .change-go', { hasText: 'block Cart' }).click();
  await ed.page.locator('#inspector-body .card-change .change-revert').click();
  assert.deepEqual(await ed.run((m) => { const c = m.state.blocks.find((b) => b.name === 'Cart'); return [c.x, c.y]; }), [80, 120]);
  await ed.run((m) => m.setSelected(null));
  assert.deepEqual(await rowsBecome(ed, edited.slice(1)), edited.slice(1));

  await ed.page.click('#changes-keep-all');
  assert.equal(await ed.page.locator('#inspector-body .changes-head').count(), 0, 'the list is gone');
  assert.equal(await ed.run((m) => m.state.blocks.some((b) => b.name === 'Invoice')), true, 'the changes stay');
  assert.deepEqual(ed.errors, []);
});

test('D compares with the text last opened; another document closes the comparison', async () => {
  const ed = await editor.open();
  await chooseFile(ed, '#file-import', 'shop.md', EARLIER);
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Imported'));
  await ed.run((m) => m.moveNode('block', m.state.blocks.find((b) => b.name === 'Cart').id, 80, 160));
  await ed.page.mouse.move(400, 500);
  await ed.page.keyboard.press('d');
  assert.deepEqual(await rowsBecome(ed, [ROWS[0]]), [ROWS[0]]);
  assert.equal(await ed.page.locator('#inspector-body .changes-against').textContent(), 'since save');
  await ed.page.click('#changes-close');
  assert.equal(await ed.page.locator('#inspector-body .changes-head').count(), 0);

  await ed.page.mouse.click(400, 500);
  await ed.page.keyboard.press('d');
  await ed.page.waitForSelector('#inspector-body .changes-head');
  await chooseFile(ed, '#file-import', 'other.md', NOW);
  await ed.page.waitForFunction(() => !document.querySelector('#inspector-body .changes-head'));
  // A file that is no design is refused; the comparison shown stays as it was (none).
  await chooseFile(ed, '#file-compare', 'notes.md', 'just words\n');
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Compare failed'));
  assert.equal(await ed.page.locator('#toast').textContent(), 'Compare failed: no buckets, blocks, capabilities or flows found');
  assert.deepEqual(ed.errors, []);
});

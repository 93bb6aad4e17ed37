// Problems in view, in real Chromium: a file with a misspelt "extends:" is
// imported, the toast counts its problems, the project panel lists them and
// a click selects the block, whose card carries the warning mark; files that
// are no design (an image, a text with no section) are refused and the
// document stays; long names stay inside their cards.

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
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-problems-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

// Screenshots for a person to look at: into TARVIO_SHOTS when it names a folder.
const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const SHOP = [
  '# Shop',
  '',
  '## Bucket: Core',
  'position: 40, 40',
  '',
  '## Block: Entity',
  'bucket: Core',
  'position: 320, 40',
  '',
  '## Block: Order',
  'bucket: Core',
  'extends: Entiti',
  'position: 320, 200',
  'props:',
  '- total: money',
  '',
].join('\n');

/** The RGBA bytes of a screen rectangle of the page, as the screen shows them. */
async function pixels(ed, clip) {
  const shot = await ed.page.screenshot({ clip });
  return ed.page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return [...g.getImageData(0, 0, img.width, img.height).data];
  }, shot.toString('base64'));
}

/** How many pixels of the RGBA bytes `px` pass `test(r, g, b)`. */
function count(px, test) {
  let n = 0;
  for (let i = 0; i < px.length; i += 4) if (test(px[i], px[i + 1], px[i + 2])) n += 1;
  return n;
}

async function importFile(ed, name, content) {
  const file = path.join(tmp, name);
  await writeFile(file, content);
  await ed.run((m, f, e) => e.toast(''));
  await ed.page.locator('#file-import').setInputFiles(file);
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent !== '');
  return ed.page.locator('#toast').textContent();
}

test('a misspelt extends: counted, listed, and a click selects the block, whose card is marked', async () => {
  const ed = await editor.open();
  assert.equal(await importFile(ed, 'shop.md', SHOP), 'Imported 1 bucket, 2 blocks, 0 capabilities · 2 problems');

  const rows = ed.page.locator('#inspector-body .problem');
  assert.deepEqual(await rows.allTextContents(), [
    'line 12no block named Entiti to extend',
    'line 15type money is none of string, number, bool, struct, array, map; it is kept as written',
  ]);
  await ed.page.screenshot({ path: shotPath('problems-list.png') });
  await rows.first().click();
  const d = await ed.doc();
  const order = d.blocks.find((b) => b.name === 'Order');
  assert.deepEqual(d.selected, { kind: 'block', id: order.id });
  assert.deepEqual(await ed.page.locator('#inspector-body .card-problem').allTextContents(), [
    '⚠ no block named Entiti to extend',
    '⚠ type money is none of string, number, bool, struct, array, map; it is kept as written',
  ]);

  // The mark: the warning red inside the header, right of the kind label, on Order only.
  const red = async (name) => {
    const r = await ed.rect(name);
    const p = await ed.client(r.x, r.y);
    const px = await pixels(ed, { x: p.x + 36, y: p.y + 4, width: 24, height: 16 });
    return count(px, (cr, cg, cb) => cr > 180 && cg < 90 && cb < 120);
  };
  assert.ok(await red('Order') > 10, 'Order carries the mark');
  assert.equal(await red('Entity'), 0, 'Entity does not');
  const r = await ed.rect('Order');
  await ed.page.screenshot({ path: shotPath('problem-mark.png'), clip: { ...(await ed.client(r.x - 20, r.y - 20)), width: 260, height: 120 } });

  // Choosing the parent settles the reader's note; the unknown type stays.
  await ed.page.locator('#inspector-body select[data-key="extends"]').focus();
  await ed.page.locator('#inspector-body select[data-key="extends"]').selectOption({ label: 'Entity' });
  await ed.page.waitForFunction(() => document.querySelectorAll('#inspector-body .card-problem').length === 1);

  // Fixing the type leaves no problem: once the document rests, the mark
  // leaves the card drawn from kept tiles.
  await ed.run((m) => m.setPropType(m.state.blocks.find((b) => b.name === 'Order').id, 0, 'string'));
  const end = Date.now() + 5000;
  while (await red('Order') > 0 && Date.now() < end) await ed.page.waitForTimeout(100);
  assert.equal(await red('Order'), 0, 'the mark is gone');
  assert.equal(await ed.page.locator('#inspector-body .card-problem').count(), 0);
  assert.deepEqual(ed.errors, []);
});

test('an image or a text with no section is refused and the document stays', async () => {
  const ed = await editor.open();
  await importFile(ed, 'shop.md', SHOP);
  const before = await ed.run((m, f) => f.serializeMarkdown());
  const png = await readFile(new URL('../../page/logo.png', import.meta.url));
  const cases = [
    ['logo.png', png, 'Import failed: not a text file'],
    ['notes.md', 'just some words\nand more\n', 'Import failed: no buckets, blocks, capabilities or flows found'],
    ['empty.md', '', 'Import failed: no buckets, blocks, capabilities or flows found'],
  ];
  for (const [name, content, toast] of cases) {
    assert.equal(await importFile(ed, name, content), toast, name);
    assert.equal(await ed.run((m, f) => f.serializeMarkdown()), before, `${name}: the document is unchanged`);
  }
  assert.equal(await ed.run((m) => m.undoLabel()), 'Import', 'no step was added');
  assert.deepEqual(ed.errors.filter((e) => !e.startsWith('console:')), []);
});

test('a long name, a long bucket and long rows stay inside their card; the tip shows them whole', async () => {
  const ed = await editor.open();
  const long = 'CustomerOrderFulfilmentCoordinatorWithAVeryLongName';
  const bucket = 'AnExtraordinarilyLongBucketNameThatWouldSpill';
  await ed.load([
    `## Bucket: ${bucket}`, 'position: 40, 400', '',
    `## Block: ${long}`, `bucket: ${bucket}`, 'position: 300, 100', 'props:', `- ${long}: struct(${long})`, '',
  ].join('\n'));
  await ed.frame();
  const r = await ed.rect(long);
  const p = await ed.client(r.x, r.y);
  // The strip right of the card (beyond the connect handle) is bare canvas.
  const px = await pixels(ed, { x: p.x + r.w + 12, y: p.y, width: 60, height: r.h });
  // The canvas colour #fef9f2, the faint grid #f5ecdc, or a blend of the two.
  const ground = (cr, cg, cb) => cr >= 0xf2 && cg >= 0xe9 && cg <= 0xfc && cb >= 0xd9 && cb <= 0xf5;
  const off = count(px, (cr, cg, cb) => !ground(cr, cg, cb));
  await ed.page.screenshot({ path: shotPath('long-name.png'), clip: { x: p.x - 20, y: p.y - 20, width: r.w + 100, height: r.h + 40 } });
  assert.equal(off, 0, 'no pixel right of the card is anything but canvas');

  // Hovering the card shows the whole name, the bucket and the row.
  await ed.page.mouse.move(p.x + 60, p.y + 20);
  await ed.page.waitForFunction(() => document.getElementById('node-tip').classList.contains('show'));
  assert.equal(await ed.page.locator('#node-tip').textContent(),
    [long, `bucket ${bucket}`, `${long}: struct(${long})`].join('\n'));
  assert.deepEqual(ed.errors, []);
});

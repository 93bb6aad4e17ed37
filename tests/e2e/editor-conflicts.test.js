// A design file with conflict blocks, as `tarvio merge` or git leave it:
// imported, the project panel lists its conflicts with "Keep mine" and
// "Take theirs", the card in doubt carries the conflict badge, each choice
// is one undo step, and once all are resolved the exported file holds no
// marker.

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
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-conflicts-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

// Screenshots for a person to look at: into TARVIO_SHOTS when it names a folder.
const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const CONFLICTED = [
  '# Shop', '',
  '## Bucket: Core', 'position: 40, 40', '',
  '<<<<<<< ours',
  '## Block: Line', 'bucket: Core', 'position: 320, 60', 'props:', '- qty: string',
  '=======',
  '## Block: Line', 'bucket: Core', 'position: 320, 60', 'props:', '- qty: bool', '- price: number',
  '>>>>>>> theirs', '',
  '## Block: Order', 'bucket: Core', 'position: 320, 220', 'props:', '- lines: array(Line)', '',
  '<<<<<<< ours',
  '=======',
  '## Block: Gone', 'bucket: Core', 'position: 620, 60',
  '>>>>>>> theirs', '',
].join('\n');

/** The RGBA bytes of a screen rectangle of the page. */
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

/** How many pixels around a card's top right corner have the badge's red. */
async function badgePixels(ed, name) {
  const r = await ed.rect(name);
  const p = await ed.client(r.x + r.w, r.y);
  const px = await pixels(ed, { x: p.x - 8, y: p.y - 8, width: 16, height: 16 });
  let n = 0;
  for (let i = 0; i < px.length; i += 4) if (px[i] > 180 && px[i + 1] < 90 && px[i + 2] < 120) n += 1;
  return n;
}

test('a file\'s conflicts: listed, marked, each choice one undo step, exported without markers', async () => {
  const ed = await editor.open();
  const file = path.join(tmp, 'shop.md');
  await writeFile(file, CONFLICTED);
  await ed.page.locator('#file-import').setInputFiles(file);
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent !== '');
  await ed.run((m) => m.setSelected(null));
  await ed.frame();

  const panel = ed.page.locator('#inspector-body');
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').textContent(), 'CONFLICTS (2)');
  assert.deepEqual(await panel.locator('.conflict-name').allTextContents(),
    ['Block Line · the whole section', 'A section only theirs has · the whole section']);
  assert.ok(await badgePixels(ed, 'Line') > 20, 'the card in doubt carries the badge');
  assert.equal(await badgePixels(ed, 'Order'), 0, 'no badge on a card without conflict');
  await ed.page.screenshot({ path: shotPath('conflicts-list.png') });

  // Take theirs for Line: theirs' props, one undo step; Order's reference still names Line.
  await panel.locator('.conflict').first().locator('button:has-text("Take theirs")').click();
  const props = (d, name) => d.blocks.find((b) => b.name === name)?.props.map((p) => `${p.name}: ${p.type}`);
  let d = await ed.doc();
  assert.deepEqual(props(d, 'Line'), ['qty: bool', 'price: number']);
  assert.equal(d.blocks.find((b) => b.name === 'Order').props[0].refId, d.blocks.find((b) => b.name === 'Line').id);
  assert.equal(await ed.run((m) => m.undoLabel()), 'Take theirs');
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').textContent(), 'CONFLICTS (1)');
  await ed.frame();
  assert.equal(await badgePixels(ed, 'Line'), 0, 'the badge goes with the conflict');

  // Keep mine for the section only theirs has: Gone stays out.
  await panel.locator('.conflict').first().locator('button:has-text("Keep mine")').click();
  d = await ed.doc();
  assert.equal(d.blocks.some((b) => b.name === 'Gone'), false);
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').count(), 0);
  assert.equal(await panel.locator('.problem').count(), 0, 'the blocks\' problems go with them');

  const download = await ed.exportDownload('#btn-export');
  const text = await readFile(await download.path(), 'utf8');
  assert.doesNotMatch(text, /^(<{7}|={7}|>{7})/m);
  assert.match(text, /## Block: Line\nbucket: Core\nposition: 320, 60\nprops:\n- qty: bool\n- price: number\n/);

  // Undo twice brings both conflicts back.
  await ed.run((m) => { m.undo(); m.undo(); });
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').textContent(), 'CONFLICTS (2)');
  assert.deepEqual(ed.errors, []);
});

// The marks of a comparison in real Chromium: with an earlier version of the
// sketch compared, the added card's outline, a changed row's mark and the
// removed card's ghost show on the screen in their colours, in both looks;
// they go when the comparison closes (the kept tiles are drawn again); an
// exported SVG holds them. Screenshots at two zooms and in both looks go to
// TARVIO_SHOTS when it names a folder.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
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

const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const OLD = readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8');
/** Invoice added, Circle's rows changed, Store removed, Shape moved. */
const NEW = OLD
  .replace('## Block: Circle', '## Block: Invoice\nbucket: Core\nposition: 820, 480\nprops:\n- total: number\n\n## Block: Circle')
  .replace('- radius: number', '- radius: string\n- area: number')
  .replace(/## Capability: Store\n[^#]*/, '')
  .replace('position: 300, 260', 'position: 560, 480');

/** Opens the page with NEW compared against OLD, at zoom `scale` with the world's origin at (40, 40). */
async function compared(scale = 1) {
  const ed = await editor.open();
  await ed.run(async (m, f, e, [older, newer, s]) => {
    f.applyDocument(newer);
    const { startComparison } = await import('/design/comparison.js');
    startComparison(f.parseMarkdown(older), { label: 'test', source: 'file' });
    m.setViewport({ tx: 40, ty: 40, scale: s });
  }, [OLD, NEW, scale]);
  await ed.frame();
  return ed;
}

/** The RGB of the screen pixel at a world point. */
async function pixelAt(ed, wx, wy) {
  const p = await ed.client(wx, wy);
  const shot = await ed.page.screenshot({ clip: { x: Math.floor(p.x), y: Math.floor(p.y), width: 1, height: 1 } });
  return ed.page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = new OffscreenCanvas(1, 1);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return [...g.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, shot.toString('base64'));
}

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const near = (a, b, tol = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

/** The palette the canvas draws with now. */
const theme = (ed) => ed.run(() => import('/canvas/index.js').then((c) => ({ ...c.THEME })));

/** Shows the page in the light or dark look and answers the canvas's colours in it. */
async function inLook(ed, look) {
  await ed.page.emulateMedia({ colorScheme: look });
  await ed.page.waitForFunction((l) => document.documentElement.dataset.theme === l, look);
  await ed.frame();
  return theme(ed);
}

async function shots(ed, name) {
  await ed.page.locator('#canvas').screenshot({ path: shotPath(`${name}.png`) });
}

test('the marks show where they belong, in both looks, and go when the comparison closes', async () => {
  const ed = await compared();
  try {
    for (const look of ['light', 'dark']) {
      const t = await inLook(ed, look);
      const invoice = await ed.rect('Invoice');
      const circle = await ed.rect('Circle');
      // The added card's outline, just out of its left border.
      assert.ok(near(await pixelAt(ed, invoice.x - 3, invoice.y + invoice.h / 2), rgb(t.added)), `${look}: the outline`);
      // Circle's third row (radius, after Shape's id and tags) carries the mark in its left padding.
      const radiusLine = circle.y + 34 + 10 + 2 * 18;
      assert.ok(near(await pixelAt(ed, circle.x + 4.5, radiusLine + 8), rgb(t.changed)), `${look}: the row mark`);
      assert.ok(near(await pixelAt(ed, circle.x + 4.5, circle.y + 34 + 10 + 8), rgb(t.card), 12),
        `${look}: no mark on an unchanged row`);
      await shots(ed, `changes-${look}-100`);
    }
    // The removed capability's ghost: a faint dashed line somewhere along its top edge.
    const t = await inLook(ed, 'light');
    const faint = rgb(t.removed).map((v, i) => Math.round(0.55 * v + 0.45 * rgb(t.canvas)[i]));
    const top = [];
    for (let x = 44; x < 240; x += 2) top.push(await pixelAt(ed, x, 520));
    assert.ok(top.some((p) => near(p, faint, 30)), 'the ghost\'s dashes in its faint colour');

    // An edit during the comparison: the cached tiles take up the moved card's new mark.
    const drawing = await ed.rect('Drawing');
    assert.ok(near(await pixelAt(ed, drawing.x - 3, drawing.y + drawing.h / 2), rgb(t.canvas), 12), 'Drawing unmarked');
    await ed.run((m) => {
      const d = m.state.blocks.find((b) => b.name === 'Drawing');
      m.transact('Move', () => m.moveNode('block', d.id, d.x, d.y + 40));
    });
    await ed.frame();
    assert.ok(near(await pixelAt(ed, drawing.x - 3, drawing.y + 40 + drawing.h / 2), rgb(t.changed)), 'Drawing marked as moved');

    const invoice = await ed.rect('Invoice');
    await ed.run(() => import('/design/comparison.js').then((c) => c.closeComparison()));
    await ed.frame();
    assert.ok(near(await pixelAt(ed, invoice.x - 3, invoice.y + invoice.h / 2), rgb(t.canvas), 12), 'the outline is gone');
    const after = [];
    for (let x = 44; x < 240; x += 2) after.push(await pixelAt(ed, x, 520));
    assert.ok(!after.some((p) => near(p, faint, 30)), 'the ghost is gone');
    assert.deepEqual(ed.errors, []);
  } finally {
    await ed.close();
  }
});

test('far out the marked cards stay outlined; an exported SVG holds the marks', async () => {
  const ed = await compared(0.3);
  try {
    for (const look of ['light', 'dark']) {
      const t = await inLook(ed, look);
      const invoice = await ed.rect('Invoice');
      // At zoom 0.3 the outline is 2.5 screen pixels, drawn round the card.
      const lw = 2.5 / 0.3;
      assert.ok(near(await pixelAt(ed, invoice.x - lw, invoice.y + invoice.h / 2), rgb(t.added)), `${look}: far out`);
      await shots(ed, `changes-${look}-30`);
    }
    await ed.page.emulateMedia({ colorScheme: 'light' });
    const download = await ed.exportDownload('#btn-export-svg');
    const svg = await readFile(await download.path(), 'utf8');
    assert.match(svg, />new</, 'the "new" tag');
    assert.match(svg, />Store</, 'the removed card\'s ghost');
    assert.deepEqual(ed.errors, []);
  } finally {
    await ed.close();
  }
});

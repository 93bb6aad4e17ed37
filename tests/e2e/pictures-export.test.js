// Pictures for documents in real Chromium: an exported picture of the worked
// example shows the design without the editor's own marks (colour probes
// where the canvas draws a handle dot and an eye), problem marks only when the
// session asks for them, a flow's picture carries its legend, and a PNG of a
// 2,000-card design is made without stopping the page and within its limits.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startEditor } from './editor-harness.js';
import { makeDesign } from '../../bench/fixtures/design.js';

const FIXTURES = new URL('../page/fixtures/', import.meta.url);
const fixture = (name) => readFile(new URL(name, FIXTURES), 'utf8');

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const pngSize = (bytes) => ({ w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) });

/** Colours [r, g, b] of a PNG (bytes) at the picture points `points` ({x, y} in its pixels). */
function pngColours(ed, bytes, points) {
  return ed.page.evaluate(async ([b64, pts]) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    c.drawImage(bitmap, 0, 0);
    return pts.map(({ x, y }) => [...c.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)]);
  }, [bytes.toString('base64'), points]);
}

/** Colour [r, g, b] of the editor's canvas at a world point. */
async function canvasColour(ed, wx, wy) {
  const p = await ed.client(wx, wy);
  const box = await ed.page.locator('#canvas').boundingBox();
  return ed.page.evaluate(([x, y]) => {
    const el = document.getElementById('canvas');
    const r = devicePixelRatio;
    return [...el.getContext('2d').getImageData(Math.round(x * r), Math.round(y * r), 1, 1).data.slice(0, 3)];
  }, [p.x - box.x, p.y - box.y]);
}

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const near = (a, b, tol = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

/** The SVG's texts, as the page's XML parser reads them. */
function svgTexts(ed, svg) {
  return ed.page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    if (doc.querySelector('parsererror')) return null;
    return [...doc.querySelectorAll('text')].map((t) => t.textContent);
  }, svg);
}

test('a picture of the worked example has no handle dot and no eye where the canvas shows them', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('sketch-pad.md'));
  await ed.page.mouse.move(5, 5);
  await ed.frame();
  const drawing = await ed.rect('Drawing');
  const core = await ed.rect('Core');
  const eye = await ed.run(() => import('/canvas/index.js').then((c) => {
    return import('/model/index.js').then((m) => c.bucketEyeCenter(m.state.packages.find((p) => p.name === 'Core')));
  }));
  // The probes: the handle dot's centre on Drawing's right edge, a little
  // outside the card, and the eye's pupil on Core's header.
  const handle = { x: drawing.x + drawing.w + 3, y: drawing.y + drawing.h / 2 };
  const accent = hex('#daa35a');
  const ink = hex('#26251e');
  assert.ok(near(await canvasColour(ed, handle.x, handle.y), accent), 'the canvas draws the handle there');
  assert.ok(near(await canvasColour(ed, eye.x, eye.y), ink), 'the canvas draws the eye there');
  assert.ok(core.y < eye.y);

  const download = await ed.exportDownload('#btn-export-png');
  const bytes = await readFile(await download.path());
  const { box } = await ed.run((m, f, e) => e.designSvg());
  const at = (p) => ({ x: (p.x - box.x) * 2, y: (p.y - box.y) * 2 });
  const [handleColour, eyeColour] = await pngColours(ed, bytes, [at(handle), at(eye)]);
  assert.ok(!near(handleColour, accent), `no handle dot in the picture (${handleColour})`);
  assert.ok(near(handleColour, hex('#fef9f2'), 8), 'the canvas\'s ground instead');
  assert.ok(!near(eyeColour, ink, 80), `no eye in the picture (${eyeColour})`);

  const svg = await ed.run((m, f, e) => e.designSvg().svg);
  assert.doesNotMatch(svg, /#daa35a/i, 'no accent-coloured mark in the SVG');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('problem marks appear in pictures only when the session asks for them, and one circular label', async () => {
  const ed = await editor.open();
  const text = `${await fixture('sketch-pad.md')}`
    .replace('extends: Shape\n', 'extends: Shap\n')
    // Render's Drawable now uses Core's Drawing: Core and Render depend on each other.
    .replace('- bounds(): Rect\n', '- bounds(): Rect\n- owner(): Drawing\n');
  await ed.load(text);
  const marks = (svg) => (svg.match(/fill="#cf2d56"/g) ?? []).length;
  const plain = await ed.run((m, f, e) => e.designSvg().svg);
  const circularLabels = (svg) => (svg.match(/>⚠ circular</g) ?? []).length;
  assert.equal(circularLabels(plain), 1, 'the circular dependency\'s label, once');
  const before = marks(plain);

  await ed.page.click('#btn-export-menu');
  await ed.page.click('#btn-picture-problems');
  assert.equal(await ed.toast(), 'Pictures show problem marks');
  assert.equal(await ed.page.getAttribute('#btn-picture-problems', 'aria-checked'), 'true');
  const marked = await ed.run((m, f, e) => e.designSvg().svg);
  assert.ok(marks(marked) > before, 'Circle\'s warning mark is drawn');
  // The choice holds for the session: a reload keeps it.
  await ed.page.reload();
  await ed.page.waitForFunction(() => document.getElementById('canvas').width > 1);
  assert.equal(await ed.run(() => import('/editor/document/picture-export.js').then((p) => p.pictureProblems())), true);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a flow\'s picture has the flow\'s name as its title and a legend of its steps in label order', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('sketch-pad.md'));
  await ed.page.keyboard.press('f');
  const picture = await ed.run((m, f, e) => e.designSvg());
  const texts = await svgTexts(ed, picture.svg);
  assert.ok(texts, 'the SVG parses as XML');
  const legend = texts.slice(texts.indexOf('Persist'));
  assert.deepEqual(legend, [
    'Persist',
    '1', 'Drawing', 'Store.save', 'persist the drawing',
    '2a', 'Shape', 'Drawable.bounds', 'measure each shape',
    '2b', 'Shape', 'Cache.flush',
  ]);
  assert.ok(picture.legend.x > (await ed.rect('Drawable')).x, 'beside the drawing');
  assert.match(picture.svg, /fill="#9fc9a2"/, 'in the flow\'s colour');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a PNG of a 2,000-card design keeps the page answering and ends within its size limit', async () => {
  const ed = await editor.open();
  await ed.load(makeDesign({ blocks: 2000, capabilities: 500, buckets: 40, flows: 5, stepsPerFlow: 200 }));
  await ed.frame();
  // Frames are counted while the export runs; the longest gap between two is kept.
  await ed.page.evaluate(() => {
    const s = { frames: 0, gap: 0, last: performance.now(), on: true };
    globalThis.frameWatch = s;
    const tick = (t) => {
      s.gap = Math.max(s.gap, t - s.last);
      s.last = t;
      s.frames += 1;
      if (s.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await ed.page.click('#btn-export-menu');
  const started = Date.now();
  const [download] = await Promise.all([
    ed.page.waitForEvent('download', { timeout: 300_000 }),
    ed.page.click('#btn-export-png'),
  ]);
  const took = Date.now() - started;
  const watch = await ed.page.evaluate(() => { globalThis.frameWatch.on = false; return globalThis.frameWatch; });
  const bytes = await readFile(await download.path());
  const { w, h } = pngSize(bytes);
  const limits = await ed.run(() => import('/editor/document/picture-export.js').then((p) => ({
    pixels: p.PNG_MAX_PIXELS, side: p.PNG_MAX_SIDE,
  })));
  assert.ok(w * h <= limits.pixels && w <= limits.side && h <= limits.side, `${w} × ${h} within the limits`);
  assert.ok(w * h > 0.95 * limits.pixels, 'scaled down to the limit, not further');
  assert.ok(bytes.length < 20 * 1024 * 1024, `${bytes.length} bytes, under 20 MB`);
  assert.match(await ed.toast(), new RegExp(`^Exported .*\\.png \\(scaled down to ${w} × ${h}\\)$`));
  assert.ok(watch.frames >= 10, `${watch.frames} frames came while the PNG was made`);
  // WHY relative to the whole: the time depends on the machine and its load
  // (the goals are in bench/picture.bench.js), but a page that made the
  // picture in one go would wait for a frame about as long as it all took;
  // a band or a strip is a small part of it.
  assert.ok(watch.gap < took / 5, `the longest wait for a frame was ${Math.round(watch.gap)} of ${took} ms`);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a PNG export can be cancelled from its toast', async () => {
  const ed = await editor.open();
  await ed.load(makeDesign({ blocks: 2000, capabilities: 500, buckets: 40, flows: 5, stepsPerFlow: 200 }));
  await ed.page.click('#btn-export-menu');
  await ed.page.click('#btn-export-png');
  await ed.page.locator('#toast .toast-cancel').click();
  await ed.page.waitForFunction(() => document.getElementById('toast').textContent === 'PNG export cancelled');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

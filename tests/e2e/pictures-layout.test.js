// Pictures and the automatic layout in real Chromium: Export SVG and Export
// PNG of the worked example (well-formed, every name as text, drawn like the
// canvas in an SVG viewer, the PNG at twice the device pixels), the flow
// mode's picture, Tidy layout from the toolbar, and an imported file whose
// cards without a position are placed beside what they relate to.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtemp, writeFile, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startEditor, centre } from './editor-harness.js';

const FIXTURES = new URL('../page/fixtures/', import.meta.url);
const fixture = (name) => readFile(new URL(name, FIXTURES), 'utf8');

let editor;
let tmp;
before(async () => {
  editor = await startEditor();
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-pictures-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

/** Width and height from a PNG's header. */
const pngSize = (bytes) => ({ w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) });

/** What the page's own XML parser makes of an SVG text: {error, texts, viewBox}. */
function parseSvg(ed, svg) {
  return ed.page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const error = doc.querySelector('parsererror')?.textContent ?? null;
    return {
      error,
      texts: [...doc.querySelectorAll('text')].map((t) => t.textContent),
      viewBox: doc.documentElement.getAttribute('viewBox')?.split(' ').map(Number),
      width: Number(doc.documentElement.getAttribute('width')),
    };
  }, svg);
}

/** Names of every card of the current design. */
const names = (ed) => ed.run((m) => [...m.state.packages, ...m.state.blocks, ...m.state.capabilities].map((n) => n.name));

/** Every card's position by name. */
const places = (ed) => ed.run((m) => Object.fromEntries(
  [...m.state.packages, ...m.state.blocks, ...m.state.capabilities].map((n) => [n.name, [n.x, n.y]])));

/** Overlapping card pairs of the design as drawn, buckets open. */
const overlaps = (ed) => ed.run(async (m) => {
  const c = await import('/canvas/index.js');
  const l = await import('/layout/index.js');
  const rects = [
    ...m.state.packages.map((p) => ({ x: p.x, y: p.y, ...c.openBucketSize(p) })),
    ...m.state.blocks.map((b) => c.nodeRect('block', b.id)),
    ...m.state.capabilities.map((k) => c.nodeRect('capability', k.id)),
  ];
  return l.overlappingPairs(rects);
});

test('Export SVG of the worked example: well-formed, every name as text, drawn as the canvas draws it', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('sketch-pad.md'));
  const download = await ed.exportDownload('#btn-export-svg');
  assert.equal(download.suggestedFilename(), 'sketch-pad.svg');
  assert.equal(await ed.toast(), 'Exported sketch-pad.svg');
  const svgFile = path.join(tmp, 'sketch-pad.svg');
  await download.saveAs(svgFile);
  const svg = await readFile(svgFile, 'utf8');
  const parsed = await parseSvg(ed, svg);
  assert.equal(parsed.error, null);
  for (const name of await names(ed)) assert.ok(parsed.texts.includes(name), `${name} is a text of its own`);
  assert.match(svg, /font-family="system-ui, -apple-system, sans-serif"/, 'fonts named with fallbacks');

  // The canvas at the same scale, its top-left corner on the picture's, with
  // nothing selected or hovered; the picture rendered by an SVG viewer.
  const [x, y, w, h] = parsed.viewBox;
  await ed.page.mouse.move(5, 5);
  await ed.run((m, f, e, at) => { m.viewport.tx = -at.x; m.viewport.ty = -at.y; m.viewport.scale = 1; m.markDirty(); }, { x, y });
  await ed.frame();
  const box = await ed.page.locator('#canvas').boundingBox();
  assert.ok(w <= box.width && h <= box.height, 'the picture fits the canvas');
  const shot = path.join(tmp, 'canvas.png');
  await ed.page.screenshot({ path: shot, clip: { x: box.x, y: box.y, width: w, height: h } });
  const viewed = path.join(tmp, 'viewed.png');
  execFileSync('rsvg-convert', ['-o', viewed, svgFile]);
  assert.deepEqual(pngSize(await readFile(viewed)), { w, h });
  // WHY the fuzz: the canvas's grid lines (absent from a picture) differ from
  // the ground by about 4 %; text is smoothed differently by each renderer.
  const compare = spawnSync('compare', ['-metric', 'AE', '-fuzz', '12%', shot, viewed, 'null:'], { encoding: 'utf8' });
  const differing = Number(compare.stderr.trim().split(/\s/)[0]);
  assert.ok(Number.isFinite(differing), `compare said ${compare.stderr}`);
  assert.ok(differing / (w * h) < 0.025, `${differing} of ${w * h} pixels differ`);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Export Brief, SVG and PNG past their limits: a toast names the limit, nothing is downloaded, the editor goes on', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('sketch-pad.md'));
  await ed.run((m) => Object.assign(m.LIMITS, { briefChars: 500, pictureChars: 500 }));
  let downloads = 0;
  ed.page.on('download', () => { downloads += 1; });
  const cases = [
    ['#btn-export-brief', 'Export failed: the brief is larger than 500 characters (the brief\'s size limit)'],
    ['#btn-export-svg', 'Export failed: the picture is larger than 500 characters (the picture\'s size limit)'],
  ];
  // WHY no PNG here: a PNG is painted strip by strip, never spelt out as
  // text; its bound is its pixels (scaled down past them).
  for (const [button, toast] of cases) {
    await ed.page.click('#btn-export-menu');
    await ed.page.click(button);
    assert.ok(await ed.until((m, f, e, t) => document.getElementById('toast').textContent === t, toast), toast);
  }
  await ed.run((m) => Object.assign(m.LIMITS, { briefChars: 64 * 2 ** 20, pictureChars: 64 * 2 ** 20 }));
  const download = await ed.exportDownload('#btn-export-brief');
  assert.equal(download.suggestedFilename(), 'sketch-pad-brief.md');
  assert.equal(downloads, 1);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Export PNG: the drawn area at twice the device pixels; in flow mode the picture shows the active flow', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('sketch-pad.md'));
  const svg = await ed.run((m, f, e) => e.designSvg().box);
  const download = await ed.exportDownload('#btn-export-png');
  assert.equal(download.suggestedFilename(), 'sketch-pad.png');
  const bytes = await readFile(await download.path());
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  assert.deepEqual(pngSize(bytes), { w: svg.w * 2, h: svg.h * 2 });

  // Flow mode: the step badges over the dimmed architecture, no handles.
  await ed.page.keyboard.press('f');
  const flow = await ed.run((m, f, e) => e.designSvg().svg);
  const parsed = await parseSvg(ed, flow);
  for (const label of ['1', '2a', '2b', 'Drawing']) assert.ok(parsed.texts.includes(label), label);
  assert.match(flow, /fill-opacity="0.75"/);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Tidy layout from the toolbar: no overlapping cards, one undo, and a selected card moves alone', async () => {
  const ed = await editor.open();
  await ed.load(await fixture('rich-design.md'));
  const before = await places(ed);
  assert.ok(await overlaps(ed) > 0, 'the example starts with cards over each other');
  await ed.page.click('#btn-tidy');
  await ed.until((m) => m.undoLabel() === 'Tidy layout');
  assert.match(await ed.toast(), /^Tidy layout: \d+ cards moved$/);
  assert.equal(await overlaps(ed), 0);
  const tidied = await places(ed);
  assert.notDeepEqual(tidied, before);
  await ed.page.keyboard.press('Control+z');
  assert.deepEqual(await places(ed), before, 'one undo puts every card back');
  await ed.page.keyboard.press('Control+Shift+z');

  // Drag Part onto Base, select it, and tidy: only Part moves, off the others.
  const base = await ed.rect('Base');
  const part = await ed.rect('Part');
  await ed.dragWorld(centre(part), { x: base.x + 20 + part.w / 2, y: base.y + 20 + part.h / 2 });
  const dragged = await places(ed);
  await ed.run((m) => m.undoLabel()).then((label) => assert.equal(label, 'Move Part'));
  await ed.page.keyboard.press('l');
  await ed.until((m) => m.undoLabel() === 'Tidy layout');
  const after = await places(ed);
  for (const [name, xy] of Object.entries(after)) {
    if (name !== 'Part') assert.deepEqual(xy, dragged[name], `${name} stays`);
  }
  assert.notDeepEqual(after.Part, dragged.Part);
  assert.equal(await overlaps(ed), 0);

  // Two cards dropped onto Base and both selected: only those two move.
  const record = await ed.rect('Record');
  await ed.dragWorld(centre(record), { x: base.x + 30 + record.w / 2, y: base.y + 30 + record.h / 2 });
  const piled = await places(ed);
  assert.equal(await ed.run((m) => m.undoLabel()), 'Move Record');
  await ed.run((m) => m.setSelection(['Part', 'Record'].map((name) => ({
    kind: 'block', id: m.state.blocks.find((b) => b.name === name).id,
  }))));
  await ed.page.keyboard.press('l');
  await ed.until((m) => m.undoLabel() === 'Tidy layout');
  const both = await places(ed);
  for (const [name, xy] of Object.entries(both)) {
    if (name !== 'Part' && name !== 'Record') assert.deepEqual(xy, piled[name], `${name} stays`);
  }
  assert.equal(await overlaps(ed), 0);

  // The button belongs to architecture mode.
  await ed.page.keyboard.press('f');
  assert.equal(await ed.page.locator('#btn-tidy').isVisible(), false);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('an imported file\'s cards without a position are placed beside what they relate to, in the import\'s undo step', async () => {
  const ed = await editor.open();
  const original = await fixture('sketch-pad.md');
  const text = original.replace('extends: Shape\nposition: 300, 480\n', 'extends: Shape\n')
    .replace('## Bucket: Render\nposition: 560, 40\n', '## Bucket: Render\n');
  const file = path.join(tmp, 'partly-placed.md');
  await writeFile(file, text);
  const blank = await places(ed);
  await ed.page.locator('#file-import').setInputFiles(file);
  await ed.page.waitForFunction(() => document.title === '• Sketch Pad — Tarvio');
  const placed = await places(ed);
  const kept = { Core: [40, 40], Shape: [300, 260], Drawing: [40, 261], Drawable: [560, 260], Store: [40, 520] };
  for (const [name, xy] of Object.entries(kept)) assert.deepEqual(placed[name], xy, `${name} keeps its position`);
  assert.equal(await overlaps(ed), 0);
  const dist = (a, b) => Math.hypot(a.x + a.w / 2 - b.x - b.w / 2, a.y + a.h / 2 - b.y - b.h / 2);
  assert.ok(dist(await ed.rect('Circle'), await ed.rect('Shape')) < 450, 'Circle beside Shape, which it extends');
  assert.ok(dist(await ed.rect('Render'), await ed.rect('Drawable')) < 450, 'Render beside its member');
  assert.equal(await ed.run((m) => m.undoLabel()), 'Import');
  await ed.page.keyboard.press('Control+z');
  assert.deepEqual(await places(ed), blank, 'one undo: the document before the import');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

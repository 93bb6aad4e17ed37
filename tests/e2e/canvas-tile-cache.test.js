// Cached tiles in a real browser: after each step of a random sequence of
// edits, selections and searches, the canvas drawn from repaired tiles (whole,
// or only their cards over the cached edges) is, pixel for pixel, the canvas
// drawn afresh, at full detail and far out.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveDir } from './support/static-server.js';
import { launch } from './support/browser.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

let server;
let browser;

before(async () => {
  server = await serveDir(path.join(root, 'page'));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** In the page: builds a design of three buckets in view, then runs `steps` random steps, comparing pixels after each. */
async function randomSteps({ seed, steps, scale }) {
  const m = await import('/model/index.js');
  const canvas = await import('/canvas/index.js');
  let s = seed;
  const rand = (n) => { s = (s * 1103515245 + 12345) % 2147483648; return Math.floor((s / 2147483648) * n); };
  const pick = (list) => (list.length ? list[rand(list.length)] : null);

  const buckets = ['Core', 'Edge', 'Store'].map((name, i) => m.addPackage(name, 20 + i * 240, 20));
  for (let i = 0; i < 24; i++) {
    const b = m.addBlock(`Block${i}`, 20 + (i % 6) * 240, 220 + Math.floor(i / 6) * 170);
    m.assignPackage('block', b.id, buckets[i % 3].id);
    m.addProp(b.id, { name: `f${i}` });
  }
  for (let i = 0; i < 4; i++) {
    const c = m.addCapability(`Cap${i}`, 760 + (i % 2) * 240, 20 + Math.floor(i / 2) * 100);
    m.assignPackage('capability', c.id, buckets[(i + 1) % 3].id);
    m.addMethod(c.id, `get(id: Block${i * 5}): Block${i * 3 + 1}`);
  }
  const blocks = () => m.state.blocks;
  const edits = [
    () => { const b = pick(blocks()); if (b) m.moveNode('block', b.id, b.x + rand(60) - 30, b.y + rand(60) - 30); },
    () => { const p = pick(m.state.packages); if (p) m.moveNode('package', p.id, p.x + rand(60) - 30, p.y + rand(40) - 20); },
    () => { const b = pick(blocks()); if (b) m.addProp(b.id, { name: `p${rand(9)}` }); },
    () => { const b = pick(blocks()); if (b?.props.length) m.setPropType(b.id, 0, pick(['string', 'number', 'bool'])); },
    () => {
      const b = pick(blocks());
      const t = rand(3) ? pick(blocks()) : pick(m.state.capabilities);
      if (b?.props.length && t) {
        m.setPropType(b.id, 0, 'struct');
        m.setPropTarget(b.id, 0, { refId: t.id, refKind: t.id.startsWith('c_') ? 'capability' : 'block' });
      }
    },
    () => { const b = pick(blocks()); const p = pick(blocks()); if (b && p) m.setParent(b.id, rand(4) ? p.id : null); },
    () => { const b = pick(blocks()); const c = pick(m.state.capabilities); if (b && c) m.addImpl(b.id, c.id); },
    () => { const pair = pick(m.state.implementations); if (pair) m.removeImpl(pair.blockId, pair.capabilityId); },
    () => { const c = pick(m.state.capabilities); const b = pick(blocks()); if (c && b) m.addMethod(c.id, `op(): ${b.name}`); },
    () => {
      const kind = pick(['block', 'capability', 'package']);
      const n = pick(kind === 'block' ? blocks() : kind === 'capability' ? m.state.capabilities : m.state.packages);
      if (n) m.renameNode(kind, n.id, `${n.name.slice(0, 3)}${'x'.repeat(rand(12))}`);
    },
    () => {
      const n = pick(blocks());
      const p = pick(m.state.packages);
      if (n && p) m.assignPackage('block', n.id, p.id);
    },
    () => { const b = pick(blocks()); if (b && rand(2)) m.removeNode('block', b.id); },
    () => { m.setSelected(null); m.addBlock(`New${rand(9)}`, rand(1200), rand(800)); },
    () => { const b = pick(blocks()); m.setSelected(b ? { kind: 'block', id: b.id } : null); },
    () => m.setSelection([pick(blocks()), pick(blocks()), pick(m.state.capabilities)]
      .filter(Boolean).map((n) => ({ kind: m.state.blocks.includes(n) ? 'block' : 'capability', id: n.id }))),
    () => m.setSearchQuery(pick(['', 'block1', 'cap', 'x'])),
    () => m.undo(),
    () => m.redo(),
  ];

  const el = document.getElementById('canvas');
  const ctx = el.getContext('2d');
  const image = () => ctx.getImageData(0, 0, el.width, el.height).data;
  Object.assign(m.viewport, { tx: 0, ty: 0, scale });
  m.markDirty();
  canvas.drawAll();
  const mismatches = [];
  const start = canvas.cachedTileCounts();
  for (let step = 0; step < steps; step++) {
    const edit = edits[rand(edits.length)];
    edit();
    m.markDirty();
    canvas.drawAll();
    const cached = image();
    const fresh = canvas.withFreshTiles(() => {
      m.markDirty();
      canvas.drawAll();
      return image();
    });
    let differ = 0;
    for (let i = 0; i < fresh.length; i++) if (cached[i] !== fresh[i]) differ++;
    if (differ > 0) mismatches.push(`step ${step} (${edit.toString().slice(6, 70)}): ${differ} values differ`);
  }
  // A tile drawn in layers (cards over a copy of what lies under them) has
  // the pixels of its scene drawn in one go.
  const side = canvas.TILE;
  const plain = document.createElement('canvas');
  plain.width = side;
  plain.height = side;
  const pc = plain.getContext('2d', { alpha: false });
  const ratio = el.width / canvas.cssSize().w;
  pc.setTransform(ratio, 0, 0, ratio, 0, 0);
  canvas.paintScene(pc, {
    viewport: { tx: 0, ty: 0, scale }, region: { x: 0, y: 0, w: side / ratio, h: side / ratio }, overlay: false, indexed: true,
  });
  const oneGo = pc.getImageData(0, 0, side, side).data;
  const tiled = ctx.getImageData(0, 0, side, side).data;
  let apart = 0;
  for (let i = 0; i < oneGo.length; i++) if (oneGo[i] !== tiled[i]) apart++;
  if (apart > 0) mismatches.push(`a tile drawn in one go: ${apart} values differ`);
  const end = canvas.cachedTileCounts();
  return { mismatches, repaired: end.repaired - start.repaired, cardsOnly: end.cardsOnly - start.cardsOnly };
}

for (const [scale, dpr] of [[1, 1], [0.37, 2]]) {
  test(`cached tiles repaired after random edits equal tiles drawn afresh (zoom ${scale}, pixel ratio ${dpr})`, async () => {
    const page = await browser.newPage({ viewport: { width: 900, height: 640 }, deviceScaleFactor: dpr });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => document.getElementById('canvas').width > 1);
    const { mismatches, repaired, cardsOnly } = await page.evaluate(randomSteps, { seed: 11, steps: 60, scale });
    await page.close();
    assert.deepEqual(mismatches, []);
    assert.ok(repaired > 30, `tiles were repaired in part (${repaired} times), not drawn whole`);
    assert.ok(cardsOnly > 10, `some repairs drew only cards over the cached edges (${cardsOnly} times)`);
    assert.deepEqual(errors, []);
  });
}

test('a large screen at pixel ratio 2 that shows more tiles than are cached keeps them all while panning', async () => {
  const page = await browser.newPage({ viewport: { width: 2800, height: 1700 }, deviceScaleFactor: 2 });
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('canvas').width > 1);
  const { shown, drawnWhilePanning } = await page.evaluate(async () => {
    const m = await import('/model/index.js');
    const canvas = await import('/canvas/index.js');
    m.addBlock('Alone', 100, 100);
    Object.assign(m.viewport, { tx: 0, ty: 0, scale: 1 });
    m.markDirty();
    canvas.drawAll();
    const before = canvas.cachedTileCounts().drawn;
    // Whole device pixels to the right and back: the same tiles, moved.
    for (const dx of [1, 1, -1, -1]) {
      m.viewport.tx += dx;
      m.markDirty();
      canvas.drawAll();
    }
    const el = document.getElementById('canvas');
    return {
      shown: Math.ceil(el.width / canvas.TILE) * Math.ceil(el.height / canvas.TILE),
      drawnWhilePanning: canvas.cachedTileCounts().drawn - before,
    };
  });
  await page.close();
  assert.ok(shown > 64, `the screen shows ${shown} tiles`);
  // A pan to the right brings one column of tiles into view at most.
  assert.ok(drawnWhilePanning <= 10, `${drawnWhilePanning} tiles drawn while panning`);
});

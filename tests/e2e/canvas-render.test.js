// The canvas in a real browser: the page renders the sample design, and real
// pixels show the card headers, an edge, dimming in flow mode and a badge.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveDir } from './support/static-server.js';
import { launch } from './support/browser.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SCALE = 2;

let server;
let browser;
let page;
const pageErrors = [];

before(async () => {
  server = await serveDir(path.join(root, 'page'));
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 1320, height: 860 }, deviceScaleFactor: SCALE });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('canvas').width > 1);
  const text = await readFile(path.join(root, 'tests/page/fixtures/sketch-pad.md'), 'utf8');
  await page.evaluate(async (md) => {
    const format = await import('/format/index.js');
    format.applyDocument(md);
  }, text);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/** Waits for the next repaint, then reads the device pixel under a CSS point of the canvas. */
async function pixels(points) {
  return page.evaluate(async ({ pts, scale }) => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const c = document.getElementById('canvas');
    const ctx = c.getContext('2d');
    return pts.map(([x, y]) => {
      const d = ctx.getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data;
      return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
    });
  }, { pts: points, scale: SCALE });
}

function rgb(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

/** Colour `fg` laid at opacity `a` over `bg`. */
function over(fg, a, bg) {
  const [f, b] = [rgb(fg), rgb(bg)];
  return '#' + f.map((v, i) => Math.round(v * a + b[i] * (1 - a)).toString(16).padStart(2, '0')).join('');
}

function near(actual, want, tolerance, what) {
  const d = Math.max(...rgb(actual).map((v, i) => Math.abs(v - rgb(want)[i])));
  assert.ok(d <= tolerance, `${what}: ${actual}, expected about ${want}`);
}

async function shot(name) {
  if (process.env.SCREENSHOT_DIR) await page.screenshot({ path: path.join(process.env.SCREENSHOT_DIR, `${name}.png`) });
}

test('architecture mode: cards, headers and an extends edge in their colours', async () => {
  await shot('canvas-arch');
  // Shape block at (300, 260), Drawable capability at (560, 260), bucket Core at (40, 40);
  // Circle (300, 480) extends Shape, whose card is 134 high: the edge runs down x = 405.
  const [block, cap, bucket, edge, ground, backing] = await pixels([
    [420, 291], [680, 291], [140, 71], [405, 440], [900, 700], [0, 0],
  ]);
  near(block, '#fdefd6', 2, 'block header');
  near(cap, '#f0e9f8', 2, 'capability header');
  near(bucket, '#dfa88f', 2, 'first bucket header');
  near(edge, '#6f8fc9', 12, 'extends edge');
  near(ground, '#fef9f2', 2, 'ground');
  assert.equal(backing[0], '#');
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return [c.width, c.height, Math.floor(r.width * devicePixelRatio), Math.floor(r.height * devicePixelRatio)];
  });
  assert.deepEqual(size.slice(0, 2), size.slice(2), 'backing store follows the pixel ratio');
  assert.deepEqual(pageErrors, []);
});

test('flow mode: the architecture is dimmed and step badges sit on the cards', async () => {
  await page.evaluate(async () => {
    const m = await import('/model/index.js');
    m.ui.mode = 'flow';
    m.ui.activeFlowId = m.state.flows[0].id;
    m.markDirty();
  });
  await shot('canvas-flow');
  // Drawing at (40, 261) carries step 1: a badge from x 48, top 251, in the flow's mint.
  const [badge, dimmedHeader] = await pixels([[50, 261], [420, 291]]);
  near(badge, '#9fc9a2', 2, 'badge');
  near(dimmedHeader, over('#fdefd6', 0.75, '#fef9f2'), 3, 'block header at 0.75');

  await page.evaluate(async () => {
    const m = await import('/model/index.js');
    const flow = m.state.flows[0];
    m.ui.hoverStepId = flow.steps[0].id;
    m.markDirty();
  });
  await shot('canvas-flow-hover');
  assert.deepEqual(pageErrors, []);
});

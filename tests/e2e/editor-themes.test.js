// The page's two looks in Chromium: following the system's colour scheme,
// the user's choice kept across a reload, the worked example drawn dark with
// no light ground left, and pictures that stay light unless asked for dark.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startEditor } from './editor-harness.js';

const SKETCH_PAD = readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8');

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const look = (ed) => ed.page.evaluate(() => [document.documentElement.dataset.theme, getComputedStyle(document.body).backgroundColor]);
/** The look once the page shows `name` (a change of the system's scheme arrives as an event). */
async function lookOnce(ed, name) {
  await ed.page.waitForFunction((n) => document.documentElement.dataset.theme === n, name, { timeout: 3000 }).catch(() => {});
  return look(ed);
}

/**
 * The canvas's light ground: how many 8 × 8 blocks of its pixels are light
 * all over (text is thin and leaves no such block; a card or ground does).
 */
function lightBlocks(ed) {
  return ed.page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const light = (i) => 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2] > 150;
    let blocks = 0;
    for (let by = 0; by + 8 <= height; by += 8) {
      for (let bx = 0; bx + 8 <= width; bx += 8) {
        let all = true;
        for (let y = by; y < by + 8 && all; y += 1) for (let x = bx; x < bx + 8 && all; x += 1) all = light((y * width + x) * 4);
        if (all) blocks += 1;
      }
    }
    return blocks;
  });
}

test('the page follows the system\'s scheme until the user chooses, and the choice outlives a reload', async () => {
  const ed = await editor.open();
  await ed.page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await lookOnce(ed, 'dark'), ['dark', 'rgb(27, 26, 22)']);
  await ed.page.emulateMedia({ colorScheme: 'light' });
  assert.deepEqual(await lookOnce(ed, 'light'), ['light', 'rgb(254, 249, 242)']);

  // The toolbar's button steps through system → light → dark.
  await ed.page.click('#btn-theme');
  await ed.page.click('#btn-theme');
  assert.equal((await look(ed))[0], 'dark');
  assert.equal(await ed.page.textContent('#toast'), 'Theme: dark');
  await ed.page.reload();
  await ed.page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
  await ed.page.emulateMedia({ colorScheme: 'light' });
  await ed.page.waitForTimeout(300);
  assert.equal((await look(ed))[0], 'dark', 'a chosen look does not follow the system');
  await ed.run((m, f, e) => e.chooseTheme('system'));
  assert.equal((await look(ed))[0], 'light');
  assert.deepEqual(ed.errors, []);
  await ed.page.context().close();
});

test('dark mode draws the worked example with no light ground left; the light look has it', async () => {
  const ed = await editor.open();
  await ed.run((m, f, e, text) => { e.loadDocument(text, 'Open'); e.zoomToFit(); }, SKETCH_PAD);
  for (const mode of ['arch', 'flow']) {
    await ed.run((m, f, e, arg) => { e.setMode(arg.mode); e.chooseTheme(arg.theme); }, { mode, theme: 'light' });
    await ed.page.waitForTimeout(200);
    const light = await lightBlocks(ed);
    assert.ok(light > 1000, `${mode}: the light look is light (${light} blocks)`);
    await ed.run((m, f, e) => e.chooseTheme('dark'));
    await ed.page.waitForTimeout(200);
    assert.equal(await lightBlocks(ed), 0, `${mode}: dark look`);
  }
  // The panels around the canvas are dark too.
  const grounds = await ed.page.evaluate(() => ['.toolbar', '#inspector', '#chat', '.toast', '.shortcuts-card']
    .map((sel) => getComputedStyle(document.querySelector(sel)).backgroundColor));
  for (const g of grounds) {
    const [r, gr, b] = g.match(/\d+/g).map(Number);
    assert.ok(0.2126 * r + 0.7152 * gr + 0.0722 * b < 90, `a panel's ground ${g}`);
  }
  assert.deepEqual(ed.errors, []);
  await ed.page.context().close();
});

test('pictures stay light unless exported dark while the page is dark', async () => {
  const ed = await editor.open();
  await ed.run((m, f, e, text) => { e.loadDocument(text, 'Open'); e.chooseTheme('dark'); }, SKETCH_PAD);
  const background = async (item) => {
    const download = await ed.exportDownload(item);
    const svg = readFileSync(await download.path(), 'utf8');
    return [download.suggestedFilename(), svg.match(/<rect[^>]*fill="([^"]+)"/)?.[1]];
  };
  assert.deepEqual(await background('#btn-export-svg'), ['sketch-pad.svg', '#fef9f2']);
  assert.deepEqual(await background('#btn-export-svg-dark'), ['sketch-pad-dark.svg', '#1b1a16']);
  await ed.run((m, f, e) => e.chooseTheme('light'));
  await ed.page.click('#btn-export-menu');
  assert.equal(await ed.page.isDisabled('#btn-export-svg-dark'), true, 'no dark picture from the light look');
  assert.equal(await ed.page.isDisabled('#btn-export-png-dark'), true);
  assert.deepEqual(ed.errors, []);
  await ed.page.context().close();
});

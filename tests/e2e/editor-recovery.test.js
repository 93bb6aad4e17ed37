// Unsaved work that outlives the tab, in real Chromium: designs replaced by
// New and Import kept and offered at the next start ("RECOVERED (n)", each
// opening as one undo step), the leave-page question while one is kept, and
// two tabs that each keep their own copy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch } from './support/browser.js';
import { serveDir } from './support/static-server.js';
import { Editor } from './editor-harness.js';

const PAGE_DIR = fileURLToPath(new URL('../../page', import.meta.url));
let server;
let browser;

before(async () => {
  server = await serveDir(PAGE_DIR);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

/** A new tab in `context` (tabs of one context share the page's storage). */
async function tab(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
  return new Editor(page, errors);
}

const newContext = () => browser.newContext({ viewport: { width: 1320, height: 860 } });

/** Types a block named `name` and a project title `title` from the keyboard. */
async function typeDesign(ed, title, name) {
  await ed.page.click('#proj-title');
  await ed.page.keyboard.type(title);
  await ed.page.keyboard.press('Escape');
  await ed.page.locator('#canvas').click({ position: { x: 600, y: 500 } });
  await ed.page.keyboard.press('b');
  await ed.page.keyboard.type(name);
  await ed.page.keyboard.press('Escape');
}

const recoveredList = (ed) => ed.page.evaluate(() => {
  const heading = [...document.querySelectorAll('#inspector-body label')].find((l) => l.textContent.startsWith('RECOVERED'));
  return heading ? [heading.textContent, ...[...document.querySelectorAll('#inspector-body .recovered-name')].map((n) => n.textContent)] : [];
});

/** The tab copies in the page's storage: their keys' count. */
const tabCopies = (ed) => ed.page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tarvio.recovery.tab.')).length);

const blockNames = (ed) => ed.run((m) => m.state.blocks.map((b) => b.name).join());

const IMPORTED = '# Imported\n\n## Bucket: Core\nposition: 40, 40\n\n## Block: FromFile\nbucket: Core\nposition: 40, 200\n';

test('designs replaced by New and Import outlive the tab and open again as one undo step', async () => {
  const context = await newContext();
  const first = await tab(context);
  await typeDesign(first, 'Alpha', 'Keeper');
  // New replaces the unsaved design: it is kept.
  await first.page.click('#btn-new');
  await typeDesign(first, 'Beta', 'Second');
  // Import replaces it again; a clean design (as Import leaves it) is not kept.
  await first.page.locator('#file-import').setInputFiles({ name: 'in.md', mimeType: 'text/markdown', buffer: Buffer.from(IMPORTED) });
  await first.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Imported'));
  assert.equal(await first.toast(), 'Imported 1 bucket, 1 block, 0 capabilities');
  await first.page.click('#btn-new');
  assert.equal(await first.page.title(), 'Tarvio', 'nothing unsaved on screen');
  await first.page.waitForFunction(() => Object.keys(localStorage).filter((k) => k.startsWith('tarvio.recovery.kept.')).length === 2);

  // The leave-page question comes while a kept design exists.
  const asked = [];
  first.page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
  await first.page.close({ runBeforeUnload: true });
  await first.page.waitForEvent('close');
  assert.deepEqual(asked, ['beforeunload']);
  assert.deepEqual(first.errors, []);

  const next = await tab(context);
  await next.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Recovered'));
  assert.equal(await next.toast(), 'Recovered 2 unsaved designs in the project panel');
  assert.equal(await blockNames(next), '', 'the blank document opens');
  assert.deepEqual(await recoveredList(next), ['RECOVERED (2)', 'Beta', 'Alpha'], 'newest first');
  const times = await next.page.locator('#inspector-body .recovered-time').allTextContents();
  assert.ok(times.every((t) => /\d/.test(t)), `times ${times}`);

  await next.page.locator('#inspector-body .recovered-open', { hasText: 'Alpha' }).click();
  // WHY: the copy is read from the store before it opens.
  await next.until((m) => m.state.blocks.some((b) => b.name === 'Keeper'));
  assert.equal(await blockNames(next), 'Keeper');
  assert.equal(await next.run((m) => m.state.project.title), 'Alpha');
  assert.equal(await next.page.title(), '• Alpha — Tarvio', 'recovered work is unsaved');
  assert.equal(await next.toast(), 'Opened Alpha');
  assert.equal(await next.run((m) => m.undoLabel()), 'Open recovered');
  assert.deepEqual(await recoveredList(next), ['RECOVERED (1)', 'Beta']);
  await next.page.keyboard.press('Control+z');
  assert.equal(await blockNames(next), '', 'one undo step');

  // × discards a copy for good.
  await next.page.locator('#inspector-body .recovered-discard').click();
  assert.deepEqual(await recoveredList(next), []);
  assert.equal(await next.page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tarvio.recovery.kept.')).length), 0);
  assert.deepEqual(next.errors, []);
  await context.close();
});

test('two tabs keep a copy each; a tab started meanwhile takes neither, and gone tabs are offered', async () => {
  const context = await newContext();
  const one = await tab(context);
  await typeDesign(one, 'One', 'OneBlock');
  await one.page.waitForFunction(() => Object.keys(localStorage).some((k) => k.startsWith('tarvio.recovery.tab.')));

  // Started while the first tab has unsaved work: a blank document, nothing offered.
  const two = await tab(context);
  await two.frame();
  assert.equal(await blockNames(two), '');
  assert.deepEqual(await recoveredList(two), []);
  await typeDesign(two, 'Two', 'TwoBlock');
  await two.page.waitForFunction(() => Object.keys(localStorage).filter((k) => k.startsWith('tarvio.recovery.tab.')).length === 2);
  assert.equal(await blockNames(one), 'OneBlock', 'each tab keeps its own design');

  // Both tabs go (the second last); the next tab opens the newest copy and offers the other.
  await one.page.close();
  await two.page.close();
  const three = await tab(context);
  await three.page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Recovered'));
  assert.equal(await three.toast(), 'Recovered unsaved changes · 1 unsaved design in the project panel');
  assert.equal(await blockNames(three), 'TwoBlock');
  assert.deepEqual(await recoveredList(three), ['RECOVERED (1)', 'One']);
  await three.page.locator('#inspector-body .recovered-open').click();
  await three.until((m) => m.state.blocks.some((b) => b.name === 'OneBlock'));
  assert.equal(await blockNames(three), 'OneBlock');
  // The design it replaced was unsaved: kept in turn, and this tab's own copy now holds One.
  await three.page.waitForFunction(() => Object.keys(localStorage).some((k) => k.startsWith('tarvio.recovery.kept.')));
  assert.equal(await tabCopies(three), 1);
  assert.deepEqual(three.errors, []);
  await context.close();
});

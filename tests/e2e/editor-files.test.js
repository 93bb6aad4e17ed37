// Design files the desktop way, in a browser: a file dropped on the page is
// imported as one undo step and never makes the browser leave the page, the
// chat panel keeps taking dropped attachments, and `tarvio serve FILE`
// opens FILE at start (or says why it could not).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startEditor } from './editor-harness.js';
import { startServe } from './chat-harness.js';
import { launch } from './support/browser.js';

const SKETCH_PAD = fs.readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8');

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

/** Drops a file named `name` holding `bytes` on the element `selector`; answers whether the page kept the drop. */
function drop(ed, selector, name, bytes) {
  return ed.page.evaluate(([sel, n, b]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([typeof b === 'string' ? b : new Uint8Array(b)], n));
    const target = document.querySelector(sel);
    const over = new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true });
    target.dispatchEvent(over);
    const ev = new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true });
    target.dispatchEvent(ev);
    return over.defaultPrevented && ev.defaultPrevented;
  }, [selector, name, bytes]);
}

test('a design dropped anywhere on the page is imported as one undo step, and the page stays', async () => {
  const ed = await editor.open();
  const before = await ed.run((m) => m.state.packages.map((p) => p.name));
  for (const target of ['#canvas', '.toolbar', '#inspector', '#hint']) {
    await ed.run((m, f, e) => e.runCommand('new'));
    assert.equal(await drop(ed, target, 'sketch-pad.md', SKETCH_PAD), true, `${target} keeps the drop`);
    await ed.until((m) => m.state.project.title === 'Sketch Pad');
    assert.equal(await ed.run((m) => m.undoLabel()), 'Import', target);
    assert.match(await ed.page.textContent('#toast'), /^Imported 2 buckets, 3 blocks, 2 capabilities/);
  }
  await ed.run((m) => m.undo());
  assert.deepEqual(await ed.run((m) => m.state.packages.map((p) => p.name)), before, 'undo brings back what was there');

  // Bytes that are not text are refused; the design stays.
  assert.equal(await drop(ed, '#canvas', 'logo.png', [0x89, 0x50, 0x4e, 0x47, 0, 0, 1]), true);
  await ed.until(() => document.getElementById('toast').textContent.startsWith('Import failed'));
  assert.equal(await ed.page.textContent('#toast'), 'Import failed: not a text file');
  assert.equal(ed.page.url().endsWith('/index.html'), true);
  // A failed import is also written to the console.
  assert.deepEqual(ed.errors.map((e) => e.split('\n')[0]), ['console: DocumentRefused: not a text file']);
  await ed.page.context().close();
});

test('a file dropped on the chat panel is an attachment, not the document', async () => {
  const ed = await editor.open();
  await ed.page.evaluate(() => { document.getElementById('chat').hidden = false; });
  assert.equal(await drop(ed, '#chat', 'notes.md', '## Block: Attached\n'), true);
  await ed.page.waitForSelector('.chat-chip', { state: 'attached' });
  assert.match(await ed.page.textContent('.chat-chip'), /notes\.md/);
  assert.equal(await ed.run((m) => m.state.blocks.some((b) => b.name === 'Attached')), false);
  assert.deepEqual(ed.errors, []);
  await ed.page.context().close();
});

test('`tarvio serve FILE` opens FILE in the page at start; a file it cannot read leaves the blank design and says why', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvio-serve-file-'));
  const file = path.join(dir, 'sketch.md');
  fs.writeFileSync(file, SKETCH_PAD);
  const browser = await launch();
  try {
    const cases = [
      { args: [file], title: 'Sketch Pad', toast: /^Opened sketch\.md/, label: 'Open' },
      { args: [path.join(dir, 'missing.md')], title: '', toast: /^Open failed: missing\.md: No such file or directory$/, label: null },
      { args: [dir], title: '', toast: /^Open failed: tarvio-serve-file-\w+: not a regular file$/, label: null },
      { args: [], title: '', toast: /^$/, label: null },
    ];
    for (const c of cases) {
      const serve = await startServe({ claude: false, args: c.args });
      const page = await browser.newPage();
      try {
        await page.goto(serve.url);
        await page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
        if (c.args.length) await page.waitForFunction(() => document.getElementById('toast').textContent.includes('Open'));
        else await page.waitForTimeout(500);
        const seen = await page.evaluate(async () => {
          const m = await import('/model/index.js');
          return { title: m.state.project.title, label: m.undoLabel(), toast: document.getElementById('toast').textContent };
        });
        assert.equal(seen.title, c.title, c.args.join());
        assert.match(seen.toast, c.toast, c.args.join());
        assert.equal(seen.label, c.label, c.args.join());
      } finally {
        await page.close();
        await serve.close();
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

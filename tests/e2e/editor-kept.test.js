// Never losing a line, in real Chromium: a hand-written file with lines the
// reader cannot use is imported and exported (the browser's save): every
// such line is in the file written, the Problems panel still lists them and
// its line numbers now refer to the file written; a misspelt key is a
// warning, and the inspector shows a node's other keys and what it keeps.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startEditor } from './editor-harness.js';

let editor;
let tmp;
before(async () => {
  editor = await startEditor();
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-kept-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);
const BROKEN = new URL('../page/fixtures/broken-design.md', import.meta.url);

/** The Problems panel's rows: [line, message]. */
async function problemRows(ed) {
  await ed.page.keyboard.press('Escape');
  const rows = ed.page.locator('#inspector-body .problem');
  const out = [];
  for (const row of await rows.all()) {
    const [line, message] = await row.locator('span').allTextContents();
    out.push([line, message]);
  }
  return out;
}

test('a broken file, imported and saved: every line is in the file, and the panel lists them by the new lines', async () => {
  const ed = await editor.open();
  const source = await readFile(BROKEN, 'utf8');
  await ed.page.locator('#file-import').setInputFiles(BROKEN.pathname);
  await ed.page.waitForFunction(() => /^Imported/.test(document.getElementById('toast').textContent));
  const before = await problemRows(ed);
  assert.ok(before.length > 15, JSON.stringify(before));

  const download = await ed.exportDownload('#btn-export');
  const file = path.join(tmp, 'saved.md');
  await download.saveAs(file);
  const saved = await readFile(file, 'utf8');
  const savedLines = saved.split('\n');
  const sourceLines = source.split('\n');
  for (const line of [
    'A paragraph the reader does not read, kept under the title.', '## block: Stray', 'Free text inside the bucket.',
    'extends: Nothing', 'position: here', '- total: number', '  - indented: string', 'buckt: Core', 'Extends: Order',
    'bucket: Mars', 'colour: red', '- 2 < 1 @ Ghost: lost', '> about the ghost', '- not a step line', '> first note',
    '- customer: struct(Missing)',
  ]) {
    assert.ok(savedLines.includes(line), `${line} is in the file:\n${saved}`);
  }
  assert.match(saved, /^implements: Gone, Repository$/m);

  // The same problems, each now at the line of the file written that holds it.
  const after = await problemRows(ed);
  const mask = ([, m]) => m.replace(/line \d+/g, 'line N');
  assert.deepEqual(after.map(mask).sort(), before.map(mask).sort());
  const lineOf = (rows, message) => Number(rows.find(([, m]) => m === message)[0].replace('line ', ''));
  for (const [message, text] of [
    ['no block named Nothing to extend', 'extends: Nothing'],
    ['step ignored: no block named Ghost', '- 2 < 1 @ Ghost: lost'],
    ['unknown key `buckt:`; did you mean `bucket:`?', 'buckt: Core'],
  ]) {
    assert.equal(sourceLines[lineOf(before, message) - 1], text, `before the save: ${message}`);
    assert.equal(savedLines[lineOf(after, message) - 1], text, `after the save: ${message}`);
  }
  await ed.page.screenshot({ path: shotPath('kept-problems.png') });
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('a node panel shows its other keys and what it keeps as written; removing them is one undo step', async () => {
  const ed = await editor.open();
  await ed.load(await readFile(BROKEN, 'utf8'));
  await ed.frame();
  const r = await ed.rect('Order');
  await ed.clickWorld(r.x + 40, r.y + 12);
  const body = ed.page.locator('#inspector-body');
  const labels = await body.locator('label').allTextContents();
  assert.ok(labels.includes('OTHER KEYS') && labels.includes('KEPT AS WRITTEN'), labels.join());
  const text = await body.textContent();
  for (const part of ['extend: Entity', 'position: here', '  - indented: string', 'extends: Nothing', 'implements: Gone',
    '- customer: struct(Missing)']) {
    assert.ok(text.includes(part), part);
  }
  // WHY: the design's check runs once it rests, and the panel then lists its problems.
  await ed.page.waitForFunction((t) => [...document.querySelectorAll('#inspector-body .card-problem')]
    .some((el) => el.textContent === t), '⚠ unknown key `extend:`; did you mean `extends:`?');
  await ed.page.screenshot({ path: shotPath('kept-inspector.png') });

  const orderSection = async () => (await ed.run((m, f) => f.serializeMarkdown())).split('## Block: Order\n')[1].split('\n\n')[0];
  await body.locator('button.drop-kept').click();
  let order = await orderSection();
  assert.doesNotMatch(order, /position: here|extends: Nothing|Gone|indented|Missing/);
  assert.match(order, /^extend: Entity$/m, 'an extra is no kept line: it stays');
  await ed.page.keyboard.press('Escape');
  await ed.page.keyboard.press('Control+z');
  order = await orderSection();
  assert.match(order, /^extends: Nothing$/m);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// The chat panel in Chromium against `tarvio serve` and the fake assistant:
// streaming into bubbles, tool pills, a reloaded diagram, the Improve layout
// preset, attachments and the offline texts.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServe, openPage, openChat, send, waitIdle, logLines } from './chat-harness.js';

let browser;
let serve;

before(async () => {
  browser = await launch();
  serve = await startServe();
});

after(async () => {
  await browser?.close();
  await serve?.close();
});

test('a message streams into a bubble and the session carries on', async () => {
  const { page, errors } = await openPage(browser, serve);
  assert.equal(await page.isVisible('#chat-tab'), true);
  await openChat(page);
  assert.equal(await page.isVisible('#chat-tab'), false, 'the tab hides while the panel is open');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chat-text');

  // White space only: nothing is sent and the text stays.
  await page.fill('#chat-text', '   ');
  await page.press('#chat-text', 'Enter');
  assert.equal(await page.inputValue('#chat-text'), '   ');
  assert.deepEqual(await logLines(page), []);

  await send(page, 'hello there');
  assert.deepEqual(await logLines(page), [
    { cls: 'user', text: 'hello there' },
    { cls: 'claude', text: 'Hello, world.\nBye.' },
  ]);
  assert.equal(await page.inputValue('#chat-text'), '');
  assert.equal(await page.isEnabled('#chat-send'), true);
  assert.equal(await page.isEnabled('#chat-improve'), true);

  // The next message continues the session the assistant reported, with the
  // model and effort chosen in the panel.
  await page.selectOption('#chat-model', 'haiku');
  await page.selectOption('#chat-effort', 'medium');
  await send(page, '#quiet');
  const argv = serve.record().argv;
  assert.deepEqual(argv.slice(6, 10), ['--model', 'haiku', '--effort', 'medium']);
  assert.deepEqual(argv.slice(-2), ['--resume', 'fake-session-2']);
  // Nothing streamed: the final reply fills the bubble.
  assert.deepEqual((await logLines(page)).slice(-1), [{ cls: 'claude', text: 'Only the result.' }]);

  await page.click('#chat-new');
  assert.deepEqual(await logLines(page), [{ cls: 'meta', text: 'New session.' }]);
  await send(page, 'hi');
  assert.equal(serve.record().argv.includes('--resume'), false);
  assert.deepEqual(errors, []);
});

test('tools show as coloured pills and leave no empty bubble', async () => {
  const { page } = await openPage(browser, serve);
  await openChat(page);
  await send(page, '#tools');
  const lines = await logLines(page);
  const read = 'rgb(159, 187, 224)';
  const grep = 'rgb(159, 201, 162)';
  const edit = 'rgb(192, 168, 221)';
  const think = 'rgb(223, 168, 143)';
  assert.deepEqual(lines.slice(1), [
    { cls: 'meta', text: 'READ', pill: 'tool-pill read', colour: read },
    { cls: 'meta', text: 'GREP', pill: 'tool-pill grep', colour: grep },
    { cls: 'meta', text: 'GLOB', pill: 'tool-pill grep', colour: grep },
    { cls: 'meta', text: 'EDIT', pill: 'tool-pill edit', colour: edit },
    { cls: 'meta', text: 'WRITE', pill: 'tool-pill edit', colour: edit },
    { cls: 'meta', text: 'TASK', pill: 'tool-pill think', colour: think },
  ]);
});

test('an edit by the assistant reloads the diagram and says so', async () => {
  const { page } = await openPage(browser, serve);
  await openChat(page);
  await send(page, '#edit');
  const names = await page.evaluate(async () => (await import('/model/index.js')).state.packages.map((p) => p.name));
  assert.deepEqual(names, ['Zero', 'Edited']);
  assert.equal(await page.textContent('#toast'), 'Diagram updated by Claude');
  assert.deepEqual((await logLines(page)).map((l) => l.text), ['#edit', 'Editing.', 'READ', 'EDIT', 'Done.', 'Diagram updated: 1 added']);
});

test('a document with errors from the assistant adds one warning line with the first errors', async () => {
  const { page } = await openPage(browser, serve);
  await openChat(page);
  const doc = ['# T', '', '## Bucket: Zero', 'position: 40, 40', '', '## Block: A', 'extends: Nope', 'props:', '  - x: string', ''];
  await send(page, `#edit\n---doc---\n${doc.join('\n')}`);
  const lines = (await logLines(page)).map((l) => l.text);
  assert.equal(lines.filter((l) => l.startsWith('⚠')).length, 1);
  assert.ok(lines.includes('⚠ 2 errors in the document: line 7: no block named Nope to extend; '
    + 'line 9: line ignored: list items start with "- " at the very start of the line, without indent'), lines.join('\n'));
  // A document without errors adds no such line. (The lines above are kept
  // in the design as written, so the assistant's next document mends them.)
  await send(page, `#edit\n---doc---\n${['# T', '', '## Bucket: Zero', 'position: 40, 40', '', '## Block: A', ''].join('\n')}`);
  assert.equal((await logLines(page)).filter((l) => l.text.startsWith('⚠')).length, 1);
});

test('Improve layout shows its label and sends the whole preset', async () => {
  const { page } = await openPage(browser, serve);
  await openChat(page);
  await page.fill('#chat-text', 'draft kept');
  await page.click('#chat-improve');
  await waitIdle(page);
  assert.deepEqual((await logLines(page))[0], { cls: 'user', text: '✨ Improve layout' });
  assert.equal(await page.inputValue('#chat-text'), 'draft kept');
  const { IMPROVE_LAYOUT_PROMPT } = await import('../../page/chat/presets.js');
  assert.ok(serve.record().argv[1].endsWith(`User message:\n${IMPROVE_LAYOUT_PROMPT}`));
});

test('attachments are chosen, removed and sent once', async () => {
  const { page } = await openPage(browser, serve);
  await openChat(page);
  assert.equal(await page.isVisible('#chat-files'), false);
  await page.setInputFiles('#chat-file-input', [
    { name: 'keep.md', mimeType: 'text/markdown', buffer: Buffer.from('# Notes ✓') },
    { name: 'drop.txt', mimeType: 'text/plain', buffer: Buffer.from('nope') },
  ]);
  await page.waitForFunction(() => document.querySelectorAll('#chat-files .chat-chip').length === 2);
  await page.click('#chat-files .chat-chip:has-text("drop.txt") button[title="remove"]');
  assert.deepEqual(await page.$$eval('#chat-files .name', (n) => n.map((x) => x.textContent)), ['keep.md']);

  await send(page, 'read it');
  assert.deepEqual((await logLines(page)).slice(0, 2), [
    { cls: 'user', text: 'read it' },
    { cls: 'meta', text: '📎 keep.md' },
  ]);
  assert.equal(await page.isVisible('#chat-files'), false);
  const argv = serve.record().argv;
  const dir = argv[argv.indexOf('--add-dir') + 1];
  assert.match(argv[1], new RegExp(`attached file\\(s\\) for this message: ${dir}/keep\\.md\\. Read them`));
});

test('offline bridge: no tab, a toast, and a failed send says how to start it', async () => {
  const offline = await startServe({ claude: false });
  try {
    const { page } = await openPage(browser, offline);
    await page.evaluate(async () => { window.chatModule = await import('/chat/index.js'); });
    await page.waitForFunction(() => window.chatModule.chatAvailable === false);
    assert.equal(await page.isVisible('#chat-tab'), false);
    await page.evaluate(async () => (await import('/chat/index.js')).toggleChat());
    assert.equal(await page.textContent('#toast'), 'Bridge offline — run: tarvio serve');
    assert.equal(await page.isVisible('#chat'), false);
  } finally {
    await offline.close();
  }

  // A bridge that goes away after the panel opened.
  const leaving = await startServe();
  try {
    const { page } = await openPage(browser, leaving);
    await openChat(page);
    await leaving.stop();
    await send(page, 'anyone there?');
    const lines = await logLines(page);
    assert.equal(lines[0].text, 'anyone there?');
    assert.match(lines[1].text, /^✗ Bridge offline\? Run: tarvio serve \(.+\)$/);
    assert.equal(await page.isEnabled('#chat-send'), true);
  } finally {
    await leaving.close();
  }
});

// How the chat panel handles what a bridge sends back, with the bridge's
// answers scripted in the browser: failure statuses, malformed events, and
// "done" events that must not change the document or forget the session.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch } from './support/browser.js';
import { serveDir } from './support/static-server.js';
import { logLines, waitIdle } from './chat-harness.js';

const PAGE_DIR = fileURLToPath(new URL('../../page', import.meta.url));
let browser;
let server;

before(async () => {
  browser = await launch();
  server = await serveDir(PAGE_DIR);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const frame = (payload) => `data: ${JSON.stringify(payload)}\n\n`;
const done = (over = {}) => ({ type: 'done', sessionId: null, reply: '', doc: '', changed: false, ...over });

/**
 * A page whose bridge answers each /chat request with the next of
 * `answers` ({status, body}); returns the page and the payloads it sent.
 */
async function pageWithBridge(answers) {
  const context = await browser.newContext({ viewport: { width: 1320, height: 860 } });
  const page = await context.newPage();
  const sent = [];
  await page.route('**/health', (route) => route.fulfill({ status: 200, body: 'ok' }));
  await page.route('**/chat', (route) => {
    sent.push(route.request().postDataJSON());
    const { status = 200, body } = answers.shift();
    return route.fulfill({ status, contentType: 'text/event-stream', body });
  });
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.body.classList.contains('chat-ready'));
  await page.click('#chat-tab');
  return { page, sent };
}

async function send(page, text) {
  await page.fill('#chat-text', text);
  await page.press('#chat-text', 'Enter');
  await waitIdle(page);
}

test('failure statuses and malformed events end the turn with the offline line', async () => {
  const { page } = await pageWithBridge([
    { status: 500, body: 'boom' },
    { body: frame({ type: 'text', text: 'Half' }) + 'data: {not json\n\n' + frame(done()) },
  ]);
  await send(page, 'one');
  await send(page, 'two');
  assert.deepEqual((await logLines(page)).map((l) => [l.cls, l.text]), [
    ['user', 'one'],
    ['meta', '✗ Bridge offline? Run: tarvio serve (bridge responded 500)'],
    ['user', 'two'],
    ['claude', 'Half'],
    ['meta', `✗ Bridge offline? Run: tarvio serve (${await page.evaluate(() => {
      try { JSON.parse('{not json'); } catch (e) { return e.message; }
      return '';
    })})`],
  ]);
  assert.equal(await page.isEnabled('#chat-send'), true);
});

test('done keeps the session when it names none and ignores an empty changed document', async () => {
  const { page, sent } = await pageWithBridge([
    { body: frame({ type: 'error', message: 'model overloaded' }) + frame(done({ sessionId: 's-1', changed: true, doc: '' })) },
    { body: frame(done({ sessionId: null, reply: 'Fine.' })) },
    { body: frame(done()) },
  ]);
  const before = await page.evaluate(async () => (await import('/format/index.js')).serializeMarkdown());
  await send(page, 'first');
  await send(page, 'second');
  await send(page, 'third');
  assert.deepEqual(sent.map((p) => p.sessionId), [null, 's-1', 's-1']);
  assert.equal('path' in sent[0], false, 'browser mode sends no path');
  assert.deepEqual(Object.keys(sent[0]).sort(), ['attachments', 'doc', 'effort', 'message', 'model', 'sessionId']);
  assert.equal(await page.evaluate(async () => (await import('/format/index.js')).serializeMarkdown()), before);
  assert.notEqual(await page.textContent('#toast'), 'Diagram updated by Claude');
  assert.deepEqual((await logLines(page)).map((l) => [l.cls, l.text]), [
    ['user', 'first'],
    ['meta', '✗ model overloaded'],
    ['user', 'second'],
    ['claude', 'Fine.'],
    ['user', 'third'],
  ]);
});

test('an assistant\'s edit of unsaved work keeps the design it replaced, offered once the tab is gone', async () => {
  const edited = '# Edited\n\n## Bucket: Zero\nposition: 40, 40\n\n## Block: FromClaude\nbucket: Zero\nposition: 300, 80\n';
  const { page } = await pageWithBridge([{ body: frame(done({ changed: true, doc: edited })) }]);
  await page.evaluate(async () => {
    const m = await import('/model/index.js');
    m.transact('Add block', () => { m.addBlock('Mine', 300, 300); m.setProjectText('title', 'Mine'); });
  });
  await send(page, 'tidy it');
  assert.equal(await page.textContent('#toast'), 'Diagram updated by Claude');
  const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tarvio.recovery.kept.'))
    .map((k) => JSON.parse(localStorage.getItem(k)).text));
  assert.equal(kept.length, 1);
  assert.match(kept[0], /^# Mine\n[\s\S]*## Block: Mine\n/);

  const context = page.context();
  await page.close();
  const next = await context.newPage();
  await next.goto(`${server.url}/index.html`);
  await next.waitForFunction(() => document.querySelector('#inspector-body .recovered-name')?.textContent === 'Mine');
  await context.close();
});

// Shared helpers of the chat panel's browser tests: `tarvio serve` with the
// fake assistant, Chromium on its page, and what the fake recorded.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './support/browser.js';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
export const TARVIO_BIN = process.env.TARVIO_BIN || path.join(ROOT, 'build/shell/tarvio');
export const FAKE_CLAUDE = path.join(ROOT, 'tests/support/fake-claude');

/**
 * Starts `tarvio serve` on a free port. `claude` false hides the assistant
 * (CLAUDE_BIN names nothing and PATH holds no `claude`); `args` follow
 * the port (a design to open, say).
 */
export async function startServe({ claude = true, env = {}, args = [] } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvio-chat-e2e-'));
  fs.mkdirSync(path.join(dir, 'tmp'));
  const record = path.join(dir, 'record.json');
  const child = spawn(TARVIO_BIN, ['serve', '--port', '0', ...args], {
    env: {
      ...process.env,
      TMPDIR: path.join(dir, 'tmp'),
      HOME: dir,
      CLAUDE_BIN: claude ? FAKE_CLAUDE : path.join(dir, 'no-claude'),
      PATH: claude ? process.env.PATH : path.join(dir, 'empty'),
      FAKE_CLAUDE_RECORD: record,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/Tarvio is being served at (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`tarvio serve exited with ${code}: ${out}`)));
  });
  return {
    url,
    /** What the fake assistant saw on its last run: {argv, cwd, stdin}. */
    record: () => JSON.parse(fs.readFileSync(record, 'utf8')),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill();
        await exited;
      }
    },
    async close() {
      await this.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Opens the page of `serve` in a fresh browser context. */
export async function openPage(browser, serve) {
  const context = await browser.newContext({ viewport: { width: 1320, height: 860 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(serve.url);
  await page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
  return { page, errors };
}

export { launch };

/** Opens the chat panel through its edge tab. */
export async function openChat(page) {
  await page.waitForFunction(() => document.body.classList.contains('chat-ready'));
  await page.click('#chat-tab');
  await page.waitForSelector('#chat.open');
  // WHY: the program serves the page bundled, where the chat module is a
  // file of its own that the page never fetched; fetched now, while the
  // bridge runs, a test that stops the bridge later still reaches it.
  await page.evaluate(async () => { window.chatModule = await import('/chat/index.js'); });
}

/** Types a message, presses Enter and waits until the turn is over. */
export async function send(page, text) {
  await page.fill('#chat-text', text);
  await page.press('#chat-text', 'Enter');
  await waitIdle(page);
}

/** Waits until no turn runs. */
export async function waitIdle(page) {
  await page.evaluate(async () => { window.chatModule ??= await import('/chat/index.js'); });
  await page.waitForFunction(() => !window.chatModule.chatBusy);
}

/** The log lines as {cls, text, pill?} records. */
export function logLines(page) {
  return page.$$eval('#chat-log > .msg', (lines) => lines.map((l) => {
    const pill = l.querySelector('.tool-pill');
    return {
      cls: [...l.classList].filter((c) => c !== 'msg').join(' '),
      text: l.textContent,
      ...(pill ? { pill: pill.className, colour: getComputedStyle(pill).backgroundColor } : {}),
    };
  }));
}

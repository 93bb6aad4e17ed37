// Benchmark: delay from a line leaving the assistant to its text appearing
// in the chat log, through `tarvio serve` in headless Chromium, then through
// the desktop shell under Xvfb (bench/chat.bench.shell.mjs). The fake
// assistant writes a text delta every 20 ms holding its send time.
// Goal: median under 30 ms.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { watchChatDelays } from './support/chat-delays.js';
import { launch, startServe, openPage, openChat, waitIdle, TARVIO_BIN } from '../tests/e2e/chat-harness.js';

const PIECES = Number(process.env.BENCH_PIECES || 100);
const TURNS = Number(process.env.BENCH_RUNS || 3);
const GOAL_MS = 30;

function report(route, values) {
  const delays = [...values].sort((a, b) => a - b);
  const at = (q) => delays[Math.min(delays.length - 1, Math.floor(q * delays.length))];
  const median = at(0.5);
  console.log(`chat: ${delays.length} pieces over ${TURNS} turns ${route}: `
    + `median ${median.toFixed(2)} ms, p90 ${at(0.9).toFixed(2)} ms, max ${delays.at(-1).toFixed(2)} ms `
    + `(goal: median under ${GOAL_MS} ms) ${median < GOAL_MS ? 'OK' : 'SLOW'}`);
}

/** The desktop window under its own Xvfb, as the windowed tests run it. */
function shellDelays() {
  const work = mkdtempSync(path.join(tmpdir(), 'tarvio-chat-bench-home-'));
  const env = {
    ...process.env,
    HOME: path.join(work, 'home'),
    XDG_RUNTIME_DIR: path.join(work, 'run'),
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    GSETTINGS_BACKEND: 'memory',
  };
  mkdirSync(env.HOME);
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  const probe = fileURLToPath(new URL('./chat.bench.shell.mjs', import.meta.url));
  try {
    const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', 'node', probe,
      path.resolve(TARVIO_BIN), String(PIECES), String(TURNS)], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return JSON.parse(out.trim().split('\n').at(-1));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

const browser = await launch();
const serve = await startServe({ env: { FAKE_CLAUDE_PIECES: String(PIECES) } });
try {
  const { page, errors } = await openPage(browser, serve);
  await openChat(page);
  await page.evaluate(watchChatDelays);
  for (let turn = 0; turn < TURNS; turn++) {
    await page.fill('#chat-text', '#slow');
    await page.press('#chat-text', 'Enter');
    await waitIdle(page);
  }
  if (errors.length) throw new Error(errors.join('\n'));
  report('through the bridge', await page.evaluate(() => window.delays));
} finally {
  await browser.close();
  await serve.close();
}

try {
  report('through the desktop shell', shellDelays());
} catch (err) {
  console.log(`chat: through the desktop shell: not measured (${String(err.message).split('\n')[0]})`);
}

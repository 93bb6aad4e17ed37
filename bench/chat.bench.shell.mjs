// Part of bench/chat.bench.js: the same delay through the desktop shell's
// `chat` command and `chat-event` events, in the real window. Run under
// Xvfb: node chat.bench.shell.mjs <tarvio binary> <pieces> <turns>
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession } from '../tests/window/webdriver.mjs';
import { watchChatDelays } from './support/chat-delays.js';

const [binary, pieces, turns] = process.argv.slice(2);
const root = fileURLToPath(new URL('..', import.meta.url));
const work = mkdtempSync(path.join(tmpdir(), 'tarvio-chat-bench-'));
mkdirSync(path.join(work, 'tmp'));
process.env.CLAUDE_BIN = path.join(root, 'tests/support/fake-claude');
process.env.TMPDIR = path.join(work, 'tmp');
process.env.FAKE_CLAUDE_PIECES = pieces;

const page = await startSession(binary);
try {
  await page.until(() => document.body.classList.contains('chat-ready'), 'the chat tab');
  await page.run(watchChatDelays);
  await page.run(() => document.getElementById('chat-tab').click());
  for (let i = 0; i < Number(turns); i++) {
    await page.run(async () => {
      document.getElementById('chat-text').value = '#slow';
      await (await import('./chat/index.js')).sendChat();
    });
  }
  console.log(JSON.stringify(await page.run(() => window.delays)));
} finally {
  await page.close();
  rmSync(work, { recursive: true, force: true });
}

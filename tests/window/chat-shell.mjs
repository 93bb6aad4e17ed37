// The chat panel in the desktop window with the fake assistant: availability,
// the closed panel's tab as a strip at the canvas's edge, a streamed turn
// through `chat` and `chat-event`, an edit of the current file that reloads
// the diagram, an output line nested too deeply, and a refused request.
// Usage: node chat-shell.mjs <tarvio binary>
import { existsSync, mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession } from './webdriver.mjs';
import { check, expect, finish } from './checks.mjs';

const [binary] = process.argv.slice(2);
const root = fileURLToPath(new URL('../..', import.meta.url));
const work = mkdtempSync(path.join(tmpdir(), 'tarvio-chat-window-'));
mkdirSync(path.join(work, 'tmp'));
mkdirSync(path.join(work, 'run'), { mode: 0o700 });
mkdirSync(path.join(work, 'docs'));
// A recovery copy whose file is docs/design.md: the window then holds that
// file as one chosen by the user, the only kind a chat turn may write.
const designFile = path.join(work, 'docs', 'design.md');
mkdirSync(path.join(work, 'state', 'tarvio'), { recursive: true, mode: 0o700 });
writeFileSync(path.join(work, 'state', 'tarvio', 'recovery.md'), '## Bucket: Zero\nposition: 40, 40\n');
writeFileSync(path.join(work, 'state', 'tarvio', 'recovery.path'), designFile);
// The window inherits these through WebDriver: the fake assistant and a
// private runtime folder that holds its work folder.
process.env.CLAUDE_BIN = path.join(root, 'tests/support/fake-claude');
process.env.TMPDIR = path.join(work, 'tmp');
process.env.XDG_RUNTIME_DIR = path.join(work, 'run');
process.env.XDG_STATE_HOME = path.join(work, 'state');
process.env.FAKE_CLAUDE_RECORD = path.join(work, 'record.json');


let page;
try {
  page = await startSession(binary);
} catch (err) {
  finish(`the window starts under WebDriver\n  ${err}`);
}

/** Sends `text` from the panel and waits until the turn is over; returns the log. */
async function send(text) {
  await page.run(async (t) => {
    document.getElementById('chat-text').value = t;
    const chat = await import('./chat/index.js');
    await chat.sendChat();
  }, text);
  return page.run(() => [...document.querySelectorAll('#chat-log > .msg')].map((l) => [l.className, l.textContent]));
}

try {
  await page.until(() => document.getElementById('hint')?.textContent.length > 0 && document.readyState === 'complete', 'the page');

  await check('the closed chat\'s tab is a strip at the canvas\'s left edge, clear of the first card', async () => {
    await page.until(() => document.body.classList.contains('chat-ready'), 'the chat tab');
    await page.until(() => document.getElementById('toast').textContent === 'Recovered unsaved changes', 'the recovery');
    const box = await page.run(() => {
      const tab = document.getElementById('chat-tab').getBoundingClientRect();
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      return { x: tab.x - canvas.x, w: tab.width, h: tab.height, canvasX: canvas.x, canvasY: canvas.y, innerH: innerHeight };
    });
    // The recovered document's bucket Zero lies at (40, 40) of the canvas.
    expect(box.x === 0 && box.w <= 30 && box.h > 2 * box.w && box.x + box.w < 40, `tab ${JSON.stringify(box)}`);
    const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();
    const [id] = sh('xdotool', 'search', '--onlyvisible', '--classname', 'tarvio').split('\n');
    const g = Object.fromEntries(sh('xdotool', 'getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    await new Promise((r) => setTimeout(r, 500));
    // WHY: SHOT_DIR keeps the screenshot for a person to look at.
    const shot = path.join(process.env.SHOT_DIR || work, 'chat-tab.png');
    sh('import', '-window', 'root', shot);
    const top = g.Y + (g.HEIGHT - box.innerH);
    const rgb = (x, y) => sh('convert', shot, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:')
      .split(',').map(Number);
    // The bucket's coloured header shows where the tab once lay across it.
    const header = rgb(g.X + box.canvasX + 40 + 30, top + box.canvasY + 40 + 12);
    expect(header[0] > header[2] + 40 && header[0] > 180, `bucket header pixel ${header}`);
  });

  await check('the assistant is found and the panel opens', async () => {
    await page.until(() => document.body.classList.contains('chat-ready'), 'the chat tab');
    await page.run(() => document.getElementById('chat-tab').click());
    const open = await page.until(() => document.body.classList.contains('chat-open')
      && document.getElementById('chat').classList.contains('open')
      && document.activeElement.id, 'the open panel');
    expect(open === 'chat-text', `focus in ${open}`);
  });

  await check('a turn streams through the shell into a bubble', async () => {
    await page.until(() => document.getElementById('toast').textContent === 'Recovered unsaved changes', 'the recovery');
    await page.run(async () => (await import('./editor/index.js')).setCurrentFile(null));
    const log = await send('hello');
    expect(JSON.stringify(log) === JSON.stringify([['msg user', 'hello'], ['msg claude', 'Hello, world.\nBye.']]),
      JSON.stringify(log));
    const argv = JSON.parse(readFileSync(process.env.FAKE_CLAUDE_RECORD, 'utf8')).argv;
    expect(argv[1].includes(`document is at ${path.join(work, 'run', 'tarvio', 'current.md')} , in`), argv[1].slice(0, 200));
  });

  await check('an edit of the current file reloads the diagram and continues the session', async () => {
    const file = designFile;
    writeFileSync(file, 'stale\n');
    await page.run(async (p) => (await import('./editor/index.js')).setCurrentFile(p), file);
    const log = await send('#edit');
    const names = await page.run(async () => (await import('./model/index.js')).state.packages.map((p) => p.name));
    expect(JSON.stringify(names) === '["Zero","Edited"]', `packages ${names}`);
    const toast = await page.run(() => document.getElementById('toast').textContent);
    expect(toast === 'Diagram updated by Claude', `toast ${toast}`);
    expect(readFileSync(file, 'utf8').includes('## Bucket: Edited'), 'the current file holds the edit');
    const rec = JSON.parse(readFileSync(process.env.FAKE_CLAUDE_RECORD, 'utf8'));
    expect(rec.cwd === path.join(work, 'docs'), `ran in ${rec.cwd}`);
    expect(rec.argv.slice(-2).join(' ') === '--resume fake-session-2', rec.argv.slice(-2).join(' '));
    expect(log.some(([c, t]) => c === 'msg meta' && t === 'EDIT'), JSON.stringify(log));
  });

  await check('an output line nested 100,000 levels deep ends the turn with its error line; the design stays', async () => {
    const names = () => page.run(async () => (await import('./model/index.js')).state.packages.map((p) => p.name));
    const before = JSON.stringify(await names());
    const log = await send('#deep');
    const last = log.slice(-3);
    expect(log.some(([c, t]) => c === 'msg meta' && t === '✗ claude sent an output line nested deeper than 256 levels; the turn was stopped'),
      JSON.stringify(last));
    expect(!log.some(([, t]) => t.includes('after')), JSON.stringify(last));
    const after = JSON.stringify(await names());
    expect(after === before, `packages ${after}, were ${before}`);
    const again = await send('hello');
    expect(again.at(-1)?.[1] === 'Hello, world.\nBye.', JSON.stringify(again.slice(-2)));
  });

  await check('a turn or a save about a file never chosen in the window writes nothing', async () => {
    const other = path.join(work, 'docs', 'other.md');
    await page.run(async (p) => (await import('./editor/index.js')).setCurrentFile(p), other);
    const log = await send('#edit');
    expect(log.some(([c, t]) => c === 'msg meta' && t === '✗ not a file chosen in this window'), JSON.stringify(log.slice(-3)));
    await page.run(async () => (await import('./editor/index.js')).nativeSave());
    const toast = await page.until(() => document.getElementById('toast').textContent.startsWith('Save failed') && document.getElementById('toast').textContent, 'the refused save');
    expect(toast === 'Save failed: not a file chosen in this window', `toast ${toast}`);
    expect(!existsSync(other), 'no file written');
  });

  await check('a refused chat request ends the turn with its error line', async () => {
    const out = await page.run(async () => {
      const chat = await import('./chat/index.js');
      const events = [];
      try {
        await chat.sendViaShell({ message: 42 }, (e) => events.push(e));
        return { events };
      } catch (err) {
        return { failure: String(err), events };
      }
    });
    // WHY: the key is not `error`, which the WebDriver client takes for its own.
    expect(out.failure === 'invalid arguments for command chat: in `req`, `message` must be a string' && out.events.length === 0, JSON.stringify(out));
  });
} finally {
  await page.close();
  rmSync(work, { recursive: true, force: true });
}
finish();

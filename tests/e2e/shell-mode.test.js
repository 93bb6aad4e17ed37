// The page inside the desktop shell, with a stand-in bridge: the File menu's
// actions and their toasts, the current file and title, Ctrl+R and
// Ctrl+Shift+R, and which toolbar presses ask for a window drag.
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

// The stand-in for the shell's bridge: records calls, answers from queues
// (`__answers[cmd]`: [{value} | {error}]) or `__defaults`, and emits events.
function fakeBridge({ overlayTitleBar, defaults }) {
  window.__calls = [];
  window.__answers = {};
  window.__defaults = { claude_available: true, ...defaults };
  const listeners = {};
  window.tarvioShell = {
    overlayTitleBar,
    invoke(cmd, args) {
      window.__calls.push([cmd, args]);
      const answer = window.__answers[cmd]?.shift() ?? { value: window.__defaults[cmd] ?? null };
      return 'error' in answer ? Promise.reject(answer.error) : Promise.resolve(answer.value);
    },
    listen(event, fn) {
      (listeners[event] ??= new Set()).add(fn);
      return () => listeners[event].delete(fn);
    },
  };
  window.__emit = (event, payload) => listeners[event]?.forEach((fn) => fn(payload));
}

async function openShellPage({ overlayTitleBar = false, defaults = {} } = {}) {
  const context = await browser.newContext({ viewport: { width: 1320, height: 860 } });
  await context.addInitScript(fakeBridge, { overlayTitleBar, defaults });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
  const ed = new Editor(page, errors);
  ed.menu = async (id) => {
    await page.evaluate((i) => { window.__calls = []; window.__emit('menu', i); }, id);
    // WHY: the actions are async; two frames let their promises settle.
    await ed.frame();
  };
  ed.calls = () => page.evaluate(() => window.__calls);
  ed.answer = (cmd, ...answers) => page.evaluate(([c, a]) => { window.__answers[c] = a; }, [cmd, answers]);
  ed.title = () => page.title();
  ed.clearToast = () => page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  return ed;
}

test('shell mode marks the body, hides the file controls and keeps the usual toolbar padding on Linux', async () => {
  for (const [overlay, padding] of [[false, '16px'], [true, '84px']]) {
    const ed = await openShellPage({ overlayTitleBar: overlay });
    const look = await ed.page.evaluate(() => ({
      shell: document.body.classList.contains('shell-mode'),
      hidden: ['btn-new', 'btn-open', 'btn-save', 'btn-import-wrap', 'btn-compare', 'btn-export', 'btn-export-brief']
        .filter((id) => document.getElementById(id).offsetParent !== null),
      padding: getComputedStyle(document.querySelector('.toolbar')).paddingLeft,
    }));
    assert.deepEqual(look, { shell: true, hidden: [], padding });
    assert.deepEqual(ed.errors, []);
    await ed.close();
  }
});

test('open, save and save as go through the shell and keep the current file', async () => {
  const ed = await openShellPage();
  const text = await ed.run((m, f) => {
    m.state.project.title = 'Pet Shop';
    const t = f.serializeMarkdown();
    f.newDocument();
    return t;
  });
  await ed.run((m) => { m.viewport.tx = 50; m.viewport.scale = 2; });

  // Open: the document, a reset view, the title and a toast.
  await ed.answer('open_doc', { value: { path: '/home/u/designs/shop.md', text } });
  await ed.menu('open');
  // The shell then follows the opened file on disk.
  assert.deepEqual(await ed.calls(), [['open_doc', {}], ['follow_file', { path: '/home/u/designs/shop.md' }]]);
  assert.equal(await ed.run((m) => m.state.project.title), 'Pet Shop');
  assert.deepEqual(await ed.run((m) => ({ ...m.viewport })), { tx: 0, ty: 0, scale: 1 });
  assert.equal(await ed.title(), 'Pet Shop — shop.md — Tarvio');
  assert.equal(await ed.toast(), 'Opened shop.md');
  assert.equal(await ed.run((m, f, e) => e.currentFilePath), '/home/u/designs/shop.md');

  // Save writes the current file without asking.
  await ed.answer('save_doc', { value: '/home/u/designs/shop.md' });
  await ed.menu('save');
  const [[cmd, args]] = await ed.calls();
  assert.equal(cmd, 'save_doc');
  assert.equal(args.path, '/home/u/designs/shop.md');
  assert.equal(args.suggest, 'pet-shop.md');
  assert.equal(args.text, await ed.run((m, f) => f.serializeMarkdown()));
  // WHY: the shell writes only over the text last opened or saved.
  assert.equal(args.expect, text);
  assert.equal(await ed.toast(), 'Saved shop.md');

  // Save As always asks; the chosen file becomes current.
  await ed.answer('save_doc', { value: '/tmp/other.md' });
  await ed.menu('save_as');
  assert.equal((await ed.calls())[0][1].path, null);
  assert.equal(await ed.title(), 'Pet Shop — other.md — Tarvio');

  // Export Brief asks for a place and leaves the current file alone.
  await ed.answer('save_doc', { value: '/tmp/pet-shop-brief.md' });
  await ed.menu('export_brief');
  const [[, brief]] = await ed.calls();
  assert.equal(brief.path, null);
  assert.equal(brief.suggest, 'pet-shop-brief.md');
  assert.equal(brief.text, await ed.run((m, f) => f.serializeBrief()));
  assert.equal(await ed.toast(), 'Saved pet-shop-brief.md');
  assert.equal(await ed.title(), 'Pet Shop — other.md — Tarvio');

  // New: a blank document without a file; the next Save asks for a place.
  await ed.menu('new');
  assert.equal(await ed.title(), 'Tarvio');
  assert.equal(await ed.run((m, f, e) => e.currentFilePath), null);
  await ed.menu('save');
  assert.deepEqual((await ed.calls())[0][1].path, null);
  assert.equal((await ed.calls())[0][1].suggest, 'tarvio.md');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('the file named at start and File → Open Recent open as the current file; what the shell could not read is a toast', async () => {
  const start = { path: '/d/start.md', text: '# Start\n\n## Bucket: Zero\n' };
  const ed = await openShellPage({ defaults: { start_doc: start, load_settings: { theme: 'dark' } } });
  await ed.until(() => document.title === 'Start — start.md — Tarvio');
  assert.equal(await ed.run((m, f, e) => [e.currentFilePath, m.undoLabel(), document.documentElement.dataset.theme].join()),
    '/d/start.md,Open,dark');
  await ed.page.evaluate(() => window.__emit('open-file', { path: '/d/recent.md', text: '# Recent\n\n## Bucket: A\n' }));
  await ed.until(() => document.title === 'Recent — recent.md — Tarvio');
  assert.equal(await ed.toast(), 'Opened recent.md');
  await ed.page.evaluate(() => window.__emit('open-file', { path: '/d/gone.md', error: 'No such file or directory' }));
  await ed.until(() => document.getElementById('toast').textContent.startsWith('Open failed'));
  assert.equal(await ed.toast(), 'Open failed: gone.md: No such file or directory');
  assert.equal(await ed.title(), 'Recent — recent.md — Tarvio');
  // Undo goes back through both opens.
  await ed.run((m) => { m.undo(); m.undo(); });
  assert.equal(await ed.run((m) => m.state.project.title), '');
  await ed.menu('theme_light');
  assert.deepEqual((await ed.calls()).filter(([c]) => c === 'save_setting'), [['save_setting', { key: 'theme', value: 'light' }]]);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('File → Compare With… reads the earlier version through the shell and shows the changes', async () => {
  const ed = await openShellPage();
  await ed.answer('open_doc', { value: { path: '/d/a.md', text: '## Bucket: Zero\nposition: 0, 0\n\n## Block: A\nbucket: Zero\nposition: 40, 40\n' } });
  await ed.menu('open');
  await ed.answer('read_doc', { value: { path: '/d/old.md', text: '## Bucket: Zero\nposition: 0, 0\n\n## Block: B\nbucket: Zero\nposition: 200, 40\n' } });
  await ed.menu('compare');
  assert.deepEqual(await ed.calls(), [['read_doc', {}]]);
  await ed.page.waitForSelector('#inspector-body .change');
  assert.deepEqual(await ed.page.locator('#inspector-body .change-go').allTextContents(),
    ['= block B renamed A; > block A moved 200, 40 → 40, 40']);
  assert.equal(await ed.page.locator('#inspector-body .changes-against').textContent(), 'against old.md');
  assert.equal(await ed.title(), 'a.md — Tarvio', 'the current file stays');
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('failures and cancels leave the document and the current file as they were', async () => {
  const ed = await openShellPage();
  await ed.answer('open_doc', { value: { path: '/d/a.md', text: '## Bucket: Zero\n' } });
  await ed.menu('open');
  await ed.run((m) => m.setProjectText('title', 'Kept'));

  const cases = [
    { id: 'open', answer: { error: 'the file is not valid UTF-8 text' }, toast: 'Open failed: the file is not valid UTF-8 text' },
    {
      id: 'open', answer: { value: { path: '/d/notes.md', text: 'just words\n' } },
      toast: 'Open failed: no buckets, blocks, capabilities or flows found',
    },
    { id: 'open', answer: { value: { path: '/d/b.bin', text: 'PK\u0000\u0003' } }, toast: 'Open failed: not a text file' },
    { id: 'open', answer: { value: null }, toast: '' },
    { id: 'save', answer: { error: 'Permission denied' }, toast: 'Save failed: Permission denied' },
    { id: 'save_as', answer: { value: null }, toast: '' },
    { id: 'export_brief', answer: { error: 'No space left on device' }, toast: 'Save failed: No space left on device' },
    { id: 'no_such_item', answer: null, toast: '' },
  ];
  for (const c of cases) {
    await ed.clearToast();
    if (c.answer) await ed.answer(c.id === 'open' ? 'open_doc' : 'save_doc', c.answer);
    await ed.menu(c.id);
    assert.equal(await ed.toast(), c.toast, c.id);
    assert.equal(await ed.title(), '• Kept — a.md — Tarvio', c.id);
    assert.equal(await ed.run((m) => m.state.project.title), 'Kept', c.id);
  }
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('Ctrl+R toggles the chat from a text field and Ctrl+Shift+R reloads the page', async () => {
  const ed = await openShellPage();
  await ed.page.focus('#proj-title');
  await ed.page.keyboard.press('Control+r');
  await ed.page.waitForFunction(() => document.body.classList.contains('chat-open'));
  assert.equal(await ed.page.inputValue('#proj-title'), '');
  await ed.page.keyboard.press('Control+r');
  await ed.page.waitForFunction(() => !document.body.classList.contains('chat-open'));

  await ed.page.evaluate(() => { window.__beforeReload = true; });
  await Promise.all([ed.page.waitForEvent('load'), ed.page.keyboard.press('Control+Shift+R')]);
  assert.equal(await ed.page.evaluate(() => window.__beforeReload), undefined);
  await ed.close();
});

test('only presses of the primary button on the empty toolbar ask for a window drag', async () => {
  const ed = await openShellPage();
  const cases = [
    ['.toolbar > .spacer', 'left', true],
    ['.toolbar .wordmark', 'left', true],
    ['.toolbar > .spacer', 'right', false],
    ['#proj-title', 'left', false],
    ['#btn-add-block', 'left', false],
    ['#btn-help', 'left', false],
  ];
  for (const [selector, button, drags] of cases) {
    await ed.page.evaluate(() => { window.__calls = []; });
    const box = await ed.page.locator(selector).boundingBox();
    await ed.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await ed.page.mouse.down({ button });
    await ed.page.mouse.up({ button });
    const drag = (await ed.calls()).filter(([c]) => c === 'start_drag');
    assert.equal(drag.length, drags ? 1 : 0, `${selector} ${button}`);
  }
  await ed.close();
});

test('every command that reads the document first takes in what the focused field shows', async () => {
  const ed = await openShellPage();
  const design = '# Shapes\n\n## Bucket: Core\nposition: 40, 40\n\n## Block: Shape\nbucket: Core\nposition: 40, 200\n';
  // What each command hands on (read after it ran), or the document right after it ran.
  const cases = [
    ['save', () => window.__calls.find(([c]) => c === 'save_doc')?.[1].text],
    ['save_as', () => window.__calls.find(([c]) => c === 'save_doc')?.[1].text],
    ['export_brief', () => window.__calls.find(([c]) => c === 'save_doc')?.[1].text],
    ['new', () => window.__calls.find(([c]) => c === 'keep_recovery')?.[1].text],
    ['close', () => window.__calls.find(([c]) => c === 'save_recovery')?.[1].text],
    ['chat', () => window.__calls.find(([c]) => c === 'chat')?.[1].req.doc],
    ['tidy_layout', () => window.__tidyRead],
  ];
  for (const [id, read] of cases) {
    await ed.answer('open_doc', { value: { path: '/d/shapes.md', text: design } });
    await ed.menu('open');
    await ed.run((m, f, e) => e.select('block', m.state.blocks[0].id));
    const name = ed.page.locator('#inspector-body input[data-key="name"]');
    await name.click();
    await name.press('Control+a');
    // Typed at full speed; the last keys are on screen but their input
    // event has not run yet when the command comes in the same moment.
    await ed.page.keyboard.type('Circ');
    await ed.page.evaluate(async (cmd) => {
      window.__calls = [];
      const field = document.activeElement;
      field.value = 'Circle';
      const e = await import('/editor/index.js');
      const f = await import('/format/index.js');
      if (cmd === 'close') await window.tarvioBeforeClose();
      else if (cmd === 'chat') (await import('/chat/index.js')).sendChat('hello');
      else if (cmd === 'tidy_layout') {
        e.runCommand(cmd);
        window.__tidyRead = f.serializeMarkdown();
      } else window.__emit('menu', cmd);
    }, id);
    await ed.page.waitForFunction(`(${read})() !== undefined`);
    const text = await ed.page.evaluate(`(${read})()`);
    assert.match(text, /Circle/, id);
    assert.doesNotMatch(text, /\bCirc\b/, id);
    if (id === 'chat') await ed.page.evaluate(() => window.__emit('chat-event', { type: 'done' }));
    await ed.frame();
  }
  // The menu's keys reach the page among the typed ones (the window hands
  // them over): Ctrl+S from the name field saves once, with every letter;
  // Ctrl+Q asks the window to close.
  await ed.answer('open_doc', { value: { path: '/d/shapes.md', text: design } });
  await ed.menu('open');
  await ed.run((m, f, e) => e.select('block', m.state.blocks[0].id));
  const name = ed.page.locator('#inspector-body input[data-key="name"]');
  await name.click();
  await name.press('Control+a');
  await ed.page.evaluate(() => { window.__calls = []; });
  await ed.page.keyboard.type('Circle');
  await ed.page.keyboard.press('Control+s');
  await ed.page.keyboard.press('Control+q');
  await ed.frame();
  const calls = await ed.calls();
  assert.deepEqual(calls.map(([c]) => c).filter((c) => c !== 'save_recovery'), ['save_doc', 'close_window']);
  assert.match(calls.find(([c]) => c === 'save_doc')[1].text, /## Block: Circle\n/);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// The real desktop window under Xvfb: its size and first paint, a menu key
// reaching the page, the Edit menu on the cards and in a field, the undo
// keys in a field and on the canvas, pictures exported and the layout tidied
// from the menu bar, open and save through the native dialogs with a file
// typed into them, a name typed at full speed and saved at once, unsaved
// work that survives the program being killed, and two windows that each
// keep their own copy.
// Usage: node window.mjs <tarvio binary> <work folder>
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync, rmSync, readdirSync } from 'node:fs';
import { startSession } from './webdriver.mjs';
import { check, expect, finish } from './checks.mjs';
import { downsTo, upsTo } from './menu-table.mjs';

const [binary, work] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();
const xdo = (...args) => sh('xdotool', ...args);


/**
 * The visible top-level windows of our program, newest last (none: empty).
 * WHY: xdotool fails when it finds none, and when a window closes while it
 * walks the tree (BadWindow); a second look answers the latter.
 */
const windows = () => {
  for (let attempt = 1; ; attempt++) {
    try {
      return xdo('search', '--onlyvisible', '--classname', 'tarvio').split('\n').filter(Boolean);
    } catch (err) {
      if (attempt >= 3 || !/BadWindow/.test(String(err.stderr ?? err.message))) return [];
    }
  }
};
const geometry = (id) => Object.fromEntries(
  sh('xdotool', 'getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));

/** Waits for a window other than the main one (a dialog) and gives it the keyboard. */
async function dialog(mainId) {
  for (let i = 0; i < 100; i++) {
    const other = windows().find((id) => id !== mainId);
    if (other) {
      xdo('windowfocus', '--sync', other);
      // WHY: the dialog takes keys only once it has drawn itself.
      await sleep(800);
      return other;
    }
    await sleep(100);
  }
  throw new Error('no dialog appeared');
}

/** Types a full path into a file dialog and confirms it. */
async function typePath(path, { saving }) {
  if (saving) {
    xdo('key', 'ctrl+a');
  } else {
    // WHY: the open dialog's location field opens on ctrl+L.
    xdo('key', 'ctrl+l');
    await sleep(500);
  }
  xdo('type', '--delay', '5', path);
  await sleep(200);
  xdo('key', 'Return');
}

/** RGB of one screen pixel from a screenshot. */
function pixel(shot, x, y) {
  const out = sh('convert', shot, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:');
  return out.split(',').map(Number);
}

mkdirSync(work, { recursive: true });

await check('without a display the program stops with its message and a failure status', async () => {
  const { DISPLAY, WAYLAND_DISPLAY, ...env } = process.env;
  const run = spawnSync(binary, [], { env, encoding: 'utf8', timeout: 20000 });
  expect(run.status === 1, `status ${run.status}`);
  expect(run.stderr.startsWith('error while running Tarvio: '), `stderr ${run.stderr}`);
  const version = spawnSync(binary, ['--version'], { encoding: 'utf8' });
  const { version: npmVersion } = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));
  expect(version.stdout === `Tarvio ${npmVersion}\n`, `--version printed ${version.stdout}`);
});

let page;
try {
  page = await startSession(binary);
} catch (err) {
  finish(`the window starts under WebDriver\n  ${err}`);
}
try {
  await page.until(() => document.getElementById('hint')?.textContent.length > 0 && document.readyState === 'complete', 'the page');
  const [mainId] = windows();

  await check('the window opens at 1320 x 860 with the page painted in it', async () => {
    const g = geometry(mainId);
    expect(g.WIDTH === 1320 && g.HEIGHT === 860, `window is ${g.WIDTH} x ${g.HEIGHT}`);
    const inner = await page.run(() => {
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      return { w: innerWidth, h: innerHeight, canvasX: canvas.x, canvasY: canvas.y,
        shell: document.body.classList.contains('shell-mode'), title: document.title };
    });
    expect(inner.w === 1320, `page is ${inner.w} wide`);
    expect(inner.shell && inner.title === 'Tarvio', JSON.stringify(inner));
    await sleep(500);
    // WHY: SHOT_DIR keeps the screenshot for a person to look at.
    const shot = `${process.env.SHOT_DIR || work}/window.png`;
    sh('import', '-window', 'root', shot);
    const top = g.Y + (860 - inner.h);  // the menu bar sits above the page
    // The toolbar's empty middle is white; the blank document's bucket "Zero"
    // sits at (40, 40) of the canvas with its coloured header.
    const toolbar = pixel(shot, g.X + 700, top + 30);
    expect(toolbar.every((c) => c >= 245), `toolbar pixel ${toolbar}`);
    const header = pixel(shot, g.X + inner.canvasX + 40 + 60, top + inner.canvasY + 40 + 12);
    expect(header[0] > header[2] + 40 && header[0] > 180, `bucket header pixel ${header}`);
    const canvas = pixel(shot, g.X + inner.canvasX + 400, top + inner.canvasY + 400);
    expect(canvas.every((c) => c >= 215), `canvas pixel ${canvas}`);
  });

  await check('the bridge answers commands, and only the embedded page is ever shown', async () => {
    const answers = await page.run(async () => {
      const outcome = (p) => p.then((value) => ({ value }), (error) => ({ error }));
      return {
        claude: typeof (await outcome(window.tarvioShell.invoke('claude_available'))).value,
        badArgs: await outcome(window.tarvioShell.invoke('save_doc', { text: 5 })),
        unknown: await outcome(window.tarvioShell.invoke('format_disk', {})),
      };
    });
    expect(answers.claude === 'boolean', JSON.stringify(answers));
    expect(answers.badArgs.error === 'invalid arguments for command save_doc: `text` must be a string, not a number',
      JSON.stringify(answers.badArgs));
    expect(answers.unknown.error === 'unknown command format_disk', JSON.stringify(answers.unknown));
    await page.run(() => { window.__stay = 1; location.href = 'http://127.0.0.1:9/'; });
    await sleep(700);
    const still = await page.run(() => [location.href, window.__stay]);
    expect(still[0] === 'tarvio://app/index.html' && still[1] === 1, `the page became ${still}`);
  });

  await check('ctrl+n reaches the page as File → New, and so does the menu\'s item', async () => {
    const clear = () => { document.getElementById('toast').textContent = ''; };
    await page.run(() => { window.__seen = []; window.tarvioShell.listen('menu', (id) => window.__seen.push(id)); });
    await page.run(clear);
    xdo('windowfocus', '--sync', mainId);
    xdo('key', 'ctrl+n');
    await page.until(() => document.getElementById('toast').textContent === 'New document', 'the toast');
    await page.run(clear);
    // File is the second menu.
    await menuItem(1, ...downsTo('File', 'New'));
    const seen = await page.until(() => document.getElementById('toast').textContent === 'New document' && window.__seen.join(), 'the menu item');
    expect(seen === 'new', `menu events ${seen}`);
  });

  await check('the usual editing keys work in the page\'s text fields', async () => {
    await page.run(() => { const f = document.getElementById('proj-title'); f.value = ''; f.focus(); });
    xdo('windowfocus', '--sync', mainId);
    xdo('type', '--delay', '20', 'Shop');
    xdo('key', 'ctrl+a', 'ctrl+x');
    await page.until(() => document.getElementById('proj-title').value === '', 'the cut');
    xdo('key', 'ctrl+v', 'ctrl+v');
    await page.until(() => document.getElementById('proj-title').value === 'ShopShop', 'the pastes');
  });

  /** Opens the menu bar's submenu number `menu` (0 is the first) from the keyboard and picks an item by keys. */
  async function menuItem(menu, ...keys) {
    xdo('windowfocus', '--sync', mainId);
    xdo('key', 'F10');
    await sleep(300);
    for (let i = 0; i < menu; i++) xdo('key', 'Right');
    await sleep(300);
    for (const key of keys) xdo('key', key);
    await sleep(200);
    xdo('key', 'Return');
  }

  await check('Edit → Copy, Paste and Select All act on the cards when no text field has the focus', async () => {
    // Edit is the third menu.
    const menu = async (label) => {
      await menuItem(2, ...downsTo('Edit', label));
      await sleep(300);
    };
    const EDIT = { copy: 'Copy', paste: 'Paste', selectAll: 'Select All' };
    await page.run(async () => {
      const f = await import('./format/index.js');
      const m = await import('./model/index.js');
      f.applyDocument('## Block: Customer\nposition: 300, 80\n\n## Block: Order\nposition: 300, 280\nprops:\n- buyer: struct(Customer)\n');
      document.activeElement?.blur();
      m.setSelection([]);
    });
    await menu(EDIT.selectAll);
    const all = await page.until(async () => (await import('./model/index.js')).selection.length, 'every card selected');
    expect(all === 3, `selected ${all}`);
    await page.run(async () => {
      const m = await import('./model/index.js');
      m.setSelection(m.state.blocks.map((b) => ({ kind: 'block', id: b.id })));
    });
    await menu(EDIT.copy);
    const copied = await page.until(() => document.getElementById('toast').textContent === 'Copied 2 cards', 'the copy');
    expect(copied, 'copied');
    await page.run(async () => (await import('./editor/index.js')).runCommand('new'));
    await menu(EDIT.paste);
    const pasted = await page.until(async () => {
      const m = await import('./model/index.js');
      const [customer, order] = m.state.blocks;
      return m.state.blocks.length === 2 && [customer.name, order.name, order.props[0].refId === customer.id, m.selection.length];
    }, 'the paste');
    expect(JSON.stringify(pasted) === '["Customer","Order",true,2]', JSON.stringify(pasted));
    // The keys do the same on the canvas.
    xdo('windowfocus', '--sync', mainId);
    xdo('key', 'ctrl+a', 'ctrl+c');
    await page.until(() => document.getElementById('toast').textContent === 'Copied 3 cards', 'the copy by keys');
    xdo('key', 'ctrl+v');
    const again = await page.until(async () => {
      const m = await import('./model/index.js');
      return m.state.blocks.length === 4 && [...m.state.packages, ...m.state.blocks].map((r) => r.name).join();
    }, 'the paste by keys');
    expect(again === 'Zero,Zero2,Customer,Order,Customer2,Order2', again);
    // In a text field the same items edit its text, as before.
    await page.run(() => { const f = document.getElementById('proj-title'); f.value = 'Shop'; f.focus(); f.select(); });
    await menu(EDIT.copy);
    await page.run(() => { const f = document.getElementById('proj-title'); f.setSelectionRange(4, 4); });
    await menu(EDIT.paste);
    await page.until(() => document.getElementById('proj-title').value === 'ShopShop', 'the text pasted into the field');
    const still = await page.run(async () => (await import('./model/index.js')).state.blocks.length);
    expect(still === 4, `the field's paste added cards: ${still}`);
    await page.run(async () => {
      document.activeElement?.blur();
      (await import('./editor/index.js')).runCommand('new');
    });
  });

  await check('ctrl+z undoes typing in a field, and the document from the canvas', async () => {
    await page.run(() => { const f = document.getElementById('proj-title'); f.value = ''; f.focus(); });
    xdo('windowfocus', '--sync', mainId);
    xdo('type', '--delay', '20', 'Shop');
    await page.until(() => document.title === '• Shop — Tarvio' && document.getElementById('proj-title').value === 'Shop', 'typed');
    xdo('key', 'ctrl+z');
    await page.until(() => document.getElementById('proj-title').value === '', 'the field\'s undo');
    xdo('key', 'ctrl+shift+z');
    await page.until(() => document.getElementById('proj-title').value === 'Shop', 'the field\'s redo');
    await page.run(() => document.activeElement.blur());
    xdo('key', 'b');
    await page.until(() => document.activeElement?.dataset?.key === 'name', 'a new block');
    xdo('key', 'Escape', 'ctrl+z');
    const undone = await page.until(async () => {
      const m = await import('./model/index.js');
      return m.state.blocks.length === 0 && m.state.project.title;
    }, 'the document\'s undo');
    expect(undone === 'Shop', `title ${undone}`);
  });

  await check('File → Export SVG… and Export PNG… save pictures of the design through the native dialog', async () => {
    const box = await page.run(async (text) => {
      (await import('./format/index.js')).applyDocument(text);
      return (await import('./editor/index.js')).designSvg().box;
    }, readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8'));
    for (const [label, file] of [['Export SVG\u2026', 'picture.svg'], ['Export PNG\u2026', 'picture.png']]) {
      await menuItem(1, ...upsTo('File', label));
      await dialog(mainId);
      await typePath(`${work}/${file}`, { saving: true });
      const toast = await page.until((name) => document.getElementById('toast').textContent === `Saved ${name}` && name, 'the saved picture', file);
      expect(toast === file, `toast for ${file}`);
    }
    const svg = readFileSync(`${work}/picture.svg`, 'utf8');
    expect(svg.startsWith('<?xml') && svg.includes('>Drawing</text>') && svg.trimEnd().endsWith('</svg>'), 'the SVG holds the design');
    const png = readFileSync(`${work}/picture.png`);
    const size = [png.readUInt32BE(16), png.readUInt32BE(20)];
    expect(png.subarray(1, 4).toString() === 'PNG' && size[0] === box.w * 2 && size[1] === box.h * 2,
      `the PNG is ${size} for a picture of ${box.w} x ${box.h}`);
  });

  await check('Edit → Tidy layout lays the design out with the engine from the program\'s own page files', async () => {
    await menuItem(2, ...upsTo('Edit', 'Tidy layout'));
    const label = await page.until(async () => (await import('./model/index.js')).undoLabel() === 'Tidy layout' && 'tidied', 'the layout');
    expect(label === 'tidied', 'one Tidy layout step');
    await sleep(300);
    // WHY: SHOT_DIR keeps the screenshot for a person to look at.
    sh('import', '-window', 'root', `${process.env.SHOT_DIR || work}/tidied.png`);
  });

  await check('open and save through the native dialogs', async () => {
    const source = `${work}/in.md`;
    const text = await page.run(async () => {
      const m = await import('./model/index.js');
      const f = await import('./format/index.js');
      m.state.project.title = 'Window Test';
      const t = f.serializeMarkdown();
      f.newDocument();
      return t;
    });
    writeFileSync(source, text);
    xdo('windowfocus', '--sync', mainId);
    xdo('key', 'ctrl+o');
    await dialog(mainId);
    await typePath(source, { saving: false });
    const opened = await page.until(() => document.title === 'Window Test — in.md — Tarvio' && document.getElementById('toast').textContent, 'the opened file');
    // The toast counts the design's problems when it has any.
    expect(/^Opened in\.md( · \d+ problems?)?$/.test(opened), `toast ${opened}`);
    // WHY: the shell sets the title bar from the page's title a moment later.
    let bar = '';
    for (let i = 0; i < 50 && bar !== 'Window Test — in.md — Tarvio'; i++) {
      bar = xdo('getwindowname', mainId);
      await sleep(100);
    }
    expect(bar === 'Window Test — in.md — Tarvio', `the title bar names the project and the file: ${bar}`);

    const target = `${work}/out.md`;
    xdo('windowfocus', '--sync', mainId);
    xdo('key', 'ctrl+shift+s');
    await dialog(mainId);
    await typePath(target, { saving: true });
    const saved = await page.until(() => document.title === 'Window Test — out.md — Tarvio' && document.getElementById('toast').textContent, 'the saved file');
    expect(saved === 'Saved out.md', `toast ${saved}`);
    expect(existsSync(target) && readFileSync(target, 'utf8') === text, 'out.md holds the document');
  });

  await check('a name typed at full speed and saved at once is saved whole', async () => {
    await page.run(async () => {
      const f = await import('./format/index.js');
      const e = await import('./editor/index.js');
      f.applyDocument('# Typed\n\n## Bucket: Core\nposition: 40, 40\n\n## Block: Shape\nbucket: Core\nposition: 300, 80\n');
      const m = await import('./model/index.js');
      e.select('block', m.state.blocks[0].id);
      e.flushViews();
      const name = document.querySelector('#inspector-body input[data-key="name"]');
      name.focus();
      name.select();
      document.getElementById('toast').textContent = '';
    });
    xdo('windowfocus', '--sync', mainId);
    xdo('type', '--delay', '0', 'CircleOfLife');
    xdo('key', 'ctrl+s');
    await page.until(() => document.getElementById('toast').textContent === 'Saved out.md', 'the save');
    const saved = readFileSync(`${work}/out.md`, 'utf8');
    expect(saved.startsWith('# Typed\n'), 'the save wrote this design');
    expect(saved.includes('## Block: CircleOfLife\n'), `the file holds ${saved.match(/## Block: .*/)}`);
    const shown = await page.run(() => document.querySelector('#inspector-body input[data-key="name"]').value);
    expect(shown === 'CircleOfLife', `the field shows ${shown}`);
  });
} finally {
  await page.close();
}

const stateFolder = `${process.env.HOME}/.local/state/tarvio`;

/** The texts of the windows' recovery copies. */
const windowCopies = () => {
  try {
    return readdirSync(`${stateFolder}/windows`).filter((f) => f.endsWith('.md'))
      .map((f) => readFileSync(`${stateFolder}/windows/${f}`, 'utf8'));
  } catch {
    return [];
  }
};

/** Waits until `test(copies)` holds for the windows' copies; answers them. */
async function copiesUntil(test) {
  for (let i = 0; i < 100 && !test(windowCopies()); i++) await sleep(100);
  return windowCopies();
}

const pageReady = () => document.getElementById('hint')?.textContent.length > 0 && document.readyState === 'complete';

/** The pid of the program a WebDriver session started (the newest one of ours). */
const programPid = () => sh('pgrep', '-n', '-f', `^${binary} --automation`);

await check('quitting right after an edit keeps it in the recovery copy', async () => {
  rmSync(stateFolder, { recursive: true, force: true });
  const session = await startSession(binary);
  try {
    await session.until(() => document.getElementById('hint')?.textContent.length > 0, 'the page');
    const pid = Number(programPid());
    const [id] = windows();
    await session.run(async () => {
      const m = await import('./model/index.js');
      m.addBlock('LastMoment', 100, 100);
      document.getElementById('proj-title').focus();
    });
    // Typed at full speed, and Quit at once: the copy holds every letter.
    xdo('windowfocus', '--sync', id);
    xdo('type', '--delay', '0', 'QuickTitle');
    xdo('key', 'ctrl+q');
    for (let i = 0; i < 100; i++) {
      try { process.kill(pid, 0); } catch { break; }
      await sleep(50);
    }
    const [copy = ''] = windowCopies();
    expect(copy.includes('## Block: LastMoment'), 'the copy holds the last edit');
    expect(copy.startsWith('# QuickTitle\n'), `the copy's title is ${copy.split('\n')[0]}`);
  } finally {
    await session.close();
  }
});

await check('unsaved work survives the program being killed, and comes back with a toast', async () => {
  rmSync(stateFolder, { recursive: true, force: true });
  const first = await startSession(binary);
  let pid;
  try {
    await first.until(() => document.getElementById('hint')?.textContent.length > 0, 'the page');
    await first.run(async () => {
      const m = await import('./model/index.js');
      m.transact('Add block', () => { m.addBlock('Survivor', 300, 200); m.setProjectText('title', 'Kept'); });
    });
    const copies = await copiesUntil((c) => c.some((t) => t.includes('## Block: Survivor')));
    expect(copies.length === 1, `${copies.length} copies`);
    pid = programPid();
    process.kill(Number(pid), 'SIGKILL');
  } finally {
    await first.close();
  }
  const again = await startSession(binary);
  try {
    const back = await again.until(async () => {
      const m = await import('./model/index.js');
      return m.state.blocks.some((b) => b.name === 'Survivor')
        && [document.getElementById('toast').textContent, document.title, document.getElementById('proj-title').value];
    }, 'the recovered document');
    expect(back[0] === 'Recovered unsaved changes' && back[1] === '• Kept — Tarvio' && back[2] === 'Kept', JSON.stringify(back));
    // New, then undo, brings it back again; a new blank document leaves no copy.
    await again.run(async () => (await import('./editor/index.js')).runCommand('new'));
    await again.until(() => document.title === 'Tarvio', 'the blank document');
    expect((await copiesUntil((c) => c.length === 0)).length === 0, 'a clean document keeps no copy');
    await again.run(async () => (await import('./editor/index.js')).runCommand('undo'));
    await again.until(async () => (await import('./model/index.js')).state.blocks.some((b) => b.name === 'Survivor'), 'undo of New');
  } finally {
    await again.close();
    // WHY: the next suite starts with no recovered work.
    rmSync(stateFolder, { recursive: true, force: true });
  }
});
await check('two windows keep a copy each; the copies of gone windows come back at the next start', async () => {
  rmSync(stateFolder, { recursive: true, force: true });
  const sessions = [];
  try {
    const first = await startSession(binary);
    sessions.push(first);
    await first.until(pageReady, 'the first window');
    const firstPid = Number(programPid());
    await first.run(async () => {
      const m = await import('./model/index.js');
      m.transact('Add block', () => { m.addBlock('FirstWork', 300, 200); m.setProjectText('title', 'First'); });
    });
    await copiesUntil((c) => c.some((t) => t.includes('FirstWork')));

    // Started while the first has unsaved work: blank, and the first's copy stays the first's.
    const second = await startSession(binary);
    sessions.push(second);
    await second.until(pageReady, 'the second window');
    const secondPid = Number(programPid());
    await sleep(500);
    const blank = await second.run(async () => [document.title, (await import('./model/index.js')).state.blocks.length,
      document.querySelectorAll('#inspector-body .recovered').length]);
    expect(JSON.stringify(blank) === '["Tarvio",0,0]', `the second window shows ${JSON.stringify(blank)}`);
    await second.run(async () => {
      const m = await import('./model/index.js');
      m.transact('Add block', () => { m.addBlock('SecondWork', 300, 200); m.setProjectText('title', 'Second'); });
    });
    const both = await copiesUntil((c) => c.length === 2 && c.some((t) => t.includes('SecondWork')));
    expect(both.length === 2 && both.some((t) => t.includes('FirstWork')), `copies: ${both.map((t) => t.split('\n')[0])}`);
    const firstStill = await first.run(async () => (await import('./model/index.js')).state.blocks.map((b) => b.name).join());
    expect(firstStill === 'FirstWork', `the first window holds ${firstStill}`);

    // The first is killed, the second quits: the next window opens the
    // newest copy and offers the other.
    process.kill(firstPid, 'SIGKILL');
    const secondId = windows().at(-1);
    xdo('windowfocus', '--sync', secondId);
    xdo('key', 'ctrl+q');
    for (let i = 0; i < 100; i++) {
      try { process.kill(secondPid, 0); } catch { break; }
      await sleep(50);
    }
    const third = await startSession(binary);
    sessions.push(third);
    const back = await third.until(async () => {
      const m = await import('./model/index.js');
      const rows = [...document.querySelectorAll('#inspector-body .recovered-name')].map((r) => r.textContent);
      return rows.length > 0 && [m.state.blocks.map((b) => b.name).join(), rows.join(), document.getElementById('toast').textContent];
    }, 'the recovered designs');
    expect(JSON.stringify(back) === '["SecondWork","First","Recovered unsaved changes · 1 unsaved design in the project panel"]',
      JSON.stringify(back));
    await third.run(() => document.querySelector('#inspector-body .recovered-open').click());
    const opened = await third.until(async () => (await import('./model/index.js')).state.blocks.some((b) => b.name === 'FirstWork')
      && document.title, 'the first window\'s design');
    // Unsaved and without a file: the title names the recovered design's project.
    const firstTitle = back[1];
    expect(opened === `• ${firstTitle} — Tarvio`, `title ${opened}`);
  } finally {
    for (const s of sessions) await s.close();
    rmSync(stateFolder, { recursive: true, force: true });
  }
});
finish();

// The desktop window and design files, under Xvfb: `tarvio FILE` opens FILE
// (or says why not), the title names the project and the file, File → Open
// Recent lists what the window opened, newest first, from the desktop's own
// recently used files, and the look (View → Dark Theme, or the desktop's
// dark preference) with screenshots of both.
// Usage: node files.mjs <tarvio binary> <work folder>
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { startSession } from './webdriver.mjs';
import { check, expect, finish } from './checks.mjs';
import { downsTo } from './menu-table.mjs';

const [binary, work] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();
const xdo = (...args) => sh('xdotool', ...args);
/** The visible windows of our program, newest last (none: xdotool fails, and the list is empty). */
const windows = () => {
  try {
    return xdo('search', '--onlyvisible', '--classname', 'tarvio').split('\n').filter(Boolean);
  } catch {
    return [];
  }
};
const shots = process.env.SHOT_DIR || work;

mkdirSync(work, { recursive: true });
const sketch = readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8');
const fileA = `${work}/alpha.md`;
const fileB = `${work}/beta.md`;
writeFileSync(fileA, sketch.replace('# Sketch Pad', '# Alpha Pad'));
writeFileSync(fileB, sketch.replace('# Sketch Pad', '# Beta Pad'));
const recentList = `${process.env.HOME}/.local/share/recently-used.xbel`;

/** A window on `args`; `fn(page, windowId)` runs in it, and the window goes after. */
async function withWindow(options, fn) {
  const page = await startSession(binary, options);
  try {
    await page.until(() => document.getElementById('hint')?.textContent.length > 0 && document.readyState === 'complete', 'the page');
    // The newest window: a closing one may linger a moment.
    const id = windows().at(-1);
    return await fn(page, id);
  } finally {
    await page.close();
    // WHY: the next window must be the only one xdotool finds.
    for (let i = 0; i < 100 && windows().length > 0; i++) await sleep(100);
  }
}

/** What the page shows: the project's title, the page title, the toast, the last undo step. */
const shown = (page) => page.run(async () => ({
  project: (await import('./model/index.js')).state.project.title,
  title: document.title,
  toast: document.getElementById('toast').textContent,
  undo: (await import('./model/index.js')).undoLabel(),
}));

/** Opens the menu bar's submenu number `menu` from the keyboard and presses `keys` in it. */
async function menuKeys(id, menu, ...keys) {
  xdo('windowfocus', '--sync', id);
  xdo('key', 'F10');
  await sleep(300);
  for (let i = 0; i < menu; i++) xdo('key', 'Right');
  await sleep(300);
  for (const key of keys) {
    xdo('key', key);
    await sleep(250);
  }
}

await check('`tarvio FILE` opens FILE, and the title bar names the project, the file and the program', async () => {
  await withWindow({ args: [fileA] }, async (page, id) => {
    const seen = await page.until(async () => {
      const m = await import('./model/index.js');
      return m.state.project.title === 'Alpha Pad' && document.title;
    }, 'the opened file');
    expect(seen === 'Alpha Pad — alpha.md — Tarvio', `page title ${seen}`);
    const s = await shown(page);
    expect(/^Opened alpha\.md/.test(s.toast) && s.undo === 'Open', JSON.stringify(s));
    let bar = '';
    for (let i = 0; i < 50 && bar !== 'Alpha Pad — alpha.md — Tarvio'; i++) {
      bar = xdo('getwindowname', id);
      await sleep(100);
    }
    expect(bar === 'Alpha Pad — alpha.md — Tarvio', `title bar ${bar}`);
    await page.run(async () => (await import('./model/index.js')).setProjectText('title', 'Renamed'));
    await page.until(() => document.title === '• Renamed — alpha.md — Tarvio', 'the title after an edit');
    // Save writes FILE without asking: the command line chose it.
    await page.run(async () => (await import('./editor/index.js')).runCommand('save'));
    await page.until(() => document.title === 'Renamed — alpha.md — Tarvio', 'saved');
    expect(readFileSync(fileA, 'utf8').startsWith('# Renamed\n'), 'alpha.md was written');
  });
});

await check('a FILE that cannot be read leaves the blank document, with the error in a toast', async () => {
  // WHY: a window closed by the test driver may leave a recovery copy, which would open instead of the blank document.
  rmSync(`${process.env.HOME}/.local/state/tarvio`, { recursive: true, force: true });
  await withWindow({ args: [`${work}/missing.md`] }, async (page) => {
    const toast = await page.until(() => document.getElementById('toast').textContent.startsWith('Open failed') && document.getElementById('toast').textContent, 'the toast');
    expect(toast === 'Open failed: missing.md: No such file or directory', toast);
    const s = await shown(page);
    expect(s.project === '' && s.title === 'Tarvio' && s.undo === null, JSON.stringify(s));
  });
});

await check('File → Open Recent lists the files the window opened, newest first, and opens the one picked', async () => {
  await withWindow({ args: [fileB] }, async (page) => {
    await page.until(async () => (await import('./model/index.js')).state.project.title === 'Beta Pad', 'beta.md');
  });
  // WHY: GTK writes the desktop's list a moment after it learns of a file.
  for (let i = 0; i < 50 && !(existsSync(recentList) && readFileSync(recentList, 'utf8').includes('beta.md')); i++) await sleep(100);
  const xbel = readFileSync(recentList, 'utf8');
  expect(xbel.includes(`file://${fileA}`) && xbel.includes(`file://${fileB}`), 'both files are in the desktop\'s list');
  const titleOf = (path) => readFileSync(path, 'utf8').split('\n')[0].slice(2);
  for (const [downs, project, file] of [[0, titleOf(fileB), 'beta.md'], [1, titleOf(fileA), 'alpha.md']]) {
    await withWindow({}, async (page, id) => {
      // File is the second menu; Right opens Open Recent's list on its first file.
      await menuKeys(id, 1, ...downsTo('File', 'Open Recent'), 'Right', ...Array(downs).fill('Down'), 'Return');
      const title = await page.until(async (want) => (await import('./model/index.js')).state.project.title === want && document.title, file, project);
      expect(title === `${project} — ${file} — Tarvio`, `title ${title}`);
      const s = await shown(page);
      expect(s.toast.startsWith(`Opened ${file}`) && s.undo === 'Open', JSON.stringify(s));
    });
  }
});

/** The colour of the canvas's ground in a screenshot of the window, as [r, g, b]. */
async function groundPixel(page, name) {
  const shot = `${shots}/window-${name}.png`;
  await sleep(600);
  sh('import', '-window', 'root', shot);
  // A spot near the canvas's bottom right that no control over the canvas
  // (the zoom control, the hint line) covers: the ground shows there.
  const box = await page.run(() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    const x = r.x + r.width - 30;
    let y = r.y + r.height - 40;
    while (y > r.y && document.elementFromPoint(x, y) !== canvas) y -= 10;
    return { x, y, h: innerHeight };
  });
  const id = windows().at(-1);
  const g = Object.fromEntries(sh('xdotool', 'getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')));
  const top = Number(g.Y) + (860 - box.h);
  const x = Number(g.X) + Math.round(box.x);
  const y = top + Math.round(box.y);
  return sh('convert', shot, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:')
    .split(',').map(Number);
}

await check('View → Dark Theme darkens the window and is kept for the next start; System Theme goes back', async () => {
  await withWindow({ args: [fileB] }, async (page, id) => {
    await page.until(async () => (await import('./model/index.js')).state.project.title === 'Beta Pad', 'beta.md');
    const light = await groundPixel(page, 'light');
    expect(light.every((c) => c > 200), `light ground ${light}`);
    // View is the fourth menu.
    await menuKeys(id, 3, ...downsTo('View', 'Dark Theme'), 'Return');
    await page.until(() => document.documentElement.dataset.theme === 'dark', 'the dark look');
    const dark = await groundPixel(page, 'dark');
    expect(dark.every((c) => c < 60), `dark ground ${dark}`);
  });
  const kept = JSON.parse(readFileSync(`${process.env.HOME}/.config/tarvio/settings.json`, 'utf8'));
  expect(kept.theme === 'dark', JSON.stringify(kept));
  await withWindow({}, async (page, id) => {
    await page.until(() => document.documentElement.dataset.theme === 'dark', 'the kept dark look');
    await menuKeys(id, 3, ...downsTo('View', 'System Theme'), 'Return');
    await page.until(() => document.documentElement.dataset.theme === 'light', 'the system\'s look again');
  });
});

await check('with the desktop\'s dark preference the window follows it', async () => {
  await withWindow({ env: { GTK_THEME: 'Adwaita:dark' } }, async (page) => {
    const look = await page.until(() => document.documentElement.dataset.theme === 'dark' && 'dark', 'the desktop\'s dark look');
    expect(look === 'dark', look);
  });
});

finish();

// The installed desktop window under Xvfb: `tarvio` from the installed paths
// becomes the installed window program and shows the page built into it.
// Usage: node window.mjs <installed tarvio> <installed window program> <work folder>
import { execFileSync } from 'node:child_process';
import { readlinkSync } from 'node:fs';
import { startSession } from '../window/webdriver.mjs';
import { check, expect, finish } from '../window/checks.mjs';

const [binary, desktop, work] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sh = (cmd, ...args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim();

/** RGB of one screen pixel of a screenshot. */
function pixel(shot, x, y) {
  const fx = (c) => `%[fx:int(255*p{${x},${y}}.${c})]`;
  return sh('convert', shot, '-format', `${fx('r')},${fx('g')},${fx('b')}`, 'info:').split(',').map(Number);
}

let page;
try {
  page = await startSession(binary);
} catch (err) {
  finish(`the installed window starts under WebDriver\n  ${err}`);
}
try {
  await page.until(() => document.getElementById('hint')?.textContent.length > 0 && document.readyState === 'complete', 'the page');

  await check('`tarvio` became the installed window program', async () => {
    const pid = sh('pgrep', '-n', '-f', `^${binary} --automation`);
    const program = readlinkSync(`/proc/${pid}/exe`);
    expect(program === desktop, `the window runs ${program}`);
  });

  await check('the window shows the built-in page with the blank design painted', async () => {
    const inner = await page.run(() => {
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      return { h: innerHeight, canvasX: canvas.x, canvasY: canvas.y, title: document.title,
        shell: document.body.classList.contains('shell-mode'), url: location.href };
    });
    expect(inner.shell && inner.title === 'Tarvio' && inner.url === 'tarvio://app/index.html', JSON.stringify(inner));
    const [id] = sh('xdotool', 'search', '--onlyvisible', '--classname', 'tarvio').split('\n');
    const g = Object.fromEntries(sh('xdotool', 'getwindowgeometry', '--shell', id).split('\n')
      .map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    await sleep(500);
    // WHY: SHOT_DIR keeps the screenshot for a person to look at.
    const shot = `${process.env.SHOT_DIR || work}/installed-window.png`;
    sh('import', '-window', 'root', shot);
    // The blank document's bucket "Zero" sits at (40, 40) of the canvas with
    // its coloured header; the menu bar sits above the page.
    const top = g.Y + (g.HEIGHT - inner.h);
    const header = pixel(shot, g.X + inner.canvasX + 100, top + inner.canvasY + 52);
    expect(header[0] > header[2] + 40 && header[0] > 180, `bucket header pixel ${header}`);
  });
} finally {
  await page.close();
}
finish();

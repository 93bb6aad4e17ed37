// Shared helpers of the editor's browser tests: one served page per test,
// model access through the page's own modules, and pointer moves in world
// coordinates.

import { launch } from './support/browser.js';
import { serveDir } from './support/static-server.js';
import { fileURLToPath } from 'node:url';

const PAGE_DIR = fileURLToPath(new URL('../../page', import.meta.url));

/** Starts the server and the browser once for a test file. */
export async function startEditor() {
  const server = await serveDir(PAGE_DIR);
  const browser = await launch();
  return {
    /** A fresh page at the start-up state, with page errors collected. */
    async open() {
      const context = await browser.newContext({ viewport: { width: 1320, height: 860 }, acceptDownloads: true });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // WHY: a view that fails to rebuild reports on the console and the page goes on.
      // (The chat's bridge probe fails here on purpose: no bridge runs.)
      page.on('console', (m) => {
        if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(`console: ${m.text()}`);
      });
      await page.goto(`${server.url}/index.html`);
      await page.waitForFunction(() => document.getElementById('hint')?.textContent.length > 0);
      return new Editor(page, errors);
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export class Editor {
  constructor(page, errors) {
    this.page = page;
    this.errors = errors;
  }

  /**
   * Runs `fn(m, f, e)` in the page with the model, format and editor modules
   * (the very instances the page uses); `arg` is passed as the fourth value.
   */
  run(fn, arg) {
    return this.page.evaluate(async ([src, a]) => {
      const m = await import('/model/index.js');
      const f = await import('/format/index.js');
      const e = await import('/editor/index.js');
      return new Function('m', 'f', 'e', 'arg', `return (${src})(m, f, e, arg);`)(m, f, e, a);
    }, [fn.toString(), arg]);
  }

  /** Runs `fn` as `run` does until it answers a truthy value (events arrive asynchronously). */
  async until(fn, arg, timeoutMs = 5000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.run(fn, arg);
      if (value || Date.now() > end) return value;
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  /** The document as plain data (ids included). */
  doc() {
    return this.run((m) => JSON.parse(JSON.stringify({
      project: m.state.project,
      packages: m.state.packages.map(({ extras, ...p }) => p),
      blocks: m.state.blocks.map(({ extras, ...b }) => b),
      capabilities: m.state.capabilities.map(({ extras, ...c }) => c),
      implementations: m.state.implementations,
      flows: m.state.flows,
      selected: m.selected,
      ui: { ...m.ui, collapsed: [...m.ui.collapsed] },
      view: m.viewport,
    })));
  }

  /** Replaces the document with the one a markdown text describes, as a file import would. */
  load(text) {
    return this.run((m, f, e, t) => { f.applyDocument(t); }, text);
  }

  /** Opens the toolbar's export menu and picks `item` (#btn-export, …); answers the download. */
  async exportDownload(item) {
    await this.page.click('#btn-export-menu');
    const [download] = await Promise.all([this.page.waitForEvent('download'), this.page.click(item)]);
    return download;
  }

  /** Client (page) coordinates of a world point on the canvas. */
  async client(wx, wy) {
    const box = await this.page.locator('#canvas').boundingBox();
    const v = await this.run((m) => ({ ...m.viewport }));
    return { x: box.x + wx * v.scale + v.tx, y: box.y + wy * v.scale + v.ty };
  }

  /** Presses at world point a, moves to b in a few steps, releases. */
  async dragWorld(a, b, { button = 'left' } = {}) {
    const p = await this.client(a.x, a.y);
    const q = await this.client(b.x, b.y);
    const mouse = this.page.mouse;
    await mouse.move(p.x, p.y);
    await mouse.down({ button });
    await mouse.move((p.x + q.x) / 2, (p.y + q.y) / 2, { steps: 3 });
    await mouse.move(q.x, q.y, { steps: 3 });
    await mouse.up({ button });
  }

  async clickWorld(x, y) {
    const p = await this.client(x, y);
    await this.page.mouse.click(p.x, p.y);
  }

  /** A node's card rectangle in world units, by name. */
  rect(name) {
    return this.run((m, f, e, n) => import('/canvas/index.js').then((c) => {
      for (const [kind, list] of [['block', m.state.blocks], ['capability', m.state.capabilities], ['package', m.state.packages]]) {
        const node = list.find((x) => x.name === n);
        if (node) return c.nodeRect(kind, node.id);
      }
      return null;
    }), name);
  }

  toast() {
    return this.page.locator('#toast').textContent();
  }

  /** Waits for the next painted frame (badge rectangles are laid out when painting). */
  frame() {
    return this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }

  focusedId() {
    return this.page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  }

  close() {
    return this.page.context().close();
  }
}

export const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
export const handle = (r) => ({ x: r.x + r.w, y: r.y + r.h / 2 });

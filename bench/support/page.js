// Opens the editor page in headless Chromium for an in-page benchmark: serves
// the repository root, loads page/index.html at the window size, collects
// page errors, and closes browser and server when the benchmark is done.

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveDir } from '../../tests/e2e/support/static-server.js';
import { launch } from '../../tests/e2e/support/browser.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

/** Runs `bench(page)` once the page is up and `ready` (a page function) holds; prints page errors. */
export async function withEditorPage(ready, bench) {
  const server = await serveDir(root);
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: 1320, height: 860 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${server.url}/page/index.html`);
    await page.waitForFunction(ready);
    await bench(page);
    if (errors.length) console.log(`page errors: ${errors.join('; ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

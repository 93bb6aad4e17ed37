// Exports the README's pictures of the worked example (docs/sketch-pad.svg
// and docs/sketch-pad.png) with the page's own Export SVG and Export PNG in
// headless Chromium: `node scripts/readme-pictures.mjs`.

import { readFile, writeFile } from 'node:fs/promises';
import { startEditor } from '../tests/e2e/editor-harness.js';

const root = new URL('../', import.meta.url);
const editor = await startEditor();
try {
  const ed = await editor.open();
  await ed.load(await readFile(new URL('tests/page/fixtures/sketch-pad.md', root), 'utf8'));
  for (const [item, name] of [['#btn-export-svg', 'sketch-pad.svg'], ['#btn-export-png', 'sketch-pad.png']]) {
    const download = await ed.exportDownload(item);
    await writeFile(new URL(`docs/${name}`, root), await readFile(await download.path()));
    console.log(`docs/${name}`);
  }
  if (ed.errors.length) throw new Error(ed.errors.join('; '));
  await ed.close();
} finally {
  await editor.close();
}

// Exports the README's pictures of the worked example (docs/sketch-pad.svg
// and docs/sketch-pad.png) with the page's own Export SVG and Export PNG in
// headless Chromium, and a screenshot of the editor showing what an edit of
// it changed (docs/changes-view.png): `node scripts/readme-pictures.mjs`.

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
  await changesView(editor);
} finally {
  await editor.close();
}

/**
 * The worked example after an edit (a card added, one changed, one moved,
 * one removed) compared with the example as it was, as the editor shows it.
 */
async function changesView(editor) {
  const ed = await editor.open();
  const before = await readFile(new URL('tests/page/fixtures/sketch-pad.md', root), 'utf8');
  const after = before
    .replace('## Block: Circle', '## Block: Invoice\nbucket: Core\nposition: 820, 480\nprops:\n- total: number\n\n## Block: Circle')
    .replace('- radius: number', '- radius: string\n- area: number')
    .replace(/## Capability: Store\n[^#]*/, '')
    .replace('position: 300, 260', 'position: 560, 480');
  await ed.run(async (m, f, e, [older, newer]) => {
    f.applyDocument(newer);
    const { startComparison } = await import('/design/comparison.js');
    startComparison(f.parseMarkdown(older), { label: 'Sketch Pad as it was', source: 'file' });
  }, [before, after]);
  await ed.page.keyboard.press('Escape');
  await ed.run((m, f, e) => e.runCommand('zoom_fit'));
  await ed.frame();
  await ed.page.screenshot({ path: new URL('docs/changes-view.png', root).pathname });
  console.log('docs/changes-view.png');
  if (ed.errors.length) throw new Error(ed.errors.join('; '));
  await ed.close();
}

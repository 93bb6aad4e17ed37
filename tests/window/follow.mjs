// The window follows its file on disk, under Xvfb: another program rewrites
// the open file (in place, or a copy renamed over it) and the design follows
// as one undo step, merged with the user's unsaved edits; Save after a change
// elsewhere merges first instead of overwriting; the window's own Save is no
// change on disk; a removal is said once; an edit through `tarvio mcp` shows.
// Usage: node follow.mjs <tarvio binary> <work folder>
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, renameSync, rmSync, existsSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { startSession } from './webdriver.mjs';
import { check, expect, finish } from './checks.mjs';

const [binary, work] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
mkdirSync(work, { recursive: true });
const sketch = readFileSync(new URL('../page/fixtures/sketch-pad.md', import.meta.url), 'utf8');

/** `text` with a description line given to the block `name`. */
const described = (text, name, description) => text.replace(`## Block: ${name}\n`, `## Block: ${name}\ndescription: ${description}\n`);

/** Writes `text` over `path` as careful programs do: a copy renamed over it. */
function writeAtomically(path, text) {
  writeFileSync(`${path}.tmp`, text);
  renameSync(`${path}.tmp`, path);
}

/** A window on a fresh copy of the sketch named `name`; `fn(page, file)` runs in it. */
async function withFile(name, fn) {
  // WHY: a recovery copy left by an earlier window would open first.
  rmSync(`${process.env.HOME}/.local/state/tarvio`, { recursive: true, force: true });
  const file = `${work}/${name}.md`;
  writeFileSync(file, sketch);
  const page = await startSession(binary, { args: [file] });
  try {
    await page.until(async () => (await import('./model/index.js')).undoLabel() === 'Open', 'the opened file');
    // WHY: the shell starts watching once the page names its file.
    await sleep(300);
    await page.run(() => {
      window.removedEvents = 0;
      window.tarvioShell.listen('file-removed', () => { window.removedEvents++; });
    });
    await fn(page, file);
  } finally {
    await page.close();
  }
}

/** What the page holds: blocks' descriptions by name, the last undo step, the toast, unsaved or not. */
const shown = (page) => page.run(async () => {
  const m = await import('./model/index.js');
  return {
    descriptions: Object.fromEntries(m.state.blocks.map((b) => [b.name, b.description ?? ''])),
    undo: m.undoLabel(),
    toast: document.getElementById('toast').textContent,
    modified: m.isModified(),
  };
});

/** Sets the block's description in the page, as one edit. */
const describe = (page, name, text) => page.run(async (n, t) => {
  const m = await import('./model/index.js');
  m.setNodeText('block', m.state.blocks.find((b) => b.name === n).id, 'description', t);
}, name, text);

const until = (page, what, fn, ...args) => page.until(fn, what, ...args);
/** In the page: whether the block `n` has the description `t`. */
const descriptionIs = async (n, t) => {
  const m = await import('./model/index.js');
  return m.state.blocks.find((b) => b.name === n)?.description === t;
};

await check('with no unsaved change the design follows the file, one undo step, with the Changes view', async () => {
  await withFile('follow-clean', async (page, file) => {
    writeFileSync(file, described(sketch, 'Shape', 'Written in place.'));
    await until(page, 'the reload', descriptionIs, 'Shape', 'Written in place.');
    let s = await shown(page);
    expect(s.undo === 'Reloaded: changed on disk' && !s.modified, JSON.stringify(s));
    const source = await page.run(async () => (await import('./design/index.js')).comparison()?.source);
    expect(source === 'disk', `comparison ${JSON.stringify(source)}`);
    // A copy renamed over the file is followed too (the watch survives the rename).
    writeAtomically(file, described(sketch, 'Shape', 'Renamed over.'));
    await until(page, 'the second reload', descriptionIs, 'Shape', 'Renamed over.');
    await page.run(async () => (await import('./model/index.js')).undo());
    s = await shown(page);
    expect(s.descriptions.Shape === 'Written in place.', JSON.stringify(s));
  });
});

await check('with unsaved edits on another card both are kept, one undo step, nothing written', async () => {
  await withFile('follow-merge', async (page, file) => {
    await describe(page, 'Circle', 'Mine.');
    const theirs = described(sketch, 'Shape', 'Theirs.');
    writeAtomically(file, theirs);
    await until(page, 'the merge', descriptionIs, 'Shape', 'Theirs.');
    const s = await shown(page);
    expect(s.descriptions.Circle === 'Mine.' && s.undo === 'Merged: changed on disk' && s.modified, JSON.stringify(s));
    expect(s.toast.startsWith('Merged: changed on disk'), s.toast);
    expect(readFileSync(file, 'utf8') === theirs, 'the file is not written before Save');
    // The look after the merge, for whoever checks the window by eye.
    execFileSync('import', ['-window', 'root', `${process.env.SHOT_DIR || work}/window-followed-merge.png`]);
    await page.run(async () => (await import('./model/index.js')).undo());
    const back = await shown(page);
    expect(back.descriptions.Shape === '' && back.descriptions.Circle === 'Mine.', JSON.stringify(back));
  });
});

await check('Save after the file changed elsewhere merges, and the other\'s change is in the file', async () => {
  await withFile('follow-save', async (page, file) => {
    await describe(page, 'Circle', 'Mine.');
    // WHY: the watch stopped, so Save itself meets the change (as when it
    // comes before the watch reports it).
    await page.run(() => window.tarvioShell.invoke('follow_file', { path: null }));
    writeAtomically(file, described(sketch, 'Shape', 'Theirs.'));
    await sleep(500);
    expect((await shown(page)).descriptions.Shape === '', 'the change was not followed');
    await page.run(async () => (await import('./editor/index.js')).runCommand('save'));
    await until(page, 'saved', async () => !(await import('./model/index.js')).isModified());
    const text = readFileSync(file, 'utf8');
    expect(text.includes('description: Theirs.') && text.includes('description: Mine.'), text);
    const s = await shown(page);
    expect(s.undo === 'Merged: changed on disk' && s.toast === 'Saved follow-save.md, merged with its changes on disk', JSON.stringify(s));
  });
});

await check('the window\'s own Save is no change on disk', async () => {
  await withFile('follow-own', async (page, file) => {
    await describe(page, 'Circle', 'Saved by the window.');
    await page.run(async () => (await import('./editor/index.js')).runCommand('save'));
    await until(page, 'saved', async () => !(await import('./model/index.js')).isModified());
    await sleep(1000);
    const s = await shown(page);
    expect(s.undo !== 'Reloaded: changed on disk' && s.toast === 'Saved follow-own.md', JSON.stringify(s));
    expect(readFileSync(file, 'utf8').includes('Saved by the window.'), 'written');
  });
});

await check('a removed file is said once, nothing is lost, and Save writes it again', async () => {
  await withFile('follow-removed', async (page, file) => {
    await describe(page, 'Circle', 'Kept.');
    rmSync(file);
    await until(page, 'the removal toast', () => document.getElementById('toast').textContent === 'The file was removed on disk; Save writes it again');
    // Another look at the missing file (a second report) says nothing more.
    writeFileSync(`${work}/unrelated.md`, 'x');
    await sleep(800);
    const count = await page.run(() => window.removedEvents);
    expect(count === 1, `removal said ${count} times`);
    const s = await shown(page);
    expect(s.descriptions.Circle === 'Kept.', JSON.stringify(s));
    await page.run(async () => (await import('./editor/index.js')).runCommand('save'));
    await until(page, 'saved', async () => !(await import('./model/index.js')).isModified());
    expect(existsSync(file) && readFileSync(file, 'utf8').includes('Kept.'), 'written again');
  });
});

await check('an edit through `tarvio mcp` appears in the window', async () => {
  await withFile('follow-mcp', async (page, file) => {
    const client = new Client({ name: 'tarvio-window-test', version: '1' });
    await client.connect(new StdioClientTransport({ command: binary, args: ['mcp', file], stderr: 'pipe' }));
    try {
      const r = await client.callTool({ name: 'set_description', arguments: { kind: 'block', name: 'Drawing', description: 'From an agent.' } });
      expect(!r.isError, JSON.stringify(r));
    } finally {
      await client.close();
    }
    await until(page, 'the agent\'s edit', descriptionIs, 'Drawing', 'From an agent.');
    const s = await shown(page);
    expect(s.undo === 'Reloaded: changed on disk', JSON.stringify(s));
  });
});

finish();

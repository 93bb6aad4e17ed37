// The assistant's turn while the user goes on editing, in Chromium against
// `tarvio serve` and the fake assistant: the assistant's document is merged
// into the design, so both the user's edit and the assistant's stay; the
// chat log counts the cards the assistant added, changed, moved and
// removed; one undo takes back the turn alone; a field both changed is a
// conflict listed in the project panel and marked on its card.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, startServe, openPage, openChat, send, waitIdle, logLines } from './chat-harness.js';

let browser;
let serve;
let tmp;
let gate;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvio-turn-merge-'));
  gate = path.join(tmp, 'go');
  browser = await launch();
  serve = await startServe({ env: { FAKE_CLAUDE_GATE: gate } });
});

after(async () => {
  await browser?.close();
  await serve?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

// Screenshots for a person to look at: into TARVIO_SHOTS when it names a folder.
const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const section = (name, x, y, props = []) => [
  `## Block: ${name}`, 'bucket: Zero', `position: ${x}, ${y}`, ...(props.length ? ['props:', ...props.map((p) => `- ${p}`)] : []), '',
];
const START = ['# Shop', '', '## Bucket: Zero', 'position: 40, 40', '',
  ...section('A', 360, 60), ...section('B', 640, 60), ...section('C', 360, 240), ...section('E', 640, 240, ['id: string'])].join('\n');
// The assistant's version: A given a prop, C moved, E removed, D added.
const THEIRS = ['# Shop', '', '## Bucket: Zero', 'position: 40, 40', '',
  ...section('A', 360, 60, ['note: string']), ...section('B', 640, 60), ...section('C', 360, 420),
  ...section('D', 920, 60, ['total: number', 'due: string'])].join('\n');

/** Runs fn(model, format, design) in the page. */
function inPage(page, fn, arg) {
  return page.evaluate(async ([src, a]) => {
    const m = await import('/model/index.js');
    const f = await import('/format/index.js');
    const d = await import('/design/index.js');
    return new Function('m', 'f', 'd', 'arg', `return (${src})(m, f, d, arg);`)(m, f, d, a);
  }, [fn.toString(), arg]);
}

const design = (page) => inPage(page, (m) => m.state.blocks.map((b) => ({
  name: b.name, x: b.x, y: b.y, props: b.props.map((p) => `${p.name}: ${p.type}`),
})).sort((a, b) => a.name.localeCompare(b.name)));

/** Sends a message and, while the assistant works, runs `edit` (the user's edit); waits until the turn ends. */
async function sendWhileEditing(page, text, edit) {
  fs.rmSync(gate, { force: true });
  await page.fill('#chat-text', text);
  await page.press('#chat-text', 'Enter');
  await page.waitForFunction(() => [...document.querySelectorAll('#chat-log .msg')].some((l) => l.textContent === 'Working.'));
  await edit();
  fs.writeFileSync(gate, '');
  await waitIdle(page);
}

test('the user\'s edit during a turn stays, the log counts the assistant\'s cards, undo takes back the turn', async () => {
  const { page, errors } = await openPage(browser, serve);
  await openChat(page);

  // A turn with no edit meanwhile: the assistant's document as it is.
  await send(page, `#edit\n---doc---\n${START}`);
  assert.equal(await page.textContent('#toast'), 'Diagram updated by Claude');
  assert.equal((await logLines(page)).at(-1).text, 'Diagram updated: 4 added');
  assert.deepEqual((await design(page)).map((b) => b.name), ['A', 'B', 'C', 'E']);

  // The user renames B while the assistant works on its copy.
  await sendWhileEditing(page, `#gated\n---doc---\n${THEIRS}`,
    () => inPage(page, (m) => m.renameNode('block', m.state.blocks.find((b) => b.name === 'B').id, 'Bee')));
  assert.deepEqual(await design(page), [
    { name: 'A', x: 360, y: 60, props: ['note: string'] },
    { name: 'Bee', x: 640, y: 60, props: [] },
    { name: 'C', x: 360, y: 420, props: [] },
    { name: 'D', x: 920, y: 60, props: ['total: number', 'due: string'] },
  ]);
  assert.equal(await page.textContent('#toast'), 'Diagram updated by Claude');
  assert.equal((await logLines(page)).at(-1).text, 'Diagram updated: 1 added, 1 changed, 1 moved, 1 removed');
  // The Changes view shows the assistant's changes, not the user's rename.
  assert.deepEqual(await inPage(page, (m, f, d) => d.comparison().changes.map((c) => `${c.change} ${c.name}`).sort()),
    ['added D', 'changed A', 'changed C', 'removed E']);

  await inPage(page, (m) => m.setSelected(null));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: shotPath('turn-merged.png') });

  // One undo takes back the turn; the user's rename stays.
  assert.equal(await inPage(page, (m) => m.undoLabel()), 'Assistant edit');
  await inPage(page, (m) => m.undo());
  assert.deepEqual((await design(page)).map((b) => `${b.name} ${b.y} ${b.props.join(',')}`),
    ['A 60 ', 'Bee 60 ', 'C 240 ', 'E 240 id: string']);
  assert.equal(await inPage(page, (m) => m.undoLabel()), 'Rename');
  assert.deepEqual(errors, []);
});

test('a field changed by both the user and the assistant is a conflict to choose', async () => {
  const { page, errors } = await openPage(browser, serve);
  await openChat(page);
  await send(page, `#edit\n---doc---\n${START}`);

  const sent = await inPage(page, (m, f) => f.serializeMarkdown());
  const theirs = sent.replace('## Block: C\nbucket: Zero\nposition: 360, 240\n', '## Block: C\nbucket: Zero\nposition: 360, 240\nprops:\n- qty: bool\n');
  assert.notEqual(theirs, sent);
  await sendWhileEditing(page, `#gated\n---doc---\n${theirs}`,
    () => inPage(page, (m) => { m.addProp(m.state.blocks.find((b) => b.name === 'C').id, { name: 'qty', type: 'string' }); }));
  assert.equal((await logLines(page)).at(-1).text, 'Diagram updated: 1 conflict to choose');
  assert.deepEqual((await design(page)).find((b) => b.name === 'C').props, ['qty: string'], 'ours stands until chosen');

  await inPage(page, (m) => m.setSelected(null));
  const panel = page.locator('#inspector-body');
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').textContent(), 'CONFLICTS (1)');
  assert.deepEqual(await panel.locator('.conflict').first().locator('div').allTextContents(),
    ['Block C · prop qty', 'mine: string', 'theirs: bool', 'Keep mineTake theirs']);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: shotPath('turn-conflict.png') });

  await panel.locator('button:has-text("Take theirs")').click();
  assert.deepEqual((await design(page)).find((b) => b.name === 'C').props, ['qty: bool']);
  assert.equal(await inPage(page, (m) => m.undoLabel()), 'Take theirs');
  assert.equal(await panel.locator('label:has-text("CONFLICTS")').count(), 0);
  assert.equal(await inPage(page, (m, f) => /<{7}/.test(f.serializeMarkdown())), false);
  assert.deepEqual(errors, []);
});

test('an assistant\'s turn is reviewed card by card: one change reverted alone, the rest kept', async () => {
  const { page, errors } = await openPage(browser, serve);
  await openChat(page);
  await send(page, `#edit\n---doc---\n${START}`);
  await send(page, `#edit\n---doc---\n${THEIRS}`);
  assert.equal((await logLines(page)).at(-1).text, 'Diagram updated: 1 added, 1 changed, 1 moved, 1 removed');

  await inPage(page, (m) => m.setSelected(null));
  const panel = page.locator('#inspector-body');
  assert.equal(await panel.locator('label:has-text("CHANGES")').textContent(), 'CHANGES (4)');
  const rows = panel.locator('.change');
  assert.deepEqual((await rows.locator('.change-go').allTextContents()).sort(), [
    '+ block D (bucket Zero)',
    '- block E (bucket Zero)',
    '> block C moved 360, 240 → 360, 420',
    '~ block A: prop note: string added',
  ]);

  // The removed card comes back alone, with its prop and place, as one step.
  await rows.filter({ hasText: 'block E' }).locator('.change-revert').click();
  assert.equal(await inPage(page, (m) => m.undoLabel()), 'Revert E');
  assert.deepEqual((await design(page)).find((b) => b.name === 'E'), { name: 'E', x: 640, y: 240, props: ['id: string'] });
  assert.equal(await panel.locator('label:has-text("CHANGES")').textContent(), 'CHANGES (3)');

  // Exported and compared with the assistant's version: only the revert differs.
  const lines = await inPage(page, (m, f, d, theirs) => {
    const text = f.serializeMarkdown();
    return m.changeLines(m.diffDocuments(f.parseMarkdown(theirs), f.parseMarkdown(text)));
  }, THEIRS);
  assert.deepEqual(lines, ['+ block E (bucket Zero)']);

  // Undo brings the removal back; the turn's own undo step is still the one before.
  await inPage(page, (m) => m.undo());
  assert.equal((await design(page)).some((b) => b.name === 'E'), false);
  assert.equal(await inPage(page, (m) => m.undoLabel()), 'Assistant edit');
  assert.deepEqual(errors, []);
});

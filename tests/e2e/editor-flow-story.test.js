// Flows written in order, in real Chromium: with the Step key a four-step
// story is written block by block, each step after the one selected; the
// flow's panel lists the story in label order and a click selects a step;
// the step's AFTER choice re-chains it and refuses a cycle; the selected
// step's action shows beside its badge.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startEditor } from './editor-harness.js';

let editor;
let tmp;
before(async () => {
  editor = await startEditor();
  tmp = await mkdtemp(path.join(tmpdir(), 'tarvio-flow-'));
});
after(async () => {
  await editor.close();
  await rm(tmp, { recursive: true, force: true });
});

const shotPath = (name) => path.join(process.env.TARVIO_SHOTS ?? tmp, name);

const BLOCKS = ['Cart', 'Checkout', 'Payment', 'Receipt'];
const DESIGN = BLOCKS.map((name, i) => `## Block: ${name}\nposition: ${60 + i * 240}, ${160 + (i % 2) * 140}\n`).join('\n');

/** The active flow's steps as [label, block, parent label]. */
function story(ed) {
  return ed.run((m) => {
    const flow = m.findFlow(m.ui.activeFlowId);
    const labels = m.flowLabels(flow);
    const name = (s) => m.findBlock(s.blockId).name;
    return flow.steps.map((s) => [labels.get(s.id), name(s), s.fromId ? labels.get(s.fromId) : null]);
  });
}

test('the Step key writes a four-step story in order', async () => {
  const ed = await editor.open();
  await ed.load(DESIGN);
  await ed.page.keyboard.press('f');
  await ed.page.locator('#flow-pick-btn').click();
  await ed.page.locator('.fm-new').click();

  for (const [i, name] of BLOCKS.entries()) {
    const r = await ed.rect(name);
    await ed.clickWorld(r.x + r.w / 2, r.y + r.h - 8);
    await ed.page.keyboard.press('s');
    const action = `step ${i + 1} on ${name}`;
    const field = ed.page.locator('#inspector-body input[data-key="action"]');
    await field.fill(action);
    await ed.page.keyboard.press('Escape');
  }
  assert.deepEqual(await story(ed), [['1', 'Cart', null], ['2', 'Checkout', '1'], ['3', 'Payment', '2'], ['4', 'Receipt', '3']]);

  // The panel of the flow lists the story; a click on a row selects its step.
  await ed.clickWorld(20, 20);
  const rows = ed.page.locator('#inspector-body .story');
  assert.deepEqual(await rows.allTextContents(), BLOCKS.map((name, i) => `${i + 1}${name}step ${i + 1} on ${name}`));
  await ed.page.screenshot({ path: shotPath('flow-story.png') });
  await rows.nth(1).click();
  const second = await ed.run((m) => m.findFlow(m.ui.activeFlowId).steps[1].id);
  assert.deepEqual((await ed.doc()).selected, { kind: 'step', id: second });

  // The selected step's action stands beside its badge.
  const r = await ed.rect('Checkout');
  const at = await ed.client(r.x - 40, r.y - 50);
  await ed.page.screenshot({ path: shotPath('flow-selected-action.png'), clip: { ...at, width: r.w + 80, height: r.h + 70 } });

  // AFTER re-chains without dragging, and refuses a cycle.
  const after = ed.page.locator('#inspector-body select[data-key="after"]');
  await after.selectOption({ label: '4 · Receipt' });
  assert.equal(await ed.toast(), 'Refused: would create a step cycle');
  assert.equal(await after.inputValue(), await ed.run((m) => m.findFlow(m.ui.activeFlowId).steps[0].id));
  await after.selectOption({ index: 0 });
  assert.deepEqual(await story(ed), [['1a', 'Cart', null], ['1b', 'Checkout', null], ['2', 'Payment', '1b'], ['3', 'Receipt', '2']]);
  await ed.run((m) => m.undo());
  assert.deepEqual((await story(ed)).map((s) => s[0]), ['1', '2', '3', '4']);

  // Undo takes back the last action typed, then the last step.
  await ed.run((m) => { m.undo(); m.undo(); });
  assert.deepEqual((await story(ed)).map((s) => s[1]), ['Cart', 'Checkout', 'Payment']);
  assert.deepEqual(ed.errors, []);
});

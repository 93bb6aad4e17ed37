// The scene index, kept across edits, against the index built afresh: after
// each step of random edit sequences (undo and redo among them, sometimes
// several steps between two frames), every card and edge has the box a
// fresh build gives it, in the same order.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as m from '../../page/model/index.js';
import { withFrameRects } from '../../page/canvas/geometry.js';
import { sceneIndex, sceneIndexAfresh, sceneDamageSince, sceneVersion, cardBoxNow } from '../../page/canvas/scene-index.js';
import { fresh } from './model-fixture.js';
import { freshCanvas, box } from './canvas-recorder.js';
import { drawConflictMark } from '../../page/canvas/conflict-marks.js';
import { parseMarkdown } from '../../page/format/index.js';
import { randomSource, EDITS } from './random-edits.js';

/** A group's items and boxes as plain values (NaN stands for an item not drawn). */
function plain(g) {
  return { items: g.items.map((rec) => rec.id ?? `${rec.from}>${rec.to}`), box: [...g.box].map((v) => (Number.isNaN(v) ? 'NaN' : v)) };
}

test('the kept scene index equals one built afresh after each step of random edits', () => {
  let compared = 0;
  let followed = 0;
  for (const seed of [3, 19, 77]) {
    fresh();
    const rand = randomSource(seed);
    const buckets = ['Home', 'North', 'South'].map((name, i) => m.addPackage(name, i * 300, 0));
    for (let i = 0; i < 8; i++) m.assignPackage('block', m.addBlock(`B${i}`, i * 240, 100).id, buckets[i % 3].id);
    for (let i = 0; i < 3; i++) m.assignPackage('capability', m.addCapability(`C${i}`, i * 240, 400).id, buckets[(i + 1) % 3].id);
    let version = withFrameRects(sceneVersion);
    for (let step = 0; step < 200; step++) {
      const edit = EDITS[rand(EDITS.length)];
      edit(rand);
      // Now and then a frame is skipped: the index then catches up on several edits at once.
      if (rand(4) === 0) continue;
      const where = `seed ${seed}, step ${step} (${edit.toString().slice(0, 60)})`;
      withFrameRects(() => {
        if (sceneDamageSince(version) !== null) followed += 1;
        version = sceneVersion();
        const kept = sceneIndex();
        const afresh = sceneIndexAfresh();
        for (const name of ['buckets', 'blocks', 'capabilities', 'packageDeps', 'arch']) {
          assert.deepEqual(plain(kept[name]), plain(afresh[name]), `${where}: ${name}`);
        }
        for (const name of ['buckets', 'blocks', 'capabilities']) {
          kept[name].items.forEach((rec, i) => assert.equal(kept[name].pos.get(rec), i, `${where}: place of ${rec.name}`));
          assert.equal(kept[name].pos.size, kept[name].items.length, `${where}: places of ${name}`);
        }
      });
      compared += 1;
    }
  }
  assert.ok(followed > compared * 0.5, `${followed} of ${compared} frames followed the edits without building afresh`);
});

test('a card\'s box in the index holds its conflict badge, so a tile beside the card draws all of it', () => {
  const ctx = freshCanvas();
  m.replaceDocument(parseMarkdown([
    '# T', '', '## Bucket: Core', 'position: 0, 0', '',
    '<<<<<<< ours', '## Block: Line', 'bucket: Core', 'position: 320, 519', 'props:', '- qty: string',
    '=======', '## Block: Line', 'bucket: Core', 'position: 320, 519', 'props:', '- qty: bool', '>>>>>>> theirs', '',
  ].join('\n')));
  const line = m.state.blocks.find((b) => b.name === 'Line');
  drawConflictMark('block', line);
  const drawn = ctx.ops.filter((o) => o.op === 'fill' || o.op === 'stroke');
  assert.ok(drawn.length > 0, 'the badge is drawn');
  const [left, top, right, bottom] = withFrameRects(() => cardBoxNow('block', line));
  for (const op of drawn) {
    const b = box(op);
    const ink = (op.op === 'stroke' ? op.lineWidth : 0) / 2;
    assert.ok(b.x0 - ink >= left && b.y0 - ink >= top && b.x1 + ink <= right && b.y1 + ink <= bottom,
      `${op.op} ${JSON.stringify(b)} inside ${[left, top, right, bottom]}`);
  }
});

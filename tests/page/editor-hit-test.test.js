// What a world point hits: topmost node first, collapsed members skipped,
// connect handles within 10 units, bucket eyes, and step badges.

import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  ui, replaceDocument, emptyDocument, addPackage, addBlock, addCapability, addFlow, addStep, moveNode,
} from '../../page/model/index.js';
import { badgeRects, drawFlowOverlay, useContext } from '../../page/canvas/index.js';
import { nodeAt, handleAt, bucketEyeAt, badgeAt } from '../../page/editor/canvas-input/hit-test.js';
import { recordingContext } from './canvas-recorder.js';

let n;
beforeEach(() => {
  replaceDocument(emptyDocument());
  ui.mode = 'arch';
  ui.collapsed.clear();
  // Everything piles up at the origin: bucket (2 members, 90 high), two blocks and a capability (54 high).
  const zero = addPackage('Zero', 0, 0);
  n = {
    zero,
    first: addBlock('First', 0, 0),
    second: addBlock('Second', 0, 0),
    cap: addCapability('Cap', 400, 0),
    other: addPackage('Other', 400, 0),
  };
  n.cap.packageId = n.other.id;
});

test('nodeAt: capabilities over blocks over buckets, the later node of a kind on top, edges included', () => {
  const cases = [
    { at: [5, 5], want: ['block', 'second'] },
    { at: [210, 54], want: ['block', 'second'], note: 'bottom-right corner is inside' },
    { at: [0, 80], want: ['package', 'zero'], note: 'below the blocks, inside the bucket' },
    { at: [211, 10], want: null },
    { at: [405, 5], want: ['capability', 'cap'], note: 'capability over its bucket' },
  ];
  for (const { at, want, note } of cases) {
    assert.deepEqual(nodeAt(...at), want && { kind: want[0], id: n[want[1]].id }, note ?? at.join(','));
  }
});

test('members of a collapsed bucket are never hit, except in flow mode', () => {
  ui.collapsed.add(n.zero.id);
  assert.deepEqual(nodeAt(5, 5), { kind: 'package', id: n.zero.id });
  assert.deepEqual(handleAt(210, 37), null, 'the blocks\u2019 handles are gone; the collapsed bucket is 44 high');
  assert.deepEqual(handleAt(210, 22), { kind: 'package', id: n.zero.id });
  ui.mode = 'flow';
  assert.deepEqual(nodeAt(5, 5), { kind: 'block', id: n.second.id });
});

test('handleAt reaches 10 units around the middle of the right edge', () => {
  const cases = [
    { at: [220, 27], want: n.second.id },
    { at: [210, 37], want: n.second.id },
    { at: [217, 35], want: null, note: 'just over 10 away diagonally' },
    { at: [220.5, 27], want: null },
    { at: [210, 45], want: n.zero.id, note: 'the bucket handle sits lower, at half its height' },
  ];
  for (const { at, want, note } of cases) assert.equal(handleAt(...at)?.id ?? null, want, note ?? at.join(','));
});

test('bucketEyeAt: a 30 × 30 square around the eye, none in flow mode', () => {
  // The eye of a bucket at (0, 0) is centred at (192, 17).
  const cases = [[192, 17, n.zero.id], [207, 32, n.zero.id], [177, 2, n.zero.id], [208, 17, null], [592, 17, n.other.id]];
  for (const [x, y, want] of cases) assert.equal(bucketEyeAt(x, y), want, `${x},${y}`);
  ui.mode = 'flow';
  assert.equal(bucketEyeAt(192, 17), null);
});

test('badgeAt answers from the document, not the last paint: the later badge on top, an overflow badge its first hidden step', () => {
  useContext(recordingContext());
  const many = addBlock('Many', 1000, 0);
  const flow = addFlow('F');
  for (let i = 0; i < 12; i++) addStep(flow.id, many.id);
  const under = addStep(flow.id, n.first.id);
  const over = addStep(flow.id, n.second.id);
  ui.mode = 'flow';
  ui.activeFlowId = flow.id;
  drawFlowOverlay();
  const painted = badgeRects.map((r) => ({ ...r }));
  const centre = (r, dx = 0) => [r.x + r.w / 2 + dx, r.y + r.h / 2];
  const onMany = painted.filter((r) => r.x >= 1000);
  assert.equal(onMany.filter((r) => r.overflow).length, 1, 'the fixture folds steps into an overflow badge');
  for (const r of onMany) assert.equal(badgeAt(...centre(r)), r.stepId, `${r.label ?? r.stepId} as painted`);
  const shared = painted.find((r) => r.stepId === under.id);
  assert.equal(badgeAt(...centre(shared)), over.id, 'two cards in one place: the later badge');
  // The card moves and nothing is painted again: the badges are where the document has them.
  moveNode('block', many.id, 1500, 0);
  for (const r of onMany) {
    assert.equal(badgeAt(...centre(r, 500)), r.stepId, `${r.label ?? r.stepId} moved`);
    assert.equal(badgeAt(...centre(r)), null, `${r.label ?? r.stepId} left behind`);
  }
  ui.activeFlowId = null;
  assert.equal(badgeAt(...centre(shared)), null, 'no flow shown, no badge');
  ui.mode = 'arch';
  badgeRects.length = 0;
});

// The automatic layout on the real engine (run in-process here): the design
// as the engine's graph, Tidy layout of the example designs, cards without a
// position placed beside what they relate to in the reading's undo step,
// placement rules, the engine's failures, and the measures of a placement.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import {
  state, transact, moveNode, undo, undoLabel, historySize, isModified, resetHistory, markSaved,
} from '../../page/model/index.js';
import { applyDocument, serializeMarkdown } from '../../page/format/index.js';
import { nodeRect, withFrameRects } from '../../page/canvas/index.js';
import {
  layoutGraph, dependencyOrder, planLayout, placeCards, useEngineWorker, runLayout,
  overlappingPairs, edgeCrossings, bucketCloseness, CARD_GAP,
} from '../../page/layout/index.js';
import { loadDocument } from '../../page/editor/document/open.js';
import { makeDesign } from '../../bench/fixtures/design.js';
import { fixture } from './format-support.js';
import { fresh } from './model-fixture.js';

const require = createRequire(import.meta.url);
// The engine's own stand-in for a Web Worker: same messages, in-process.
const { Worker: EngineWorker } = require('elkjs/lib/elk-worker.min.js');
useEngineWorker(() => new EngineWorker());

const cards = () => [
  ...state.packages.map((r) => ({ kind: 'package', r })),
  ...state.blocks.map((r) => ({ kind: 'block', r })),
  ...state.capabilities.map((r) => ({ kind: 'capability', r })),
];
const named = (name) => cards().find((c) => c.r.name === name);
const rectOf = (name) => { const c = named(name); return nodeRect(c.kind, c.r.id); };
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
const apart = (a, b) => Math.hypot(centre(a).x - centre(b).x, centre(a).y - centre(b).y);

/** Card rectangles of the whole design, buckets as if open. */
function allRects() {
  return withFrameRects(() => cards().map((c) => nodeRect(c.kind, c.r.id)));
}

function bucketsWithMembers() {
  return state.packages.map((p) => ({
    rect: nodeRect('package', p.id),
    members: [...state.blocks, ...state.capabilities].filter((n) => n.packageId === p.id)
      .map((n) => nodeRect(state.blocks.includes(n) ? 'block' : 'capability', n.id)),
  }));
}

async function tidy() {
  const moves = await planLayout();
  transact('Tidy layout', () => { for (const m of moves) moveNode(m.kind, m.id, m.x, m.y); });
  return moves;
}

test('the graph: a group per bucket with its members and inner relations, groups in dependency order', () => {
  fresh();
  applyDocument(fixture('sketch-pad.md'));
  const g = layoutGraph();
  const nameOfKey = (key) => cards().find((c) => `${c.kind}:${c.r.id}` === key || `group:${c.r.id}` === key)?.r.name;
  assert.deepEqual(g.children.map((c) => nameOfKey(c.id)), ['Core', 'Render'], 'Core depends on Render');
  const core = g.children[0];
  assert.deepEqual(core.children.map((c) => nameOfKey(c.id)).sort(), ['Circle', 'Drawing', 'Shape', 'Store']);
  assert.deepEqual(core.edges.map((e) => `${nameOfKey(e.sources[0])}>${nameOfKey(e.targets[0])}`).sort(),
    ['Circle>Shape', 'Drawing>Shape', 'Drawing>Store', 'Store>Drawing']);
  for (const child of core.children) {
    const r = rectOf(nameOfKey(child.id));
    assert.deepEqual([child.width, child.height], [r.w, r.h], 'cards at their drawn size');
  }
  assert.match(core.layoutOptions['elk.padding'], new RegExp(`top=${rectOf('Core').h + 30}`), 'room for the bucket card');
  assert.deepEqual(g.edges, []);

  const orders = [
    [['a', 'b', 'c'], [['b', 'c'], ['a', 'b']], ['a', 'b', 'c']],
    [['c', 'b', 'a'], [['b', 'c'], ['a', 'b']], ['a', 'b', 'c']],
    [['x', 'a', 'b'], [['a', 'b'], ['b', 'a']], ['x', 'a', 'b']],
    [['a', 'b'], [['a', 'a'], ['a', 'zz']], ['a', 'b']],
  ];
  for (const [keys, pairs, expected] of orders) assert.deepEqual(dependencyOrder(keys, pairs), expected, JSON.stringify(pairs));
});

test('Tidy layout: no overlapping cards, members near their own bucket, and a second Tidy moves nothing', async () => {
  const designs = {
    'sketch-pad': fixture('sketch-pad.md'),
    'rich-design': fixture('rich-design.md'),
    generated: makeDesign({ blocks: 60, capabilities: 15, buckets: 4, flows: 0 }),
  };
  for (const [name, text] of Object.entries(designs)) {
    fresh();
    applyDocument(text);
    const grid = overlappingPairs(allRects());
    const moved = await tidy();
    assert.ok(moved.length > 0, `${name}: cards moved`);
    assert.equal(overlappingPairs(allRects()), 0, `${name}: overlaps (${grid} before)`);
    for (const { own, others } of bucketCloseness(bucketsWithMembers())) {
      assert.ok(own < others, `${name}: members ${own} from their bucket, ${others} from others`);
    }
    assert.deepEqual(await planLayout(), [], `${name}: the layout is stable`);
  }
});

test('cards a file gives no position are placed beside what they relate to, in the reading step', async () => {
  fresh();
  resetHistory();
  const before = serializeMarkdown();
  // Circle (extends Shape) and Store (Drawing's backend) lose their positions.
  const text = fixture('sketch-pad.md')
    .replace('## Block: Circle\nbucket: Core\nextends: Shape\nposition: 300, 480\n', '## Block: Circle\nbucket: Core\nextends: Shape\n')
    .replace('## Capability: Store\nbucket: Core\nposition: 40, 520\n', '## Capability: Store\nbucket: Core\n');
  assert.notEqual(text, fixture('sketch-pad.md'));
  const { placed } = loadDocument(text, 'Import');
  markSaved();
  // The fallback grid until the engine answers (Store comes first in the file).
  assert.deepEqual([named('Store').r.x, named('Store').r.y, named('Circle').r.x, named('Circle').r.y], [80, 80, 320, 80]);
  assert.equal(await placed, 2);

  const kept = { Core: [40, 40], Render: [560, 40], Shape: [300, 260], Drawing: [40, 261], Drawable: [560, 260] };
  for (const [name, xy] of Object.entries(kept)) assert.deepEqual([named(name).r.x, named(name).r.y], xy, name);
  assert.equal(overlappingPairs(allRects()), 0);
  for (const [card, friend] of [['Circle', 'Shape'], ['Store', 'Drawing']]) {
    assert.ok(apart(rectOf(card), rectOf(friend)) < 450, `${card} near ${friend}: ${apart(rectOf(card), rectOf(friend))}`);
  }
  assert.equal(historySize().undo, 1);
  assert.equal(undoLabel(), 'Import');
  assert.equal(isModified(), true, 'the placed cards are not in the file yet');
  undo();
  assert.equal(serializeMarkdown(), before, 'one undo takes back the reading and the placing');

  // A card moved while the engine worked keeps the user's place.
  const again = loadDocument(text, 'Import');
  moveNode('block', named('Circle').r.id, 900, 900);
  assert.equal(await again.placed, 1);
  assert.deepEqual([named('Circle').r.x, named('Circle').r.y], [900, 900]);
  assert.equal(undoLabel(), 'Place new cards', 'after another step the placing is a step of its own');
});

test('placement: the whole picture shifted, anchored cards beside their friends, free places, the rest below', () => {
  const card = (key, x, y, movable = true, w = 100, h = 50) => ({ key, x, y, w, h, movable });
  const laid = new Map([['a', { x: 0, y: 0 }], ['b', { x: 200, y: 0 }], ['c', { x: 0, y: 200 }]]);

  // Every card may move: the layout's shape, at the design's old top-left.
  const all = placeCards([card('a', 500, 500), card('b', 900, 700), card('c', 600, 900)], laid, []);
  assert.deepEqual([...all], [['a', { x: 500, y: 500 }], ['b', { x: 700, y: 500 }], ['c', { x: 500, y: 700 }]]);

  // b is fixed: a goes where the layout puts it relative to b.
  const beside = placeCards([card('a', 0, 0), card('b', 1000, 1000, false)], laid, [['a', 'b']]);
  assert.deepEqual(beside.get('a'), { x: 800, y: 1000 });

  // That place is taken by a fixed card: a takes the nearest free one, keeping the gap.
  const crowded = [card('a', 0, 0), card('b', 1000, 1000, false), card('x', 790, 1000, false)];
  const nudged = placeCards(crowded, laid, [['a', 'b']]).get('a');
  const hits = (p, q) => p.x < q.x + q.w + CARD_GAP && q.x < p.x + p.w + CARD_GAP && p.y < q.y + q.h + CARD_GAP && q.y < p.y + p.h + CARD_GAP;
  assert.ok(!crowded.slice(1).some((q) => hits({ ...nudged, w: 100, h: 50 }, q)), JSON.stringify(nudged));
  assert.ok(Math.hypot(nudged.x - 800, nudged.y - 1000) < 200, 'still near its place');

  // Related to no fixed card: below the design, keeping its group's shape.
  const alone = placeCards([card('a', 0, 0), card('c', 0, 0), card('b', 1000, 1000, false)], laid, [['a', 'c']]);
  assert.equal(alone.get('a').x, 1000);
  assert.ok(alone.get('a').y >= 1050);
  assert.equal(alone.get('c').y - alone.get('a').y, 200);

  // No free place anywhere near: below everything, each card below the one before.
  const wide = new Map([['a', { x: 4000, y: 4000 }], ['d', { x: 4000, y: 4100 }], ['b', { x: 0, y: 0 }]]);
  const full = placeCards([card('a', 0, 0), card('d', 0, 0), card('b', 0, 0, false, 8000, 8000)], wide, [['a', 'b'], ['d', 'b']]);
  assert.deepEqual([...full], [['a', { x: 0, y: 8000 + 3 * CARD_GAP }], ['d', { x: 0, y: 8000 + 3 * CARD_GAP + 50 + 3 * CARD_GAP }]]);
});

test('an engine that fails or cannot start is reported, and the next layout starts a new one', async () => {
  const failures = [
    [() => ({ postMessage(msg) { if (msg.cmd === 'layout') setTimeout(() => this.onmessage({ data: { id: msg.id, error: { message: 'bad graph' } } })); } }), /bad graph/],
    [() => ({ postMessage() { setTimeout(() => this.onerror({ message: 'script missing' })); } }), /the layout engine failed: script missing/],
    [() => { throw new Error('no workers here'); }, /the layout engine could not start: no workers here/],
  ];
  try {
    for (const [factory, message] of failures) {
      useEngineWorker(factory);
      await assert.rejects(runLayout({ id: 'root', children: [] }), message);
    }
  } finally {
    useEngineWorker(() => new EngineWorker());
  }
  const laid = await runLayout({ id: 'root', children: [{ id: 'n', width: 10, height: 10 }] });
  assert.equal(laid.children[0].id, 'n');
});

test('measures: overlapping pairs, crossing edges, closeness to the own bucket', () => {
  const r = (x, y, w = 10, h = 10) => ({ x, y, w, h });
  const overlaps = [
    [[r(0, 0), r(5, 5)], 1],
    [[r(0, 0), r(10, 0)], 0],
    [[r(0, 0), r(0, 10)], 0],
    [[r(0, 0, 100, 100), r(10, 10), r(50, 50)], 2],
  ];
  for (const [rects, pairs] of overlaps) assert.equal(overlappingPairs(rects), pairs, JSON.stringify(rects));

  const [a, b, c, d] = [r(0, 0), r(100, 100), r(0, 100), r(100, 0)];
  assert.equal(edgeCrossings([[a, b], [c, d]]), 1, 'an X');
  assert.equal(edgeCrossings([[a, b], [a, c]]), 0, 'edges from one card');
  assert.equal(edgeCrossings([[a, d], [c, b]]), 0, 'parallel');

  const [own] = bucketCloseness([{ rect: r(0, 0), members: [r(0, 20)] }, { rect: r(0, 100), members: [] }]);
  assert.deepEqual(own, { own: 20, others: 80 });
});

// The flow overlay: label order, badge layout with overflow, arrow bending,
// and the drawn badges, arrows and pills on a recording context.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPackage, addBlock, addFlow, addStep, setStepFrom, setSelected, ui, state,
} from '../../page/model/index.js';
import {
  naturalCompare, layoutBadges, arrowControl, drawFlowOverlay, badgeRects, THEME, FONTS,
  drawArrow, useContext, NODE_W,
} from '../../page/canvas/index.js';
import { freshCanvas, recordingContext, texts, box, inside } from './canvas-recorder.js';

const sixPx = (t) => Array.from(t).length * 6;

test('labels sort naturally: digit runs by value, letters alphabetically', () => {
  const cases = [['2b', '10', -1], ['1aa', '1b', -1], ['10', '9', 1], ['2', '2a', -1], ['3c', '3c', 0], ['1z', '1aa', 1]];
  for (const [a, b, sign] of cases) assert.equal(Math.sign(naturalCompare(a, b)), sign, `${a} vs ${b}`);
});

test('badges fill the card top left to right; the rest fold into an overflow badge', () => {
  const card = { x: 100, y: 50, w: 210, h: 90 };
  const steps = (labels) => labels.map((label, i) => ({ stepId: `s${i}`, label }));
  const layout = (labels, rect = card) => layoutBadges(rect, steps(labels), sixPx);

  const few = layout(['2', '10', '1']);
  assert.deepEqual(few.badges.map((b) => [b.stepId, b.x, b.w]), [['s2', 108, 20], ['s0', 132, 20], ['s1', 156, 24]]);
  assert.ok(few.badges.every((b) => b.y === 40 && b.h === 20), 'centred on the top edge');
  assert.deepEqual(few.hidden, []);

  // Ten 24-wide badges: seven fit, but the overflow badge needs room, which hides two more.
  const ten = layout('abcdefghij'.split('').map((c) => `1${c}`));
  const visible = ten.badges.filter((b) => !b.overflow);
  const over = ten.badges.at(-1);
  assert.equal(visible.length, 5);
  assert.deepEqual([over.label, over.stepId, over.x, over.w], ['(+5)', 's5', 108 + 5 * 28, 36]);
  assert.ok(over.x + over.w <= card.x + card.w - 8);
  assert.deepEqual(ten.hidden, ['s5', 's6', 's7', 's8', 's9']);

  const narrow = layout(['1', '2'], { x: 0, y: 0, w: 30, h: 54 });
  assert.deepEqual(narrow.badges.map((b) => [b.overflow ?? false, b.x, b.label]), [[true, 8, '(+2)']]);
});

test('arrow control points: arcs over one card, straight first arrows, bends alternating sides', () => {
  const c1 = { x: 0, y: 0 };
  const c2 = { x: 100, y: 0 };
  const cases = [
    ['same block, first', 0, { sameBlock: true, top: 40 }, { x: 50, y: -8 }],
    ['same block, second rises 16 more', 1, { sameBlock: true, top: 40 }, { x: 50, y: -24 }],
    ['different blocks, first is straight', 0, {}, null],
    ['second bends +18 (control at twice the offset)', 1, {}, { x: 50, y: 36 }],
    ['third bends the other way', 2, {}, { x: 50, y: -36 }],
    ['fourth bends further', 3, {}, { x: 50, y: 72 }],
    ['reverse direction keeps the same side', 1, { flip: true }, { x: 50, y: -36 }],
  ];
  for (const [name, index, opts, want] of cases) assert.deepEqual(arrowControl(c1, c2, index, opts), want, name);
});

/** Blocks A (0, 100) and B (400, 100); a flow with the chain 1 → 2 → 3 → 4 on A, B, A, B. */
function chain() {
  const ctx = freshCanvas();
  addPackage('Zero', 0, 0);
  const a = addBlock('A', 0, 100);
  const b = addBlock('B', 400, 100);
  const flow = addFlow('Checkout');
  const steps = [a, b, a, b].map((blk, i) => {
    const s = addStep(flow.id, blk.id);
    s.action = `act ${i + 1}`;
    return s;
  });
  for (let i = 1; i < steps.length; i++) setStepFrom(flow.id, steps[i].id, steps[i - 1].id);
  ui.mode = 'flow';
  ui.activeFlowId = flow.id;
  return { ctx, a, b, flow, steps };
}

const arrowStrokes = (ctx) => ctx.ops.filter((o) => o.op === 'stroke' && o.path[0].t === 'M' && o.path.length === 2
  && (o.path[1].t === 'L' || o.path[1].t === 'Q') && o.lineWidth >= 2);

test('chained steps draw badges, a straight arrow and a bent return arrow', () => {
  const { ctx, a, flow, steps } = chain();
  drawFlowOverlay();
  assert.deepEqual(badgeRects.map((r) => r.stepId), [steps[0].id, steps[2].id, steps[1].id, steps[3].id]);
  assert.deepEqual(texts(ctx), ['1', '3', '2', '4']);
  // Each badge is drawn in the flow's colour over its rectangle, its number
  // inside it; the first sits on block A's top edge.
  const fills = ctx.ops.filter((o) => o.op === 'fill' && o.fillStyle === flow.color);
  const numbers = ctx.ops.filter((o) => o.op === 'fillText');
  badgeRects.forEach((r, i) => {
    assert.deepEqual(box(fills[i]), { x0: r.x, y0: r.y, x1: r.x + r.w, y1: r.y + r.h }, `badge ${i + 1}`);
    assert.ok(inside(box(fills[i]), numbers[i].x, numbers[i].y) && numbers[i].font === FONTS.badge, `number ${i + 1}`);
  });
  const [first0] = badgeRects;
  assert.ok(first0.x > a.x && first0.x + first0.w < a.x + NODE_W && first0.y < a.y && first0.y + first0.h > a.y,
    'the first badge on A\'s top edge');

  const [first, back, third] = arrowStrokes(ctx);
  assert.equal(first.path[1].t, 'L', 'A → B straight');
  assert.equal(back.path[1].t, 'Q', 'B → A bends');
  assert.equal(third.path[1].t, 'Q', 'A → B again bends the other way');
  assert.ok([first, back, third].every((o) => o.strokeStyle === flow.color && o.lineWidth === 2 && o.globalAlpha === 1));
  // The bent arrow's middle lies about 18 off the straight line between the badges (y = 100).
  const curveMidY = (op) => (op.path[0].y + 2 * op.path[1].cy + op.path[1].y) / 4;
  const midY = curveMidY(back);
  assert.ok(Math.abs(Math.abs(midY - 100) - 18) < 1, `middle off by ${midY - 100}`);
  assert.ok(Math.sign(midY - 100) !== Math.sign(curveMidY(third) - 100), 'the third arrow bends to the other side');
});

test('hovering highlights the step\'s arrows and shows the carried actions in pills', () => {
  const { ctx, steps } = chain();
  steps[0].action = 'a'.repeat(31);
  ui.hoverStepId = steps[1].id;
  drawFlowOverlay();
  const arrows = arrowStrokes(ctx);
  assert.deepEqual(arrows.map((o) => [o.lineWidth, o.globalAlpha]), [[2, 0.35], [3, 1], [3, 1]], 'dim first, hot over them');
  const pills = ctx.ops.filter((o) => o.op === 'fillText' && o.font === FONTS.pill);
  assert.deepEqual(pills.map((o) => o.text), ['a'.repeat(30) + '…', 'act 2']);
  // Each pill's text sits inside a box outlined as a card's edge, drawn before it.
  for (const text of pills) {
    const outline = ctx.ops.slice(0, ctx.ops.indexOf(text)).findLast((o) => o.op === 'stroke'
      && o.strokeStyle === THEME.hairlineStrong && inside(box(o), text.x, text.y));
    assert.ok(outline && outline.lineWidth === 1, `an outlined box under "${text.text}"`);
  }
  assert.ok(ctx.ops.indexOf(pills[0]) > ctx.ops.indexOf(arrows.at(-1)), 'pills on top');

  // The last step of the chain: its parent's action on the way in, its own above its badge.
  ctx.ops.length = 0;
  ui.hoverStepId = steps[3].id;
  drawFlowOverlay();
  const leafPills = ctx.ops.filter((o) => o.op === 'fillText' && o.font === FONTS.pill);
  assert.deepEqual(leafPills.map((o) => o.text), ['act 3', 'act 4']);
  const own = badgeRects.find((r) => r.stepId === steps[3].id);
  assert.ok(leafPills[1].x === own.x + own.w / 2 && leafPills[1].y < own.y, 'its own action centred above its badge');
});

test('hidden steps: arrows end on the overflow badge, chains inside it draw nothing', () => {
  const ctx = freshCanvas();
  addPackage('Zero', 0, 0);
  const a = addBlock('A', 0, 100);
  const b = addBlock('B', 0, 400);
  const flow = addFlow('Many');
  ui.mode = 'flow';
  ui.activeFlowId = flow.id;
  const onA = Array.from({ length: 10 }, () => addStep(flow.id, a.id)); // roots 1a … 1j
  const onB = addStep(flow.id, b.id); // root 1k
  setStepFrom(flow.id, onA[9].id, onA[8].id); // both hidden: no arrow
  setStepFrom(flow.id, onB.id, onA[7].id); // hidden → B: from the overflow badge
  drawFlowOverlay();
  const over = badgeRects.find((r) => r.overflow);
  assert.ok(over && over.label.startsWith('(+'));
  const arrows = arrowStrokes(ctx);
  assert.equal(arrows.length, 1);
  const start = arrows[0].path[0];
  assert.ok(start.x >= over.x && start.x <= over.x + over.w && start.y === over.y + over.h, 'starts on the overflow badge');

  const outlined = () => ctx.ops.filter((o) => o.op === 'stroke' && o.strokeStyle === THEME.ink && o.lineWidth === 2);
  const hiddenIds = state.flows[0].steps.filter((s) => s.blockId === a.id).map((s) => s.id)
    .filter((id) => !badgeRects.some((r) => r.stepId === id && !r.overflow));
  ctx.ops.length = 0;
  setSelected({ kind: 'step', id: hiddenIds[1] });
  drawFlowOverlay();
  assert.equal(outlined().length, 0, 'the second hidden step outlines nothing');
  ctx.ops.length = 0;
  setSelected({ kind: 'step', id: over.stepId });
  drawFlowOverlay();
  assert.equal(outlined().length, 1, 'the first hidden step outlines the overflow badge');
  assert.equal(ctx.ops.find((o) => o.op === 'fill' && o.fillStyle === THEME.surfaceStrong) !== undefined, true);
});

test('no active flow, or steps on missing blocks, draw nothing', () => {
  const { ctx, flow, steps } = chain();
  flow.steps.push({ id: 's_orphan', blockId: 'b_gone', fromId: steps[3].id, calls: [], action: '', notes: '' });
  drawFlowOverlay();
  assert.equal(badgeRects.length, 4);
  assert.equal(arrowStrokes(ctx).length, 3);
  ctx.ops.length = 0;
  ui.activeFlowId = null;
  drawFlowOverlay();
  assert.deepEqual([badgeRects.length, ctx.ops.length], [0, 0]);
});

test('two cards on one spot give a zero-length edge whose head points along +x', () => {
  freshCanvas();
  addPackage('Zero', 0, 0);
  const a = addBlock('A', 50, 50);
  const b = addBlock('B', 50, 50);
  const ctx = recordingContext();
  useContext(ctx);
  drawArrow('block', a.id, 'block', b.id, 'uses');
  const [line, head] = ctx.ops;
  assert.deepEqual(line.path, [{ t: 'M', x: 155, y: 77 }, { t: 'L', x: 155, y: 77 }]);
  assert.ok(head.path[0].x < 155 && head.path[2].x < 155, 'head corners lie behind, to the left');
});

test('given the shown rectangle, only badges, arrows and pills that can reach it are drawn; every badge is recorded', () => {
  // Badges sit on y = 90..110, the first on x = 8..28; the arrows run between them.
  const cases = [
    // [name, shown rectangle, badge texts drawn, arrows drawn]
    ['all of it', { left: -100, top: -100, right: 2000, bottom: 2000 }, ['1', '3', '2', '4'], 3],
    ['far below', { left: -100, top: 1000, right: 2000, bottom: 2000 }, [], 0],
    ['just under the badges', { left: -100, top: 120, right: 2000, bottom: 2000 }, ['1', '3', '2', '4'], 3],
    ['only card A, which the arrows reach', { left: -100, top: -100, right: 200, bottom: 2000 }, ['1', '3'], 3],
  ];
  for (const [name, vis, drawn, arrows] of cases) {
    const { ctx } = chain();
    drawFlowOverlay(vis);
    assert.equal(badgeRects.length, 4, name);
    assert.deepEqual(texts(ctx), drawn, name);
    assert.equal(arrowStrokes(ctx).length, arrows, name);
  }
});

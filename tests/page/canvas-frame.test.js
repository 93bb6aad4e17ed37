// One frame on a recording context: the order of layers, the opacity of flow
// mode and the focus view, edge looks, the grid, the drag previews and the
// dirty flag.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPackage, addBlock, addCapability, setParent, addImpl, setSelected, ui, viewport, dirty,
  markDirty, addFlow, addStep, setStepFrom,
} from '../../page/model/index.js';
import {
  drawAll, THEME, FONTS, attachCanvas, setDragLink, setStepLink, badgeRects, clipSegment,
} from '../../page/canvas/index.js';
import { freshCanvas, texts } from './canvas-recorder.js';

function prop(name, type = 'string', extra = {}) {
  return { name, type, refId: null, refKind: null, elem: null, ...extra };
}

/** A 1200 × 800 canvas element over a fresh recording context. */
function frame(options) {
  const ctx = freshCanvas(options);
  attachCanvas({ getContext: () => ctx, getBoundingClientRect: () => ({ width: 1200, height: 800 }) });
  return ctx;
}

/** Buckets A and B: Order (A) extends Entity (B) and references Customer (B); Finder (A) is implemented by Order. */
function orders() {
  const ctx = frame();
  const a = addPackage('A', 0, 0);
  const b = addPackage('B', 600, 0);
  setSelected({ kind: 'package', id: a.id });
  const order = addBlock('Order', 0, 200);
  const finder = addCapability('Finder', 0, 400);
  setSelected({ kind: 'package', id: b.id });
  const entity = addBlock('Entity', 600, 200);
  const customer = addBlock('Customer', 600, 400);
  const lonely = addBlock('Lonely', 900, 400);
  setSelected(null);
  setParent(order.id, entity.id);
  order.props.push(prop('customer', 'struct', { refId: customer.id }));
  addImpl(order.id, finder.id);
  return { ctx, a, b, order, finder, entity, customer, lonely };
}

/** Classifies each drawing op into the layer it belongs to. */
function layerOf(op) {
  if (op.op === 'fillRect') return 'ground';
  if (op.strokeStyle === THEME.grid && op.op === 'stroke') return 'grid';
  if (op.op === 'stroke' && op.dash.length === 2 && op.dash[0] === 8) return 'pkgdep';
  if (op.op === 'stroke' && [THEME.inherit, THEME.impl, THEME.uses].includes(op.strokeStyle)
    && op.lineWidth <= 1.5 && op.path.length === 2) return 'arch-edge';
  if (op.op === 'fillText' && op.font === FONTS.kind) {
    if (op.text.startsWith('BUCKET')) return 'bucket-card';
    if (op.text === 'BLOCK') return 'block-card';
    if (op.text === 'CAPABILITY') return 'cap-card';
  }
  return null;
}

function layers(ctx) {
  const seq = [];
  for (const op of ctx.ops) {
    const l = layerOf(op);
    if (l && seq.at(-1) !== l) seq.push(l);
  }
  return seq;
}

test('a frame paints its layers bottom to top and clears dirty', () => {
  const { ctx } = orders();
  markDirty();
  drawAll();
  assert.equal(dirty, false);
  assert.deepEqual(layers(ctx), ['ground', 'grid', 'pkgdep', 'bucket-card', 'arch-edge', 'block-card', 'cap-card']);
  const ground = ctx.ops[0];
  assert.deepEqual([ground.x, ground.y, ground.w, ground.h, ground.fillStyle], [0, 0, 1200, 800, THEME.canvas]);
  assert.ok(ctx.ops.every((o) => o.globalAlpha === 1), 'everything opaque in arch mode');

  const count = ctx.ops.length;
  drawAll();
  assert.equal(ctx.ops.length, count, 'a clean canvas draws nothing');
});

test('each edge kind has its colour, width, dash and head', () => {
  const { ctx, a, entity } = orders();
  // Entity also references back into A, making A ↔ B circular.
  const back = addBlock('Back', 300, 600);
  back.packageId = a.id;
  entity.props.push(prop('back', 'array', { refId: back.id }));
  viewport.tx = 7; // world coordinates still go through the view transform
  drawAll();
  const lines = ctx.ops.filter((o) => o.op === 'stroke' && o.path.length === 2 && o.dash.length);
  const looks = new Set(lines.map((o) => `${o.strokeStyle} ${o.lineWidth} ${o.dash.join(',')}`));
  assert.deepEqual([...looks].sort(), [
    `${THEME.circular} 2 8,5`,
    `${THEME.impl} 1.5 6,4`,
    `${THEME.uses} 1 2,3`,
  ].sort());
  const inherit = ctx.ops.find((o) => o.op === 'stroke' && o.strokeStyle === THEME.inherit && o.path.length === 2);
  assert.deepEqual(inherit.dash, []);
  const hollow = ctx.ops[ctx.ops.indexOf(inherit) + 1];
  assert.deepEqual([hollow.op, hollow.fillStyle, hollow.path.at(-1).t], ['fill', THEME.canvas, 'Z']);
  assert.ok(ctx.ops.filter((o) => o.op === 'stroke' && o.path.length === 3).every((o) => o.dash.length === 0), 'heads are solid');
  const labels = ctx.ops.filter((o) => o.text === '⚠ circular');
  // Both directions run on one line: the label is printed once, not twice over itself.
  assert.equal(labels.length, 1, 'one label for the pair of directions');
  assert.deepEqual([labels[0].fillStyle, labels[0].font], [THEME.circular, FONTS.edge]);
  assert.deepEqual(labels[0].transform, [1, 0, 0, 1, 7, 0]);
});

test('flow mode dims the architecture to 0.75 and drops handles and eyes', () => {
  const { ctx, a } = orders();
  ui.collapsed.add(a.id);
  ui.mode = 'flow';
  drawAll();
  const arch = ctx.ops.filter((o) => layerOf(o) && !['ground', 'grid'].includes(layerOf(o)));
  assert.ok(arch.length > 0 && arch.every((o) => o.globalAlpha === 0.75));
  assert.ok(!ctx.ops.some((o) => o.strokeStyle === THEME.circular && o.dash[0] !== 8), 'no red architecture edge');
  assert.ok(texts(ctx).includes('Order'), 'members of a collapsed bucket are drawn');
  assert.ok(!ctx.ops.some((o) => o.path?.some((s) => s.t === 'ellipse' || s.t === 'arc')));
});

test('the focus view ghosts, hides and reddens by the collapse set', () => {
  const { ctx, b } = orders();
  ui.collapsed.add(b.id);
  drawAll();
  const alphaOf = (text) => ctx.ops.find((o) => o.text === text)?.globalAlpha;
  assert.equal(alphaOf('Order'), 1, 'member of the open bucket');
  assert.equal(alphaOf('Entity'), 0.4, 'linked member of the collapsed bucket is ghosted');
  assert.equal(alphaOf('Lonely'), undefined, 'unlinked member is hidden');
  assert.equal(alphaOf('BUCKET · 3 HIDDEN'), 1);
  const edges = ctx.ops.filter((o) => o.op === 'stroke' && o.path.length === 2 && o.strokeStyle === THEME.circular
    && o.dash[0] !== 8);
  assert.equal(edges.length, 2, 'extends and uses edges into B are red');
  assert.ok(edges.every((o) => o.globalAlpha === 0.4));
  const impl = ctx.ops.find((o) => o.op === 'stroke' && o.strokeStyle === THEME.impl);
  assert.equal(impl.globalAlpha, 1, 'an edge inside the open bucket keeps its colour');
});

test('the grid follows the view and stops at a spacing of 8 or less', () => {
  const cases = [
    [1, 0, 0, 40, 0],
    [0.25, 3, 0, 10, 3],
    [1, -50, 0, 40, 30],
    [0.2, 0, 0, null, null],
  ];
  for (const [scale, tx, ty, step, first] of cases) {
    const ctx = frame();
    Object.assign(viewport, { tx, ty, scale });
    drawAll();
    const grid = ctx.ops.find((o) => o.strokeStyle === THEME.grid);
    if (step === null) { assert.equal(grid, undefined, `scale ${scale}`); continue; }
    const xs = grid.path.filter((s, i) => s.t === 'M' && s.y === 0 && grid.path[i + 1].x === s.x).map((s) => s.x);
    assert.equal(xs[0], first, `first line at scale ${scale}, tx ${tx}`);
    assert.equal(xs[1] - xs[0], step);
    assert.ok(xs.at(-1) < 1200 && xs.at(-1) + step >= 1200, 'lines up to the right edge');
  }
});

test('drag previews: a dashed link from the handle and a chain from the badge', () => {
  const { ctx, a, order } = orders();
  setDragLink({ fromKind: 'package', fromId: a.id, mx: 500, my: 500 });
  drawAll();
  const link = ctx.ops.at(-1);
  assert.deepEqual([link.strokeStyle, link.lineWidth, link.dash], [THEME.accent, 1.5, [4, 4]]);
  // Bucket A holds Order and Finder: 90 high, so its handle sits at (210, 45).
  assert.deepEqual(link.path, [{ t: 'M', x: 210, y: 45 }, { t: 'L', x: 500, y: 500 }]);
  setDragLink(null);

  const flow = addFlow('F');
  const s1 = addStep(flow.id, order.id);
  const s2 = addStep(flow.id, order.id);
  setStepFrom(flow.id, s2.id, s1.id);
  ui.mode = 'flow';
  ui.activeFlowId = flow.id;
  setStepLink({ fromStepId: s1.id, mx: 50, my: 60 });
  drawAll();
  const chain = ctx.ops.at(-1);
  const r = badgeRects.find((x) => x.stepId === s1.id);
  assert.deepEqual([chain.strokeStyle, chain.dash, chain.path[0]], [flow.color, [4, 4], { t: 'M', x: r.x + r.w / 2, y: r.y + r.h / 2 }]);
  setStepLink(null);
});

test('cards and edges that cannot reach the canvas are skipped; an edge crossing it is not', () => {
  const { ctx, order, entity, customer, lonely } = orders();
  // Order and Entity sit left and right of the view, Customer and Lonely far below it.
  order.x = -2000;
  entity.x = 3000;
  customer.y = 5000;
  lonely.y = 5000;
  drawAll();
  const drawn = texts(ctx);
  assert.ok(!drawn.includes('Order') && !drawn.includes('Entity') && !drawn.includes('Customer'));
  const inherit = ctx.ops.filter((o) => o.op === 'stroke' && o.strokeStyle === THEME.inherit && o.path.length === 2);
  assert.equal(inherit.length, 1, 'the extends edge crosses the view');

  // A card cuts its long name to its width, so a card just left of the view
  // is skipped whatever its name; one reaching into the view draws it cut.
  ctx.ops.length = 0;
  order.x = -210 - 100;
  order.name = 'Order' + 'x'.repeat(40);
  markDirty();
  drawAll();
  assert.ok(!texts(ctx).some((t) => t.startsWith('Order')));
  ctx.ops.length = 0;
  order.x = -100;
  markDirty();
  drawAll();
  assert.ok(texts(ctx).some((t) => t.startsWith('Orderxx') && t.endsWith('…')));
});

test('clipSegment keeps the part of a segment inside a rectangle', () => {
  const r = { left: 0, top: 0, right: 100, bottom: 100 };
  const cases = [
    ['inside', { x: 10, y: 10 }, { x: 90, y: 90 }, { t0: 0, t1: 1 }],
    ['crossing', { x: -100, y: 50 }, { x: 300, y: 50 }, { t0: 0.25, t1: 0.5 }],
    ['outside', { x: -100, y: -10 }, { x: 300, y: -10 }, null],
    ['past a corner', { x: 150, y: 0 }, { x: 250, y: -100 }, null],
    ['a point inside', { x: 5, y: 5 }, { x: 5, y: 5 }, { t0: 0, t1: 1 }],
  ];
  for (const [name, a, b, want] of cases) assert.deepEqual(clipSegment(a, b, r), want, name);
});

test('a long dashed edge is stroked only near the canvas, its dashes in phase', () => {
  const { ctx, order, finder } = orders();
  finder.x = -20000;
  finder.y = 200;
  order.x = 20000;
  drawAll();
  const impl = ctx.ops.find((o) => o.op === 'stroke' && o.strokeStyle === THEME.impl && o.path.length === 2);
  const [from, to] = impl.path;
  assert.ok(from.x >= -90 - 1 && to.x <= 1200 + 90 + 1, `stroked from ${from.x} to ${to.x}`);
  // The full line starts at Finder's right edge (x = -19790): the offset is the distance cut away.
  assert.ok(Math.abs(impl.lineDashOffset - (from.x - -19790)) < 1e-6 * 40000);
});

test('an edge line that misses the canvas is not stroked, and a head far outside it is not drawn', () => {
  const { ctx, order, entity } = orders();
  // Order extends Entity; both 54 high. Lines run from y + 27, so a card at
  // y = -27 - k gives a horizontal edge k above the canvas's top edge.
  const cases = [
    // [name, Order (x, y), Entity (x, y), line stroked, head drawn]
    ['40 above the canvas', [100, -67], [800, -67], false, false],
    ['half a pixel above', [100, -27.5], [800, -27.5], true, true],
    ['crossing, head far right', [100, 300], [5000, 300], true, false],
    ['crossing, head in view', [5000, 300], [100, 300], true, true],
  ];
  for (const [name, [ox, oy], [ex, ey], line, head] of cases) {
    Object.assign(order, { x: ox, y: oy, props: [] });
    Object.assign(entity, { x: ex, y: ey, props: [] });
    ctx.ops.length = 0;
    markDirty();
    drawAll();
    const strokes = ctx.ops.filter((o) => o.op === 'stroke' && o.strokeStyle === THEME.inherit);
    assert.equal(strokes.some((o) => o.path.length === 2), line, `${name}: line`);
    assert.equal(ctx.ops.some((o) => o.op === 'fill' && o.fillStyle === THEME.canvas && o.path.length === 4), head, `${name}: head`);
  }
});

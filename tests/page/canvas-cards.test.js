// How one card of each kind is drawn, checked on a recording context: colours,
// texts and their places, handles, eyes, search rings and tooltip rows.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPackage, addBlock, addCapability, setParent, addImpl, setSelected, setSearchQuery, ui,
} from '../../page/model/index.js';
import {
  drawNode, THEME, PKG_COLORS, FONTS, nodeLines, nodeOverflows, TEXT_MAX,
} from '../../page/canvas/index.js';
import { freshCanvas, texts, textOp } from './canvas-recorder.js';

function prop(name, type = 'string', extra = {}) {
  return { name, type, refId: null, refKind: null, elem: null, ...extra };
}

/** Bucket "Shapes" holding Base(id) ← Circle(r: struct(Point)) implementing Drawer(draw). */
function shapes(options) {
  const ctx = freshCanvas(options);
  const pkg = addPackage('Shapes', 0, 0);
  setSelected({ kind: 'package', id: pkg.id });
  const base = addBlock('Base', 0, 200);
  base.props.push(prop('id'));
  const point = addBlock('Point', 300, 200);
  const circle = addBlock('Circle', 100, 100);
  circle.props.push(prop('r', 'struct', { refId: point.id }));
  setParent(circle.id, base.id);
  const drawer = addCapability('Drawer', 400, 0);
  drawer.methods.push('draw(): void');
  addImpl(circle.id, drawer.id);
  setSelected(null);
  return { ctx, pkg, base, point, circle, drawer };
}

test('a block card: body, header, labels, bucket tag, rows and handle in order and colour', () => {
  const { ctx, circle } = shapes();
  drawNode('block', circle);
  const ops = ctx.ops;
  const [body, border, header] = ops;
  assert.equal(body.op, 'fill');
  assert.equal(body.fillStyle, THEME.card);
  assert.deepEqual([border.op, border.strokeStyle, border.lineWidth], ['stroke', THEME.hairlineStrong, 1]);
  assert.deepEqual([header.op, header.fillStyle], ['fill', THEME.pane]);

  assert.deepEqual(texts(ctx), ['BLOCK', 'Shapes', 'Circle', 'id: string', 'r: struct(Point)', 'draw(): void']);
  const at = (t) => { const o = textOp(ctx, t); return [o.x, o.y, o.fillStyle]; };
  assert.deepEqual(at('BLOCK'), [110, 108, THEME.muted]);
  assert.equal(textOp(ctx, 'BLOCK').font, FONTS.kind);
  assert.deepEqual(at('Circle'), [110, 117, THEME.ink]);
  assert.equal(textOp(ctx, 'Circle').font, FONTS.name);
  assert.deepEqual(at('id: string'), [110, 144, THEME.mutedSoft], 'inherited prop is muted');
  assert.deepEqual(at('r: struct(Point)'), [110, 162, THEME.body], 'own prop');
  assert.deepEqual(at('draw(): void'), [110, 188, THEME.method], 'methods 8 below the props');

  // Bucket tag: a pill in the bucket colour, name right-aligned 15 from the right edge.
  const tag = textOp(ctx, 'Shapes');
  assert.deepEqual([tag.x, tag.y, tag.textAlign, tag.fillStyle], [295, 108, 'right', THEME.ink]);
  const pill = ops[ops.indexOf(tag) - 1];
  assert.equal(pill.fillStyle, PKG_COLORS[0]);
  assert.deepEqual(pill.path[0], { t: 'M', x: 310 - 36 - 21 + 6.5, y: 106 }, 'pill starts tw + 21 from the right');

  const handle = ops.at(-1);
  assert.deepEqual([handle.op, handle.fillStyle], ['fill', THEME.accent]);
  assert.deepEqual(handle.path[0], { t: 'arc', x: 310, y: 100 + 116 / 2, r: 6, a0: 0, a1: Math.PI * 2 });
});

test('selection, capability look, flow mode and a missing bucket change the card', () => {
  const { ctx, drawer, circle } = shapes();
  setSelected({ kind: 'capability', id: drawer.id });
  drawNode('capability', drawer);
  const border = ctx.ops[1];
  assert.deepEqual([border.strokeStyle, border.lineWidth], [THEME.primary, 2]);
  assert.equal(ctx.ops[2].fillStyle, THEME.capPane);
  assert.equal(textOp(ctx, 'CAPABILITY').fillStyle, THEME.impl);
  assert.equal(textOp(ctx, 'draw(): void').fillStyle, THEME.body);
  assert.equal(ctx.ops.at(-1).fillStyle, THEME.primary, 'selected handle');

  ctx.ops.length = 0;
  ui.mode = 'flow';
  circle.packageId = 'p_gone';
  drawNode('block', circle);
  assert.ok(!ctx.ops.some((o) => o.path?.some((s) => s.t === 'arc')), 'no handle in flow mode');
  assert.ok(!texts(ctx).includes('Shapes'), 'no tag without a bucket');
});

test('bucket cards: members, collapsed label, eye, cut name, flow mode', () => {
  const { ctx, pkg } = shapes();
  pkg.name = 'A bucket name that is far too long for its header';
  drawNode('package', pkg);
  const name = ctx.ops.find((o) => o.font === FONTS.name);
  assert.ok(Array.from(name.text).length * 6 <= 164 && name.text.endsWith('…'), name.text);
  assert.deepEqual(texts(ctx).slice(2), ['▪ Base', '▪ Point', '▪ Circle', '◇ Drawer']);
  assert.equal(ctx.ops[1].strokeStyle, PKG_COLORS[0], 'border in the bucket colour');
  assert.equal(ctx.ops[2].fillStyle, PKG_COLORS[0], 'header in the bucket colour');
  const eye = ctx.ops.find((o) => o.path?.[0]?.t === 'ellipse');
  assert.deepEqual([eye.path[0].x, eye.path[0].y, eye.strokeStyle, eye.lineWidth], [192, 17, THEME.ink, 1.4]);

  ctx.ops.length = 0;
  ui.collapsed.add(pkg.id);
  drawNode('package', pkg);
  assert.equal(texts(ctx)[0], 'BUCKET · 4 HIDDEN');
  assert.equal(texts(ctx).length, 2, 'no member rows when collapsed');
  assert.ok(ctx.ops.some((o) => o.path?.[0]?.t === 'M' && o.path[1]?.t === 'Q'), 'closed eye (lid curve)');

  ctx.ops.length = 0;
  ui.mode = 'flow';
  drawNode('package', pkg);
  assert.equal(texts(ctx)[0], 'BUCKET', 'flow mode draws every bucket open');
  assert.equal(texts(ctx).length, 6);
  assert.ok(!ctx.ops.some((o) => o.path?.some((s) => s.t === 'ellipse' || s.t === 'arc')), 'no eye or handle');
});

test('the search ring is drawn at full opacity around a dimmed card', () => {
  const { ctx, circle, point } = shapes();
  setSearchQuery('circ');
  ctx.globalAlpha = 0.4;
  drawNode('block', circle);
  const ring = ctx.ops.at(-1);
  assert.deepEqual([ring.op, ring.strokeStyle, ring.lineWidth, ring.globalAlpha], ['stroke', THEME.accent, 2.5, 1]);
  assert.deepEqual(ring.path[0], { t: 'M', x: 97 + 10, y: 97 });
  assert.equal(ctx.globalAlpha, 0.4, 'opacity restored after the ring');
  const before = ctx.ops.length;
  drawNode('block', point);
  assert.ok(!ctx.ops.slice(before).some((o) => o.strokeStyle === THEME.accent && o.lineWidth === 2.5));
});

test('tooltip rows list everything uncut; overflow counts only rows wider than TEXT_MAX', () => {
  const { ctx, circle, pkg } = shapes({ charWidth: 10 });
  assert.deepEqual(nodeLines('block', circle.id), ['id: string', 'r: struct(Point)', 'draw(): void']);
  assert.deepEqual(nodeLines('package', pkg.id), ['▪ Base', '▪ Point', '▪ Circle', '◇ Drawer']);
  assert.equal(nodeOverflows('block', circle.id), false);
  assert.equal(ctx.font, FONTS.row);
  // 10 px a character: a row of 19 characters is exactly TEXT_MAX (190) wide.
  const name = 'n'.repeat(TEXT_MAX / 10 - ': string'.length);
  circle.props.push(prop(name, 'string'));
  assert.equal(nodeOverflows('block', circle.id), false, `a row exactly ${TEXT_MAX} wide fits`);
  circle.props.push(prop(name + 'x', 'string'));
  assert.equal(nodeOverflows('block', circle.id), true);
});

test('a long name, a long bucket tag and a card with a problem: cut to the card, marked, whole in the tip', async () => {
  const { applyDocument } = await import('../../page/format/index.js');
  const { settleProblems } = await import('../../page/design/index.js');
  const { nodeTip, NODE_W: W } = await import('../../page/canvas/index.js');
  const ctx = freshCanvas({ charWidth: 10 });
  const long = 'N'.repeat(40);
  const bucket = 'B'.repeat(30);
  applyDocument(`## Bucket: ${bucket}\n\n## Block: ${long}\nbucket: ${bucket}\nposition: 0, 0\nprops:\n- a: money\n`);
  settleProblems(); // as the page does once the document rests
  const { state } = await import('../../page/model/index.js');
  const block = state.blocks[0];
  drawNode('block', block);
  const name = ctx.ops.find((o) => o.op === 'fillText' && o.font === FONTS.name);
  assert.ok(name.text.endsWith('…') && name.text.length * 10 <= TEXT_MAX, name.text);
  const tag = ctx.ops.find((o) => o.op === 'fillText' && o.textAlign === 'right');
  assert.ok(tag.text.startsWith('BBB') && tag.text.endsWith('…'), tag.text);
  // The tag's pill starts right of the kind label and the warning mark.
  const pill = ctx.ops[ctx.ops.indexOf(tag) - 1];
  const mark = ctx.ops.find((o) => o.op === 'fill' && o.fillStyle === THEME.circular);
  assert.ok(mark, 'the card carries the warning mark');
  const markRight = Math.max(...mark.path.filter((s) => s.x !== undefined).map((s) => s.x));
  const pillLeft = Math.min(...pill.path.filter((s) => s.x !== undefined).map((s) => s.x));
  assert.ok(markRight < pillLeft && pillLeft >= 'BLOCK'.length * 10 + 10, `${markRight} < ${pillLeft}`);
  assert.ok(pillLeft < W);
  assert.deepEqual(nodeTip('block', block.id), [
    long, `bucket ${bucket}`, 'a: money',
    '⚠ type money is none of string, number, bool, struct, array, map; it is kept as written',
  ]);
});

// How one card of each kind is drawn, checked on a recording context: colours,
// texts and their places, handles, eyes, search rings and tooltip rows.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPackage, addBlock, addCapability, setParent, addImpl, setSelected, setSearchQuery, ui,
} from '../../page/model/index.js';
import {
  drawNode, THEME, PKG_COLORS, FONTS, nodeLines, nodeOverflows, TEXT_MAX, NODE_W,
} from '../../page/canvas/index.js';
import { freshCanvas, texts, textOp, box, inside, cardParts } from './canvas-recorder.js';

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

test('a block card: body, header, labels, bucket tag, rows and handle in place and colour', () => {
  const { ctx, circle } = shapes();
  drawNode('block', circle);
  const ops = ctx.ops;
  const { body, border, header, box: card } = cardParts(ctx);
  assert.equal(body.fillStyle, THEME.card);
  assert.deepEqual([border.strokeStyle, border.lineWidth], [THEME.hairlineStrong, 1]);
  assert.equal(header.fillStyle, THEME.pane);
  assert.deepEqual([card.x0, card.y0], [circle.x, circle.y], 'the card stands at the block\'s position');
  const head = box(header);

  assert.deepEqual(texts(ctx), ['BLOCK', 'Shapes', 'Circle', 'id: string', 'r: struct(Point)', 'draw(): void']);
  // Every text is drawn after the body and header it sits on, inside the card.
  const textOps = ops.filter((o) => o.op === 'fillText');
  for (const t of textOps) {
    assert.ok(ops.indexOf(t) > ops.indexOf(header) && ops.indexOf(t) > ops.indexOf(body), `${t.text} on top`);
    assert.ok(inside(card, t.x, t.y), `${t.text} at ${t.x}, ${t.y} inside the card`);
  }
  const [kind, tag, name, inherited, own, method] = textOps;
  assert.deepEqual([kind.fillStyle, kind.font], [THEME.muted, FONTS.kind]);
  assert.deepEqual([name.fillStyle, name.font], [THEME.ink, FONTS.name]);
  assert.ok(inside(head, kind.x, kind.y) && inside(head, name.x, name.y), 'kind and name in the header');
  assert.ok(name.y > kind.y && name.x === kind.x, 'the name under the kind label, aligned');
  assert.deepEqual([inherited.fillStyle, own.fillStyle, method.fillStyle], [THEME.mutedSoft, THEME.body, THEME.method],
    'inherited prop muted, own prop, method');
  for (const row of [inherited, own, method]) {
    assert.ok(row.y > head.y1 && row.x === kind.x, `${row.text} below the header, aligned`);
  }
  assert.ok(own.y > inherited.y && method.y - own.y > own.y - inherited.y, 'methods set apart below the props');

  // Bucket tag: a pill in the bucket colour at the header's right, holding the name right-aligned.
  assert.deepEqual([tag.textAlign, tag.fillStyle], ['right', THEME.ink]);
  const pill = ops.find((o) => o.op === 'fill' && o.fillStyle === PKG_COLORS[0]);
  const p = box(pill);
  const tagWidth = ctx.measureText(tag.text).width;
  assert.ok(ops.indexOf(pill) < ops.indexOf(tag), 'the name on its pill');
  assert.ok(p.x0 < tag.x - tagWidth && tag.x < p.x1 && p.x1 < card.x1, `pill ${JSON.stringify(p)} holds the tag at ${tag.x}`);
  assert.ok(inside(head, p.x0, p.y0) && inside(head, p.x1, p.y1), 'the pill in the header');
  assert.ok(p.x0 > kind.x + ctx.measureText(kind.text).width, 'the pill right of the kind label');

  // The handle: the last thing drawn, centred on the right edge.
  const handle = ops.at(-1);
  assert.deepEqual([handle.op, handle.fillStyle], ['fill', THEME.accent]);
  const arc = handle.path[0];
  assert.deepEqual([arc.t, arc.x, arc.y], ['arc', card.x1, (card.y0 + card.y1) / 2]);
});

test('selection, capability look, flow mode and a missing bucket change the card', () => {
  const { ctx, drawer, circle } = shapes();
  setSelected({ kind: 'capability', id: drawer.id });
  drawNode('capability', drawer);
  const { border, header } = cardParts(ctx);
  assert.deepEqual([border.strokeStyle, border.lineWidth], [THEME.primary, 2]);
  assert.equal(header.fillStyle, THEME.capPane);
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
  const { border, header, box: card } = cardParts(ctx);
  assert.equal(border.strokeStyle, PKG_COLORS[0], 'border in the bucket colour');
  assert.equal(header.fillStyle, PKG_COLORS[0], 'header in the bucket colour');
  const eye = ctx.ops.find((o) => o.path?.[0]?.t === 'ellipse');
  assert.deepEqual([eye.strokeStyle, eye.lineWidth], [THEME.ink, 1.4]);
  const nameEnd = name.x + ctx.measureText(name.text).width;
  assert.ok(inside(box(header), eye.path[0].x, eye.path[0].y) && eye.path[0].x > nameEnd && box(eye).x1 < card.x1,
    'the eye in the header, right of the name');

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
  const around = box(ring);
  assert.ok(around.x0 < circle.x && around.y0 < circle.y && around.x1 > circle.x + NODE_W, 'the ring around the card');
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
  const pill = ctx.ops.slice(0, ctx.ops.indexOf(tag))
    .findLast((o) => o.op === 'fill' && inside(box(o), tag.x - 1, tag.y));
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

// The marks of a comparison on the canvas, checked on a recording context as
// relations: the "new" tag inside the added card's outline, a changed row's
// mark on that row's line, ghosts where removed and moved cards were, the
// changed steps' badges ringed, and pictures that leave the marks out unless
// asked.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, applyDocument } from '../../page/format/index.js';
import { state, setViewMode, setActiveFlow } from '../../page/model/index.js';
import { startComparison, closeComparison } from '../../page/design/comparison.js';
import {
  paintScene, drawNode, THEME, NODE_W, recordRect, svgPicture, withCanvasTheme, ghostsOf, earlierHeight, badgeRects,
} from '../../page/canvas/index.js';
import { comparison } from '../../page/design/comparison.js';
import { freshCanvas, box, inside } from './canvas-recorder.js';
import { fixture } from './format-support.js';

const SKETCH = fixture('sketch-pad.md');

/** The sketch as it was, and after: Invoice added, Circle's radius changed, Store removed, Shape moved, a step changed. */
const EDITED = SKETCH
  .replace('## Block: Circle', '## Block: Invoice\nbucket: Core\nposition: 800, 480\nprops:\n- total: number\n\n## Block: Circle')
  .replace('- radius: number', '- radius: string\n- area: number')
  .replace(/## Capability: Store\n[^#]*/, '')
  .replace('position: 300, 260', 'position: 300, 700')
  .replace('measure each shape', 'measure every shape');

function compared() {
  const ctx = freshCanvas();
  const before = parseMarkdown(SKETCH);
  applyDocument(EDITED, 'Open', null, {});
  startComparison(before, { label: 'test', source: 'file' });
  return { ctx, before };
}

const block = (name) => state.blocks.find((b) => b.name === name);
const strokesIn = (ctx, color) => ctx.ops.filter((o) => o.op === 'stroke' && o.strokeStyle === color);

test('an added card: outlined out of its border, its "new" tag inside the outline and clear of its texts', () => {
  const { ctx } = compared();
  const invoice = block('Invoice');
  drawNode('block', invoice);
  const card = recordRect('block', invoice);
  const [outline] = strokesIn(ctx, THEME.added).map(box);
  assert.ok(outline, 'an outline in the colour of added things');
  assert.ok(outline.x0 < card.x && outline.y0 < card.y && outline.x1 > card.x + card.w && outline.y1 > card.y + card.h,
    'the outline stands out of the card');
  const tag = ctx.ops.find((o) => o.op === 'fillText' && o.text === 'new');
  assert.ok(tag, 'the tag reads "new"');
  const pill = box(ctx.ops.find((o) => o.op === 'fill' && o.fillStyle === THEME.added));
  assert.ok(inside(outline, pill.x0, pill.y0) && inside(outline, pill.x1, pill.y1), 'the tag inside the outline');
  // No other text of the card is covered by the tag's pill.
  for (const t of ctx.ops.filter((o) => o.op === 'fillText' && o !== tag)) {
    const w = ctx.measureText(t.text).width;
    const x0 = t.textAlign === 'right' ? t.x - w : t.x;
    const apart = x0 + w <= pill.x0 || x0 >= pill.x1 || t.y >= pill.y1 || t.y + 9 <= pill.y0;
    assert.ok(apart, `"${t.text}" clear of the tag`);
  }
  closeComparison();
});

test('a changed card: a mark on the line of each changed row, none on the others', () => {
  const { ctx } = compared();
  const circle = block('Circle');
  drawNode('block', circle);
  const marks = ctx.ops.filter((o) => o.op === 'fillRect' && o.fillStyle === THEME.changed);
  const rows = Object.fromEntries(ctx.ops.filter((o) => o.op === 'fillText').map((o) => [o.text, o]));
  assert.ok(ctx.ops.some((o) => o.op === 'fillText' && o.text === 'changed'), 'tagged "changed"');
  const markedRows = marks.map((m) => Object.keys(rows).find((t) => rows[t].y >= m.y - 2 && rows[t].y < m.y + m.h
    && rows[t].x > m.x + m.w && rows[t].y > circle.y + 34));
  assert.deepEqual(markedRows.sort(), ['area: number', 'radius: string'], 'the marks are on the changed rows\' lines');
  for (const m of marks) assert.ok(m.x > circle.x && m.x + m.w < rows['radius: string'].x, 'in the padding left of the text');
  closeComparison();
});

test('ghosts: a removed card where it was, at its earlier size, and a moved card at its old place, under the cards', () => {
  const { ctx, before } = compared();
  paintScene(ctx, { width: 2000, height: 2000, region: null, full: true });
  const store = before.capabilities.find((c) => c.name === 'Store');
  const ghost = strokesIn(ctx, THEME.removed).find((o) => o.dash.length > 0);
  assert.ok(ghost, 'a dashed ghost');
  const g = box(ghost);
  assert.deepEqual([g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0], [store.x, store.y, NODE_W, earlierHeight('capability', store, before)],
    'at the old position, with the earlier size');
  assert.ok(ghost.globalAlpha < 1, 'faint');
  const named = ctx.ops.find((o) => o.op === 'fillText' && o.text === 'Store');
  assert.ok(named && inside(g, named.x, named.y), 'its name inside it');

  const shapeBefore = before.blocks.find((b) => b.name === 'Shape');
  const moved = ghostsOf(comparison()).find((x) => x.what === 'moved');
  assert.deepEqual([moved.rect.x, moved.rect.y, moved.name], [shapeBefore.x, shapeBefore.y, 'Shape']);
  const movedGhost = strokesIn(ctx, THEME.changed).find((o) => o.dash.length > 0 && box(o).x0 === shapeBefore.x
    && box(o).y0 === shapeBefore.y);
  assert.ok(movedGhost, 'a dashed ghost at the old place of the moved card');
  const firstCard = ctx.ops.findIndex((o) => o.op === 'fillText' && o.text === 'Invoice');
  assert.ok(ctx.ops.indexOf(movedGhost) < firstCard && ctx.ops.indexOf(ghost) < firstCard, 'drawn before the cards');
  closeComparison();
});

test('flow mode: the changed step\'s badge is ringed, the others not', () => {
  const { ctx } = compared();
  const flow = state.flows.find((f) => f.name === 'Persist');
  setViewMode('flow');
  setActiveFlow(flow.id);
  paintScene(ctx, { width: 2000, height: 2000, region: null, full: true });
  const rings = strokesIn(ctx, THEME.changed).filter((o) => o.dash.length === 0).map(box);
  const changed = flow.steps.find((s) => s.action === 'measure every shape');
  const around = (r) => rings.some((g) => g.x0 < r.x && g.y0 < r.y && g.x1 > r.x + r.w && g.y1 > r.y + r.h
    && g.x1 - g.x0 < r.w + 10);
  const ringed = badgeRects.filter(around).map((r) => r.stepId);
  assert.deepEqual(ringed, [changed.id], 'only the changed step\'s badge');
  setViewMode('arch');
  closeComparison();
});

test('pictures: the marks only when asked for, in both looks; none without a comparison', () => {
  compared();
  for (const look of ['light', 'dark']) {
    withCanvasTheme(look, () => {
      const plain = svgPicture().svg;
      const marked = svgPicture({ changes: true }).svg;
      assert.ok(!/>new</.test(plain) && />new</.test(marked), `${look}: the "new" tag only when asked`);
      assert.ok(marked.includes(THEME.removed) && !plain.includes(THEME.removed), `${look}: the ghost only when asked`);
    });
  }
  closeComparison();
  assert.ok(!/>new</.test(svgPicture({ changes: true }).svg), 'no marks once the comparison is closed');
});

test('a card\'s earlier height counts its rows through parents and capabilities, as the layout does', () => {
  const doc = parseMarkdown(SKETCH);
  const circle = doc.blocks.find((b) => b.name === 'Circle');
  // Circle: radius, and from Shape id and tags (3 props); Drawable's 2 methods.
  assert.equal(earlierHeight('block', circle, doc), 34 + 20 + 5 * 18 + 8);
});

// Card sizes, the view transform, border points, surface sizing, bucket
// colours and text cutting.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPackage, addBlock, addCapability, setParent, addImpl, setSelected, ui, viewport, state,
  removePackage, dirty, clearDirty,
} from '../../page/model/index.js';
import {
  nodeSize, nodeRect, screenToWorld, edgePoint, rectEdgePoint, resizeCanvas, attachCanvas,
  pkgColor, PKG_COLORS, THEME, clipText, useContext, bucketEyeCenter, withFrameRects,
  blockRows, bucketMembers, clipTextIn, textWidth,
} from '../../page/canvas/index.js';
import { packageMembers, resolveProps, resolveMethods } from '../../page/model/index.js';
import { freshCanvas, recordingContext } from './canvas-recorder.js';
import { mixedDesign } from './model-fixture.js';

function prop(name, type = 'string', extra = {}) {
  return { name, type, refId: null, refKind: null, elem: null, ...extra };
}

test('card heights follow resolved props, methods, members and collapse', () => {
  freshCanvas();
  const home = addPackage('Home', 0, 0);
  setSelected({ kind: 'package', id: home.id });
  const base = addBlock('Base');
  base.props.push(prop('id'));
  const child = addBlock('Child');
  child.props.push(prop('name'));
  setParent(child.id, base.id);
  const drawer = addCapability('Drawer');
  drawer.methods.push('draw(): void');
  addImpl(base.id, drawer.id);
  const plain = addBlock('Plain');
  plain.props.push(prop('a'), prop('b'));
  const empty = addBlock('Empty');
  const cap3 = addCapability('Three');
  cap3.methods.push('a()', 'b()', 'c()');

  const h = (kind, id) => nodeSize(kind, id).h;
  // 2 props (one inherited) + 1 inherited method: 34 + 20 + 3 × 18 + 8.
  assert.equal(h('block', child.id), 116);
  assert.equal(h('block', plain.id), 90);
  assert.equal(h('block', empty.id), 54);
  assert.equal(h('capability', cap3.id), 34 + 20 + 3 * 18);
  const emptyBucket = addPackage('Empty');
  assert.equal(h('package', emptyBucket.id), 54);
  assert.equal(h('package', home.id), 34 + 20 + 6 * 18);
  assert.equal(nodeSize('block', child.id).w, 210);

  ui.collapsed.add(home.id);
  assert.equal(h('package', home.id), 44);
  ui.mode = 'flow';
  assert.equal(h('package', home.id), 34 + 20 + 6 * 18, 'flow mode ignores collapse');

  child.x = 12.5;
  child.y = -3;
  assert.deepEqual(nodeRect('block', child.id), { x: 12.5, y: -3, w: 210, h: 116 });
  assert.deepEqual(bucketEyeCenter({ x: 10, y: 20 }), { x: 202, y: 37 });
});

test('within a frame, sizes, rows and members equal those worked out alone', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
    freshCanvas();
    mixedDesign(seed);
    const kinds = [['block', state.blocks], ['capability', state.capabilities], ['package', state.packages]];
    const alone = kinds.map(([kind, list]) => list.map((n) => nodeSize(kind, n.id)));
    const rowsAlone = state.blocks.map((b) => ({ props: resolveProps(b.id), methods: resolveMethods(b.id) }));
    withFrameRects(() => {
      assert.deepEqual(kinds.map(([kind, list]) => list.map((n) => nodeSize(kind, n.id))), alone, `seed ${seed}`);
      assert.deepEqual(state.blocks.map(blockRows), rowsAlone, `seed ${seed}`);
      for (const p of state.packages) assert.deepEqual(bucketMembers(p), packageMembers(p.id));
    });
  }
});

test('within a frame a text is measured and cut once per font', () => {
  const ctx = freshCanvas();
  let measured = 0;
  const measure = ctx.measureText.bind(ctx);
  ctx.measureText = (text) => { measured += 1; return measure(text); };
  const wide = 'x'.repeat(40);
  withFrameRects(() => {
    assert.equal(clipTextIn('12px mono', wide, 60), clipText(wide, 60));
    assert.equal(textWidth('12px mono', 'abc'), 18);
    const before = measured;
    clipTextIn('12px mono', wide, 60);
    textWidth('12px mono', 'abc');
    assert.equal(measured, before, 'answered from the frame');
    textWidth('9px mono', 'abc');
    assert.equal(measured, before + 1, 'another font is measured afresh');
  });
  measured = 0;
  textWidth('12px mono', 'abc');
  assert.equal(measured, 1, 'nothing is kept after the frame');
});

test('screenToWorld inverts the view transform', () => {
  Object.assign(viewport, { tx: 100, ty: -40, scale: 2 });
  assert.deepEqual(screenToWorld(300, 60), { x: 100, y: 50 });
  Object.assign(viewport, { tx: 0, ty: 0, scale: 1 });
});

test('border points leave the card where the line to the target crosses it', () => {
  const r = { x: 0, y: 0, w: 200, h: 100 }; // centre (100, 50)
  const cases = [
    ['right side', 400, 50, { x: 200, y: 50 }],
    ['left side', -100, 100, { x: 0, y: 75 }],
    ['bottom', 100, 300, { x: 100, y: 100 }],
    ['corner tie goes through top/bottom rule', 200, 100, { x: 200, y: 100 }],
    ['target inside the card still lands on the border', 110, 50, { x: 200, y: 50 }],
    ['target at the centre answers the centre', 100, 50, { x: 100, y: 50 }],
  ];
  for (const [name, tx, ty, want] of cases) assert.deepEqual(rectEdgePoint(r, tx, ty), want, name);

  freshCanvas();
  const p = addPackage('P', 0, 0);
  const b = addBlock('B', 0, 0);
  b.packageId = p.id;
  assert.deepEqual(edgePoint('block', b.id, 105, 500), { x: 105, y: 54 });
});

test('resizeCanvas sizes the backing store by the pixel ratio and marks dirty', () => {
  const cases = [
    [2, 800, 600.5, 1600, 1201],
    [undefined, 300.7, 200.2, 300, 200],
    [1.5, 0, 0.3, 1, 1],
  ];
  const saved = globalThis.devicePixelRatio;
  try {
    for (const [dpr, w, h, bw, bh] of cases) {
      globalThis.devicePixelRatio = dpr;
      const ctx = recordingContext();
      const el = { width: 0, height: 0, getContext: () => ctx, getBoundingClientRect: () => ({ width: w, height: h }) };
      attachCanvas(el);
      clearDirty();
      resizeCanvas();
      assert.deepEqual([el.width, el.height], [bw, bh], `ratio ${dpr}, ${w} × ${h}`);
      const r = dpr || 1;
      assert.equal(dirty, true);
      // The base transform scales by the ratio so drawing stays in CSS pixels.
      ctx.fillRect(0, 0, 1, 1);
      assert.deepEqual(ctx.ops.at(-1).transform, [r, 0, 0, r, 0, 0]);
      // The same size again leaves the canvas as it is: setting width or
      // height would clear its picture until the next frame.
      el.width = el.height = -1;
      clearDirty();
      assert.equal(resizeCanvas(), false);
      assert.deepEqual([el.width, el.height, dirty], [-1, -1, false]);
    }
  } finally {
    globalThis.devicePixelRatio = saved;
    attachCanvas(null);
  }
});

test('bucket colours are the buckets\' own and stay when another bucket goes', () => {
  freshCanvas();
  const [a, b, c] = ['A', 'B', 'C'].map((n) => addPackage(n));
  assert.deepEqual([a, b, c].map((p) => pkgColor(p.id)), PKG_COLORS.slice(0, 3));
  removePackage(a.id);
  assert.deepEqual([b, c].map((p) => pkgColor(p.id)), PKG_COLORS.slice(1, 3));
  for (let i = 0; i < 6; i++) addPackage(`X${i}`);
  assert.equal(pkgColor(state.packages[7].id), PKG_COLORS[1], 'past six buckets the palette comes round again');
  assert.equal(pkgColor('p_missing'), THEME.mutedSoft);
});

test('clipText keeps text that fits and otherwise cuts the longest fitting prefix', () => {
  useContext(recordingContext({ charWidth: 10 }));
  const cases = [
    ['fits', 'abcde', 50, 'abcde'],
    ['exactly the width', 'abcdefghij', 100, 'abcdefghij'],
    ['one over', 'abcdefghijk', 100, 'abcdefghi…'],
    ['long', 'x'.repeat(500), 35, 'xx…'],
    ['only the ellipsis fits', 'abc', 12, '…'],
    ['not even the ellipsis fits', 'abc', 5, '…'],
    ['never halves an emoji', 'ab😀😀😀', 40, 'ab😀…'],
  ];
  for (const [name, text, max, want] of cases) assert.equal(clipText(text, max), want, name);
});

// Decisions behind the canvas gestures: badge drops, link drops (tryConnect),
// wheel zoom, what a wheel event means (zoom or pan) and the hover tip's
// placement.

import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, installHooks, resetHooks, replaceDocument, emptyDocument,
  addPackage, addBlock, addCapability, setParent,
} from '../../page/model/index.js';
import {
  stepLinkDrop, tryConnect, zoomView, tipPlacement, MIN_SCALE, wheelIntent, zoomDelta, panView, WHEEL_GESTURE_MS,
} from '../../page/editor/canvas-input/gestures.js';

test('stepLinkDrop: click, drag onto another badge, drag onto itself, drag off', () => {
  const cases = [
    { args: ['s1', 's2', false], want: { action: 'select', stepId: 's1' } },
    { args: ['s1', null, false], want: { action: 'select', stepId: 's1' } },
    { args: ['s1', 's1', true], want: { action: 'select', stepId: 's1' } },
    { args: ['s1', 's2', true], want: { action: 'chain', parentId: 's1', childId: 's2' } },
    { args: ['s1', null, true], want: null },
  ];
  for (const { args, want } of cases) assert.deepEqual(stepLinkDrop(...args), want, args.join(' '));
});

let toasts;
let n;
beforeEach(() => {
  replaceDocument(emptyDocument());
  ui.mode = 'arch';
  toasts = [];
  installHooks({ toast: (m) => toasts.push(m) });
  n = {
    core: addPackage('Core'),
    io: addPackage('IO'),
    shape: addBlock('Shape'),
    circle: addBlock('Circle'),
    draw: addCapability('Drawable'),
    save: addCapability('Saver'),
  };
});
afterEach(resetHooks);

/** Puts every link back: no parents, no pairs, everything in Core. */
function unlinkAll() {
  state.implementations.length = 0;
  for (const b of state.blocks) b.parentId = null;
  for (const node of [...state.blocks, ...state.capabilities]) node.packageId = n.core.id;
  toasts.length = 0;
}

const kindOf = (rec) => ({ p: 'package', b: 'block', c: 'capability' })[rec.id[0]];
const connect = (a, b) => tryConnect(kindOf(a), a.id, kindOf(b), b.id);

test('tryConnect applies the first matching row and toasts it', () => {
  const cases = [
    {
      from: 'core', to: 'io', toast: 'Bucket dependencies are derived from member references',
      check: () => assert.equal(n.core.name, 'Core'),
    },
    { from: 'shape', to: 'io', toast: 'Shape moved to IO', check: () => assert.equal(n.shape.packageId, n.io.id) },
    { from: 'io', to: 'draw', toast: 'Drawable moved to IO', check: () => assert.equal(n.draw.packageId, n.io.id) },
    { from: 'circle', to: 'shape', toast: 'Circle extends Shape', check: () => assert.equal(n.circle.parentId, n.shape.id) },
    {
      from: 'draw', to: 'circle', toast: 'Circle implements Drawable',
      check: () => assert.deepEqual(state.implementations, [{ blockId: n.circle.id, capabilityId: n.draw.id }]),
    },
    {
      from: 'shape', to: 'save', toast: 'Shape implements Saver',
      check: () => assert.deepEqual(state.implementations, [{ blockId: n.shape.id, capabilityId: n.save.id }]),
    },
    { from: 'draw', to: 'save', toast: null, check: () => assert.equal(state.implementations.length, 0) },
  ];
  for (const c of cases) {
    unlinkAll();
    connect(n[c.from], n[c.to]);
    assert.deepEqual(toasts, c.toast ? [c.toast] : [], `${c.from} → ${c.to}`);
    c.check();
  }
});

test('tryConnect: a cycle shows only the refusal; repeats still toast; flow mode does nothing', () => {
  setParent(n.shape.id, n.circle.id);
  toasts.length = 0;
  connect(n.circle, n.shape);
  assert.deepEqual(toasts, ['Refused: would create inheritance cycle']);
  assert.equal(n.circle.parentId, null);

  connect(n.shape, n.draw);
  connect(n.shape, n.draw);
  assert.equal(state.implementations.length, 1, 'the pair is stored once');
  assert.deepEqual(toasts.slice(1), ['Shape implements Drawable', 'Shape implements Drawable']);

  ui.mode = 'flow';
  toasts.length = 0;
  connect(n.shape, n.io);
  assert.deepEqual(toasts, []);
  assert.notEqual(n.shape.packageId, n.io.id);
});

test('zoomView keeps the world point under the pointer and stops at MIN_SCALE (0.01) and 3', () => {
  const v = zoomView({ tx: 10, ty: 20, scale: 1 }, 110, 220, 100);
  assert.ok(Math.abs(v.scale - 0.8607) < 1e-4);
  // The world point (100, 200) stays at canvas pixel (110, 220).
  assert.ok(Math.abs(100 * v.scale + v.tx - 110) < 1e-9);
  assert.ok(Math.abs(200 * v.scale + v.ty - 220) < 1e-9);
  assert.ok(Math.abs(zoomView({ tx: 0, ty: 0, scale: 1 }, 0, 0, -100).scale - 1.1618) < 1e-4);

  const limits = [
    { start: { tx: 5, ty: 6, scale: MIN_SCALE }, delta: 500 },
    { start: { tx: 5, ty: 6, scale: 3 }, delta: -500 },
  ];
  for (const { start, delta } of limits) assert.deepEqual(zoomView(start, 300, 300, delta), start);
  assert.equal(MIN_SCALE, 0.01);
  assert.equal(zoomView({ tx: 0, ty: 0, scale: 0.012 }, 0, 0, 1000).scale, MIN_SCALE);
});

test('wheelIntent: a mouse wheel and a pinch zoom, a trackpad scroll and sideways deltas pan, one gesture keeps its meaning', () => {
  const wheel = (over) => ({ deltaX: 0, deltaY: 0, deltaMode: 0, ctrlKey: false, wheelDeltaY: undefined, time: 1000, ...over });
  const soon = (intent) => ({ time: 1000 - WHEEL_GESTURE_MS / 2, intent });
  const long = (intent) => ({ time: 1000 - WHEEL_GESTURE_MS * 2, intent });
  const cases = [
    // [what, event, previous, want]
    ['a Chromium notch', wheel({ deltaY: 100, wheelDeltaY: -120 }), null, 'zoom'],
    ['a Linux Chromium notch', wheel({ deltaY: 53.33, wheelDeltaY: -120 }), null, 'zoom'],
    ['a notch without wheelDeltaY', wheel({ deltaY: -100 }), null, 'zoom'],
    ['a wheel in lines', wheel({ deltaY: 3, deltaMode: 1 }), null, 'zoom'],
    ['a pinch (Ctrl)', wheel({ deltaY: 2.5, ctrlKey: true }), soon('pan'), 'zoom'],
    ['Ctrl + a notch', wheel({ deltaY: 100, wheelDeltaY: -120, ctrlKey: true }), null, 'zoom'],
    ['a trackpad scroll', wheel({ deltaY: 4, wheelDeltaY: -5 }), null, 'pan'],
    ['a trackpad scroll, no wheelDeltaY', wheel({ deltaY: 12.5 }), null, 'pan'],
    ['a Mac trackpad, wheelDeltaY three times the delta', wheel({ deltaY: 40, wheelDeltaY: -120 }), null, 'pan'],
    ['a sideways delta', wheel({ deltaX: 8, deltaY: 100, wheelDeltaY: -120 }), soon('zoom'), 'pan'],
    ['a tilted wheel in lines', wheel({ deltaX: 3, deltaMode: 1 }), null, 'pan'],
    ['a flick speeding up within a pan', wheel({ deltaY: 120, wheelDeltaY: -144 }), soon('pan'), 'pan'],
    ['a fine delta within a zoom', wheel({ deltaY: 4, wheelDeltaY: -5 }), soon('zoom'), 'zoom'],
    ['a notch after a pan long ago', wheel({ deltaY: 100, wheelDeltaY: -120 }), long('pan'), 'zoom'],
  ];
  for (const [what, e, previous, want] of cases) assert.equal(wheelIntent(e, previous), want, what);
});

test('zoomDelta makes a pinch count like a wheel; panView moves by pixels, lines and pages', () => {
  assert.equal(zoomDelta({ deltaY: 100, ctrlKey: false }), 100);
  assert.equal(zoomDelta({ deltaY: 100, ctrlKey: true }), 100, 'Ctrl + a wheel notch is one notch');
  assert.equal(zoomDelta({ deltaY: -5, ctrlKey: true }), -35);
  const v = { tx: 10, ty: 20, scale: 2 };
  const cases = [
    [{ deltaX: 5, deltaY: -7, deltaMode: 0 }, { tx: 5, ty: 27, scale: 2 }],
    [{ deltaX: 0, deltaY: 2, deltaMode: 1 }, { tx: 10, ty: -12, scale: 2 }],
    [{ deltaX: 1, deltaY: 0, deltaMode: 2 }, { tx: -790, ty: 20, scale: 2 }],
  ];
  for (const [e, want] of cases) assert.deepEqual(panView(v, e, 800, 600), want, JSON.stringify(e));
});

test('tipPlacement: beside the pointer, flipped left at the right edge, pulled up at the bottom', () => {
  const cases = [
    { args: [100, 100, 200, 50, 800, 600], want: { x: 116, y: 116 } },
    { args: [700, 100, 200, 50, 800, 600], want: { x: 484, y: 116 } },
    { args: [100, 580, 200, 50, 800, 600], want: { x: 116, y: 542 } },
    { args: [50, 10, 900, 700, 800, 600], want: { x: 8, y: 8 } },
  ];
  for (const { args, want } of cases) assert.deepEqual(tipPlacement(...args), want, args.join(','));
});

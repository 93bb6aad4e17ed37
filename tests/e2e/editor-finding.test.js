// Finding one's way in real Chromium with the real mouse and keys: the search
// on a 2,000-card design (the count, Enter and Shift+Enter, the match shown
// and selected, its mark far out), the zoom control and keys, what the wheel
// does with a mouse and with a trackpad.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

/** 2,000 blocks Blk0 … Blk1999 on a grid of 50 columns, in four buckets. */
function bigDesign() {
  const lines = ['# Big', ''];
  for (let i = 0; i < 4; i++) lines.push(`## Bucket: Area${i}`, `position: ${i * 400}, -600`, '');
  for (let i = 0; i < 2000; i++) {
    lines.push(`## Block: Blk${i}`, `bucket: Area${i % 4}`, `position: ${(i % 50) * 260}, ${Math.floor(i / 50) * 200}`, 'props:', '- id: string', '');
  }
  return lines.join('\n');
}

const count = (ed) => ed.page.locator('#search-count').textContent();
const selectedName = (ed) => ed.run((m) => {
  const s = m.selected;
  return s ? m.findNode(s.kind, s.id)?.name : null;
});
/** The selected card's rectangle on the canvas in CSS pixels, and the canvas's size. */
const shownRect = (ed) => ed.run(async (m) => {
  const c = await import('/canvas/index.js');
  const s = m.selected;
  const r = c.nodeRect(s.kind, s.id);
  const v = m.viewport;
  const canvas = document.getElementById('canvas');
  return {
    x: r.x * v.scale + v.tx, y: r.y * v.scale + v.ty, w: r.w * v.scale, h: r.h * v.scale,
    cw: canvas.clientWidth, ch: canvas.clientHeight, scale: v.scale,
  };
});
const inside = (r) => r.x >= 0 && r.y >= 0 && r.x + r.w <= r.cw && r.y + r.h <= r.ch;

test('search on 2,000 cards: the count, Enter and Shift+Enter select and show each match, Esc keeps it selected', async () => {
  const ed = await editor.open();
  await ed.load(bigDesign());
  const kb = ed.page.keyboard;
  await kb.press('Shift+Digit1');
  const fitScale = (await ed.run((m) => m.viewport.scale));
  assert.ok(fitScale < 0.1, `the whole design is far out (${fitScale})`);

  await kb.press('/');
  await kb.type('BLK123');
  // Blk123 and Blk1230 … Blk1239; nothing is selected and nothing moves yet.
  assert.equal(await count(ed), '11 matches');
  assert.equal(await selectedName(ed), null);
  assert.equal(await ed.run((m) => m.viewport.scale), fitScale);

  await kb.press('Enter');
  assert.equal(await count(ed), '1 of 11');
  assert.equal(await selectedName(ed), 'Blk123', 'reading order: the top row first');
  let r = await shownRect(ed);
  assert.equal(r.scale, 1, 'far out, the view zooms in to 100 %');
  assert.ok(inside(r), `the match is in view: ${JSON.stringify(r)}`);
  assert.equal(await ed.focusedId(), 'search', 'the box keeps the keys for the next Enter');

  await kb.press('Enter');
  assert.equal(await count(ed), '2 of 11');
  assert.equal(await selectedName(ed), 'Blk1230');
  assert.ok(inside(await shownRect(ed)));
  await kb.press('Shift+Enter');
  await kb.press('Shift+Enter');
  assert.equal(await count(ed), '11 of 11', 'Shift+Enter goes round to the last');
  assert.equal(await selectedName(ed), 'Blk1239');
  r = await shownRect(ed);
  assert.ok(inside(r) && r.scale === 1);

  // A new query starts again; no match says so and selects nothing new.
  await kb.press('Control+A');
  await kb.type('nothing-like-it');
  assert.equal(await count(ed), 'No matches');
  await kb.press('Enter');
  assert.equal(await selectedName(ed), 'Blk1239');
  await kb.press('Control+A');
  await kb.type('blk1234');
  assert.equal(await count(ed), '1 match');
  await kb.press('Enter');
  assert.equal(await count(ed), '1 of 1');
  assert.equal(await selectedName(ed), 'Blk1234');

  await kb.press('Escape');
  assert.equal(await ed.focusedId(), 'BODY');
  assert.equal(await ed.run((m) => m.searchQuery), '');
  assert.equal(await selectedName(ed), 'Blk1234', 'Esc leaves the match selected');
  // The canvas has the keys again: Shift+2 zooms to the match.
  await kb.press('Shift+Digit2');
  assert.ok(inside(await shownRect(ed)));
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('far out, every match carries a mark of at least 16 screen pixels', async () => {
  const ed = await editor.open();
  await ed.load(bigDesign());
  await ed.page.keyboard.press('Shift+Digit1');
  /** Pixels of the accent colour in a 24 × 24 square around Blk1234's centre on the canvas. */
  const accentAround = () => ed.run(async (m) => {
    const c = await import('/canvas/index.js');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const b = m.state.blocks.find((x) => x.name === 'Blk1234');
    const r = c.recordRect('block', b);
    const v = m.viewport;
    const dpr = devicePixelRatio;
    const cx = ((r.x + r.w / 2) * v.scale + v.tx) * dpr;
    const cy = ((r.y + r.h / 2) * v.scale + v.ty) * dpr;
    const half = Math.round(12 * dpr);
    const data = document.getElementById('canvas').getContext('2d')
      .getImageData(Math.round(cx) - half, Math.round(cy) - half, 2 * half, 2 * half).data;
    const hex = c.THEME.accent.replace('#', '');
    const [ar, ag, ab] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - ar) < 24 && Math.abs(data[i + 1] - ag) < 24 && Math.abs(data[i + 2] - ab) < 24) n++;
    }
    return { n, scale: v.scale };
  });
  const before = await accentAround();
  assert.ok(before.scale < 0.1, `far out (${before.scale})`);
  await ed.page.keyboard.press('/');
  await ed.page.keyboard.type('blk1234');
  const after = await accentAround();
  assert.ok(after.n >= before.n + 40, `the mark shows: ${before.n} → ${after.n} accent pixels`);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('the zoom control and the + = - keys zoom by a wheel step around the centre; the percentage follows', async () => {
  const ed = await editor.open();
  const pct = ed.page.locator('#btn-zoom-pct');
  const view = () => ed.run((m) => ({ ...m.viewport }));
  /** The world point at the canvas's centre. */
  const centre = () => ed.run(async () => {
    const c = await import('/canvas/index.js');
    const el = document.getElementById('canvas');
    return c.screenToWorld(el.clientWidth / 2, el.clientHeight / 2);
  });
  const near = (a, b, eps = 1e-6) => Math.abs(a - b) < eps;
  const step = Math.exp(0.15);
  assert.equal(await pct.textContent(), '100%');
  const c0 = await centre();

  const cases = [
    ['the + button', () => ed.page.click('#btn-zoom-in'), step],
    ['the - key', () => ed.page.keyboard.press('-'), 1],
    ['the = key', () => ed.page.keyboard.press('='), step],
    ['the + key', () => ed.page.keyboard.press('+'), step * step],
    ['the − button', () => ed.page.click('#btn-zoom-out'), step],
  ];
  for (const [what, act, scale] of cases) {
    await act();
    const v = await view();
    assert.ok(near(v.scale, scale), `${what}: scale ${v.scale}, want ${scale}`);
    const c = await centre();
    assert.ok(near(c.x, c0.x, 1e-3) && near(c.y, c0.y, 1e-3), `${what}: the centre stays (${JSON.stringify(c)})`);
    await ed.frame();
    assert.equal(await pct.textContent(), `${Math.round(scale * 100)}%`, what);
  }
  await pct.click();
  assert.equal((await view()).scale, 1, 'a click on the percentage sets 100 %');
  await ed.run((m) => {
    m.addBlock('Far', 3000, 2000);
  });
  await ed.page.click('#btn-zoom-fit');
  const fitted = await view();
  assert.ok(fitted.scale < 0.5, `fit shows the far card (${fitted.scale})`);
  await ed.frame();
  assert.equal(await pct.textContent(), `${Math.round(fitted.scale * 100)}%`);
  // The control's buttons leave the keys with the canvas.
  await ed.page.keyboard.press('b');
  assert.equal((await ed.doc()).blocks.length, 2);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

test('the wheel: a mouse notch zooms, a sideways delta and a trackpad scroll pan, a pinch zooms', async () => {
  const ed = await editor.open();
  const box = await ed.page.locator('#canvas').boundingBox();
  const view = () => ed.run((m) => ({ ...m.viewport }));
  await ed.page.mouse.move(box.x + 300, box.y + 300);

  // A trackpad: small pixel deltas as the web view sends them (no whole notch).
  const trackpad = (init) => ed.page.evaluate(([i, x, y]) => {
    document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel', {
      bubbles: true, cancelable: true, clientX: x, clientY: y, deltaMode: 0, ...i,
    }));
  }, [init, box.x + 300, box.y + 300]);

  await ed.page.mouse.wheel(40, 0);
  let v = await view();
  assert.deepEqual([v.tx, v.ty, v.scale], [-40, 0, 1], 'a horizontal delta pans');

  await new Promise((r) => setTimeout(r, 250));
  await trackpad({ deltaY: 6, wheelDeltaY: -18 });
  await trackpad({ deltaY: 60, wheelDeltaY: -180 });
  v = await view();
  assert.deepEqual([v.tx, v.ty, v.scale], [-40, -66, 1], 'a two-finger scroll pans, also when it speeds up');

  await new Promise((r) => setTimeout(r, 250));
  await trackpad({ deltaY: -5, ctrlKey: true });
  v = await view();
  assert.ok(Math.abs(v.scale - Math.exp(0.0015 * 35)) < 1e-9, `a pinch zooms in (${v.scale})`);

  await new Promise((r) => setTimeout(r, 250));
  const s = v.scale;
  await ed.page.mouse.wheel(0, 100);
  v = await view();
  assert.ok(Math.abs(v.scale - s * Math.exp(-0.15)) < 1e-9, `a mouse notch zooms out (${v.scale})`);
  assert.deepEqual(ed.errors, []);
  await ed.close();
});

// The SVG recorder: what the canvas's drawing calls become in SVG (paths in
// device space, strokes, text with its baseline and anchor, opacity, dashes,
// clips), the bounds of what was drawn, and text that stays well-formed XML;
// and the picture of a scene, drawn whole and without the user's marks.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addPackage, addBlock, setSelected, setSearchQuery, ui } from '../../page/model/index.js';
import {
  SvgContext, parseFont, splitColor, xmlText, roundRect, paintScene, svgPicture, setDragLink, THEME, PICTURE_MARGIN,
} from '../../page/canvas/index.js';
import { freshCanvas } from './canvas-recorder.js';

/** A measure with 6 per character, an em box of 8 up and 2 down, and the canvas's baseline offsets. */
const measure = (font, text, baseline) => ({
  width: text.length * 6, ascent: 8, descent: 2, shift: { top: 8, middle: 3, bottom: -2 }[baseline] ?? 0,
});

/** Numbers of an attribute of the recorder's last element. */
const attr = (svg, name) => new RegExp(`${name}="([^"]*)"`).exec(svg)?.[1];
const last = (c) => c.elements.at(-1);

function near(actual, expected, message) {
  for (const k of Object.keys(expected)) {
    assert.ok(Math.abs(actual[k] - expected[k]) < 0.02, `${message}: ${k} ${actual[k]} vs ${expected[k]}`);
  }
}

test('shapes: bounds of filled and stroked paths, arcs and rounded corners in device space', () => {
  const cases = [
    { name: 'filled rectangle', draw: (c) => c.fillRect(10, 20, 30, 40), box: { x: 10, y: 20, w: 30, h: 40 } },
    {
      name: 'full circle',
      draw: (c) => { c.beginPath(); c.arc(50, 50, 10, 0, Math.PI * 2); c.fill(); },
      box: { x: 40, y: 40, w: 20, h: 20 },
    },
    {
      name: 'half circle, counter-clockwise over the top',
      draw: (c) => { c.beginPath(); c.arc(0, 0, 10, 0, Math.PI, true); c.fill(); },
      box: { x: -10, y: -10, w: 20, h: 10 },
    },
    {
      name: 'ellipse',
      draw: (c) => { c.beginPath(); c.ellipse(0, 0, 7, 4.2, 0, 0, Math.PI * 2); c.fill(); },
      box: { x: -7, y: -4.2, w: 14, h: 8.4 },
    },
    {
      name: 'rounded rectangle (arcTo corners) stroked 2 wide',
      draw: (c) => { roundRect(c, 10, 20, 100, 50, 7); c.lineWidth = 2; c.stroke(); },
      // Half the width outside, and mitred joins reach at most twice that.
      box: { x: 10 - 4, y: 20 - 4, w: 108, h: 58 },
    },
    {
      name: 'straight line: butt ends, no joins',
      draw: (c) => { c.beginPath(); c.moveTo(0, 0); c.lineTo(100, 0); c.lineWidth = 4; c.stroke(); },
      box: { x: -2, y: -2, w: 104, h: 4 },
    },
    {
      name: 'translated and scaled twice',
      draw: (c) => { c.translate(100, 50); c.scale(2, 2); c.fillRect(0, 0, 10, 5); },
      box: { x: 100, y: 50, w: 20, h: 10 },
    },
  ];
  for (const { name, draw, box } of cases) {
    const c = new SvgContext({ measure });
    draw(c);
    near(c.bounds(), box, name);
  }
});

test('a rounded corner passes through its tangent points and ends where the next side starts', () => {
  const c = new SvgContext({ measure });
  c.beginPath();
  c.moveTo(0, 0);
  c.arcTo(20, 0, 20, 20, 5);
  c.lineTo(20, 20);
  c.stroke();
  const d = attr(last(c), 'd');
  assert.match(d, /^M 0 0 L 15 0 C [\d. ]+ 20 5 L 20 20$/);
});

test('paint: colours, opacity, line width and dashes follow the state and the transform', () => {
  const c = new SvgContext({ measure });
  c.scale(2, 2);
  c.globalAlpha = 0.5;
  c.strokeStyle = 'rgba(10, 20, 30, 0.5)';
  c.lineWidth = 1.5;
  c.setLineDash([4, 2]);
  c.lineDashOffset = 1;
  c.beginPath();
  c.moveTo(0, 0);
  c.lineTo(10, 0);
  c.stroke();
  const el = last(c);
  assert.equal(attr(el, 'stroke'), 'rgb(10,20,30)');
  assert.equal(attr(el, 'stroke-opacity'), '0.25');
  assert.equal(attr(el, 'stroke-width'), '3');
  assert.equal(attr(el, 'stroke-dasharray'), '8 4');
  assert.equal(attr(el, 'stroke-dashoffset'), '2');
  assert.equal(attr(el, 'd'), 'M 0 0 L 20 0');

  c.save();
  c.fillStyle = '#abcdef';
  c.globalAlpha = 1;
  c.restore();
  c.fillRect(0, 0, 1, 1);
  assert.equal(attr(last(c), 'fill'), '#000000', 'restore brings the fill back');
  assert.equal(attr(last(c), 'fill-opacity'), '0.5');
});

test('text: baseline shift, anchors, font attributes, and the advance box in the bounds', () => {
  const c = new SvgContext({ measure });
  c.font = '600 13px -apple-system, system-ui, sans-serif';
  c.textBaseline = 'top';
  c.fillText('Core', 10, 17);
  let el = last(c);
  assert.match(el, /^<text [^>]*>Core<\/text>$/);
  assert.equal(attr(el, 'y'), '25', 'the alphabetic baseline lies `shift` below a top baseline');
  assert.equal(attr(el, 'font-size'), '13');
  assert.equal(attr(el, 'font-weight'), '600');
  assert.equal(attr(el, 'font-family'), '-apple-system, system-ui, sans-serif');
  assert.equal(attr(el, 'text-anchor'), undefined);
  near(c.bounds(), { x: 10, y: 17, w: 24, h: 10 }, 'text box');

  c.font = '12px ui-monospace, "SF Mono", Menlo, monospace';
  c.textAlign = 'right';
  c.textBaseline = 'middle';
  c.translate(100, 0);
  c.scale(2, 2);
  c.fillText('a&b', 0, 10);
  el = last(c);
  assert.equal(attr(el, 'text-anchor'), 'end');
  assert.equal(attr(el, 'x'), '100');
  assert.equal(attr(el, 'y'), '26');
  assert.equal(attr(el, 'font-size'), '24');
  assert.equal(attr(el, 'font-family'), "ui-monospace, 'SF Mono', Menlo, monospace");
  assert.match(el, />a&amp;b<\/text>$/);
  assert.equal(c.measureText('abc').width, 18);
});

test('text that XML forbids or escapes stays well-formed', () => {
  const cases = [
    ['<Order & "Co">', '&lt;Order &amp; &quot;Co&quot;&gt;'],
    ['tab\there', 'tab\there'],
    ['bell\u0007', 'bell\uFFFD'],
    ['lone \uD800 half', 'lone \uFFFD half'],
    ['emoji 😀', 'emoji 😀'],
  ];
  for (const [text, escaped] of cases) assert.equal(xmlText(text), escaped, JSON.stringify(text));
});

test('fonts and colours: CSS forms to SVG attributes', () => {
  const fonts = [
    ['600 9px -apple-system, system-ui, sans-serif', { family: '-apple-system, system-ui, sans-serif', size: 9, weight: '600', style: 'normal' }],
    ['12px ui-monospace, "SF Mono", Menlo, monospace', { family: "ui-monospace, 'SF Mono', Menlo, monospace", size: 12, weight: 'normal', style: 'normal' }],
    ['italic bold 12pt serif', { family: 'serif', size: 16, weight: 'bold', style: 'italic' }],
    ['nonsense', { family: 'sans-serif', size: 10, weight: 'normal', style: 'normal' }],
  ];
  for (const [font, parsed] of fonts) assert.deepEqual(parseFont(font), parsed, font);
  const colours = [
    ['#26251e', { color: '#26251e', alpha: 1 }],
    ['rgba(38, 37, 30, 0.32)', { color: 'rgb(38,37,30)', alpha: 0.32 }],
    ['rgb(1 2 3 / 50%)', { color: 'rgb(1,2,3)', alpha: 0.5 }],
    ['#ff000080', { color: '#ff0000', alpha: 128 / 255 }],
    ['transparent', { color: '#000000', alpha: 0 }],
  ];
  for (const [value, split] of colours) assert.deepEqual(splitColor(value), split, value);
});

test('a clip limits what follows it, and the bounds, until restore', () => {
  const c = new SvgContext({ measure });
  c.save();
  c.beginPath();
  c.rect(0, 0, 10, 10);
  c.clip();
  c.fillRect(5, 5, 100, 100);
  assert.equal(attr(last(c), 'clip-path'), 'url(#clip1)');
  c.restore();
  near(c.bounds(), { x: 5, y: 5, w: 5, h: 5 }, 'clipped');
  c.fillRect(20, 20, 1, 1);
  assert.equal(attr(last(c), 'clip-path'), undefined);
  const svg = c.toSvg({ x: 0, y: 0, w: 30, h: 30 }, { background: '#fff', title: 'A & B' });
  assert.match(svg, /<defs><clipPath id="clip1"><path d="M 0 0 L 10 0 L 10 10 L 0 10 Z M 0 0"\/><\/clipPath><\/defs>/);
  assert.match(svg, /<title>A &amp; B<\/title>/);
  assert.match(svg, /viewBox="0 0 30 30"/);
});

test('a picture draws the whole scene without the selection, search rings or drag previews', () => {
  const marks = freshCanvas();
  const home = addPackage('Home', 0, 0);
  const near1 = addBlock('Near', 0, 200);
  const far = addBlock('Far', 40000, 30000);
  setSelected({ kind: 'block', id: near1.id });
  setSearchQuery('far');
  setDragLink({ fromKind: 'block', fromId: near1.id, mx: 500, my: 500 });
  try {
    // The canvas's own context draws the user's marks ...
    paintScene(marks, { viewport: { tx: 100, ty: 100, scale: 1 }, width: 2100, height: 2100 });
    const strokes = marks.ops.filter((o) => o.op === 'stroke');
    assert.ok(strokes.some((o) => o.strokeStyle === THEME.primary && o.lineWidth === 2), 'selection border');
    assert.ok(strokes.some((o) => o.strokeStyle === THEME.accent && o.dash.length === 2), 'link preview');
    assert.ok(!marks.ops.some((o) => o.text === 'Far'), 'a card out of view is skipped');

    // ... a picture draws every card and none of them.
    const { svg, box } = svgPicture({ measure });
    for (const name of ['Home', 'Near', 'Far']) assert.match(svg, new RegExp(`>${name}</text>`));
    assert.doesNotMatch(svg, new RegExp(`stroke="${THEME.primary}" stroke-width="2"`));
    assert.doesNotMatch(svg, /stroke-width="2.5"/, 'no search ring');
    assert.doesNotMatch(svg, /stroke-dasharray="4 4"/, 'no drag preview');
    // The margin beyond the cards' borders (a border's stroke reaches a little outside).
    for (const edge of [box.x, box.y]) assert.ok(edge <= -PICTURE_MARGIN && edge >= -PICTURE_MARGIN - 3, `box ${edge}`);
    assert.ok(box.x + box.w >= far.x + 210 + PICTURE_MARGIN, 'the box reaches the far card');
    assert.ok(svg.startsWith('<?xml'));
    assert.equal(ui.mode, 'arch');
    assert.ok(home);
  } finally {
    setDragLink(null);
    setSearchQuery('');
  }
});

test('a PNG\'s layout, whole or band by band, crops as its SVG does, in either mode, for the worked example and a large design', async () => {
  const { applyDocument } = await import('../../page/format/index.js');
  const { settleProblems } = await import('../../page/design/index.js');
  const { state, setViewMode, setActiveFlow } = await import('../../page/model/index.js');
  const { pictureLayout, pictureLayoutInBands } = await import('../../page/canvas/index.js');
  const { makeDesign } = await import('../../bench/fixtures/design.js');
  const { fixture } = await import('./format-support.js');
  freshCanvas();
  for (const [name, text] of [
    ['sketch pad', fixture('sketch-pad.md')],
    ['large', makeDesign({ blocks: 60, capabilities: 15, buckets: 4, flows: 2, stepsPerFlow: 12 })],
  ]) {
    applyDocument(text);
    settleProblems();
    for (const mode of ['arch', 'flow']) {
      setViewMode(mode);
      setActiveFlow(state.flows[0]?.id ?? null);
      for (const problems of [false, true]) {
        const svg = svgPicture({ measure, problems });
        const layout = pictureLayout({ measure, problems });
        assert.deepEqual(layout, {
          box: svg.box, legend: svg.legend, problems, changes: false,
        }, `${name}, ${mode}, problems ${problems}`);
        let pauses = 0;
        const banded = await pictureLayoutInBands({ measure, problems, band: 200, pause: async () => { pauses += 1; } });
        assert.deepEqual(banded, layout, `${name}, ${mode}, problems ${problems}: made in bands`);
        if (name === 'large') assert.ok(pauses > 0, 'the large design takes several bands');
        assert.equal(!!svg.legend, mode === 'flow', `${name}: a legend only for a flow`);
      }
    }
    setViewMode('arch');
  }
});

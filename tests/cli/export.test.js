// `tarvio export`: the page's own picture of a design, drawn in the engine
// without a window (cards without a position laid out as the editor does,
// text measured with the system's fonts), as SVG or as PNG through librsvg,
// with a flow and its legend, problem marks on request, a scale, and the
// exit statuses of the design commands.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import { applyDocument } from '../../page/format/index.js';
import { settleProblems } from '../../page/design/index.js';
import { svgPicture } from '../../page/canvas/index.js';
import { state } from '../../page/model/index.js';
import { tarvio, tempFolder, fixture } from './support.js';

const pngSize = (bytes) => ({ w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) });
const isPng = (bytes) => bytes.subarray(1, 4).toString() === 'PNG';
/** The size the SVG asks for. */
const svgSize = (svg) => {
  const m = /<svg [^>]*width="([\d.]+)" height="([\d.]+)"/.exec(svg);
  return { w: Number(m[1]), h: Number(m[2]) };
};
/** The texts of an SVG, in order (the pictures' texts hold no markup). */
const texts = (svg) => [...svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g)].map((m) => m[1]);
/** An SVG with every number masked: its drawing, whatever the text widths. */
const shape = (svg) => svg.replace(/-?\d+(\.\d+)?/g, '#');

/** The picture the page draws of a text (with the rough text measure). */
function pagePicture(text) {
  applyDocument(text);
  settleProblems();
  return svgPicture({ title: state.project.title || 'Tarvio' }).svg;
}

/** Card bodies of an SVG (white rounded rectangles): their boxes {x0, y0, x1, y1}. */
function cardBoxes(svg) {
  return [...svg.matchAll(/<path d="([^"]*)" fill="#ffffff"/g)].map((m) => {
    const nums = m[1].match(/-?\d+(\.\d+)?/g).map(Number);
    const xs = nums.filter((_, i) => i % 2 === 0);
    const ys = nums.filter((_, i) => i % 2 === 1);
    return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
  });
}

test('the picture is the page\'s own drawing, as SVG on standard output or in a file, and an SVG viewer reads it', (t) => {
  const folder = tempFolder(t);
  const text = fixture('sketch-pad.md');
  const file = folder.write('sketch-pad.md', text);
  const expected = pagePicture(text);
  const r = tarvio(['export', file]);
  assert.deepEqual([r.status, r.stderr], [0, '']);
  // Same drawing and texts; only the widths of text differ (measured with the fonts here).
  assert.equal(shape(r.stdout), shape(expected));
  assert.deepEqual(texts(r.stdout), texts(expected));
  for (const name of ['Core', 'Render', 'Shape', 'Circle', 'Drawing', 'Store', 'Drawable']) {
    assert.ok(texts(r.stdout).includes(name), name);
  }
  assert.doesNotMatch(r.stdout, /#daa35a/i, 'no handle dots');
  const out = `${folder.dir}/p.svg`;
  assert.deepEqual(tarvio(['export', file, '-o', out]), { status: 0, stdout: '', stderr: '' });
  assert.equal(fs.readFileSync(out, 'utf8'), r.stdout);
  const rsvg = spawnSync('rsvg-convert', [out, '-o', `${folder.dir}/viewed.png`], { encoding: 'utf8' });
  assert.equal(rsvg.status, 0, rsvg.stderr);
});

test('PNG from --png or OUT\'s extension, at 2 pixels a unit or --scale; past the limit scaled down and said so', (t) => {
  const folder = tempFolder(t);
  const file = folder.write('d.md', fixture('sketch-pad.md'));
  const { w, h } = svgSize(tarvio(['export', file]).stdout);
  const cases = [
    { args: ['-o', 'a.png'], out: 'a.png', size: { w: 2 * w, h: 2 * h } },
    { args: ['--png', '-o', 'a.picture'], out: 'a.picture', size: { w: 2 * w, h: 2 * h } },
    { args: ['--png', '--scale', '1', '-o', 'b.png'], out: 'b.png', size: { w, h } },
    { args: ['--scale=0.5', '-o', 'c.png'], out: 'c.png', size: { w: Math.floor(w / 2), h: Math.floor(h / 2) } },
  ];
  for (const c of cases) {
    const r = tarvio(['export', file, ...c.args.map((a) => (a === c.out ? `${folder.dir}/${a}` : a))]);
    assert.deepEqual([r.status, r.stdout, r.stderr], [0, '', ''], c.args.join(' '));
    const bytes = fs.readFileSync(`${folder.dir}/${c.out}`);
    assert.ok(isPng(bytes), c.args.join(' '));
    assert.deepEqual(pngSize(bytes), c.size, c.args.join(' '));
  }
  // --svg wins over the extension; --scale sets the size an SVG asks for.
  const svgIn = tarvio(['export', file, '--svg', '--scale', '3', '-o', `${folder.dir}/x.png`]);
  assert.equal(svgIn.status, 0);
  const svg = fs.readFileSync(`${folder.dir}/x.png`, 'utf8');
  assert.match(svg, /^<\?xml/);
  assert.deepEqual(svgSize(svg), { w: 3 * w, h: 3 * h });
  // 8 pixels a unit would pass 24,000,000 pixels.
  const big = tarvio(['export', file, '--scale', '8', '-o', `${folder.dir}/big.png`]);
  assert.equal(big.status, 0, big.stderr);
  const size = pngSize(fs.readFileSync(`${folder.dir}/big.png`));
  assert.ok(size.w * size.h <= 24_000_000 && size.w * size.h > 23_000_000, `${size.w} × ${size.h}`);
  assert.equal(big.stderr, `tarvio export: scaled down to ${size.w} × ${size.h} pixels (at most 24,000,000)\n`);
});

test('--flow draws the flow with its legend over the dimmed architecture; --problems adds the problem marks', (t) => {
  const folder = tempFolder(t);
  const text = fixture('sketch-pad.md')
    .replace('extends: Shape\n', 'extends: Shap\n')
    .replace('- bounds(): Rect\n', '- bounds(): Rect\n- owner(): Drawing\n');
  const file = folder.write('d.md', text);
  const flow = tarvio(['export', file, '--flow', 'Persist']);
  assert.equal(flow.status, 0, flow.stderr);
  const all = texts(flow.stdout);
  assert.deepEqual(all.slice(all.indexOf('Persist')), [
    'Persist',
    '1', 'Drawing', 'Store.save', 'persist the drawing',
    '2a', 'Shape', 'Drawable.bounds', 'measure each shape',
    '2b', 'Shape', 'Cache.flush',
  ]);
  assert.match(flow.stdout, /fill-opacity="0.75"/, 'the architecture dimmed');

  const marks = (svg) => (svg.match(/fill="#cf2d56"/g) ?? []).length;
  const plain = tarvio(['export', file]).stdout;
  const marked = tarvio(['export', file, '--problems']).stdout;
  assert.ok(marks(marked) > marks(plain), 'Circle\'s warning mark');
  assert.equal((plain.match(/>⚠ circular</g) ?? []).length, 1, 'the circular label once');
});

test('cards without a position are laid out as the editor places them, none over another', (t) => {
  const folder = tempFolder(t);
  const file = folder.write('d.md', fixture('sketch-pad.md').replace(/^position: .*\n/gm, ''));
  const r = tarvio(['export', file]);
  assert.equal(r.status, 0, r.stderr);
  const boxes = cardBoxes(r.stdout);
  assert.equal(boxes.length, 7, 'every card drawn');
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      const apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
      assert.ok(apart, `cards ${i} and ${j} overlap`);
    }
  }
});

test('export refuses bad usage, unknown flows and unreadable files with status 2', (t) => {
  const folder = tempFolder(t);
  const file = folder.write('d.md', fixture('sketch-pad.md'));
  const cases = [
    { args: ['export', file, '--svg', '--png'], stderr: /give one format: --svg or --png/ },
    { args: ['export', file, '-o', `${folder.dir}/d.jpg`], stderr: /name the picture's format/ },
    { args: ['export', file, '--png'], stderr: /a PNG goes into a file: give -o OUT/ },
    { args: ['export', file, '--scale', '0'], stderr: /--scale takes a number from 0.1 to 8, not "0"/ },
    { args: ['export', file, '--scale', 'big'], stderr: /--scale takes a number/ },
    { args: ['export', file, '--flow'], stderr: /usage: tarvio export FILE/ },
    { args: ['export', file, '--frame'], stderr: /--frame/ },
    { args: ['export'], stderr: /usage: tarvio export FILE/ },
    { args: ['export', file, '--flow', 'Nope'], stderr: /d\.md: no flow named "Nope" \(its flows: Persist\)/ },
    { args: ['export', `${folder.dir}/none.md`], stderr: /cannot read .*none\.md/ },
    { args: ['export', file, '-o', `${folder.dir}/no/such/dir.png`], stderr: /cannot write/ },
  ];
  for (const c of cases) {
    const r = tarvio(c.args);
    assert.equal(r.status, 2, c.args.join(' '));
    assert.equal(r.stdout, '', c.args.join(' '));
    assert.match(r.stderr, c.stderr, c.args.join(' '));
  }
  const help = tarvio(['export', '--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /--flow NAME/);
});

// `tarvio export --svg`: the page's own picture of a design, drawn in the
// engine without a window, and a picture an SVG viewer renders.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import { applyDocument, settleProblems } from '../../page/format/index.js';
import { svgPicture } from '../../page/canvas/index.js';
import { state } from '../../page/model/index.js';
import { tarvio, tempFolder, fixture } from './support.js';

/** The picture the page draws of a text with the same text measure as the engine. */
function pagePicture(text) {
  applyDocument(text);
  settleProblems();
  return svgPicture({ title: state.project.title || 'Tarvio' }).svg;
}

test('the picture is byte for byte what the page draws, on standard output or into a file', (t) => {
  const folder = tempFolder(t);
  for (const name of ['sketch-pad.md', 'rich-design.md']) {
    const file = folder.write(name, fixture(name));
    const expected = pagePicture(fixture(name));
    const r = tarvio(['export', '--svg', file]);
    assert.deepEqual([r.status, r.stderr], [0, ''], name);
    assert.equal(r.stdout, expected, name);
    const out = `${folder.dir}/${name}.svg`;
    assert.equal(tarvio(['export', '--svg', file, '-o', out]).stdout, '');
    assert.equal(fs.readFileSync(out, 'utf8'), expected, name);
  }
  const sketch = fs.readFileSync(`${folder.dir}/sketch-pad.md.svg`, 'utf8');
  for (const name of ['Core', 'Render', 'Shape', 'Circle', 'Drawing', 'Store', 'Drawable']) {
    assert.match(sketch, new RegExp(`>${name}</text>`), name);
  }
  // An SVG viewer reads it whole.
  const png = `${folder.dir}/sketch-pad.png`;
  const rsvg = spawnSync('rsvg-convert', [`${folder.dir}/sketch-pad.md.svg`, '-o', png], { encoding: 'utf8' });
  assert.equal(rsvg.status, 0, rsvg.stderr);
  assert.ok(fs.statSync(png).size > 1000);
});

test('export refuses bad usage and unreadable files with status 2', (t) => {
  const folder = tempFolder(t);
  const file = folder.write('d.md', fixture('sketch-pad.md'));
  const cases = [
    { args: ['export', file], stderr: /name the picture's format: --svg/ },
    { args: ['export', '--png', file], stderr: /--png/ },
    { args: ['export', '--svg'], stderr: /usage: tarvio export --svg FILE/ },
    { args: ['export', '--svg', `${folder.dir}/none.md`], stderr: /cannot read .*none\.md/ },
    { args: ['export', '--svg', file, '-o', `${folder.dir}/no/such/dir.svg`], stderr: /cannot write/ },
  ];
  for (const c of cases) {
    const r = tarvio(c.args);
    assert.equal(r.status, 2, c.args.join(' '));
    assert.equal(r.stdout, '', c.args.join(' '));
    assert.match(r.stderr, c.stderr, c.args.join(' '));
  }
});

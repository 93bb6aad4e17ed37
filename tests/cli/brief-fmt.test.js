// `tarvio brief` and `tarvio fmt` against the page's own writer and brief:
// the same bytes, files replaced only when they should be, modes kept.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { parseMarkdown, serializeMarkdown, serializeBrief } from '../../page/format/index.js';
import { tarvio, tempFolder, fixture } from './support.js';

test('the brief is byte for byte what the page exports, on standard output or into a file', (t) => {
  const folder = tempFolder(t);
  for (const name of ['sketch-pad.md', 'rich-design.md']) {
    const file = folder.write(name, fixture(name));
    const expected = serializeBrief(parseMarkdown(fixture(name)));
    const r = tarvio(['brief', file]);
    assert.equal(r.status, 0, name);
    assert.equal(r.stdout, expected, name);
    const out = `${folder.dir}/${name}.brief.md`;
    assert.equal(tarvio(['brief', file, '-o', out]).stdout, '');
    assert.equal(fs.readFileSync(out, 'utf8'), expected, name);
  }
  assert.equal(tarvio(['brief', folder.write('x.md', '')]).stdout, serializeBrief(parseMarkdown('')));
  assert.equal(tarvio(['brief', `${folder.dir}/sketch-pad.md`]).stdout, fixture('sketch-pad-brief.md'));

  const missing = tarvio(['brief', `${folder.dir}/none.md`]);
  assert.deepEqual([missing.status, missing.stdout], [2, '']);
  assert.equal(missing.stderr, `tarvio brief: cannot read ${folder.dir}/none.md: No such file or directory\n`);
  assert.equal(tarvio(['brief', `${folder.dir}/sketch-pad.md`, '-o', `${folder.dir}/no/such/dir.md`]).status, 2);
});

test('fmt --check names the files that would change and writes nothing', (t) => {
  const folder = tempFolder(t);
  const formatted = folder.write('formatted.md', fixture('sketch-pad.md'));
  const messy = '# Title\n## Block: B\nposition: 1.4, 2\n\n\n## Bucket: Core\n';
  const unformatted = folder.write('unformatted.md', messy);

  const clean = tarvio(['fmt', '--check', formatted]);
  assert.deepEqual([clean.status, clean.stdout, clean.stderr], [0, '', '']);
  const r = tarvio(['fmt', '--check', formatted, unformatted]);
  assert.equal(r.status, 1);
  assert.equal(r.stdout, `${unformatted}: would change\n`);
  assert.equal(folder.read('unformatted.md'), messy);
});

test('fmt rewrites a file in the writer\'s form in one step, keeping its mode', (t) => {
  const folder = tempFolder(t);
  const messy = '# Title\n## Block: B\nposition: 1.4, 2\nextends: A\n## Block: A\n\n## Bucket: Core\n## Flow: F\nsteps:\n- x @ B\n- y < x @ A: go\n';
  const file = folder.write('design.md', messy, 0o640);
  const r = tarvio(['fmt', file]);
  assert.deepEqual([r.status, r.stdout, r.stderr], [0, `${file}: rewritten\n`, '']);
  assert.equal(folder.read('design.md'), serializeMarkdown(parseMarkdown(messy)));
  assert.equal(fs.statSync(file).mode & 0o777, 0o640);
  assert.deepEqual(fs.readdirSync(folder.dir), ['design.md'], 'no temporary file is left');
  assert.deepEqual([tarvio(['fmt', file]).stdout, tarvio(['fmt', '--check', file]).status], ['', 0]);
});

test('texts beyond ASCII and the BMP, and a NUL character, cross the engine unchanged', (t) => {
  const folder = tempFolder(t);
  const text = serializeMarkdown(parseMarkdown('# Café 😀\n\n## Bucket: Zero\n## Block: Naïve😀\ndescription: a\u0000b\n'));
  const file = folder.write('design.md', text);
  assert.deepEqual([tarvio(['fmt', '--check', file]).status, folder.read('design.md')], [0, text]);
  assert.equal(tarvio(['brief', file]).stdout, serializeBrief(parseMarkdown(text)));
  // eslint-disable-next-line no-control-regex -- WHY: the NUL is the character under test.
  assert.match(tarvio(['brief', file]).stdout, /### Naïve😀\na\u0000b/);
});

test('fmt keeps what the reader cannot use, as written, and a second fmt changes nothing', (t) => {
  const folder = tempFolder(t);
  const text = '# T\n\n## Bucket: Core\n## Block: A\nextends: Ghost\nprops:\n  - x: string\n';
  const file = folder.write('design.md', text);

  const r = tarvio(['fmt', file]);
  assert.deepEqual([r.status, r.stderr], [0, '']);
  const written = folder.read('design.md');
  assert.equal(written, serializeMarkdown(parseMarkdown(text)));
  assert.match(written, /^extends: Ghost$/m);
  assert.match(written, /^ {2}- x: string$/m);
  assert.equal(tarvio(['fmt', '--check', file]).status, 0, 'the rewrite is in form');
  assert.equal(tarvio(['check', file]).stdout.split('\n').filter((l) => l.includes('error:')).length, 2, 'both lines are still problems');

  const forced = tarvio(['fmt', '--force', file]);
  assert.equal(forced.status, 0);
  assert.equal(folder.read('design.md'), written);

  const missing = tarvio(['fmt', `${folder.dir}/none.md`, file]);
  assert.equal(missing.status, 2, 'a file that cannot be read is trouble, the others are still done');
});

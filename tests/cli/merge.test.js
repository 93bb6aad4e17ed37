// `tarvio merge BASE OURS THEIRS`: exit statuses, the conflicts on standard
// error (as lines and as JSON), the file written in one step keeping its
// mode or not at all, and git's merge driver in a real repository.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { tarvio, tempFolder, fixture, TARVIO_BIN } from './support.js';

const BASE = fixture('sketch-pad.md');
const edit = (text, ...pairs) => pairs.reduce((t, [from, to]) => {
  assert.ok(t.includes(from), from);
  return t.replace(from, to);
}, text);
// Different cards on each side; the same field of one card on both.
const OURS = edit(BASE, ['- radius: number', '- radius: number\n- fill: string']);
const THEIRS = edit(BASE, ['description: Everything that paints.', 'description: All that draws.']);
const CLASH_OURS = edit(BASE, ['- radius: number', '- radius: string']);
const CLASH_THEIRS = edit(BASE, ['- radius: number', '- radius: bool']);

test('merged without conflict: written over ours, exit 0, nothing on standard error', (t) => {
  const dir = tempFolder(t);
  const [base, ours, theirs] = [dir.write('base.md', BASE), dir.write('ours.md', OURS, 0o640), dir.write('theirs.md', THEIRS)];
  const r = tarvio(['merge', base, ours, theirs]);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stderr, '');
  const merged = dir.read('ours.md');
  assert.match(merged, /- fill: string/);
  assert.match(merged, /description: All that draws\./);
  assert.equal(fs.statSync(ours).mode & 0o777, 0o640);
  assert.equal(dir.read('theirs.md'), THEIRS);
  // In the writer's form: formatting it changes nothing.
  assert.equal(tarvio(['fmt', '--check', ours]).status, 0);
});

test('merged with a conflict: exit 1, the block in the file, each conflict named; -o leaves ours alone', (t) => {
  const dir = tempFolder(t);
  const [base, ours, theirs] = [dir.write('base.md', BASE), dir.write('ours.md', CLASH_OURS), dir.write('theirs.md', CLASH_THEIRS)];
  const out = path.join(dir.dir, 'out.md');
  const r = tarvio(['merge', base, ours, theirs, '-o', out]);
  assert.equal(r.status, 1, r.stderr);
  assert.equal(r.stderr, 'tarvio merge: conflict: block Circle: prop radius (ours: string; theirs: bool)\n');
  assert.equal(dir.read('ours.md'), CLASH_OURS);
  const merged = dir.read('out.md');
  assert.match(merged, /<<<<<<< ours\n## Block: Circle\n[^=]*- radius: string\n=======\n## Block: Circle\n[^>]*- radius: bool\n>>>>>>> theirs\n/);
  // The check names the block by its line.
  const check = tarvio(['check', out]);
  assert.equal(check.status, 1);
  const at = merged.split('\n').indexOf('<<<<<<< ours') + 1;
  assert.match(check.stdout, new RegExp(`out\\.md:${at}: error: unresolved merge conflict about block Circle`));

  const json = tarvio(['merge', '--format', 'json', base, ours, theirs, '-o', out]);
  assert.equal(json.status, 1);
  assert.deepEqual(JSON.parse(json.stderr), [
    { kind: 'block', name: 'Circle', field: 'prop radius', ours: 'string', theirs: 'bool', base: 'number' },
  ]);
});

test('bad usage and unreadable files: exit 2, and no file changes', async (t) => {
  const dir = tempFolder(t);
  const [base, ours, theirs] = [dir.write('base.md', BASE), dir.write('ours.md', OURS), dir.write('theirs.md', THEIRS)];
  const cases = [
    ['two files', ['merge', base, ours]],
    ['four files', ['merge', base, ours, theirs, theirs]],
    ['an unknown format', ['merge', '--format', 'xml', base, ours, theirs]],
    ['a missing file', ['merge', base, ours, path.join(dir.dir, 'nope.md')]],
    ['a folder', ['merge', base, ours, dir.dir]],
    ['an output that cannot be written', ['merge', base, ours, theirs, '-o', path.join(dir.dir, 'no', 'such', 'out.md')]],
  ];
  for (const [what, args] of cases) {
    await t.test(what, () => {
      const r = tarvio(args);
      assert.equal(r.status, 2, r.stderr);
      assert.match(r.stderr, /^tarvio merge: /);
      assert.equal(dir.read('ours.md'), OURS);
    });
  }
  assert.deepEqual(fs.readdirSync(dir.dir).sort(), ['base.md', 'ours.md', 'theirs.md']);
});

test('as git\'s merge driver: changes to different cards merge; a true conflict stops with the block in the file', (t) => {
  const dir = tempFolder(t);
  const git = (...args) => execFileSync('git', args, { cwd: dir.dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  git('init', '-q', '-b', 'main');
  git('config', 'user.name', 'Test');
  git('config', 'user.email', 'test@example.com');
  git('config', 'merge.tarvio.name', 'Tarvio design merge');
  git('config', 'merge.tarvio.driver', `"${TARVIO_BIN}" merge %O %A %B -o %A`);
  dir.write('.gitattributes', '*.md merge=tarvio\n');
  dir.write('design.md', BASE);
  git('add', '.');
  git('commit', '-q', '-m', 'base');

  // One branch adds a prop to Circle; the other moves Shape and changes
  // Render's text, all in lines a text merge would find next to each other.
  git('checkout', '-q', '-b', 'theirs');
  dir.write('design.md', edit(THEIRS, ['position: 300, 260', 'position: 320, 300']));
  git('commit', '-q', '-am', 'theirs');
  git('checkout', '-q', 'main');
  dir.write('design.md', edit(OURS, ['position: 300, 480', 'position: 300, 500']));
  git('commit', '-q', '-am', 'ours');
  git('merge', '-q', '--no-edit', 'theirs');
  const merged = dir.read('design.md');
  assert.match(merged, /- fill: string/);
  assert.match(merged, /description: All that draws\./);
  assert.match(merged, /## Block: Shape\n[^#]*position: 320, 300/);
  assert.match(merged, /## Block: Circle\n[^#]*position: 300, 500/);
  assert.doesNotMatch(merged, /<<<<<<<|>>>>>>>/);

  // Both branches change the same prop of one card.
  git('checkout', '-q', '-b', 'clash');
  dir.write('design.md', edit(merged, ['- radius: number', '- radius: bool']));
  git('commit', '-q', '-am', 'clash');
  git('checkout', '-q', 'main');
  dir.write('design.md', edit(merged, ['- radius: number', '- radius: string']));
  git('commit', '-q', '-am', 'mine');
  const r = spawnSync('git', ['merge', '--no-edit', 'clash'], { cwd: dir.dir, encoding: 'utf8' });
  assert.notEqual(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout + r.stderr, /CONFLICT/);
  const conflicted = dir.read('design.md');
  assert.match(conflicted, /<<<<<<< ours\n## Block: Circle\n[^=]*- radius: string\n[^=]*=======\n## Block: Circle\n[^>]*- radius: bool\n[^>]*>>>>>>> theirs\n/);
  assert.match(git('status', '--porcelain'), /^UU design\.md$/m);
});

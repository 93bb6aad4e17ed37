// `tarvio diff`: the page's diff lines and JSON, exit statuses as diff(1)
// gives them, standard input, and git's external diff with real commits.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { parseMarkdown } from '../../page/format/index.js';
import { diffDocuments, changeLines, changesToJson } from '../../page/model/index.js';
import { TARVIO_BIN, tarvio, tempFolder, fixture } from './support.js';

const OLD = fixture('sketch-pad.md');
const NEW = OLD.replace('## Block: Circle', '## Block: Ring')
  .replace('position: 40, 261', 'position: 120, 261')
  .replace('- radius: number', '- radius: number\n- area: number')
  .replace(/## Capability: Store\n[^#]*/, '');

test('the lines and the JSON are the page\'s; 0 same, 1 different', (t) => {
  const folder = tempFolder(t);
  const a = folder.write('a.md', OLD);
  const b = folder.write('b.md', NEW);
  const changes = diffDocuments(parseMarkdown(OLD), parseMarkdown(NEW));
  const lines = changeLines(changes);
  assert.ok(lines.includes('= block Circle renamed Ring') && lines.includes('- capability Store (bucket Core)'), lines.join('\n'));

  const r = tarvio(['diff', a, b]);
  assert.deepEqual([r.status, r.stdout, r.stderr], [1, `${lines.join('\n')}\n`, '']);
  const json = tarvio(['diff', '--format', 'json', a, b]);
  assert.equal(json.status, 1);
  assert.deepEqual(JSON.parse(json.stdout), JSON.parse(JSON.stringify(changesToJson(changes))));

  // The same design in another form is no change.
  const reordered = folder.write('c.md', OLD.replace('status: stable\n', '').replace('position: 300, 480\n', 'position: 300, 480\nstatus: stable\n'));
  const moved = tarvio(['diff', a, reordered]);
  assert.deepEqual([moved.status, moved.stdout], [0, '']);
  const same = tarvio(['diff', '--format=json', a, a]);
  assert.deepEqual([same.status, same.stdout], [0, '[]\n']);
});

test('"-" reads standard input; /dev/null is a design that is not there', (t) => {
  const folder = tempFolder(t);
  const a = folder.write('a.md', OLD);
  const r = tarvio(['diff', a, '-'], { input: NEW });
  assert.equal(r.status, 1);
  assert.match(r.stdout, /^= block Circle renamed Ring$/m);
  assert.equal(tarvio(['diff', '-', a], { input: OLD }).status, 0);

  const added = tarvio(['diff', '/dev/null', a]);
  assert.equal(added.status, 1);
  const names = [...added.stdout.matchAll(/^\+ (\S+) (\S+)/gm)].map((m) => `${m[1]} ${m[2]}`);
  assert.deepEqual(names, ['bucket Core', 'bucket Render', 'capability Drawable', 'capability Store',
    'block Circle', 'block Drawing', 'block Shape', 'flow Persist']);
  assert.match(added.stdout, /^~ project: title Sketch Pad added; description "A drawing tool." added\n/);
  assert.ok(!/^[-=>]/m.test(added.stdout), 'only additions');
});

test('bad usage and unreadable files exit 2 with a message', (t) => {
  const folder = tempFolder(t);
  const a = folder.write('a.md', OLD);
  for (const [args, message] of [
    [['diff', a], /two files to compare/],
    [['diff', a, a, a], /two files to compare/],
    [['diff', '--format', 'xml', a, a], /--format is text or json/],
    [['diff', '-', '-'], /only one of the two/],
    [['diff', '--color', a, a], /unknown option --color/],
    [['diff', a, `${folder.dir}/none.md`], new RegExp(`cannot read ${folder.dir}/none.md: No such file or directory`)],
    [['diff', folder.dir, a], /cannot read/],
    [['diff', '--svg', '--format', 'json', a, a], /--svg draws; --format prints/],
    [['diff', '-o', `${folder.dir}/out.svg`, a, a], /-o goes with --svg/],
    [['diff', '--svg', a, `${folder.dir}/none.md`], /cannot read/],
  ]) {
    const r = tarvio(args);
    assert.equal(r.status, 2, args.join(' '));
    assert.equal(r.stdout, '', args.join(' '));
    assert.match(r.stderr, message, args.join(' '));
  }
});

test('--svg draws NEW with the marks against OLD: a ghost for a removed card, "new" on an added one', (t) => {
  const folder = tempFolder(t);
  const a = folder.write('a.md', OLD);
  const b = folder.write('b.md', NEW.replace('## Block: Shape', '## Block: Invoice\nbucket: Core\nposition: 800, 480\n\n## Block: Shape'));
  const out = `${folder.dir}/changes.svg`;
  const r = tarvio(['diff', '--svg', a, b, '-o', out]);
  assert.deepEqual([r.status, r.stdout, r.stderr], [1, '', '']);
  const svg = folder.read('changes.svg');
  const texts = (from) => [...from.matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]);
  assert.ok(texts(svg).includes('new'), 'the "new" tag');
  assert.ok(texts(svg).includes('Store'), 'the removed capability\'s ghost, by its name');
  assert.match(svg, /stroke-dasharray/, 'the ghost is dashed');
  const plain = tarvio(['export', '--svg', b]);
  assert.ok(!texts(plain.stdout).includes('new') && !texts(plain.stdout).includes('Store'), 'no marks in a plain export');

  // The same designs: no marks and exit 0; on standard output without -o.
  const same = tarvio(['diff', '--svg', a, a]);
  assert.equal(same.status, 0);
  assert.match(same.stdout, /<svg /);
  assert.ok(!texts(same.stdout).includes('new'));
});

function git(cwd, ...args) {
  const r = spawnSync('git', args, { cwd, encoding: 'utf8', env: { ...process.env, GIT_CONFIG_NOSYSTEM: '1', HOME: cwd } });
  assert.equal(r.status, 0, `git ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

test('git diff shows a design\'s changes through the driver, added and removed files whole', (t) => {
  const folder = tempFolder(t);
  const repo = folder.dir;
  git(repo, 'init', '-q', '-b', 'main');
  git(repo, 'config', 'user.name', 'Test');
  git(repo, 'config', 'user.email', 'test@example.com');
  git(repo, 'config', 'diff.tarvio.command', `${TARVIO_BIN} diff`);
  folder.write('.gitattributes', 'designs/*.md diff=tarvio\n');
  spawnSync('mkdir', [`${repo}/designs`]);
  folder.write('designs/pad.md', OLD);
  git(repo, 'add', '.');
  git(repo, 'commit', '-q', '-m', 'first');
  folder.write('designs/pad.md', NEW);
  folder.write('designs/other.md', '# Other\n\n## Bucket: Zero\nposition: 40, 40\n');
  git(repo, 'add', '.');
  git(repo, 'commit', '-q', '-m', 'second');

  const out = git(repo, 'diff', 'HEAD~1', 'HEAD');
  const lines = changeLines(diffDocuments(parseMarkdown(OLD), parseMarkdown(NEW)));
  assert.ok(out.includes(`diff --tarvio a/designs/pad.md b/designs/pad.md\n${lines.join('\n')}\n`), out);
  assert.ok(out.includes('diff --tarvio a/designs/other.md b/designs/other.md\n~ project: title Other added\n+ bucket Zero\n'), out);
  // The other way round, the file added is removed whole.
  assert.match(git(repo, 'diff', 'HEAD', 'HEAD~1'), /a\/designs\/other.md b\/designs\/other.md\n~ project: title Other removed\n- bucket Zero\n/);
  // A file outside the pattern keeps git's own diff.
  folder.write('notes.md', 'x\n');
  git(repo, 'add', 'notes.md');
  assert.match(git(repo, 'diff', '--cached'), /^diff --git a\/notes.md b\/notes.md/m);
});

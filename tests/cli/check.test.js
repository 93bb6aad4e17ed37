// `tarvio check` on small broken designs, one kind of diagnostic each, with
// the exact lines it prints; the JSON form; several files; exit statuses.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tarvio, tempFolder, fixture } from './support.js';

const HOME = ['# T', '', '## Bucket: Core', 'position: 0, 0', ''];

// [what, the design's lines, the lines reported (without "FILE:")]
const CASES = [
  ['a clean design with an extra key', [...HOME, '## Block: A', 'status: draft', ''], []],
  ['text before the first section', ['Some intro.', ...HOME],
    ['1: error: line ignored: before the first section only the title ("# …"), "description:" and "notes:" are read']],
  ['a prop item under a capability', [...HOME, '## Capability: C', 'props:', '- x: string'],
    ['8: error: prop ignored: only a block has props, not Capability C']],
  ['a method item under a block', [...HOME, '## Block: A', 'methods:', '- run()'],
    ['8: error: method ignored: only a capability has methods, not Block A']],
  ['a list item after a blank line', [...HOME, '## Block: A', 'props:', '- x: string', '', '- y: string'],
    ['10: error: list item ignored: no "props:", "methods:" or "steps:" list is open here (a blank line or another key ends a list)']],
  ['an indented list item', [...HOME, '## Block: A', 'props:', '  - x: string'],
    ['8: error: line ignored: list items start with "- " at the very start of the line, without indent']],
  ['a heading that opens no section', [...HOME, '## Block: A', '### Details', 'free text'], [
    '7: error: heading ignored: sections are "## Bucket:", "## Capability:", "## Block:" and "## Flow:", so the lines below still belong to Block A',
    '8: error: line ignored: Block A reads only keys ("name: value"), list items ("- …") and blank lines',
  ]],
  ['a key the section kind does not read', [...HOME, '## Capability: C', 'extends: D', '## Flow: F', 'position: 1, 2'], [
    '7: error: line ignored: Capability C has no "extends:"',
    '9: error: line ignored: Flow F has no "position:"',
  ]],
  ['a key given twice, and a position without numbers', [...HOME, '## Block: A', 'position: 1, 2', 'position: here', 'notes: a', 'notes: b'], [
    '8: warning: position ignored: it holds no "x, y" pair of numbers',
    '9: warning: line ignored: "notes:" is given again on line 10, and the last one counts',
  ]],
  ['misspelt keys; other unknown keys are extras', [...HOME, '## Block: B', '## Block: A', 'extend: B', 'implement: Store',
    'buckt: Core', 'Extends: B', 'status: draft', 'owner: me'], [
    '8: warning: unknown key `extend:`; did you mean `extends:`?',
    '9: warning: unknown key `implement:`; did you mean `implements:`?',
    '10: warning: unknown key `buckt:`; did you mean `bucket:`?',
    '11: warning: unknown key `Extends:`; did you mean `extends:`?',
  ]],
  ['names that resolve to nothing', [...HOME, '## Capability: C', '## Block: A', 'bucket: Mars', 'extends: Ghost',
    'implements: C, Nothing', 'props:', '- a: struct(Zed)', '- b: array(string)'], [
    '8: error: no bucket named Mars, so A goes to the home bucket Core',
    '9: error: no block named Ghost to extend',
    '10: error: no capability named Nothing to implement',
    '12: error: no block or capability named Zed, so the prop a is a bare struct',
  ]],
  ['steps: unreadable, on no block, after no step, notes', [...HOME, '## Block: A', '', '## Flow: F', 'steps:',
    '> too early', '- 1 @ A', '> first', '> second', '- 2 < 9 @ A', '- 3 @ Missing', '- what is this'], [
    '10: error: note ignored: no step line comes before it',
    '12: warning: note ignored: the note on line 13 replaces it (a step keeps one note)',
    '14: error: no step labelled 9 in this flow, so step 2 starts the flow',
    '15: error: step ignored: no block named Missing',
    '16: error: step ignored: a step line reads "- label [< label] @ Block [Capability.method, …]: action"',
  ]],
  ['steps that follow themselves or close a loop', [...HOME, '## Block: A', '', '## Flow: F', 'steps:',
    '- 1 < 1 @ A', '- 2 < 3 @ A', '- 3 < 2 @ A'], [
    '10: error: step 1 cannot follow itself, so it starts the flow',
    '12: error: following step 2 would close a loop of steps, so step 3 starts the flow',
  ]],
  ['calls that do not fit the model', [...HOME, '## Capability: Store', 'methods:', '- save(): bool', '',
    '## Block: A', 'implements: Store', '## Block: B', '', '## Flow: F', 'steps:',
    '- 1 @ A [Store.save, Store.load, Cache.flush]', '- 2 < 1 @ B [Store]'], [
    '16: error: call Store.load: Store has no method load',
    '16: error: call Cache.flush: no capability named Cache',
    '17: error: call Store: B does not implement Store, directly or through what it extends',
  ]],
  ['names given twice', [...HOME, '## Block: A', '## Block: A', '## Flow: F', '## Flow: F'], [
    '6: warning: another block named A follows on line 7, and every reference to the name means that one',
    '8: warning: another flow named F follows on line 9, and every reference to the name means that one',
  ]],
  ['an inheritance loop', [...HOME, '## Block: A', 'extends: B', '## Block: B', 'extends: A'],
    ['6: warning: inheritance loop: A extends B extends A']],
  ['circular bucket dependencies', ['# T', '## Bucket: Core', '## Bucket: Web', '## Block: A', 'bucket: Core',
    'props:', '- page: struct(P)', '## Block: P', 'bucket: Web', 'extends: A'],
    ['2: warning: circular bucket dependency: Core → Web → Core (Core → Web: A.page → P; Web → Core: P extends A)']],
  ['prop types that are none of the six', [...HOME, '## Block: A', 'props:', '- n: int', '- l: Array(string)'], [
    '8: warning: type int is none of string, number, bool, struct, array, map; it is kept as written',
    '9: warning: type Array(string) is none of string, number, bool, struct, array, map; it is kept as written',
  ]],
];

test('each kind of diagnostic, with its line, severity, message and exit status', (t) => {
  const folder = tempFolder(t);
  for (const [what, lines, expected] of CASES) {
    const file = folder.write('design.md', `${lines.join('\n')}\n`);
    const r = tarvio(['check', file]);
    const errors = expected.filter((l) => l.includes(': error: ')).length;
    const warnings = expected.length - errors;
    const summary = `${errors} error${errors === 1 ? '' : 's'}, ${warnings} warning${warnings === 1 ? '' : 's'} in 1 file`;
    assert.deepEqual(r.stdout.split('\n'), [...expected.map((l) => `${file}:${l}`), summary, ''], what);
    assert.equal(r.status, errors ? 1 : 0, what);
    assert.equal(r.stderr, '', what);
  }
});

test('several files, an unreadable one, and the JSON form', (t) => {
  const folder = tempFolder(t);
  const good = folder.write('good.md', fixture('sketch-pad.md').replace(', Cache.flush', '').replace(' [Cache.flush]', ''));
  const bad = folder.write('bad.md', '## Block: A\nextends: B\n');
  const missing = `${folder.dir}/missing.md`;

  const text = tarvio(['check', good, bad]);
  assert.equal(text.status, 1);
  assert.equal(text.stdout, `${bad}:2: error: no block named B to extend\n1 error, 0 warnings in 2 files\n`);

  const json = tarvio(['check', '--format', 'json', good, missing, bad]);
  assert.equal(json.status, 2, 'a file that cannot be read wins over errors');
  assert.deepEqual(JSON.parse(json.stdout), {
    files: [
      { file: good, diagnostics: [] },
      { file: missing, error: `cannot read ${missing}: No such file or directory` },
      { file: bad, diagnostics: [{ line: 2, severity: 'error', message: 'no block named B to extend', dropped: false }] },
    ],
    errors: 1,
    warnings: 0,
  });
  assert.equal(json.stderr, `tarvio check: cannot read ${missing}: No such file or directory\n`);
  assert.equal(tarvio(['check', '--format=json', good]).status, 0);

  // The summary counts a file that could not be read apart from those checked.
  for (const [args, summary] of [
    [[missing], '1 file could not be read\n'],
    [[missing, `${folder.dir}/gone.md`], '2 files could not be read\n'],
    [[good, missing, bad], `${bad}:2: error: no block named B to extend\n1 error, 0 warnings in 2 files; 1 file could not be read\n`],
  ]) {
    const r = tarvio(['check', ...args]);
    assert.equal(r.status, 2, args.join(' '));
    assert.equal(r.stdout, summary, args.join(' '));
  }
});

test('usage errors and help are one clear text, never a trace', (t) => {
  const folder = tempFolder(t);
  const notUtf8 = folder.write('latin1.md', Buffer.from([0x23, 0x20, 0xe9, 0x0a]));
  const cases = [
    [['check'], 2, 'tarvio check: no file given\nusage: tarvio check [--format text|json] FILE...\n'],
    [['check', '--format', 'xml', 'a.md'], 2, 'tarvio check: --format is text or json\nusage: tarvio check [--format text|json] FILE...\n'],
    [['check', '--verbose', 'a.md'], 2, 'tarvio check: unknown option --verbose\nusage: tarvio check [--format text|json] FILE...\n'],
    [['check', notUtf8], 2, `tarvio check: cannot read ${notUtf8}: the file is not valid UTF-8 text\n`],
  ];
  for (const [args, status, stderr] of cases) {
    const r = tarvio(args);
    assert.equal(r.status, status, args.join(' '));
    assert.equal(r.stderr, stderr, args.join(' '));
  }
  for (const command of ['check', 'brief', 'fmt', 'mcp']) {
    const r = tarvio([command, '--help']);
    assert.equal(r.status, 0, command);
    assert.match(r.stdout, new RegExp(`^usage: tarvio ${command} `), command);
    assert.match(r.stdout, /Exit status: 0 /, command);
  }
});

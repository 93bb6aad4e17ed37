// Conflict blocks in a design file: the reader reads ours and keeps theirs,
// the check reports each block at its line, the writer writes the blocks
// back until they are resolved; and a merge of texts writes them.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
import { checkText } from '../../page/format/check.js';
import { mergeTexts } from '../../page/format/merge-file.js';
import { fixture } from './format-support.js';

const CONFLICTED = `# Shop

## Bucket: Core
position: 0, 0
color: #dfa88f

<<<<<<< ours
## Block: Line
bucket: Core
position: 0, 300
props:
- qty: string
=======
## Block: Line
bucket: Core
position: 0, 300
props:
- qty: bool
- price: number
>>>>>>> theirs

## Block: Order
bucket: Core
position: 0, 100

<<<<<<< ours
=======
## Block: Gone
position: 1, 1
>>>>>>> theirs
`;

test('a conflicted file reads ours, keeps theirs, and is written back as it was', () => {
  const doc = parseMarkdown(CONFLICTED);
  assert.deepEqual(doc.blocks.map((b) => `${b.name}: ${b.props.map((p) => `${p.name} ${p.type}`).join(', ')}`),
    ['Line: qty string', 'Order: ']);
  const line = doc.blocks[0];
  assert.deepEqual(doc.project.conflicts.map(({ kind, id, line: at }) => ({ kind, id, line: at })), [
    { kind: 'block', id: line.id, line: 7 },
    { kind: null, id: null, line: 26 },
  ]);
  assert.match(doc.project.conflicts[0].theirs, /- price: number$/);
  assert.equal(serializeMarkdown(doc), CONFLICTED);
});

test('an edit of ours keeps the block around the section; resolved, no marker is written', () => {
  const doc = parseMarkdown(CONFLICTED);
  doc.blocks[0].props[0].type = 'number';
  const edited = serializeMarkdown(doc);
  assert.match(edited, /<<<<<<< ours\n## Block: Line\n[^=]*- qty: number\n=======\n## Block: Line\n/);
  doc.project.conflicts = [];
  const resolved = serializeMarkdown(doc);
  assert.doesNotMatch(resolved, /<<<<<<<|=======|>>>>>>>|price|Gone/);
  assert.equal(serializeMarkdown(parseMarkdown(resolved)), resolved);
});

test('the check reports each block as an error at the line of "<<<<<<<"; other lines keep their numbers', () => {
  const { diagnostics } = checkText(CONFLICTED);
  const conflicts = diagnostics.filter((d) => /merge conflict/.test(d.message));
  assert.deepEqual(conflicts.map((d) => [d.line, d.severity]), [[7, 'error'], [26, 'error']]);
  assert.match(conflicts[0].message, /block Line/);
  // A problem below a block names its own line.
  const broken = CONFLICTED.replace('## Block: Order\n', '## Block: Order\nbogus line\n');
  const bogus = checkText(broken).diagnostics.find((d) => !/merge conflict/.test(d.message));
  assert.equal(broken.split('\n')[bogus.line - 1], 'bogus line');
});

test('markers out of order are ordinary lines, kept as written', () => {
  for (const stray of ['<<<<<<< ours', '=======', '>>>>>>> theirs', '=======\n>>>>>>> theirs\n<<<<<<< ours']) {
    const text = fixture('sketch-pad.md').replace('## Block: Shape\n', `## Block: Shape\n${stray}\n`);
    const doc = parseMarkdown(text);
    assert.equal(doc.project.conflicts, undefined, stray);
    const once = serializeMarkdown(doc);
    for (const line of stray.split('\n')) assert.ok(once.includes(line), `${stray}: ${line}`);
    assert.equal(serializeMarkdown(parseMarkdown(once)), once, stray);
  }
});

test('a merge of texts writes a block per conflicting section, the preamble too, and reads back to ours', () => {
  const base = fixture('sketch-pad.md');
  const ours = base.replace('# Sketch Pad', '# Sketch Pad Pro').replace('- radius: number', '- radius: string');
  const theirs = base.replace('# Sketch Pad', '# Sketch Board').replace('- radius: number', '- radius: bool');
  const { text, conflicts } = mergeTexts(base, ours, theirs);
  assert.deepEqual(conflicts.map((c) => `${c.kind} ${c.field} ${c.ours}/${c.theirs}`).sort(),
    ['block prop radius string/bool', 'project title Sketch Pad Pro/Sketch Board']);
  assert.equal(text.match(/^<<<<<<< ours$/gm).length, 2);
  assert.match(text, /^<<<<<<< ours\n# Sketch Pad Pro\n\ndescription: A drawing tool.\n=======\n# Sketch Board\n/);
  assert.match(text, /- radius: string\n=======\n## Block: Circle\n[^>]*- radius: bool\n>>>>>>> theirs\n/);
  // Ours stands when it is read; the blocks stay until resolved.
  const doc = parseMarkdown(text);
  doc.project.conflicts = [];
  assert.equal(serializeMarkdown(doc), serializeMarkdown(parseMarkdown(ours)));
  assert.equal(serializeMarkdown(parseMarkdown(text)), text);
});

test('a merge of texts keeps the steps one side adds on a block the other removed, in the result or theirs\' block', () => {
  const base = fixture('sketch-pad.md');
  const adds = base.replace('- 2b < 1 @ Shape [Cache.flush]', '- 2b < 1 @ Shape [Cache.flush]\n- 3 < 2b @ Shape: again');
  const removes = base.replace(/## Block: Shape\n[^#]*/, '').replace('extends: Shape\n', '')
    .replace('array(Shape)', 'array(string)').replace(/- 2a [^\n]*\n- 2b [^\n]*\n/, '');
  const steps = '- 2a < 1 @ Shape [Drawable.bounds]: measure each shape\n- 2b < 1 @ Shape [Cache.flush]\n- 3 < 2b @ Shape: again\n';
  const cases = [
    // [ours, theirs, the steps on Shape as the end of ours' or theirs' side of the flow's block]
    [adds, removes, `${steps}=======\n## Flow: Persist\n`],
    [removes, adds, `${steps}>>>>>>> theirs\n`],
  ];
  for (const [ours, theirs, where] of cases) {
    const { text, conflicts } = mergeTexts(base, ours, theirs);
    assert.deepEqual(conflicts.map((c) => `${c.kind} ${c.name}: ${c.field}`).sort(), ['block Shape: node', 'flow Persist: steps']);
    assert.ok(text.includes(where), text);
    assert.match(text, /## Block: Shape\nbucket: Core\n/, 'the block stands on one side of a block');
    assert.equal(serializeMarkdown(parseMarkdown(text)), text);
  }
});

test('a merge without conflicts writes no marker', () => {
  const base = fixture('sketch-pad.md');
  const ours = base.replace('- radius: number', '- radius: string');
  const theirs = base.replace('# Sketch Pad', '# Sketch Board');
  const { text, conflicts } = mergeTexts(base, ours, theirs);
  assert.deepEqual(conflicts, []);
  assert.doesNotMatch(text, /<<<<<<<|>>>>>>>/);
  assert.match(text, /^# Sketch Board\n[^]*- radius: string/);
});

test('a merge keeps the blocks an earlier merge left in ours or theirs', () => {
  const base = fixture('sketch-pad.md');
  const left = `${base}\n<<<<<<< ours\n=======\n## Block: Gone\nposition: 1, 1\n>>>>>>> theirs\n`;
  const theirs = base.replace('# Sketch Pad', '# Sketch Board');
  for (const [ours, th] of [[left, theirs], [theirs, left]]) {
    const { text } = mergeTexts(base, ours, th);
    assert.match(text, /^# Sketch Board\n/);
    assert.match(text, /<<<<<<< ours\n=======\n## Block: Gone\nposition: 1, 1\n>>>>>>> theirs\n$/);
  }
});

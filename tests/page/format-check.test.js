// The reader's report and the check built on it: a report never changes
// what is read, records keep the lines they came from, and the chat's
// one-line summary of the errors.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown } from '../../page/format/index.js';
import { ReadReport } from '../../page/format/read-report.js';
import { errorSummary } from '../../page/format/check.js';
import { fixture } from './format-support.js';

// The document with every id replaced by its record's kind and position, so
// two readings of one text compare equal.
function normalised(doc) {
  const names = new Map();
  doc.packages.forEach((r, i) => names.set(r.id, `p${i}`));
  doc.blocks.forEach((r, i) => names.set(r.id, `b${i}`));
  doc.capabilities.forEach((r, i) => names.set(r.id, `c${i}`));
  doc.flows.forEach((f, i) => {
    names.set(f.id, `f${i}`);
    f.steps.forEach((s, j) => names.set(s.id, `f${i}s${j}`));
  });
  return JSON.parse(JSON.stringify(doc, (key, value) => {
    if (value instanceof Map) return [...value];
    return typeof value === 'string' && names.has(value) ? names.get(value) : value;
  }));
}

const BROKEN = [
  'intro\n# T\n## Bucket: A\nbucket: X\n## Block: B\nbucket: Nope\nextends: Q\nimplements: C1, C2\n  - x: y\nprops:\n- a: struct(Zed)',
  '## Capability: C\nprops:\n- x: string\nmethods:\n- m()\n- \n## Block: B\nmethods:\n- n()\nposition: 1.5.5, 2\nposition: x',
  '## Block: A\n## Flow: F\nposition: 1\nsteps: now\n> early\n- 1 < 1 @ A\n- 2 < 3 @ A\n- 3 < 2 @ A\n- 2 @ Missing\n> n1\n> n2\n- ?',
];

test('a report changes nothing that is read', () => {
  for (const text of [fixture('sketch-pad.md'), fixture('rich-design.md'), ...BROKEN]) {
    const report = new ReadReport();
    assert.deepEqual(normalised(parseMarkdown(text, { report })), normalised(parseMarkdown(text)), text.slice(0, 40));
  }
});

test('records keep the line they were read from', () => {
  const text = fixture('sketch-pad.md');
  const report = new ReadReport();
  const doc = parseMarkdown(text, { report });
  const lines = text.split('\n');
  const lineOf = (record) => lines[report.lineOf(record) - 1];
  assert.equal(lineOf(doc.blocks.find((b) => b.name === 'Circle')), '## Block: Circle');
  assert.equal(lineOf(doc.blocks.find((b) => b.name === 'Drawing').props[2]), '- backend: struct(Store)');
  assert.equal(lineOf(doc.flows[0]), '## Flow: Persist');
  assert.equal(lineOf(doc.flows[0].steps[2]), '- 2b < 1 @ Shape [Cache.flush]');
  assert.equal(report.lineOf({}), 0);
});

test('the chat summary: the count of errors and the first three, warnings left out', () => {
  const errors = (n) => Array.from({ length: n }, (_, i) => ({ line: i + 1, severity: 'error', message: `e${i + 1}` }));
  const warning = { line: 9, severity: 'warning', message: 'w' };
  assert.equal(errorSummary([warning]), null);
  assert.equal(errorSummary([...errors(1), warning]), '⚠ 1 error in the document: line 1: e1');
  assert.equal(errorSummary(errors(3)), '⚠ 3 errors in the document: line 1: e1; line 2: e2; line 3: e3');
  assert.equal(errorSummary(errors(5)), '⚠ 5 errors in the document: line 1: e1; line 2: e2; line 3: e3; …');
});

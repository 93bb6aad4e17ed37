// Writing what was read is a fixed point: for any text T, writing the
// document of T, reading that and writing again gives the same text. Checked
// on seeded random mutations of example documents.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
import { checkText } from '../../page/format/check.js';
import { fixture } from './format-support.js';

const once = (text) => serializeMarkdown(parseMarkdown(text));

// Inputs the format cannot carry back unchanged, by its own rules.
function outsideTheFormat(doc) {
  const names = doc.blocks.map((b) => b.name);
  if (new Set(names).size !== names.length) return 'two blocks of one name';
  for (const node of [...doc.packages, ...doc.blocks, ...doc.capabilities]) {
    for (const value of node.extras.values()) if (value.endsWith('\r')) return 'a value ending in a carriage return';
  }
  if (doc.flows.some((f) => f.color.endsWith('\r'))) return 'a value ending in a carriage return';
  if (doc.capabilities.some((c) => c.methods.includes(''))) return 'a list item of blanks only';
  for (const b of doc.blocks) {
    for (const p of b.props) {
      if (p.name && !p.name.trim()) return 'a list item of blanks only';
      if (p.name.endsWith(':')) return 'a prop name ending in a colon';
      if (p.name.startsWith(':')) return 'a prop item starting with a colon';
    }
  }
  return null;
}

const LINES = [
  '## Block: Shape', '## Block: ', '## Block: A', '## Flow: ', '## Flow: Other', '## Bucket: Core', '## Bucket: ',
  '## Package: Render', '## Capability: Store', '## Capability: ', 'props:', 'methods:', 'steps:', '- ', '-  ',
  '- x', '- : number', '- a: struct(Shape)', '- b: array(Store)', '- c: map(bool)', '- d: struct(Nope)',
  '- save(): void', '- 1 @ Shape', '- 2 < 1 @ Drawing [Store.save, Nope.x]: go', '- 3 < 9 @ Circle', '- 1 @ ',
  '> a note', 'extends: Shape', 'extends: Circle', 'implements: Store, Drawable, Store', 'bucket: Render',
  'package: Core', 'position: 1.5, -2.5', 'position: none', 'color: ', 'color: #123456', 'description: ',
  'description: text', 'notes: more', 'status: x', 'props: x', '', '   ', '# Title', 'x', '### heading', '> stray',
  '## Block: A B', '## Block: string', '## Capability: A.B', '- get()', '- 1 @  [Store]', '- 2 < 1 @ : act',
  '- 1 @ A B [A.B.get, A.B]', 'extends: ', 'bucket: ', '- e: struct(A)', '- s: array(string)', '- t: struct(string)',
];
const CHARS = [' ', '\t', '@', '<', '[', ']', ':', ',', '.', '>', '-', '#', '(', ')', 'a', '1', '\r', 'é'];

function mutate(text, rand) {
  const lines = text.split('\n');
  const steps = 1 + rand(4);
  for (let k = 0; k < steps; k += 1) {
    const at = rand(lines.length + 1);
    switch (rand(5)) {
      case 0: lines.splice(at, 1); break;
      case 1: lines.splice(at, 0, LINES[rand(LINES.length)]); break;
      case 2: if (at < lines.length) lines.splice(at, 0, lines[at]); break;
      case 3: {
        const i = Math.min(at, lines.length - 1);
        const line = lines[i] ?? '';
        const pos = rand(line.length + 1);
        lines[i] = line.slice(0, pos) + CHARS[rand(CHARS.length)] + line.slice(pos);
        break;
      }
      default: {
        const i = Math.min(at, lines.length - 1);
        const line = lines[i] ?? '';
        const pos = rand(line.length + 1);
        lines[i] = line.slice(0, pos) + line.slice(pos + 1);
      }
    }
  }
  return lines.join(rand(8) === 0 ? '\r\n' : '\n');
}

test('the examples are fixed points as they stand', () => {
  for (const name of ['sketch-pad.md', 'rich-design.md']) {
    const text = fixture(name);
    assert.equal(once(text), text, name);
  }
});

/** A repeatable random whole number below n, from `seed` on. */
function seededRandom(seed) {
  let state = seed;
  return (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
}

test('writing what was read is a fixed point on mutated documents', () => {
  const bases = [fixture('sketch-pad.md'), fixture('rich-design.md')];
  const rand = seededRandom(20240611);
  let checked = 0;
  const skipped = new Map();
  for (let i = 0; i < 300; i += 1) {
    const text = mutate(bases[i % bases.length], rand);
    const reason = outsideTheFormat(parseMarkdown(text));
    if (reason) {
      skipped.set(reason, (skipped.get(reason) ?? 0) + 1);
      continue;
    }
    const first = once(text);
    assert.equal(once(first), first, `case ${i}:\n${text}`);
    checked += 1;
  }
  // The fuzz must mostly exercise the check, not the exclusions.
  assert.ok(checked > 220, `checked ${checked}, skipped ${JSON.stringify([...skipped])}`);
});

// What a document keeps as written: each kept line with the kind and name of
// its keeper, and each name kept because it named nothing.
function keptOf(doc) {
  const out = [];
  const add = (who, lines) => { for (const line of lines ?? []) out.push(`${who} | ${line}`); };
  add('project', doc.project.keptHead);
  add('project', doc.project.kept);
  for (const [kind, list] of [['bucket', doc.packages], ['capability', doc.capabilities], ['block', doc.blocks]]) {
    for (const n of list) {
      add(`${kind} ${n.name}`, n.kept);
      if (n.keptBucket != null) out.push(`${kind} ${n.name} bucket ${n.keptBucket}`);
      if (n.keptExtends != null) out.push(`${kind} ${n.name} extends ${n.keptExtends}`);
      add(`${kind} ${n.name} implements`, n.keptImplements);
      for (const p of n.props ?? []) if (p.refName) out.push(`${kind} ${n.name} prop ${p.name} ${p.refName}`);
    }
  }
  for (const f of doc.flows) {
    add(`flow ${f.name}`, f.kept);
    add(`flow ${f.name} steps`, f.keptSteps);
    for (const s of f.steps) add(`flow ${f.name} step`, s.kept);
  }
  return out.sort();
}

// The problems of a text, without the lines they name.
const problemsOf = (text) => checkText(text).diagnostics
  .map((d) => `${d.severity}: ${d.message.replace(/\bline \d+/g, 'line N')}`).sort();

// What the writer mends rather than keeps: a step's "< label" that names no
// step (or itself, or closes a loop) is written as the step the reader made
// of it, and labels are written anew.
const MENDED = /^(error: no step labelled|error: step \S+ cannot follow itself|error: following step|warning: label \S+ is given again)/;

test('a broken file keeps every line it cannot use: in the file written, and again when that is read', () => {
  const text = fixture('broken-design.md');
  const written = once(text);
  const lines = new Set(written.split('\n'));
  const problems = checkText(text).diagnostics;
  assert.ok(problems.length > 15);
  const source = text.split('\n');
  for (const d of problems) {
    if (!/ignored/.test(d.message)) continue;
    assert.ok(lines.has(source[d.line - 1]), `line ${d.line} (${d.message}) is written back:\n${written}`);
  }
  for (const name of ['Nothing', 'Gone', 'Mars', 'struct(Missing)', 'extend: Entity', 'buckt: Core', 'Extends: Order']) {
    assert.ok(written.includes(name), name);
  }
  assert.deepEqual(keptOf(parseMarkdown(written)), keptOf(parseMarkdown(text)));
  assert.deepEqual(problemsOf(written), problemsOf(text));
  assert.equal(once(written), written);
});

test('read, write, read keeps the same lines and the same problems, on mutated broken files', () => {
  const bases = [fixture('broken-design.md'), fixture('rich-design.md'), fixture('sketch-pad.md')];
  const rand = seededRandom(20261217);
  let checked = 0;
  const skipped = new Map();
  for (let i = 0; i < 300; i += 1) {
    const text = mutate(bases[i % bases.length], rand);
    const before = problemsOf(text);
    const reason = outsideTheFormat(parseMarkdown(text)) ?? (before.some((p) => MENDED.test(p)) ? 'a step the writer mends' : null);
    if (reason) {
      skipped.set(reason, (skipped.get(reason) ?? 0) + 1);
      continue;
    }
    const written = once(text);
    assert.deepEqual(keptOf(parseMarkdown(written)), keptOf(parseMarkdown(text)), `case ${i}:\n${text}\n----\n${written}`);
    assert.deepEqual(problemsOf(written), before, `case ${i}:\n${text}\n----\n${written}`);
    checked += 1;
  }
  assert.ok(checked > 200, `checked ${checked}, skipped ${JSON.stringify([...skipped])}`);
});

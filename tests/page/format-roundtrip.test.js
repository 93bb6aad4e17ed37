// Writing what was read is a fixed point: for any text T, writing the
// document of T, reading that and writing again gives the same text. Checked
// on seeded random mutations of example documents.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMarkdown, serializeMarkdown } from '../../page/format/index.js';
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

test('writing what was read is a fixed point on mutated documents', () => {
  const bases = [fixture('sketch-pad.md'), fixture('rich-design.md')];
  let seed = 20240611;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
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

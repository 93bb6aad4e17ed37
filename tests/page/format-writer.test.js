// The document writer: the worked example, the blank document, value forms,
// name orders, block order and the small shared helpers.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newId } from '../../page/model/index.js';
import {
  serializeMarkdown, topoSortBlocks, oneLine, slugify, KNOWN_KEYS, parseMarkdown,
} from '../../page/format/index.js';
import { fixture, prop, step, useDocument, sketchPad } from './format-support.js';

test('the worked example is written byte for byte', () => {
  sketchPad();
  assert.equal(serializeMarkdown(), fixture('sketch-pad.md'));
});

test('the blank document is four lines; an empty title is written as the placeholder and read as no title', () => {
  useDocument({ packages: [{ name: 'Zero', x: 40, y: 40 }] });
  const text = serializeMarkdown();
  assert.equal(text, '# Untitled project\n\n## Bucket: Zero\nposition: 40, 40\n');
  assert.equal(parseMarkdown(text).project.title, '');
  assert.equal(parseMarkdown('#  Untitled project \n').project.title, '');
  assert.equal(parseMarkdown('# Untitled projects\n').project.title, 'Untitled projects');
});

test('serializeMarkdown writes a given document without touching the current one', () => {
  const doc = sketchPad();
  const copy = parseMarkdown(serializeMarkdown());
  useDocument({ packages: [{ name: 'Other' }] });
  assert.equal(serializeMarkdown(copy), fixture('sketch-pad.md'));
  assert.equal(doc.packages[0].name, 'Other');
});

test('values: one-line texts, positions, extras, empty lists and missing targets', () => {
  const doc = useDocument({
    project: { description: 'two\r\nlines', notes: '   ' },
    packages: [
      { name: 'P', x: -0.4, y: 99.5, extras: new Map([['owner', ''], ['color', 'red']]) },
      { name: 'Far', x: 2e21, y: Infinity },
    ],
    capabilities: [{ name: 'Empty' }, { name: 'Blank', methods: [''] }],
  });
  const gone = newId('b');
  doc.blocks.push({
    id: newId('b'), name: 'B', x: -2.5, y: 260.5, parentId: gone, packageId: doc.packages[0].id,
    props: [prop('lost', 'struct', { refId: gone }), prop('odd', 'list<string>'), prop('plain', 'map')],
    description: 'a\nb', notes: '', extras: new Map(),
  });
  doc.flows.push({ id: newId('f'), name: 'F', color: '', description: '', steps: [] });
  assert.equal(serializeMarkdown(), [
    '# Untitled project', '',
    'description: two lines', 'notes: ', '',
    '## Bucket: P', 'position: 0, 100', 'owner: ', 'color: red', '',
    '## Bucket: Far', 'position: 2000000000000000000000, 0', '',
    '## Capability: Blank', 'bucket: P', 'position: 0, 0', 'methods:', '- ', '',
    '## Capability: Empty', 'bucket: P', 'position: 0, 0', '',
    '## Block: B', 'bucket: P', 'position: -2, 261', 'description: a b',
    'props:', '- lost: struct(unknown)', '- odd: list<string>', '- plain: map', '',
    '## Flow: F', '',
  ].join('\n'));
});

test('capabilities sort by the locale collation, implements by code units', () => {
  const names = ['Zeta', 'éclair', 'Block2', 'beta', '_x', 'b2', 'Beta', 'alpha', 'B1', 'eclair', 'Block10'];
  const doc = useDocument({
    packages: [{ name: 'P' }],
    capabilities: names.map((name) => ({ name })),
    blocks: [{ name: 'Impl' }],
  });
  for (const c of doc.capabilities) doc.implementations.push({ blockId: doc.blocks[0].id, capabilityId: c.id });
  doc.implementations.push({ blockId: doc.blocks[0].id, capabilityId: doc.capabilities[0].id });
  const text = serializeMarkdown();
  const headers = text.split('\n').filter((l) => l.startsWith('## Capability: ')).map((l) => l.slice(15));
  assert.deepEqual(headers, ['_x', 'alpha', 'B1', 'b2', 'beta', 'Beta', 'Block10', 'Block2', 'eclair', 'éclair', 'Zeta']);
  assert.match(text, /\nimplements: B1, Beta, Block10, Block2, Zeta, Zeta, _x, alpha, b2, beta, eclair, éclair\n/);
});

test('topoSortBlocks puts parents first, keeps name order, survives loops', () => {
  const cases = [
    // [blocks as name:parent, expected order]
    [['Drawing', 'Circle:Shape', 'Shape'], ['Shape', 'Circle', 'Drawing']],
    [['C:B', 'B:A', 'A', 'D'], ['A', 'B', 'C', 'D']],
    [['A:B', 'B:A'], ['B', 'A']],
    [['Self:Self', 'Other'], ['Other', 'Self']],
    [['A:Gone', 'a'], ['a', 'A']],
  ];
  for (const [spec, expected] of cases) {
    const doc = useDocument({ packages: [{ name: 'P' }], blocks: spec.map((s) => ({ name: s.split(':')[0] })) });
    spec.forEach((s, i) => {
      const parent = s.split(':')[1];
      if (parent) doc.blocks[i].parentId = doc.blocks.find((b) => b.name === parent)?.id ?? 'b_gone';
    });
    assert.deepEqual(topoSortBlocks().map((b) => b.name), expected, spec.join(' '));
  }
});

test('topoSortBlocks walks a chain of many ancestors without recursion', () => {
  const doc = useDocument({ packages: [{ name: 'P' }], blocks: [] });
  for (let i = 0; i < 20000; i += 1) {
    doc.blocks.push({ id: newId('b'), name: `N${i}`, parentId: doc.blocks[i - 1]?.id ?? null, props: [] });
  }
  doc.blocks.reverse();
  const order = topoSortBlocks();
  assert.equal(order.length, 20000);
  assert.equal(order[0].name, 'N0');
  assert.equal(order[19999].name, 'N19999');
});

test('step lines: parent clause, calls, action, notes and skipped parts', () => {
  const doc = useDocument({ packages: [{ name: 'P' }], blocks: [{ name: 'A' }, { name: '' }], capabilities: [{ name: 'Cap' }] });
  const [a, unnamed] = doc.blocks;
  const cap = doc.capabilities[0];
  const root = step(a.id);
  doc.flows.push({
    id: newId('f'), name: 'F', color: '#123456', description: 'told\nhere',
    steps: [
      root,
      step(a.id, { fromId: root.id }),
      step(a.id, { fromId: root.id, calls: [{ capabilityId: 'c_gone', method: 'x' }, { capabilityId: cap.id, method: null }], action: 'go\non', notes: 'n' }),
      step(a.id, { fromId: 's_elsewhere', calls: [{ capabilityId: 'c_gone', method: null }] }),
      step(unnamed.id, { fromId: root.id }),
      step('b_gone'),
    ],
  });
  const text = serializeMarkdown();
  assert.equal(text.slice(text.indexOf('## Flow')), [
    '## Flow: F', 'color: #123456', 'description: told here', 'steps:',
    '- 1a @ A', '- 2a < 1a @ A', '- 2b < 1a @ A [Cap]: go on', '> n', '- 1b @ A', '- 2c < 1a @ :', '',
  ].join('\n'));
  // The step on the unnamed block reads back as a step.
  assert.equal(parseMarkdown(text).flows[0].steps.length, 5);
});

test('oneLine and slugify', () => {
  const table = [
    [oneLine, null, ''],
    [oneLine, ' a\nb\r\nc ', 'a b c'],
    [oneLine, 'x\ry', 'x\ry'],
    [slugify, 'Sketch Pad', 'sketch-pad'],
    [slugify, '--Über  Design 2--', 'ber-design-2'],
    [slugify, '***', 'tarvio'],
    [slugify, undefined, 'tarvio'],
    [slugify, '-a-', 'a'],
  ];
  for (const [fn, input, expected] of table) assert.equal(fn(input), expected, `${fn.name}(${input})`);
  assert.deepEqual([...KNOWN_KEYS].sort(), ['bucket', 'description', 'extends', 'implements', 'notes', 'package', 'position']);
});

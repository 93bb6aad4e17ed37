// The brief export: the worked example, prop forms, reverse references,
// circular dependencies, blank-line folding and sparse designs.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newId } from '../../page/model/index.js';
import { serializeBrief, formatBriefProp, parseMarkdown } from '../../page/format/index.js';
import { fixture, prop, step, useDocument, sketchPad } from './format-support.js';

test('the worked example is written byte for byte', () => {
  sketchPad();
  assert.equal(serializeBrief(), fixture('sketch-pad-brief.md'));
  assert.equal(serializeBrief(parseMarkdown(fixture('sketch-pad.md'))), fixture('sketch-pad-brief.md'));
});

test('formatBriefProp: element types, targets, missing targets and plain types', () => {
  const doc = useDocument({ packages: [{ name: 'P' }], blocks: [{ name: 'Shape' }], capabilities: [{ name: 'Store' }] });
  const shape = doc.blocks[0].id;
  const store = doc.capabilities[0].id;
  const table = [
    [prop('tags', 'array', { elem: 'string' }), '`tags: string[]`'],
    [prop('meta', 'map', { elem: 'number' }), '`meta: map<number>`'],
    [prop('one', 'struct', { refId: shape }), '`one: Shape`'],
    [prop('many', 'array', { refId: shape }), '`many: Shape[]`'],
    [prop('byKey', 'map', { refId: store, refKind: 'capability' }), '`byKey: map<Store>`'],
    [prop('gone', 'array', { refId: 'b_gone' }), '`gone: array[]`'],
    [prop('gone2', 'map', { refId: 'b_gone' }), '`gone2: map<map>`'],
    [prop('plain', 'struct'), '`plain: struct`'],
    [prop('odd', 'list<int>'), '`odd: list<int>`'],
  ];
  for (const [p, expected] of table) assert.equal(formatBriefProp(p), expected, p.name);
});

test('sparse design: Tarvio title, folded blank lines, no empty sections', () => {
  useDocument({
    project: { description: 'one\n\n\n\ntwo', notes: 'n  ' },
    packages: [{ name: 'Zero' }],
  });
  assert.equal(serializeBrief(), '# Tarvio\n\none\n\ntwo\n\nn  \n\n## Contents\n\n- **Buckets:** Zero\n\n## Buckets\n\n### Zero\n');
});

test('reverse references, self references, circular dependencies and inherited groups', () => {
  const doc = useDocument({
    packages: [{ name: 'A' }, { name: 'B' }],
    capabilities: [{ name: 'Finder', methods: ['find(id: string): Node', 'Node2()', 'count(): Nodes'] }],
    blocks: [{ name: 'Root' }, { name: 'Mid' }, { name: 'Node' }, { name: 'Other' }],
  });
  const [pa, pb] = doc.packages;
  const [root, mid, node, other] = doc.blocks;
  const finder = doc.capabilities[0];
  finder.packageId = pb.id;
  other.packageId = pb.id;
  root.props.push(prop('id'));
  mid.parentId = root.id;
  mid.props.push(prop('level', 'number'));
  node.parentId = mid.id;
  node.props.push(
    prop('next', 'struct', { refId: node.id }),
    prop('other', 'array', { refId: other.id }),
    prop('other', 'map', { refId: other.id }),
    prop('finder', 'struct', { refId: finder.id, refKind: 'capability' }),
    prop('lost', 'struct', { refId: 'b_gone' }),
  );
  other.props.push(prop('back', 'struct', { refId: node.id }));
  doc.implementations.push({ blockId: other.id, capabilityId: finder.id }, { blockId: other.id, capabilityId: finder.id });
  const entry = (heading) => serializeBrief().split('\n\n').find((c) => c.startsWith(`${heading}\n`) || c.startsWith(`${heading} —`));
  assert.equal(entry('### A'), [
    '### A', '- members: Mid, Node, Root',
    '- depends on B ⚠ CIRCULAR: Node.other → Other; Node.other → Other; Node.finder → Finder',
  ].join('\n'));
  assert.equal(entry('### Finder'), [
    '### Finder', '- `find(id: string): Node`', '- `Node2()`', '- `count(): Nodes`',
    '- references: Node', '- implemented by: Other, Other', '- referenced by: Node.finder',
  ].join('\n'));
  assert.equal(entry('### Node'), [
    '### Node — extends Mid',
    '- own props: `next: Node`, `other: map<Other>`, `finder: Finder`, `lost: struct`',
    '- inherited props: `id: string` (from Root); `level: number` (from Mid)',
    '- references: Other (via other), Other (via other), Finder (via finder)',
    '- used by: Finder.find, Node.next, Other.back',
  ].join('\n'));
  assert.equal(entry('### Other'), [
    '### Other — implements Finder, Finder',
    '- props: `back: Node`',
    '- methods (via Finder): `find(id: string): Node`, `Node2()`, `count(): Nodes`',
    '- references: Node (via back)',
    '- used by: Node.other',
  ].join('\n'));
  // A child whose parent has no props still says "own props".
  const orphan = { id: newId('b'), name: 'Lone', parentId: 'b_missing', packageId: pa.id, props: [prop('x')], extras: new Map() };
  doc.blocks.push(orphan);
  assert.equal(entry('### Lone'), '### Lone\n- own props: `x: string`');
});

test('flow entries list steps in walkthrough order with children and notes', () => {
  const doc = useDocument({ packages: [{ name: 'P' }], blocks: [{ name: 'A' }], capabilities: [{ name: 'C' }] });
  const a = doc.blocks[0].id;
  const r1 = step(a, { notes: 'line\n\n\nbreak' });
  const r2 = step(a);
  const c1 = step(a, { fromId: r1.id, action: 'act', calls: [{ capabilityId: 'c_gone', method: null }] });
  const c2 = step(a, { fromId: r2.id, calls: [{ capabilityId: doc.capabilities[0].id, method: null }] });
  doc.flows.push({ id: newId('f'), name: 'F', color: '', description: 'about', steps: [c2, r1, c1, r2] });
  const text = serializeBrief();
  assert.equal(text.slice(text.indexOf('## Flows')), [
    '## Flows', '', '### F', 'about', '',
    '1a. [A] -> 2a (note: line', '', 'break)', '1b. [A] -> 2b', '2a. [A] act', '2b. [A] (calls: C)', '',
  ].join('\n'));
});

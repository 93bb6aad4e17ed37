// The document reader: line rules, prop and step items, name resolution,
// flows, positions, robustness on any input, and replacing the document.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, viewport, selected, setSelected, installHooks, resetHooks, subscribe, revision, undoLabel,
} from '../../page/model/index.js';
import {
  parseMarkdown, parsePosition, applyDocument, newDocument, serializeMarkdown,
} from '../../page/format/index.js';
import { stepItem } from '../../page/format/lines.js';
import { fixture } from './format-support.js';

const blockNamed = (doc, name) => doc.blocks.find((b) => b.name === name);
const nameOf = (doc, id) => [...doc.blocks, ...doc.capabilities, ...doc.packages].find((r) => r.id === id)?.name;

test('the worked example reads back into the design it describes', () => {
  const doc = parseMarkdown(fixture('sketch-pad.md'));
  assert.equal(doc.project.title, 'Sketch Pad');
  assert.deepEqual(doc.packages.map((p) => [p.name, p.x, p.y]), [['Core', 40, 40], ['Render', 560, 40]]);
  const drawing = blockNamed(doc, 'Drawing');
  const circle = blockNamed(doc, 'Circle');
  assert.equal(drawing.y, 261);
  assert.equal(nameOf(doc, circle.parentId), 'Shape');
  assert.deepEqual([...circle.extras], [['status', 'stable']]);
  assert.deepEqual(drawing.props.map((p) => [p.name, p.type, nameOf(doc, p.refId) ?? null, p.refKind, p.elem]), [
    ['shapes', 'array', 'Shape', null, null],
    ['meta', 'map', null, null, 'string'],
    ['backend', 'struct', 'Store', 'capability', null],
  ]);
  assert.deepEqual(doc.implementations.map((i) => [nameOf(doc, i.blockId), nameOf(doc, i.capabilityId)]), [['Shape', 'Drawable'], ['Drawing', 'Store']]);
  const [s1, s2a, s2b] = doc.flows[0].steps;
  assert.deepEqual([s1.fromId, s2a.fromId, s2b.fromId], [null, s1.id, s1.id]);
  assert.equal(s1.notes, 'runs on every save');
  assert.deepEqual(s2b.calls, [{ capabilityId: null, method: null, raw: 'Cache.flush' }]);
  assert.deepEqual(s2a.calls, [{ capabilityId: doc.capabilities[0].id, method: 'bounds' }]);
});

test('every record read is a plain object, as its literal would be', () => {
  const doc = parseMarkdown(fixture('sketch-pad.md'));
  const steps = doc.flows.flatMap((f) => f.steps);
  const records = {
    packages: doc.packages, capabilities: doc.capabilities, blocks: doc.blocks, implementations: doc.implementations,
    props: doc.blocks.flatMap((b) => b.props), steps, calls: steps.flatMap((s) => s.calls),
  };
  for (const [kind, list] of Object.entries(records)) {
    assert.ok(list.length, kind);
    for (const rec of list) assert.equal(Object.getPrototypeOf(rec), Object.prototype, kind);
  }
});

test('an empty text, and nodes without buckets, get the bucket Zero after the nodes', () => {
  const empty = parseMarkdown('');
  assert.deepEqual(empty.project, { title: '', description: '', notes: '' });
  assert.deepEqual(empty.packages.map((p) => [p.name, p.x, p.y]), [['Zero', 40, 40]]);
  assert.equal(empty.blocks.length + empty.capabilities.length + empty.flows.length, 0);
  const doc = parseMarkdown('## Block: A\n## Capability: C\nbucket: Nowhere\n');
  const zero = doc.packages[0];
  assert.equal(zero.name, 'Zero');
  assert.ok(Number(zero.id.slice(2)) > Number(doc.capabilities[0].id.slice(2)));
  assert.equal(doc.blocks[0].packageId, zero.id);
  assert.equal(doc.capabilities[0].packageId, zero.id);
});

test('buckets: "Package" headers, "package:" keys, and the home bucket fallback', () => {
  const doc = parseMarkdown([
    '## Bucket: Home', '## Package: Old', '## Bucket: New',
    '## Block: ByPackage', 'package: Old',
    '## Block: Both', 'package: Old', 'bucket: New',
    '## Block: EmptyBucket', 'bucket:', 'package: Old',
    '## Block: Unknown', 'bucket: Mars',
    '## Block: Spaced', 'bucket:   New  ',
  ].join('\n'));
  assert.deepEqual(doc.blocks.map((b) => [b.name, nameOf(doc, b.packageId)]), [
    ['ByPackage', 'Old'], ['Both', 'New'], ['EmptyBucket', 'Old'], ['Unknown', 'Home'], ['Spaced', 'New'],
  ]);
});

test('prop items: names, types, element types and references', () => {
  const cases = [
    // [item text, expected name, type, referenced node name, elem]
    ['tags: array( string )', 'tags', 'array', null, 'string'],
    ['owner: struct(string)', 'owner', 'struct', 'string', null],
    ['items: array(Item)', 'items', 'array', 'Item', null],
    ['cap: map(Store)', 'cap', 'map', 'Store', null],
    ['x: Array(string)', 'x', 'Array(string)', null, null],
    ['y: struct(Nobody)', 'y', 'struct', null, null],
    ['z: struct(Two Words)', 'z', 'struct(Two Words)', null, null],
    ['name', 'name', 'string', null, null],
    ['a: b: c', 'a', 'b: c', null, null],
    ['  padded  :   number  ', 'padded', 'number', null, null],
    [': number', '', 'number', null, null],
    ['a:', 'a:', 'string', null, null],
    [':x', ':x', 'string', null, null],
    [':', ':', 'string', null, null],
    // An item of blanks only keeps its last blank as the name.
    [' ', ' ', 'string', null, null],
    ['\t \t', '\t', 'string', null, null],
  ];
  const text = ['## Capability: Item', '## Capability: Store', '## Block: Item', '## Block: string', '## Block: T', 'props:',
    ...cases.map((c) => `- ${c[0]}`)].join('\n');
  const doc = parseMarkdown(text);
  const props = blockNamed(doc, 'T').props;
  cases.forEach(([item, name, type, target, elem], i) => {
    const p = props[i];
    assert.deepEqual([p.name, p.type, nameOf(doc, p.refId) ?? null, p.elem], [name, type, target, elem], item);
  });
  // A block wins over a capability of the same name; a capability is marked as one.
  assert.equal(props[2].refKind, null);
  assert.equal(props[2].refId, blockNamed(doc, 'Item').id);
  assert.equal(props[3].refKind, 'capability');
});

test('lists end at a blank line or another key; items elsewhere are dropped', () => {
  const doc = parseMarkdown([
    '## Block: A', 'props:', '- one', '', '- lost', '## Block: B', 'props:', '- one', 'description: d', '- lost',
    '## Block: C', 'methods:', '- m()', 'props:', '- p', '###   heading', '- q', '    - indented',
    '## Capability: K', 'methods:', '-   spaced()   ', '- ', '-  ', 'props:', '- dropped',
    '## Bucket: P', 'props:', '- dropped', 'methods:', '- dropped()',
  ].join('\n'));
  assert.deepEqual(doc.blocks.map((b) => b.props.map((p) => p.name)), [['one'], ['one'], ['p', 'q']]);
  assert.deepEqual(doc.capabilities[0].methods, ['spaced()', '']);
  assert.equal(blockNamed(doc, 'B').description, 'd');
});

test('keys: extras keep first place and last value, known keys are fields', () => {
  const doc = parseMarkdown([
    '## Block: A', 'status: draft', 'color: red', 'status:   final  ', 'notes: n1', 'notes: n2',
    'x-y_z: 1', 'position: 1, 2', '9bad: no', 'Extends: caps', 'description:', '## Flow: F', 'color: #111111', 'owner: me',
    'description: about', '## Flow: G', '## Flow: H', 'color:',
  ].join('\n'));
  const a = doc.blocks[0];
  assert.deepEqual([...a.extras], [['status', 'final  '], ['color', 'red'], ['x-y_z', '1'], ['Extends', 'caps']]);
  assert.deepEqual([a.notes, a.description, a.x, a.y], ['n2', '', 1, 2]);
  assert.deepEqual(doc.flows.map((f) => [f.color, f.description]), [['#111111', 'about'], ['#9fbbe0', ''], ['#c0a8dd', '']]);
  // A key a flow does not read is kept as written.
  assert.deepEqual(Object.keys(doc.flows[0]).sort(), ['color', 'description', 'id', 'kept', 'name', 'steps']);
  assert.deepEqual(doc.flows[0].kept, ['owner: me']);
});

test('values, names and notes end at their line, with any kind of blank trimmed', () => {
  // Each case: the text, then the blocks' [name, status extra, description] and the flow's step notes.
  const cases = [
    ['## Block:\u3000A\u00a0\nstatus:   \ndescription: d', [['A', '', 'd']], []],
    ['## Block: A\r\nstatus:\t\r\n\r\ndescription:\u2003x\u2003\r\n', [['A', '', 'x\u2003']], []],
    ['## Block: A\nstatus:', [['A', '', '']], []],
    ['## Block: A\n## Flow: F\nsteps:\n- 1 @ A\n \u3000>\u00a0note\ufeff\r\n>\n', [['A', undefined, '']], ['']],
    ['## Block: A\n## Flow: F\nsteps:\n- 1 @ A\n  > one\n', [['A', undefined, '']], ['one']],
  ];
  for (const [text, blocks, notes] of cases) {
    const doc = parseMarkdown(text);
    assert.deepEqual(doc.blocks.map((b) => [b.name, b.extras.get('status'), b.description]), blocks, text);
    assert.deepEqual(doc.flows.flatMap((f) => f.steps.map((st) => st.notes)), notes, text);
  }
});

test('headers, the preamble and stray headings', () => {
  const doc = parseMarkdown([
    'ignored text', '# First', '#   Second title  ', 'description:   about it  ', 'notes:n', 'title: no',
    '##  Block:   Spaced Name  ', 'position: 5, 5', '## Notes', 'position: 7, 7', '## block: lower',
    '## Block : blank', '##Block: tight', '# Not a title', 'description: of the block',
    '## Flow:', '## Flow: ', 'steps:', '- 1 @ Spaced Name',
  ].join('\n'));
  assert.deepEqual(doc.project, {
    title: 'Second title', description: 'about it  ', notes: 'n', keptHead: ['# First'], kept: ['ignored text', 'title: no'],
  });
  assert.deepEqual(doc.blocks.map((b) => [b.name, b.x, b.y, b.description]), [['Spaced Name', 7, 7, 'of the block']]);
  assert.deepEqual(doc.flows.map((f) => [f.name, f.steps.length]), [['', 1]]);
});

test('steps: tokens, parents, dropped blocks, loops and notes', () => {
  const read = (lines) => {
    const doc = parseMarkdown(['## Block: A', '## Block: B', '## Flow: F', 'steps:', ...lines].join('\n'));
    const steps = doc.flows[0].steps;
    const index = new Map(steps.map((s, i) => [s.id, i]));
    return steps.map((s) => [nameOf(doc, s.blockId), s.fromId ? index.get(s.fromId) : null, s.notes]);
  };
  const cases = [
    [['- 1 @ A', '- 2 < 1 @ Missing', '- 3 < 2 @ B'], [['A', null, ''], ['B', 0, '']]],
    [['- 1 < 1 @ A'], [['A', null, '']]],
    [['- 1 < 2 @ A', '- 2 < 1 @ B'], [['A', 1, ''], ['B', null, '']]],
    [['- 1 @ A', '- 1 @ B', '- 2 < 1 @ B'], [['A', null, ''], ['B', null, ''], ['B', 0, '']]],
    [['- x < ghost @ A'], [['A', null, '']]],
    [['- 2<1 @ A', '- 1 @ B'], [['A', null, ''], ['B', null, '']]],
    [['> early', '- 1 @ A', '> first', '  > second', '- bad line', '> third'], [['A', null, 'third']]],
    [['- 1 @ A', '- 2 @ Missing', '> lost', '- 3 @ B'], [['A', null, ''], ['B', null, '']]],
  ];
  for (const [lines, expected] of cases) assert.deepEqual(read(lines), expected, lines.join(' | '));
});

test('step parents agree with the step-by-step rules on random flows', () => {
  // The rules as written: follow dropped steps up to a kept one, then refuse
  // a link when walking up from the parent reaches the step.
  const expected = (raws) => {
    const first = new Map();
    raws.forEach((r, i) => { if (!first.has(r.token)) first.set(r.token, i); });
    const live = (token) => {
      const seen = new Set();
      let cur = token;
      while (cur != null && first.has(cur) && !raws[first.get(cur)].kept && !seen.has(cur)) {
        seen.add(cur);
        cur = raws[first.get(cur)].parent;
      }
      return cur != null && first.has(cur) && raws[first.get(cur)].kept ? cur : null;
    };
    const from = new Map();
    raws.forEach((r, i) => {
      if (!r.kept) return;
      const token = live(r.parent);
      if (token == null || token === r.token) return;
      const p = first.get(token);
      for (let cur = p; cur !== undefined; cur = from.get(cur)) if (cur === i) return;
      from.set(i, p);
    });
    return raws.map((r, i) => (r.kept ? from.get(i) ?? null : undefined)).filter((x) => x !== undefined);
  };
  let seed = 3;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
  for (let c = 0; c < 300; c += 1) {
    const raws = [];
    for (let i = 0, n = 1 + rand(9); i < n; i += 1) {
      raws.push({ token: `t${rand(7)}`, parent: rand(4) ? `t${rand(7)}` : null, kept: rand(4) !== 0 });
    }
    const lines = raws.map((r) => `- ${r.token}${r.parent ? ` < ${r.parent}` : ''} @ ${r.kept ? 'A' : 'Gone'}`);
    const steps = parseMarkdown(['## Block: A', '## Flow: F', 'steps:', ...lines].join('\n')).flows[0].steps;
    const index = new Map(steps.map((st, i) => [st.id, i]));
    const keptIndex = raws.map((r, i) => i).filter((i) => raws[i].kept);
    const got = steps.map((st) => (st.fromId ? keptIndex[index.get(st.fromId)] : null));
    assert.deepEqual(got, expected(raws), lines.join(' | '));
  }
});

test('step items split like the pattern they follow', () => {
  const cases = [
    ['1 @ A:B', { token: '1', parent: null, block: 'A', calls: [], action: 'B' }],
    ['2<1 @ A', { token: '2<1', parent: null, block: 'A', calls: [], action: '' }],
    ['2a < 1 @ Shape [Drawable.bounds]: measure', { token: '2a', parent: '1', block: 'Shape', calls: ['Drawable.bounds'], action: 'measure' }],
    ['3 <1@ My @Block  [ a ,, b ]  :  do it', { token: '3', parent: '1', block: 'My @Block', calls: ['a', 'b'], action: 'do it' }],
    ['1@@A', { token: '1@', parent: null, block: 'A', calls: [], action: '' }],
    ['1 @ A [x] tail', null],
    ['1 @ A [x', null],
    ['1 @', null],
    ['@ A', null],
    ['1 @ [x]', { token: '1', parent: null, block: '', calls: ['x'], action: '' }],
  ];
  for (const [text, expected] of cases) {
    const got = stepItem(text);
    assert.deepEqual(got && { ...got }, expected, text);
  }
});

test('step items agree with the backtracking pattern on random short texts', () => {
  const pattern = /^(\S+)\s*(?:<\s*(\S+)\s*)?@\s*([^[:]+?)\s*(?:\[([^\]]*)\]\s*)?(?::\s*([^]*))?$/;
  const alphabet = ['1', 'a', ' ', '<', '@', '[', ']', ':', ',', '.', '\t'];
  let seed = 7;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
  for (let i = 0; i < 10000; i += 1) {
    let text = '';
    const len = 1 + rand(14);
    for (let j = 0; j < len; j += 1) text += alphabet[rand(alphabet.length)];
    text = text.trim();
    if (!text) continue;
    const m = pattern.exec(text);
    const expected = m && {
      token: m[1], parent: m[2] ?? null, block: m[3].trim(),
      calls: m[4] === undefined ? [] : m[4].split(',').map((s) => s.trim()).filter(Boolean),
      action: m[5] ?? '',
    };
    const got = stepItem(text);
    assert.deepEqual(got && { ...got }, expected, JSON.stringify(text));
  }
});

test('calls resolve against capabilities by name, else stay raw', () => {
  const doc = parseMarkdown([
    '## Capability: Store', 'methods:', '- save(d: Drawing): bool',
    '## Capability: A.B', 'methods:', '- m()',
    '## Capability: Plain',
    '## Block: X', '## Flow: F', 'steps:',
    '- 1 @ X [Store.save, Store, Store.load, Cache.flush, A.B.m, A.B, Plain.method, Store.2x,  Store .save , ,]',
  ].join('\n'));
  const [store, ab, plain] = doc.capabilities;
  assert.deepEqual(doc.flows[0].steps[0].calls, [
    { capabilityId: store.id, method: 'save' },
    { capabilityId: store.id, method: null },
    { capabilityId: null, method: null, raw: 'Store.load' },
    { capabilityId: null, method: null, raw: 'Cache.flush' },
    { capabilityId: ab.id, method: 'm' },
    { capabilityId: ab.id, method: null },
    { capabilityId: null, method: null, raw: 'Plain.method' },
    { capabilityId: null, method: null, raw: 'Store.2x' },
    { capabilityId: store.id, method: 'save' },
  ]);
  assert.ok(plain);
});

test('names: the last of equal names wins every lookup', () => {
  const doc = parseMarkdown([
    '## Bucket: P', '## Bucket: P', '## Capability: C', '## Capability: C',
    '## Block: T', 'bucket: P', 'implements: C, C, , Nope', 'extends: T',
    '## Block: T', 'props:', '- t: struct(T)',
  ].join('\n'));
  const [t1, t2] = doc.blocks;
  assert.equal(t1.packageId, doc.packages[1].id);
  assert.equal(t1.parentId, t2.id);
  assert.equal(t2.props[0].refId, t2.id);
  assert.deepEqual(doc.implementations, [
    { blockId: t1.id, capabilityId: doc.capabilities[1].id },
    { blockId: t1.id, capabilityId: doc.capabilities[1].id },
  ]);
});

test('positions: number pairs, fallback grid and parsePosition', () => {
  const table = [
    ['10.5, -20', { x: 10.5, y: -20 }],
    ['(10, 20)', { x: 10, y: 20 }],
    ['1,2,3', { x: 1, y: 2 }],
    ['x 5 y -3 ,\t4.25.', { x: -3, y: 4.25 }],
    // The pair starts at its leftmost place, also inside another number.
    ['1.5.5, 2', { x: 5.5, y: 2 }],
    ['1.2.3.4,5', { x: 3.4, y: 5 }],
    ['1. , 2', null],
    // Whole numbers up to 15 digits, and longer ones, as Number reads them.
    ['007, -123456789012345', { x: 7, y: -123456789012345 }],
    ['12345678901234567, -0.50', { x: 12345678901234568, y: -0.5 }],
    [`${'9'.repeat(400)}, 1`, null],
    ['7, -', null],
    ['none', null],
    ['', null],
    [null, null],
  ];
  for (const [value, expected] of table) assert.deepEqual(parsePosition(value), expected, String(value));
  assert.ok(Object.is(parsePosition('-0, 0').x, -0));
  const text = [
    '## Block: A', '## Block: B', 'position: 10.5, -20', '## Block: C', 'position: nowhere',
    '## Block: D', '## Block: E', 'position: 1, 1', 'position: bad', '## Block: F',
  ].join('\n');
  const doc = parseMarkdown(text);
  // A position line without a pair is kept as written and places nothing.
  assert.deepEqual(doc.blocks.map((b) => [b.x, b.y]), [[80, 80], [10.5, -20], [320, 80], [560, 80], [1, 1], [800, 80]]);

  // Asked, the reader also tells which nodes it placed on the fallback grid
  // (the added home bucket too), and reads the same document.
  const cases = [
    [text, [['package', 'Zero'], ['block', 'A'], ['block', 'C'], ['block', 'D'], ['block', 'F']]],
    [['## Bucket: Core', '## Bucket: Side', 'position: 0, 0', '## Capability: S', 'bucket: Side', 'position: 1, 2',
      '## Capability: T', '## Block: U', 'position: 3, 4'].join('\n'), [['package', 'Core'], ['capability', 'T']]],
    [fixture('sketch-pad.md'), []],
  ];
  for (const [input, expected] of cases) {
    const unplaced = [];
    const told = parseMarkdown(input, { unplaced });
    assert.deepEqual(unplaced.map((u) => [u.kind, nameOf(told, u.id)]), expected);
    const plain = parseMarkdown(input);
    const places = (d) => [...d.packages, ...d.blocks, ...d.capabilities].map((r) => [r.name, r.x, r.y, Object.keys(r)]);
    assert.deepEqual(places(told), places(plain));
  }
});

test('line endings: CRLF reads like LF; a lone CR stays in the line', () => {
  const text = fixture('sketch-pad.md');
  const crlf = parseMarkdown(text.replace(/\n/g, '\r\n'));
  assert.equal(serializeMarkdown(crlf), text);
  const cr = parseMarkdown('## Block: A\rB\nstatus: x\r\r\n');
  assert.equal(cr.blocks[0].name, 'A\rB');
  assert.deepEqual([...cr.blocks[0].extras], [['status', 'x\r']]);
});

test('reading twice gives fresh ids every time', () => {
  const text = fixture('sketch-pad.md');
  const a = parseMarkdown(text);
  const b = parseMarkdown(text);
  const ids = (d) => [...d.packages, ...d.blocks, ...d.capabilities, ...d.flows, ...d.flows.flatMap((f) => f.steps)].map((r) => r.id);
  const seen = new Set(ids(a));
  for (const id of ids(b)) assert.ok(!seen.has(id), id);
  assert.equal(new Set(ids(a)).size, ids(a).length);
});

test('any text reads without an error: binary garbage, huge lines, many lines', () => {
  let seed = 99;
  const bytes = new Uint8Array(200000).map(() => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed >> 16;
  });
  const inputs = [
    new TextDecoder().decode(bytes),
    String.fromCharCode(...bytes.slice(0, 50000)),
    `## Block: A\nprops:\n- ${'x'.repeat(1 << 20)}`,
    'x\n'.repeat(100000),
    '## Block: A\nprops:\n' + '- p: struct(A)\n'.repeat(20000),
    '\uFEFF## Flow: \u0000\nsteps:\n- \uD800 @ \uDFFF',
    undefined,
    null,
  ];
  for (const text of inputs) {
    const doc = parseMarkdown(text);
    assert.ok(doc.packages.length >= 1);
    assert.equal(typeof serializeMarkdown(doc), 'string');
  }
});

test('long lines of "@", "<" and brackets read in linear time', () => {
  // A reader that backtracks goes quadratic on these 200,000-character lines
  // and needs minutes; a linear one needs milliseconds. The bound only
  // guards against a hang.
  const n = 200000;
  const lines = [
    `- ${'@'.repeat(n)}`, `- ${'<'.repeat(n)}`, `- 1 ${'@'.repeat(n)}`, `- 1 < ${'<'.repeat(n)}`,
    `- 1<${'@<'.repeat(n / 2)}`, `- 1 @ ${'['.repeat(n)}`, `- 1 @ A${' @'.repeat(n / 2)}x[`,
    `- 1 <${' '.repeat(n)}2 @ A [${' '.repeat(n)}`, `- 1${'@x['.repeat(n / 3)}`, `- 1 @ ${'x:'.repeat(n / 2)}`,
    `- ${'<@'.repeat(n / 2)}`, `- 1 < ${'1@'.repeat(n / 2)} `,
  ];
  const sections = [['## Flow: F', 'steps:'], ['## Block: B', 'props:'], ['## Capability: C', 'methods:']];
  const extra = [
    `position: ${'1'.repeat(n)}`, `position: ${'1,'.repeat(n / 2)}`, `position: ${'-1.'.repeat(n / 3)}`,
    `## Block: ${'@'.repeat(n)}`, `${'a'.repeat(n)}`, `> ${'<'.repeat(n)}`, `- x: struct(${' '.repeat(n)}`,
    `- x: array${'('.repeat(n)}`,
  ];
  for (const [header, opener] of sections) {
    for (const line of [...lines, ...extra]) {
      const started = Date.now();
      parseMarkdown(`${header}\n${opener}\n${line}\n`);
      const took = Date.now() - started;
      assert.ok(took < 5000, `${header} ${line.slice(0, 20)}: ${took} ms`);
    }
  }
});

test('long chains of steps read in linear time', () => {
  // A walk per step along its chain would take many seconds on these flows.
  const n = 20000;
  const chain = Array.from({ length: n }, (_, i) => `- t${i}${i ? ` < t${i - 1}` : ''} @ A`);
  const dropped = Array.from({ length: n }, (_, i) => `- d${i}${i ? ` < d${i - 1}` : ''} @ Gone`);
  const children = Array.from({ length: n }, (_, i) => `- c${i} < d${n - 1} @ A`);
  const flows = [['## Flow: Chain', 'steps:', ...chain], ['## Flow: Dropped', 'steps:', '- root @ A', ...dropped, ...children]];
  for (const lines of flows) {
    const started = Date.now();
    const flow = parseMarkdown(['## Block: A', ...lines].join('\n')).flows[0];
    const took = Date.now() - started;
    assert.ok(took < 5000, `${lines[0]}: ${took} ms`);
    assert.equal(flow.steps.filter((st) => st.fromId).length, lines[0].endsWith('Chain') ? n - 1 : 0);
  }
});

test('applyDocument replaces the document and the document view state, as one change', () => {
  const notices = [];
  const stop = subscribe((n) => notices.push(n.type === 'document' ? `document:${n.label}` : n.what));
  try {
    const keep = state;
    const before = revision;
    ui.activeFlowId = 'f_1';
    ui.collapsed.add('p_1');
    ui.mode = 'flow';
    viewport.tx = 5;
    setSelected({ kind: 'block', id: 'b_1' });
    notices.length = 0;
    const doc = applyDocument(fixture('sketch-pad.md'), 'Import');
    assert.equal(state, keep);
    assert.equal(state.blocks, doc.blocks);
    // Flow mode goes on showing a flow: the new document's first.
    assert.deepEqual([ui.activeFlowId, ui.collapsed.size, selected, ui.mode, viewport.tx], [doc.flows[0].id, 0, null, 'flow', 5]);
    assert.deepEqual(notices, ['flow', 'collapsed', 'selection', 'flow', 'document:Import']);
    assert.equal(revision, before + 1);
  } finally {
    stop();
    ui.mode = 'arch';
  }
});

test('newDocument makes the blank document and forgets the file and the document view state', () => {
  const calls = [];
  installHooks({
    toast: (m) => calls.push(`toast:${m}`),
    setCurrentFile: (f) => calls.push(`file:${f}`),
  });
  try {
    applyDocument(fixture('sketch-pad.md'));
    calls.length = 0;
    Object.assign(viewport, { tx: 3, ty: 4, scale: 2 });
    ui.collapsed.add(state.packages[0].id);
    setSelected({ kind: 'package', id: state.packages[0].id });
    newDocument();
    assert.equal(serializeMarkdown(), '# Untitled project\n\n## Bucket: Zero\nposition: 40, 40\ncolor: #dfa88f\n');
    assert.deepEqual(state.project, { title: '', description: '', notes: '' });
    assert.deepEqual([ui.collapsed.size, selected], [0, null]);
    // WHY: the view and the toast are the editor's, when a design arrives.
    assert.deepEqual(calls, ['file:null']);
    assert.equal(undoLabel(), 'New');
  } finally {
    resetHooks();
  }
});

// The agents' design tools in Node, the same modules `tarvio mcp` runs: every
// edit a tool accepts writes a file that reads back as the design the
// session holds, whatever hostile text goes into any string argument; what
// the file cannot carry is refused and changes nothing.

import test from 'node:test';
import assert from 'node:assert/strict';
import { DesignSession, TOOLS } from '../../page/design/tools.js';
import { parseMarkdown } from '../../page/format/reader.js';
import { fixture } from './format-support.js';

const SKETCH = fixture('sketch-pad.md');

// Texts that broke names, references and lines of the file before.
const HOSTILE = [
  '"\'', '&amp;', '\0', 'a\0b', '"', "'", '(', ')', '[', ']', '[x]', '()', 'a b', ' lead', 'trail ', '\t',
  '\n', 'a\nb', '\r', 'a\r\nb', '\u2028', '#', '## Block: X', ':', 'a:b', ',', 'A, B', '.', 'a.b', '-', '- 1 @ Shape',
  '>', '> note', '@', '<', '< 1', 'struct(Shape)', 'array(string)', 'string', 'Shape', 'Store', 'Core', 'Persist',
  '1', '2a', '1abc', '\\', '`', '${x}', '%s', '{}', 'é', 'Ωmega', '😀', '\ud800', '', '  ',
];

// Arguments each editing tool accepts on the sketch pad.
const BASE = {
  add_node: { kind: 'block', name: 'Fresh', bucket: 'Core', x: 1, y: 2 },
  rename_node: { kind: 'block', name: 'Shape', new_name: 'Figure' },
  remove_node: { kind: 'block', name: 'Circle' },
  set_description: { kind: 'block', name: 'Shape', description: 'a shape' },
  set_notes: { kind: 'capability', name: 'Store', notes: 'keeps drawings' },
  set_props: { block: 'Shape', props: [{ name: 'p', type: 'struct(Drawing)' }] },
  set_methods: { capability: 'Store', methods: ['save(d: Drawing): bool', 'load(s: Shape): Drawing'] },
  set_extends: { block: 'Circle', parent: 'Drawing' },
  set_implements: { block: 'Shape', capabilities: ['Store'] },
  set_bucket: { kind: 'block', name: 'Shape', bucket: 'Render' },
  set_position: { kind: 'block', name: 'Shape', x: 10.5, y: -2.5 },
  add_flow: { name: 'Fresh', color: '#123456', description: 'a flow' },
  rename_flow: { name: 'Persist', new_name: 'Keep' },
  remove_flow: { name: 'Persist' },
  add_step: { flow: 'Persist', block: 'Shape', after: '1', action: 'act', calls: ['Drawable.bounds'], note: 'then' },
  update_step: { flow: 'Persist', step: '2a', after: null, action: 'act', calls: ['Drawable.draw'], note: 'then' },
  remove_step: { flow: 'Persist', label: '2a' },
};

/** Every way to put `value` into one string of `args`, as [where, args]. */
function* withString(args, value, where = []) {
  for (const [key, v] of Object.entries(args)) {
    const at = [...where, key];
    if (typeof v === 'string' || v === null) yield [at.join('.'), { ...args, [key]: value }];
    else if (Array.isArray(v)) {
      for (let i = 0; i < v.length; i += 1) {
        if (typeof v[i] === 'string') yield [`${at.join('.')}[${i}]`, { ...args, [key]: v.map((x, j) => (j === i ? value : x)) }];
        else {
          for (const [w, inner] of withString(v[i], value, [...at, i])) {
            yield [w, { ...args, [key]: v.map((x, j) => (j === i ? inner : x)) }];
          }
        }
      }
    }
  }
}

/** What the session's read tools say of the whole design: every node and every flow. */
function views(session) {
  const read = (name, args) => {
    const r = session.call(name, args);
    assert.equal(r.isError, false, `${name} ${JSON.stringify(args)}: ${r.text}`);
    return r.structured;
  };
  const { nodes } = read('list_nodes', {});
  const flows = parseMarkdown(session.text).flows.map((f) => f.name);
  // WHY: the writer puts blocks and capabilities in its own order.
  const node = (n) => {
    const view = read('get_node', { kind: n.kind, name: n.name });
    if (view.members) view.members = view.members.map((m) => JSON.stringify(m)).sort();
    return JSON.stringify(view);
  };
  return {
    nodes: nodes.map(node).sort(),
    flows: [...new Set(flows)].map((name) => read('get_flow', { name })),
  };
}

function run(session, tool, args) {
  const before = session.text;
  const r = session.call(tool, args);
  if (r.isError) {
    assert.equal(session.text, before, `${tool} ${JSON.stringify(args)} was refused and leaves the text`);
    return r;
  }
  // The session's own views of what it holds, then of the file read again.
  const held = views(session);
  session.open(session.text);
  assert.deepEqual(views(session), held, `${tool} ${JSON.stringify(args)}: the file reads back as the design held`);
  return r;
}

test('every string argument of every editing tool: an accepted edit reads back as the design held', () => {
  const session = new DesignSession();
  const editing = TOOLS.filter((t) => t.edits).map((t) => t.name);
  assert.deepEqual(Object.keys(BASE).sort(), editing.slice().sort(), 'a base case for every editing tool');
  let accepted = 0;
  let refused = 0;
  for (const tool of editing) {
    session.open(SKETCH);
    assert.equal(run(session, tool, BASE[tool]).isError, false, `${tool}: the base case is accepted`);
    for (const h of HOSTILE) {
      for (const value of [h, `X${h}Y`]) {
        for (const [, args] of withString(BASE[tool], value)) {
          session.open(SKETCH);
          if (run(session, tool, args).isError) refused += 1;
          else accepted += 1;
        }
      }
    }
  }
  assert.ok(accepted > 500 && refused > 500, `${accepted} accepted, ${refused} refused`);
});

test('hostile names that are accepted stay names: references to them read back', () => {
  const session = new DesignSession();
  for (const h of HOSTILE) {
    for (const name of [h, `X${h}Y`]) {
      session.open(SKETCH);
      // Each edit names what the one before made; a refused one leaves the rest to name nothing.
      const steps = [
        ['add_node', { kind: 'bucket', name }], ['set_bucket', { kind: 'block', name: 'Shape', bucket: name }],
        ['add_node', { kind: 'block', name }], ['set_props', { block: 'Drawing', props: [{ name: 'x', type: `struct(${name})` }] }],
        ['set_extends', { block: name, parent: 'Shape' }], ['rename_node', { kind: 'block', name: 'Shape', new_name: `${name}2` }],
        ['add_node', { kind: 'capability', name: `C${name}` }], ['set_implements', { block: 'Drawing', capabilities: ['Store', `C${name}`] }],
        ['set_methods', { capability: `C${name}`, methods: [`m(x: ${name}): ${name}`] }],
        ['add_flow', { name }], ['add_step', { flow: name, block: 'Drawing', calls: ['Store.save', `C${name}.m`] }],
        ['rename_flow', { name, new_name: `${name}!` }],
      ];
      for (const [tool, args] of steps) run(session, tool, args);
    }
  }
});

test('names: one name space for blocks and capabilities, one per buckets and flows; unreadable names refused', () => {
  const session = new DesignSession();
  const cases = [
    ['add_node', { kind: 'capability', name: 'Shape' }, 'Refused: a block named Shape exists'],
    ['add_node', { kind: 'block', name: 'Store' }, 'Refused: a capability named Store exists'],
    ['rename_node', { kind: 'block', name: 'Shape', new_name: 'Circle' }, 'Refused: a block named Circle exists'],
    ['rename_node', { kind: 'bucket', name: 'Core', new_name: 'Render' }, 'Refused: a bucket named Render exists'],
    ['rename_node', { kind: 'block', name: 'Shape', new_name: 'Order Repo' },
      'Refused: "Order Repo" cannot be read back as one name (a block\'s name is one word of ASCII letters, digits and _, not starting with a digit)'],
    ['add_flow', { name: 'Persist' }, 'Refused: a flow named Persist exists'],
    ['add_flow', { name: 'Persist ' }, 'Refused: "Persist " cannot be read back as one name (a name cannot start or end with a blank)'],
    ['set_props', { block: 'Shape', props: [{ name: 'a:b', type: 'string' }] },
      'Refused: "a:b" cannot be read back as one name (a prop name cannot hold ":")'],
    ['set_notes', { kind: 'block', name: 'Shape', notes: 'a\0b' }, 'arguments.notes holds NUL, which a design file cannot hold'],
  ];
  for (const [tool, args, text] of cases) {
    session.open(SKETCH);
    const r = session.call(tool, args);
    assert.deepEqual([r.isError, r.text], [true, text], tool);
    assert.equal(session.text, SKETCH);
  }
  session.open(SKETCH);
  assert.equal(session.call('add_node', { kind: 'bucket', name: 'Order Repo' }).isError, false, 'a bucket name may hold blanks');
});

test('a call without arguments answers as one with {}', () => {
  const session = new DesignSession();
  session.open(SKETCH);
  for (const { name } of TOOLS) {
    const empty = session.call(name, {});
    for (const none of [undefined, null]) assert.deepEqual(session.call(name, none), empty, `${name} with ${none}`);
  }
  assert.equal(session.text, SKETCH);
});

// `tarvio mcp` driven by the official MCP client over standard input and
// output: the handshake, tools and resources, edits that reach the file on
// disk, refusals, a file changed behind the server's back; and the JSON-RPC
// envelope's errors, sent as raw lines.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { LATEST_PROTOCOL_VERSION } from '@modelcontextprotocol/sdk/types.js';
import { parseMarkdown, serializeMarkdown, serializeBrief } from '../../page/format/index.js';
import { DesignSession } from '../../page/design/tools.js';
import { TARVIO_BIN, tempFolder, fixture, tarvio } from './support.js';

const TOOLS = [
  'get_brief', 'check', 'list_nodes', 'get_node', 'get_flow', 'diff', 'add_node', 'rename_node', 'remove_node',
  'set_description', 'set_notes', 'set_props', 'set_methods', 'set_extends', 'set_implements', 'set_bucket',
  'set_position', 'add_flow', 'rename_flow', 'remove_flow', 'add_step', 'update_step', 'remove_step',
];

/** A connected client of `tarvio mcp file`, closed when the test ends. */
async function connect(t, file) {
  const client = new Client({ name: 'tarvio-test', version: '1' });
  let version = null;
  const transport = new StdioClientTransport({ command: TARVIO_BIN, args: ['mcp', file], stderr: 'pipe' });
  const setVersion = transport.setProtocolVersion?.bind(transport);
  transport.setProtocolVersion = (v) => { version = v; setVersion?.(v); };
  await client.connect(transport);
  t.after(() => client.close());
  return { client, version: () => version };
}

const named = (doc, list, name) => doc[list].find((r) => r.name === name);
const nameOf = (doc, id) => [...doc.blocks, ...doc.capabilities, ...doc.packages].find((r) => r.id === id)?.name;

test('initialise, list the tools with their schemas, read the brief and the resources', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client, version } = await connect(t, file);
  assert.equal(version(), LATEST_PROTOCOL_VERSION);
  assert.equal(client.getServerVersion().name, 'tarvio');
  assert.ok(client.getServerCapabilities().tools && client.getServerCapabilities().resources);

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), TOOLS);
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, 'object', tool.name);
    assert.equal(tool.outputSchema?.type, 'object', tool.name);
  }

  const brief = await client.callTool({ name: 'get_brief', arguments: {} });
  assert.equal(brief.content[0].text, fixture('sketch-pad-brief.md'));
  assert.equal(brief.structuredContent.brief, fixture('sketch-pad-brief.md'));

  const { resources } = await client.listResources();
  assert.deepEqual(resources.map((r) => [r.uri, r.mimeType]), [['tarvio://design', 'text/markdown'], ['tarvio://brief', 'text/markdown']]);
  assert.equal((await client.readResource({ uri: 'tarvio://design' })).contents[0].text, fixture('sketch-pad.md'));
  assert.equal((await client.readResource({ uri: 'tarvio://brief' })).contents[0].text, fixture('sketch-pad-brief.md'));
  await assert.rejects(client.readResource({ uri: 'file:///etc/passwd' }), /Resource not found/);

  const circle = (await client.callTool({ name: 'get_node', arguments: { kind: 'block', name: 'Circle' } })).structuredContent;
  assert.equal(circle.extends, 'Shape');
  assert.deepEqual(circle.props, [
    { name: 'id', type: 'string', from: 'Shape' }, { name: 'tags', type: 'array(string)', from: 'Shape' },
    { name: 'radius', type: 'number', from: 'Circle' },
  ]);
  assert.deepEqual(circle.methods.map((m) => m.signature), ['draw(ctx: Canvas): void', 'bounds(): Rect']);
  const store = (await client.callTool({ name: 'get_node', arguments: { kind: 'capability', name: 'Store' } })).structuredContent;
  assert.deepEqual([store.implementedBy, store.referencedBy], [['Drawing'], ['Drawing.backend']]);
  const flow = (await client.callTool({ name: 'get_flow', arguments: { name: 'Persist' } })).structuredContent;
  assert.deepEqual(flow.steps.map((s) => [s.label, s.after, s.block, s.calls, s.brokenCalls]), [
    ['1', null, 'Drawing', ['Store.save'], []],
    ['2a', '1', 'Shape', ['Drawable.bounds'], []],
    ['2b', '1', 'Shape', ['Cache.flush'], ['Cache.flush']],
  ]);
  const check = (await client.callTool({ name: 'check', arguments: {} })).structuredContent;
  assert.deepEqual(check, {
    errors: 1, warnings: 0,
    diagnostics: [{ line: 58, severity: 'error', message: 'call Cache.flush: no capability named Cache', dropped: false }],
  });
  const nodes = (await client.callTool({ name: 'list_nodes', arguments: { kind: 'bucket' } })).structuredContent.nodes;
  assert.deepEqual(nodes, [{ kind: 'bucket', name: 'Core', bucket: null }, { kind: 'bucket', name: 'Render', bucket: null }]);
});

test('edits reach the file on disk in the writer\'s form, and the page\'s reader reads them back', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  const edit = async (name, args) => {
    const r = await client.callTool({ name, arguments: args });
    assert.ok(!r.isError, `${name}: ${r.content[0].text}`);
    assert.equal(r.structuredContent.changed, true, name);
    const text = fs.readFileSync(file, 'utf8');
    assert.equal(text, serializeMarkdown(parseMarkdown(text)), `${name} leaves the file in the writer's form`);
    return { result: r.structuredContent, doc: parseMarkdown(text) };
  };

  let { doc } = await edit('add_node', { kind: 'bucket', name: 'Shop', x: 900, y: 40 });
  assert.deepEqual([named(doc, 'packages', 'Shop').x, named(doc, 'packages', 'Shop').y], [900, 40]);
  ({ doc } = await edit('add_node', { kind: 'block', name: 'Order', bucket: 'Shop' }));
  assert.equal(nameOf(doc, named(doc, 'blocks', 'Order').packageId), 'Shop');
  ({ doc } = await edit('set_props', { block: 'Order', props: [
    { name: 'id', type: 'string' }, { name: 'shapes', type: 'array(Shape)' }, { name: 'store', type: 'struct(Store)' },
    { name: 'tags', type: 'map(string)' },
  ] }));
  assert.deepEqual(named(doc, 'blocks', 'Order').props.map((p) => [p.name, p.type, nameOf(doc, p.refId) ?? p.elem]), [
    ['id', 'string', null], ['shapes', 'array', 'Shape'], ['store', 'struct', 'Store'], ['tags', 'map', 'string'],
  ]);
  ({ doc } = await edit('set_extends', { block: 'Order', parent: 'Drawing' }));
  assert.equal(nameOf(doc, named(doc, 'blocks', 'Order').parentId), 'Drawing');
  ({ doc } = await edit('set_implements', { block: 'Shape', capabilities: ['Store'] }));
  assert.deepEqual(doc.implementations.filter((p) => nameOf(doc, p.blockId) === 'Shape').map((p) => nameOf(doc, p.capabilityId)), ['Store']);
  ({ doc } = await edit('set_methods', { capability: 'Store', methods: ['save(d: Drawing): bool', 'load(id: string): Drawing'] }));
  assert.deepEqual(named(doc, 'capabilities', 'Store').methods, ['save(d: Drawing): bool', 'load(id: string): Drawing']);
  ({ doc } = await edit('rename_node', { kind: 'block', name: 'Shape', new_name: 'Figure' }));
  assert.equal(nameOf(doc, named(doc, 'blocks', 'Circle').parentId), 'Figure', 'references follow a rename');
  ({ doc } = await edit('set_bucket', { kind: 'block', name: 'Circle', bucket: 'Shop' }));
  assert.equal(nameOf(doc, named(doc, 'blocks', 'Circle').packageId), 'Shop');
  ({ doc } = await edit('set_position', { kind: 'capability', name: 'Store', x: -10.5, y: 7 }));
  assert.deepEqual([named(doc, 'capabilities', 'Store').x, named(doc, 'capabilities', 'Store').y], [-10, 7]);

  await edit('add_flow', { name: 'Checkout', color: '#c08532', description: 'An order is paid.' });
  let result;
  ({ result, doc } = await edit('add_step', { flow: 'Checkout', block: 'Order', calls: ['Store.save'], action: 'save it' }));
  assert.equal(result.label, '1');
  ({ result, doc } = await edit('add_step', { flow: 'Checkout', block: 'Figure', after: '1', calls: ['Store.load'], note: 'then' }));
  assert.equal(result.label, '2');
  ({ result, doc } = await edit('update_step', { flow: 'Checkout', label: '2', after: null, action: 'measure' }));
  assert.equal(result.label, '1b');
  const checkout = named(doc, 'flows', 'Checkout');
  assert.equal(checkout.color, '#c08532');
  assert.deepEqual(checkout.steps.map((s) => [nameOf(doc, s.blockId), s.fromId, s.calls.map((c) => c.method), s.action, s.notes]), [
    ['Order', null, ['save'], 'save it', ''],
    ['Figure', null, ['load'], 'measure', 'then'],
  ]);
  ({ doc } = await edit('remove_step', { flow: 'Checkout', label: '1a' }));
  assert.equal(named(doc, 'flows', 'Checkout').steps.length, 1);
  ({ doc } = await edit('remove_flow', { name: 'Persist' }));
  assert.deepEqual(doc.flows.map((f) => f.name), ['Checkout']);
  ({ result, doc } = await edit('remove_node', { kind: 'bucket', name: 'Core' }));
  assert.deepEqual(result.notes, ['3 members moved to Render']);
  ({ result, doc } = await edit('remove_node', { kind: 'capability', name: 'Drawable' }));
  assert.equal(doc.capabilities.length, 1);
  assert.equal(result.errors, 0, 'the result carries the file\'s check');
  assert.ok(Array.isArray(result.diagnostics));
});

test('refusals and names that name nothing are tool errors; the file stays as it was', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  const cases = [
    ['set_extends', { block: 'Shape', parent: 'Circle' }, 'Refused: would create inheritance cycle'],
    ['update_step', { flow: 'Persist', label: '1', action: 'changed', after: '2a' }, 'Refused: would create a step cycle'],
    ['add_node', { kind: 'block', name: 'Circle' }, 'Refused: a block named Circle exists'],
    ['set_props', { block: 'Shape', props: [{ name: 'x', type: 'struct(Nowhere)' }] }, 'no block or capability named Nowhere (type of x)'],
    ['add_step', { flow: 'Persist', block: 'Shape', calls: ['Store.load'] }, 'Store has no method load'],
    ['rename_node', { kind: 'bucket', name: 'Core', new_name: 'A\n## Block: X' }, 'Refused: "A\\n## Block: X" cannot be read back as one name (a name is one line)'],
    ['get_node', { kind: 'block', name: 'Ghost' }, 'no block named Ghost'],
    ['set_position', { kind: 'block', name: 'Shape', x: 1 }, 'arguments.y is missing'],
    ['list_nodes', { kind: 'step' }, 'arguments.kind must be one of bucket, block, capability'],
  ];
  for (const [name, args, text] of cases) {
    const r = await client.callTool({ name, arguments: args });
    assert.deepEqual([r.isError, r.content[0].text], [true, text], name);
    assert.equal(fs.readFileSync(file, 'utf8'), fixture('sketch-pad.md'), `${name} leaves the file`);
  }
  const flow = (await client.callTool({ name: 'get_flow', arguments: { name: 'Persist' } })).structuredContent;
  assert.equal(flow.steps[0].action, 'persist the drawing', 'a refused edit changes nothing, also in memory');

  const two = folder.write('two.md', '## Bucket: Only\n');
  const { client: other } = await connect(t, two);
  const last = await other.callTool({ name: 'remove_node', arguments: { kind: 'bucket', name: 'Only' } });
  assert.deepEqual([last.isError, last.content[0].text], [true, 'Refused: nodes cannot live outside a bucket']);
  assert.equal(fs.readFileSync(two, 'utf8'), '## Bucket: Only\n');
});

test('a file changed on disk since the last read is read again before a call', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  await client.callTool({ name: 'list_nodes', arguments: {} });
  fs.writeFileSync(file, '# Other\n\n## Bucket: Home\nposition: 0, 0\n\n## Block: Fresh\nbucket: Home\nposition: 5, 5\n');
  const nodes = (await client.callTool({ name: 'list_nodes', arguments: {} })).structuredContent.nodes;
  assert.deepEqual(nodes.map((n) => n.name), ['Home', 'Fresh']);
  await client.callTool({ name: 'add_node', arguments: { kind: 'capability', name: 'Port', bucket: 'Home', x: 1, y: 2 } });
  const doc = parseMarkdown(fs.readFileSync(file, 'utf8'));
  assert.deepEqual([doc.project.title, doc.blocks.map((b) => b.name), doc.capabilities.map((c) => c.name)], ['Other', ['Fresh'], ['Port']]);
});

test('diff tells what the session changed since the server first read the file', async (t) => {
  const folder = tempFolder(t);
  const first = folder.write('first.md', fixture('sketch-pad.md'));
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  const diff = (args) => client.callTool({ name: 'diff', arguments: args });
  const none = await diff({ against: 'saved' });
  assert.deepEqual([none.isError, none.content[0].text, none.structuredContent],
    [false, 'No change since the server first read the file.', { against: 'saved', count: 0, lines: [], changes: [] }]);

  const edits = [
    ['add_node', { kind: 'block', name: 'Invoice', bucket: 'Render' }],
    ['set_props', { block: 'Circle', props: [{ name: 'radius', type: 'number' }, { name: 'area', type: 'number' }] }],
    ['rename_node', { kind: 'block', name: 'Drawing', new_name: 'Sketch' }],
    ['set_position', { kind: 'capability', name: 'Store', x: 400, y: 600 }],
    ['remove_node', { kind: 'capability', name: 'Drawable' }],
  ];
  for (const [name, args] of edits) assert.ok(!(await client.callTool({ name, arguments: args })).isError, name);
  assert.ok((await client.callTool({ name: 'add_node', arguments: { kind: 'block', name: 'Circle' } })).isError, 'a refused edit');
  // By hand, behind the server's back: a change of the session too, against the first read.
  fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('measure each shape', 'size each shape'));

  const answer = await diff({});
  assert.equal(answer.isError, false);
  const lines = [
    '- capability Drawable (bucket Render)',
    '> capability Store moved 40, 520 → 400, 600',
    '~ block Circle: prop area: number added',
    '+ block Invoice (bucket Render)',
    '~ block Shape: implements Drawable removed',
    '= block Drawing renamed Sketch',
    '~ flow Persist: step 2a: calls [Drawable.bounds] → [], action "measure each shape" → "size each shape"',
  ];
  assert.deepEqual(answer.content[0].text.split('\n'), lines);
  assert.deepEqual(answer.structuredContent.lines, lines);
  assert.equal(answer.structuredContent.count, answer.structuredContent.changes.length);
  const cli = tarvio(['diff', '--format', 'json', first, file]);
  assert.deepEqual(answer.structuredContent.changes, JSON.parse(cli.stdout), 'the JSON of `tarvio diff` for the same two files');

  for (const [args, text] of [
    [{ against: 'disk' }, 'arguments.against must be one of saved'],
    [{ against: 'saved', since: 'noon' }, 'arguments.since is not known'],
  ]) {
    const r = await diff(args);
    assert.deepEqual([r.isError, r.content[0].text], [true, text], JSON.stringify(args));
  }
  const { tools } = await client.listTools();
  const tool = tools.find((x) => x.name === 'diff');
  assert.deepEqual([tool.inputSchema.properties.against.enum, tool.annotations.readOnlyHint], [['saved'], true]);
});

test('a step keeps its id while labels move, across edits and across a re-read of the file', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  const call = async (name, args) => {
    const r = await client.callTool({ name, arguments: args });
    assert.ok(!r.isError, `${name}: ${r.content[0].text}`);
    return r.structuredContent;
  };
  const steps = async () => (await call('get_flow', { name: 'Persist' })).steps;
  const first = await steps();
  assert.deepEqual(first.map((s) => [s.label, s.after]), [['1', null], ['2a', '1'], ['2b', '1']]);
  assert.equal(new Set(first.map((s) => s.id)).size, 3, 'an id a step');
  assert.deepEqual(first.map((s) => s.afterId), [null, first[0].id, first[0].id]);
  assert.deepEqual(await steps(), first, 'reading again answers the same ids');

  const added = await call('add_step', { flow: 'Persist', block: 'Circle', after: first[1].id, action: 'round it' });
  assert.equal(added.label, '3');
  const circle = added.id;
  // Drawing goes, and with it step 1: every label moves, "2a" now names another step.
  await call('remove_node', { kind: 'block', name: 'Drawing' });
  const now = await steps();
  assert.deepEqual(now.map((s) => [s.id, s.label]), [[first[1].id, '1a'], [first[2].id, '1b'], [circle, '2']]);
  const byId = await call('update_step', { flow: 'Persist', step: circle, note: 'by id' });
  assert.deepEqual([byId.id, byId.label], [circle, '2']);
  assert.equal((await steps()).find((s) => s.id === circle).note, 'by id', 'the id reaches the step it was given for');
  const byLabel = await call('update_step', { flow: 'Persist', label: '1b', action: 'by label' });
  assert.deepEqual([byLabel.id, byLabel.label], [first[2].id, '1b'], 'labels are still taken');
  const stale = await client.callTool({ name: 'update_step', arguments: { flow: 'Persist', step: first[0].id, action: 'x' } });
  assert.deepEqual([stale.isError, stale.content[0].text], [true, `no step ${first[0].id} in flow Persist (neither an id nor a label)`]);

  // By hand: one step's action changes, the others stay as they were.
  const text = fs.readFileSync(file, 'utf8');
  fs.writeFileSync(file, text.replace('by label', 'by hand'));
  const reread = await steps();
  assert.deepEqual(reread.map((s) => s.id === now.find((n) => n.label === s.label)?.id), [true, false, true],
    'an unchanged step keeps its id across the re-read; the changed one gets a new one');
  await call('remove_step', { flow: 'Persist', step: circle });
  assert.deepEqual((await steps()).map((s) => s.id), [reread[0].id, reread[1].id]);

  const { tools } = await client.listTools();
  assert.match(tools.find((x) => x.name === 'add_step').description, /starts a branch beside it/);
  const answer = tools.find((x) => x.name === 'add_step').outputSchema.properties;
  assert.ok(answer.id && answer.label, 'add_step answers the id and the label');
});

test('descriptions, notes and flow names through their tools, one line each', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  const edits = [
    ['set_description', { kind: 'block', name: 'Shape', description: 'Anything drawn.\nOn the canvas.' }],
    ['set_description', { kind: 'flow', name: 'Persist', description: 'How a drawing is kept.' }],
    ['set_notes', { kind: 'bucket', name: 'Render', notes: '  paints  ' }],
    ['set_description', { kind: 'bucket', name: 'Render', description: '' }],
    ['rename_flow', { name: 'Persist', new_name: 'Keep a drawing' }],
  ];
  for (const [name, args] of edits) {
    const r = await client.callTool({ name, arguments: args });
    assert.ok(!r.isError && r.structuredContent.changed, `${name}: ${r.content[0].text}`);
  }
  const doc = parseMarkdown(fs.readFileSync(file, 'utf8'));
  assert.equal(named(doc, 'blocks', 'Shape').description, 'Anything drawn. On the canvas.');
  assert.deepEqual([named(doc, 'packages', 'Render').description, named(doc, 'packages', 'Render').notes], ['', 'paints']);
  assert.deepEqual(doc.flows.map((f) => [f.name, f.description]), [['Keep a drawing', 'How a drawing is kept.']]);
  const taken = await client.callTool({ name: 'add_flow', arguments: { name: 'Keep a drawing' } });
  assert.deepEqual([taken.isError, taken.content[0].text], [true, 'Refused: a flow named "Keep a drawing" exists']);
});

test('hostile strings through the server: an accepted edit reads back as the design the server holds', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const { client } = await connect(t, file);
  // WHY: the same modules in-process, on the file as written, tell what the file reads back as.
  const local = new DesignSession();
  // WHY: the server's JSON comes with its keys sorted.
  const canonical = (v) => JSON.stringify(v, (k, x) => (x && typeof x === 'object' && !Array.isArray(x)
    ? Object.fromEntries(Object.entries(x).sort(([p], [q]) => (p < q ? -1 : 1))) : x));
  const views = async (read) => {
    const nodes = (await read('list_nodes', {})).nodes;
    const out = [];
    for (const n of nodes) out.push(canonical(await read('get_node', { kind: n.kind, name: n.name })));
    for (const f of parseMarkdown(fs.readFileSync(file, 'utf8')).flows) {
      const flow = await read('get_flow', { name: f.name });
      out.push(canonical({ ...flow, steps: flow.steps.map(({ id, afterId, ...s }) => s) }));
    }
    return out.sort();
  };
  const server = async (name, args) => (await client.callTool({ name, arguments: args })).structuredContent;
  const reader = async (name, args) => local.call(name, args).structured;
  const hostile = ['"\'', '&amp;', '\0', 'a b', '"', '(x)', '[x]', 'a\nb', '#', 'a:b', 'A, B', 'a.b', '@', '< 1', '😀', '\\'];
  let accepted = 0;
  for (const h of hostile) {
    const cases = [
      ['add_node', { kind: 'bucket', name: `B${h}` }], ['add_node', { kind: 'block', name: `K${h}` }],
      ['set_props', { block: 'Shape', props: [{ name: `p${h}`, type: `struct(K${h})` }] }],
      ['set_methods', { capability: 'Store', methods: [`save(d: K${h}): ${h}`] }],
      ['add_flow', { name: `F${h}`, description: h }], ['set_notes', { kind: 'block', name: 'Circle', notes: h }],
      ['add_step', { flow: 'Persist', block: 'Circle', after: '1', action: h, note: h }],
    ];
    for (const [name, args] of cases) {
      const before = fs.readFileSync(file, 'utf8');
      const r = await client.callTool({ name, arguments: args });
      const after = fs.readFileSync(file, 'utf8');
      if (r.isError) {
        assert.equal(after, before, `${name} ${JSON.stringify(args)} refused, file kept`);
        continue;
      }
      accepted += 1;
      local.open(after);
      assert.deepEqual(await views(server), await views(reader), `${name} ${JSON.stringify(args)}`);
    }
  }
  assert.ok(accepted >= 30, `${accepted} accepted`);
});

/** Raw lines to `tarvio mcp` and the answers, one JSON object a line. */
async function rawSession(t, file) {
  const child = spawn(TARVIO_BIN, ['mcp', file], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return async (line, { answer = true } = {}) => {
    child.stdin.write(`${line}\n`);
    if (!answer) return null;
    return JSON.parse((await lines.next()).value);
  };
}

test('the JSON-RPC envelope: malformed and unknown messages get errors and the server keeps running', async (t) => {
  const folder = tempFolder(t);
  const send = await rawSession(t, folder.write('design.md', fixture('sketch-pad.md')));
  const init = (version) => JSON.stringify({
    jsonrpc: '2.0', id: 1, method: 'initialize',
    params: { protocolVersion: version, capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
  });
  assert.equal((await send(init('2025-06-18'))).result.protocolVersion, '2025-06-18');
  assert.equal((await send(init('1999-01-01'))).result.protocolVersion, LATEST_PROTOCOL_VERSION);
  assert.equal(await send('{"jsonrpc":"2.0","method":"notifications/initialized"}', { answer: false }), null);

  const cases = [
    ['{"jsonrpc": "2.0", "id": 2, "method": ', null, -32700],
    ['[1, 2]', null, -32600],
    ['{"jsonrpc": "1.0", "id": 3, "method": "ping"}', 3, -32600],
    ['{"jsonrpc": "2.0", "id": 4}', 4, -32600],
    ['{"jsonrpc": "2.0", "id": {"x": 1}, "method": "ping"}', null, -32600],
    ['{"jsonrpc": "2.0", "id": "five", "method": "prompts/list"}', 'five', -32601],
    ['{"jsonrpc": "2.0", "id": 6, "method": "tools/call", "params": {"name": "format_disk"}}', 6, -32602],
    ['{"jsonrpc": "2.0", "id": 7, "method": "tools/call", "params": []}', 7, -32602],
    ['{"jsonrpc": "2.0", "id": 8, "method": "tools/call", "params": {"name": "check", "arguments": 5}}', 8, -32602],
    ['{"jsonrpc": "2.0", "id": 9, "method": "resources/read", "params": {"uri": "tarvio://nothing"}}', 9, -32002],
  ];
  for (const [line, id, code] of cases) {
    const answer = await send(line);
    assert.deepEqual([answer.jsonrpc, answer.id, answer.error?.code], ['2.0', id, code], line);
    assert.equal(typeof answer.error.message, 'string');
  }
  assert.deepEqual(await send('{"jsonrpc": "2.0", "id": 10, "method": "ping"}'), { jsonrpc: '2.0', id: 10, result: {} });
  const call = await send(JSON.stringify({ jsonrpc: '2.0', id: 11, method: 'tools/call', params: { name: 'get_brief', arguments: {} } }));
  assert.equal(call.result.content[0].text, serializeBrief(parseMarkdown(fixture('sketch-pad.md'))));
});

// Hostile input at the design commands: generated designs whose work grows
// faster than their text (a deep inheritance chain, a long inheritance
// loop, many sections) end in time and memory, written or
// refused with one line naming the limit they met; and a JSON-RPC message
// nested 100,000 levels deep, or larger than 32 MiB, gets an error while
// `tarvio mcp` keeps answering.
// Each command runs under the test's own timeout, and its peak memory is
// measured by /usr/bin/time, so a regression fails instead of hanging.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';
import { TARVIO_BIN, tempFolder, fixture } from './support.js';

// WHY: the bounds promise 30 s and 2 GB on a quiet machine; the timeout
// leaves room for a busy one, the memory bound does not need any.
const TIMEOUT_MS = 90_000;
const MAX_RSS_KB = 2 * 1024 * 1024;

/** Runs `tarvio args…` under the timeout, its output dropped: {status, stderr, rssKb, timedOut}. */
function bounded(args) {
  const r = spawnSync('/usr/bin/time', ['-f', '%M', TARVIO_BIN, ...args], {
    encoding: 'utf8', timeout: TIMEOUT_MS, killSignal: 'SIGKILL', stdio: ['ignore', 'ignore', 'pipe'], maxBuffer: 1 << 24,
  });
  const lines = r.stderr.trimEnd().split('\n');
  const rssKb = Number(lines.pop());
  return { status: r.status, stderr: lines.filter((l) => !l.startsWith('Command exited')).join('\n'), rssKb, timedOut: r.error?.code === 'ETIMEDOUT' };
}

/** Blocks B0 … B(n-1), each with a prop, each extending the one before; with `loop`, B0 extends the last. */
function chain(n, { loop = false } = {}) {
  const out = ['# Hostile', ''];
  for (let i = 0; i < n; i++) {
    const parent = i > 0 ? `B${i - 1}` : loop ? `B${n - 1}` : null;
    out.push(`## Block: B${i}`, ...(parent ? [`extends: ${parent}`] : []), `position: ${(i % 100) * 300}, ${Math.floor(i / 100) * 100}`, 'props:', `- p${i}: string`, '');
  }
  return out.join('\n');
}

/** n bucket sections, each in the one before, with a flow of n steps each after the one before. */
function sections(n) {
  const out = ['# Hostile', ''];
  for (let i = 0; i < n; i++) out.push(`## Bucket: K${i}`, ...(i ? [`bucket: K${i - 1}`] : []), '');
  out.push('## Block: A', 'bucket: K0', '', '## Flow: F', 'steps:');
  for (let i = 1; i <= n; i++) out.push(`- ${i}${i > 1 ? ` < ${i - 1}` : ''} @ A`);
  return `${out.join('\n')}\n`;
}

const LIMIT_LINE = /^tarvio (brief|export): [^\n]+: the (brief|picture) is larger than \d+ MiB \(the \2's size limit\)$|^tarvio (brief|export): [^\n]+: the inheritance resolves to more than [\d,]+ inherited props and capabilities \(the inheritance limit\)$/;

test('hostile designs: every command ends in time and memory, written or refused naming a limit', async (t) => {
  const folder = tempFolder(t);
  // WHY these sizes: each is well past the size where its fault showed (work
  // growing with the square of the chain or loop; more painted elements
  // than one call takes arguments), and small enough to read quickly.
  const designs = {
    'chain-30k.md': chain(30000),
    'loop-20k.md': chain(20000, { loop: true }),
    'sections-30k.md': sections(30000),
  };
  const refusals = {};
  const commands = [['check'], ['fmt', '--check'], ['brief'], ['export', '--svg']];
  for (const [name, text] of Object.entries(designs)) {
    const file = folder.write(name, text);
    for (const command of commands) {
      const what = `${command.join(' ')} ${name}`;
      const r = bounded([...command, file, ...(command[0] === 'brief' || command[0] === 'export' ? ['-o', `${file}.out`] : [])]);
      assert.ok(!r.timedOut, `${what} ended within ${TIMEOUT_MS} ms`);
      assert.ok(r.rssKb > 0 && r.rssKb < MAX_RSS_KB, `${what} peaked at ${r.rssKb} KB`);
      assert.ok([0, 1, 2].includes(r.status), `${what} exited with ${r.status}: ${r.stderr}`);
      if (r.status === 2) assert.match(r.stderr, LIMIT_LINE, what);
      else assert.ok(command[0] === 'check' || command[0] === 'fmt' || fs.statSync(`${file}.out`).size > 0, what);
      refusals[what] = r.status === 2 ? r.stderr.replace(/^.*?: [^:]*: the /, 'the ') : null;
    }
  }
  // Refused only where the work grows with a square; everything else is written.
  assert.deepEqual(Object.entries(refusals).filter(([, why]) => why).map(([what, why]) => `${what}: ${why.replace(/ \(.*/, '')}`), [
    'brief chain-30k.md: the inheritance resolves to more than 2,000,000 inherited props and capabilities',
    'export --svg chain-30k.md: the inheritance resolves to more than 2,000,000 inherited props and capabilities',
    'brief loop-20k.md: the inheritance resolves to more than 2,000,000 inherited props and capabilities',
    'export --svg loop-20k.md: the inheritance resolves to more than 2,000,000 inherited props and capabilities',
  ]);
});

test('mcp: a message nested 100,000 levels deep or over 32 MiB gets an error and the server keeps answering', async (t) => {
  const folder = tempFolder(t);
  const file = folder.write('design.md', fixture('sketch-pad.md'));
  const child = spawn(TARVIO_BIN, ['mcp', file], { stdio: ['pipe', 'pipe', 'pipe'] });
  t.after(() => child.kill());
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const send = async (line) => {
    child.stdin.write(`${line}\n`);
    return JSON.parse((await lines.next()).value);
  };
  const deep = (n) => `${'['.repeat(n)}${']'.repeat(n)}`;
  const cases = [
    ['params', `{"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":${deep(100000)}}}`],
    ['tool arguments', `{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"check","arguments":{"x":${deep(100000)}}}}`],
    ['one past the limit', `{"jsonrpc":"2.0","id":3,"method":"ping","params":{"x":${deep(256)}}}`],
    ['unclosed', '['.repeat(100000)],
  ];
  for (const [what, line] of cases) {
    const answer = await send(line);
    assert.deepEqual([answer.id, answer.error?.code], [null, -32600], what);
    assert.equal(answer.error.message, 'Invalid Request: a message is nested deeper than 256 levels', what);
  }
  const oversized = await send(`${' '.repeat(33 * 2 ** 20)}{}`);
  assert.deepEqual([oversized.id, oversized.error?.code, oversized.error?.message], [null, -32600, 'Invalid Request: a message is larger than 32 MiB']);
  const within = await send(`{"jsonrpc":"2.0","id":4,"method":"ping","params":{"x":${deep(200)}}}`);
  assert.deepEqual(within, { jsonrpc: '2.0', id: 4, result: {} });
  const call = await send('{"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"check","arguments":{}}}');
  assert.equal(call.result.isError, false);
  assert.equal(fs.readFileSync(file, 'utf8'), fixture('sketch-pad.md'));
});

// Design commands benchmark: `tarvio check` from start to exit on a small
// design and on the 2,000-block design, and one edit through `tarvio mcp`
// on the 2,000-block design, as a round trip seen by the official MCP
// client. Goals: 60 ms, 300 ms and 150 ms. Medians of several runs.
// Usage: node bench/cli.bench.js [build folder]

import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir, loadavg, availableParallelism } from 'node:os';
import { join, resolve } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { makeDesign } from './fixtures/design.js';

const build = resolve(process.argv[2] || process.env.BUILD || 'build');
const tarvio = join(build, 'shell/tarvio');
if (!existsSync(tarvio)) {
  console.log(`cli bench: skipped, ${tarvio} is not built`);
  process.exit(0);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const dir = mkdtempSync(join(tmpdir(), 'tarvio-cli-bench-'));
const small = join(dir, 'small.md');
const large = join(dir, 'large.md');
writeFileSync(small, makeDesign({ blocks: 12, capabilities: 4, buckets: 2, flows: 1, stepsPerFlow: 6 }));
writeFileSync(large, makeDesign());

function timedRun(args, runs) {
  const times = [];
  for (let i = 0; i < runs + 1; i += 1) {
    const t0 = performance.now();
    const r = spawnSync(tarvio, args, { stdio: 'ignore' });
    const ms = performance.now() - t0;
    if (r.status !== 0 && r.status !== 1) throw new Error(`tarvio ${args.join(' ')} exited with ${r.status}`);
    if (i > 0) times.push(ms); // the first run warms the file cache
  }
  return median(times);
}

async function timedEdits(file, runs) {
  const client = new Client({ name: 'tarvio-bench', version: '1' });
  await client.connect(new StdioClientTransport({ command: tarvio, args: ['mcp', file] }));
  const times = [];
  try {
    for (let i = 0; i < runs + 2; i += 1) {
      const t0 = performance.now();
      const r = await client.callTool({
        name: 'set_position', arguments: { kind: 'block', name: 'Block0001', x: 100 + i, y: 200 },
      });
      const ms = performance.now() - t0;
      if (r.isError) throw new Error(r.content[0].text);
      if (i > 1) times.push(ms); // the first edits warm the engine up
    }
  } finally {
    await client.close();
  }
  return median(times);
}

const rows = [];
try {
  // WHY: the program's start-up alone (loading its libraries) tells a slow
  // machine from a slow change.
  rows.push(['tarvio --version, start to exit (no engine)', timedRun(['--version'], 21), null]);
  rows.push(['tarvio check, small design, start to exit', timedRun(['check', small], 21), 60]);
  rows.push(['tarvio check, 2,000-block design, start to exit', timedRun(['check', large], 9), 300]);
  rows.push(['one MCP edit, 2,000-block design, round trip', await timedEdits(large, 15), 150]);
} finally {
  rmSync(dir, { recursive: true, force: true });
}

console.log(`cli: ${tarvio}; load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
for (const [name, ms, goal] of rows) {
  const verdict = goal == null ? '' : ms <= goal ? `  (goal ${goal} ms: met)` : `  (goal ${goal} ms: MISSED)`;
  console.log(`  ${name.padEnd(48)} ${ms.toFixed(1).padStart(8)} ms${verdict}`);
}

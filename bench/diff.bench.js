// Benchmark: the design diff between two versions of a large design that
// differ in 20 nodes (moved, renamed, props changed, removed, added), in
// Node: the 2,000-block design and a 10,000-block one.

import { makeDesign } from './fixtures/design.js';
import { parseMarkdown } from '../page/format/index.js';
import { diffDocuments } from '../page/model/diff.js';
import { medians, timeText } from './support/timing.js';

const RUNS = Number(process.env.BENCH_RUNS || 20);
const WARMUP = 3;

// The later version of a design's text: 20 blocks spread over the design
// moved (5), renamed with every reference (5), given a prop (5), removed (3)
// and added (2), read again as a file read gives it (fresh ids).
function edited(text, blocks) {
  const name = (k) => `Block${String(Math.floor((k * blocks) / 20)).padStart(4, '0')}`;
  const section = (k) => new RegExp(`## Block: ${name(k)}\n[^]*?\n\n`);
  let out = text;
  for (let k = 0; k < 5; k++) out = out.replace(section(k), (sec) => sec.replace(/position: (\d+)/, (_, x) => `position: ${Number(x) + 100}`));
  for (let k = 5; k < 10; k++) out = out.replace(new RegExp(`\\b${name(k)}\\b`, 'g'), `${name(k)}Renamed`);
  for (let k = 10; k < 15; k++) out = out.replace(section(k), (sec) => `${sec.trimEnd()}\n- added: number\n\n`);
  for (let k = 15; k < 18; k++) out = out.replace(section(k), '');
  for (let k = 0; k < 2; k++) out = out.replace('## Flow:', `## Block: Fresh${k}\nposition: ${k * 300}, -400\n\n## Flow:`);
  return parseMarkdown(out);
}

const line = (name, t, goal) => console.log(`  ${name.padEnd(34)} ${timeText(t)}  (goal ${goal} ms${t.wall > goal ? ', over it' : ''})`);

console.log(`design diff, two versions differing in 20 nodes, medians of ${RUNS} runs:`);
for (const [blocks, goal] of [[2000, 30], [10000, 150]]) {
  const text = makeDesign({ blocks, capabilities: blocks / 4, buckets: Math.max(40, blocks / 50) });
  const before = parseMarkdown(text);
  const after = edited(text, blocks);
  const changes = diffDocuments(before, after).length;
  line(`${blocks} blocks (${changes} changes)`, medians(() => diffDocuments(before, after), { runs: RUNS, warmup: WARMUP }), goal);
}

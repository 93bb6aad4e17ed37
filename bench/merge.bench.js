// Benchmark: the three-way merge of a 2,000-block design with two versions of
// it, each changed in some twenty places (texts, places, props, a rename, a
// removal), in Node.

import { makeDesign } from './fixtures/design.js';
import { parseMarkdown } from '../page/format/index.js';
import { mergeDocuments } from '../page/model/merge.js';
import { medians, timeText } from './support/timing.js';

const RUNS = Number(process.env.BENCH_RUNS || 20);
const WARMUP = 5;
const GOAL = 100;

const base = makeDesign({ blocks: 2000, capabilities: 500, buckets: 40 });
const block = (i) => `## Block: Block${String(i).padStart(4, '0')}\n`;

// Ours: descriptions and places of blocks near the start, one rename.
let ours = base;
for (let i = 10; i < 30; i += 2) ours = ours.replace(`${block(i)}`, `${block(i)}notes: changed by ours\n`);
for (let i = 100; i < 120; i += 2) ours = ours.replace(new RegExp(`(${block(i)}[^#]*?)position: [^\\n]*`), '$1position: 7, 7');
ours = ours.replaceAll('Block0500', 'Block0500Renamed');

// Theirs: props added to other blocks, a few blocks removed, a new one.
let theirs = base;
for (let i = 1000; i < 1030; i += 2) theirs = theirs.replace(new RegExp(`(${block(i)}[^#]*?props:\\n)`), '$1- added: string\n');
for (let i = 1500; i < 1505; i += 1) theirs = theirs.replace(new RegExp(`${block(i)}[^#]*`), '');
theirs += '\n## Block: Fresh\nbucket: Bucket01\nposition: 0, 0\n';

const docs = [base, ours, theirs].map((t) => parseMarkdown(t));

const result = mergeDocuments(...docs);
const t = medians(() => mergeDocuments(...docs), { runs: RUNS, warmup: WARMUP });
console.log(`three-way merge (${docs[0].blocks.length} blocks, ${result.conflicts.length} conflicts), medians of ${RUNS} runs:`);
console.log(`  ${'mergeDocuments'.padEnd(34)} ${timeText(t)}  (goal ${GOAL} ms${t.wall > GOAL ? ', over it' : ''})`);

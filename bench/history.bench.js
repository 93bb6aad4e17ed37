// Benchmark: the undo history on the 2,000-block design, in Node: recording
// one undo step (a move, a rename, a prop type change), undo and redo of a
// delete with its cascades, and the memory that 200 recorded steps hold.
// Goals: a step recorded in 2 ms, a delete undone or redone in 16 ms, 200
// steps in 50 MB.
// Run with --expose-gc for the memory figure (make bench does).

import { makeDesign } from './fixtures/design.js';
import { applyDocument } from '../page/format/index.js';
import * as m from '../page/model/index.js';

const RUNS = Number(process.env.BENCH_RUNS || 40);
const WARMUP = 5;

applyDocument(makeDesign({ blocks: 2000, capabilities: 500, buckets: 40 }));
m.resetHistory();

function median(times) {
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function timed(fn, runs = RUNS) {
  for (let i = 0; i < WARMUP; i++) fn(i);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn(i);
    times.push(performance.now() - t0);
  }
  return median(times);
}

const line = (name, value, unit, goal) => console.log(
  `  ${name.padEnd(44)} ${value.toFixed(2)} ${unit}  (goal ${goal} ${unit}${value > goal ? ', over' : ''})`);

const blocks = m.state.blocks;
console.log(`undo history (${blocks.length} blocks, ${m.state.capabilities.length} capabilities, `
  + `${m.state.flows.reduce((n, f) => n + f.steps.length, 0)} steps), median of ${RUNS}:`);

const record = median([
  timed((i) => m.moveNode('block', blocks[i % 50].id, i, i)),
  timed((i) => m.renameNode('block', blocks[100 + (i % 50)].id, `Renamed${i}`)),
  timed((i) => m.setPropType(blocks[200 + (i % 50)].id, 0, i % 2 ? 'number' : 'bool')),
]);
line('recording one step (move, rename, type)', record, 'ms', 2);

// The most used block: the delete takes its children, pairs and steps along.
const uses = new Map();
for (const f of m.state.flows) for (const s of f.steps) uses.set(s.blockId, (uses.get(s.blockId) ?? 0) + 1);
const doomed = [...uses].sort((a, b) => b[1] - a[1])[0][0];
m.removeNode('block', doomed);
const undoTimes = [];
const redoTimes = [];
for (let i = 0; i < RUNS; i++) {
  let t0 = performance.now();
  m.undo();
  undoTimes.push(performance.now() - t0);
  t0 = performance.now();
  m.redo();
  redoTimes.push(performance.now() - t0);
}
line(`undo of a delete with cascades (${uses.get(doomed)} steps)`, median(undoTimes), 'ms', 16);
line('redo of the same delete', median(redoTimes), 'ms', 16);

// Memory: 200 ordinary steps (moves, renames, type changes, deletes).
const heap = () => {
  globalThis.gc?.();
  return process.memoryUsage().heapUsed;
};
m.resetHistory();
const ids = blocks.map((b) => b.id);
const base = heap();
for (let i = 0; i < 200; i++) {
  const id = ids[(i * 7) % ids.length];
  const kind = i % 4;
  if (kind === 0) m.moveNode('block', id, i, -i);
  else if (kind === 1) m.renameNode('block', id, `Step${i}`);
  else if (kind === 2) m.setNodeText('block', id, 'notes', `note ${i}`);
  else m.removeNode('block', id);
}
const held = (heap() - base) / 1048576;
if (globalThis.gc) line(`memory of ${m.historySize().undo} recorded steps`, held, 'MB', 50);
else console.log('  memory of 200 recorded steps: run node with --expose-gc');

// Benchmark: the model derivations one canvas repaint recomputes on the
// 2,000-block design (edges, bucket dependencies, focus view, resolved props
// and methods of every block), in Node. They are kept between repaints
// (page/model/derived.js): a pan or zoom derives nothing, an edit that changes
// what they read derives them once.

import { makeDesign } from './fixtures/design.js';
import { applyDocument } from '../page/format/index.js';
import * as m from '../page/model/index.js';

const RUNS = Number(process.env.BENCH_RUNS || 30);
const WARMUP = 5;

applyDocument(makeDesign({ blocks: 2000, capabilities: 500, buckets: 40 }));

// WHY: a caller resolving many blocks groups the implementation pairs once
// and passes the grouping on, as the canvas does for every frame.
function resolveAll() {
  const byBlock = m.implementationsByBlock();
  for (const b of m.state.blocks) {
    m.resolveProps(b.id);
    m.resolveMethods(b.id, byBlock);
  }
}

function repaintDerivations() {
  m.archEdges();
  m.packageDepEdges();
  m.collapseView();
  resolveAll();
}

// What the canvas derives for one frame: one pass for both edge lists, the
// focus view from its architecture edges, and the rows of every card.
function canvasRepaint() {
  const lists = m.edgeLists();
  m.collapseView(lists.arch);
  resolveAll();
}

function median(fn) {
  for (let i = 0; i < WARMUP; i++) fn();
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const line = (name, ms, goal) => console.log(`  ${name.padEnd(38)} ${ms.toFixed(2)} ms${goal && ms > goal ? `  (over the ${goal} ms goal)` : ''}`);
console.log(`model derivations (${m.state.blocks.length} blocks, ${m.state.capabilities.length} capabilities, `
  + `${m.state.packages.length} buckets, ${m.state.implementations.length} implementations), median of ${RUNS}:`);
line('archEdges', median(() => m.archEdges()));
line('packageDepEdges', median(() => m.packageDepEdges()));
m.ui.collapsed.clear();
for (const p of m.state.packages.slice(0, 20)) m.ui.collapsed.add(p.id);
line('collapseView, 20 buckets collapsed', median(() => m.collapseView()));
line('resolveProps of every block', median(() => { for (const b of m.state.blocks) m.resolveProps(b.id); }));
line('resolveMethods of every block', median(() => {
  const byBlock = m.implementationsByBlock();
  for (const b of m.state.blocks) m.resolveMethods(b.id, byBlock);
}));
line('all of them, each on its own', median(repaintDerivations));
line('one edit, as the derived results derive it', median(canvasRepaint));

// Median times of the document formats and of the model's derivations on a
// design of 2,000 blocks, and of the formats on one of 10,000. Goals: reading
// and writing the document under 30 ms each (150 ms at 10,000 blocks). The
// derivations are kept between repaints (page/model/derived.js), so they are
// worked out once per edit.

import { loadavg, availableParallelism } from 'node:os';
import { makeDesign } from './fixtures/design.js';
import * as model from '../page/model/index.js';
import {
  parseMarkdown, serializeMarkdown, serializeBrief, applyDocument,
} from '../page/format/index.js';

const {
  state, ui, archEdges, packageDepEdges, edgeLists, collapseView, resolveProps, resolveMethods,
} = model;

const RUNS = 21;

function median(fn) {
  fn(); // warm up
  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

// WHY: the machines that run benchmarks are often shared; a fixed loop and
// the load printed beside the results tell a slow run from a slow change.
function calibration() {
  let sum = 0;
  const t0 = performance.now();
  for (let i = 0; i < 1e7; i += 1) sum += i % 7;
  return sum > 0 ? performance.now() - t0 : 0;
}

const text = makeDesign();
applyDocument(text);
for (const p of state.packages.slice(0, 20)) ui.collapsed.add(p.id);

// The pairs grouped by block once per pass, as the canvas does per frame.
const resolveAll = () => {
  const byBlock = model.implementationsByBlock();
  for (const b of state.blocks) {
    resolveProps(b.id);
    resolveMethods(b.id, byBlock);
  }
};
// The 10,000-block design (5× everything) is read and written too.
const bigText = makeDesign({ blocks: 10000, capabilities: 2500, buckets: 200, flows: 25, stepsPerFlow: 1000 });
const bigDoc = parseMarkdown(bigText);
const asCurrent = (doc, fn) => () => {
  const saved = {};
  for (const key of model.DOCUMENT_FIELDS) saved[key] = state[key];
  model.replaceDocument(doc);
  try { return fn(); } finally { model.replaceDocument(saved); }
};
const rows = [
  ['parseMarkdown', () => parseMarkdown(text), 30],
  ['serializeMarkdown', () => serializeMarkdown(), 30],
  ['parseMarkdown, 10,000 blocks', () => parseMarkdown(bigText), 150],
  ['serializeMarkdown, 10,000 blocks', asCurrent(bigDoc, () => serializeMarkdown()), 150],
  ['serializeBrief', () => serializeBrief(), null],
  ['archEdges', () => archEdges(), null],
  ['packageDepEdges', () => packageDepEdges(), null],
  ['collapseView (20 buckets collapsed)', () => collapseView(), null],
  ['resolveProps+resolveMethods, every block', resolveAll, null],
  ['all derivations above, each on its own', () => {
    archEdges();
    packageDepEdges();
    collapseView();
    resolveAll();
  }, null],
  // WHY: the canvas takes both edge lists from one pass and feeds the focus
  // view its architecture edges; the goal is about what a frame computes.
  // Derived once per edit now (the derived results); a pan or zoom derives nothing.
  ['one edit\'s derivations, as the canvas asks', () => {
    const lists = edgeLists();
    collapseView(lists.arch);
    resolveAll();
  }, null],
];

console.log(`core: ${state.blocks.length} blocks, ${state.capabilities.length} capabilities, `
  + `${state.packages.length} buckets, ${state.flows.reduce((n, f) => n + f.steps.length, 0)} steps, `
  + `${(text.length / 1024).toFixed(0)} KiB of text; medians of ${RUNS} runs`);
console.log(`  calibration: a 10-million-step loop took ${median(calibration).toFixed(1)} ms; `
  + `load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
for (const [name, fn, goal] of rows) {
  const ms = median(fn);
  const verdict = goal == null ? '' : ms <= goal ? `  (goal ${goal} ms: met)` : `  (goal ${goal} ms: MISSED)`;
  console.log(`  ${name.padEnd(44)} ${ms.toFixed(2).padStart(8)} ms${verdict}`);
}

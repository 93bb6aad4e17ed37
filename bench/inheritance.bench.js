// Benchmark: one inheritance chain 10,000 blocks deep, in Node and in
// headless Chromium: reading it as the current document, the first repaint
// after it (every card sized through its chain), the brief, and the
// markdown writer. Goal: the load (read plus first repaint) and the brief
// each under 1000 ms; resolving through the chain is linear in its depth.

import { makeDeepChain } from './fixtures/design.js';
import { applyDocument, serializeBrief, serializeMarkdown } from '../page/format/index.js';
import { withEditorPage } from './support/page.js';

const DEPTH = Number(process.env.BENCH_DEPTH || 10000);
const GOAL_MS = 1000;
const text = makeDeepChain(DEPTH);

const line = (name, ms) => console.log(`  ${name.padEnd(34)} ${ms.toFixed(0)} ms${ms > GOAL_MS ? `  (over the ${GOAL_MS} ms goal)` : ''}`);
const timed = (fn) => {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
};

console.log(`inheritance chain ${DEPTH} deep, Node:`);
line('read (applyDocument)', timed(() => applyDocument(text)));
line('brief', timed(() => serializeBrief()));
line('markdown writer', timed(() => serializeMarkdown()));

await withEditorPage(() => document.getElementById('hint').textContent.length > 0, async (page) => {
  const r = await page.evaluate(async (depth) => {
    const { makeDeepChain: make } = await import('/bench/fixtures/design.js');
    const format = await import('/page/format/index.js');
    const chain = make(depth);
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    await frame();
    const t0 = performance.now();
    format.applyDocument(chain);
    await frame();
    await frame();
    const load = performance.now() - t0;
    const t1 = performance.now();
    const brief = format.serializeBrief();
    return { load, brief: performance.now() - t1, lines: brief.split('\n').length };
  }, DEPTH);
  console.log(`inheritance chain ${DEPTH} deep, Chromium:`);
  line('read and first repaint', r.load);
  line(`brief (${r.lines} lines)`, r.brief);
});

// Benchmark: median time of one full canvas repaint of the 2,000-block design
// in headless Chromium: architecture mode, the focus view with 20 buckets
// collapsed, and flow mode with a 200-step flow. Goal: under 8 ms each.
// A fixed arithmetic loop is timed beside it, so that figures taken on a busy
// machine can be compared as multiples of it.

import { withEditorPage } from './support/page.js';

const RUNS = Number(process.env.BENCH_RUNS || 15);
const WARMUP = 3;
const GOAL_MS = 8;

await withEditorPage(() => document.getElementById('canvas').width > 1, async (page) => {

  const results = await page.evaluate(async ({ runs, warmup }) => {
    const { makeDesign } = await import('/bench/fixtures/design.js');
    const format = await import('/page/format/index.js');
    const m = await import('/page/model/index.js');
    const canvas = await import('/page/canvas/index.js');
    format.applyDocument(makeDesign({ blocks: 2000, stepsPerFlow: 200 }));
    const probe = document.getElementById('canvas').getContext('2d');

    // WHY: reading one pixel makes the browser finish painting, so the time
    // covers rasterising the frame and not only issuing its commands.
    function repaint() {
      m.markDirty();
      const t0 = performance.now();
      canvas.drawAll();
      probe.getImageData(0, 0, 1, 1);
      return performance.now() - t0;
    }
    // The derivations every repaint asks of the model, timed alone, to tell
    // the model's share of a repaint from the drawing's.
    function derive() {
      const t0 = performance.now();
      m.collapseView(m.edgeLists().arch);
      return performance.now() - t0;
    }
    function calibration() {
      const t0 = performance.now();
      let sum = 0;
      for (let i = 0; i < 3e6; i++) sum += Math.sqrt(i) * (i & 7);
      globalThis.benchSink = sum;
      return performance.now() - t0;
    }
    function medianOf(fn) {
      for (let i = 0; i < warmup; i++) fn();
      const times = [];
      for (let i = 0; i < runs; i++) times.push(fn());
      times.sort((a, b) => a - b);
      return times[Math.floor(times.length / 2)];
    }
    function median(setUp) {
      setUp();
      return { repaint: medianOf(repaint), model: medianOf(derive) };
    }

    const out = {};
    out.calibration = medianOf(calibration);
    out.counts = `${m.state.blocks.length} blocks, ${m.state.capabilities.length} capabilities, `
      + `${m.state.packages.length} buckets, ${m.state.flows.length} flows`;
    out.arch = median(() => { m.ui.mode = 'arch'; m.ui.collapsed.clear(); });
    out.focus = median(() => {
      m.ui.mode = 'arch';
      for (const p of m.state.packages.slice(0, 20)) m.ui.collapsed.add(p.id);
    });
    out.flow = median(() => {
      m.ui.collapsed.clear();
      m.ui.mode = 'flow';
      const flow = m.state.flows.reduce((a, f) => (f.steps.length > (a?.steps.length ?? -1) ? f : a), null);
      m.ui.activeFlowId = flow?.id ?? null;
      out.flowSteps = flow?.steps.length ?? 0;
    });
    return out;
  }, { runs: RUNS, warmup: WARMUP });

  console.log(`canvas repaint (${results.counts}), median of ${RUNS}:`);
  const cal = results.calibration;
  console.log(`  ${'calibration loop'.padEnd(36)} ${cal.toFixed(2)} ms`);
  const line = (name, { repaint, model }) => console.log(`  ${name.padEnd(36)} ${repaint.toFixed(2)} ms`
    + ` = ${(repaint / cal).toFixed(2)} × calibration`
    + `  (model derivations alone ${model.toFixed(2)} ms)${repaint > GOAL_MS ? `  over the ${GOAL_MS} ms goal` : ''}`);
  line('architecture mode', results.arch);
  line('focus view, 20 buckets collapsed', results.focus);
  line(`flow mode, ${results.flowSteps}-step flow`, results.flow);
});

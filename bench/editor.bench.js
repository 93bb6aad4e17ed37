// Benchmark: on the 2,000-block design and the 10,000-block one in headless
// Chromium, the median time of one pointer-move hit test (nodeAt plus
// handleAt) and of one inspector rebuild for a block with 20 props among
// 500 (2,500) possible implementations. Goals: 0.2 ms and 8 ms.

import { withEditorPage } from './support/page.js';

const RUNS = Number(process.env.BENCH_RUNS || 41);
const HIT_GOAL_MS = 0.2;
const SIZES = (process.env.BENCH_SIZES || '1,5').split(',').map(Number);
const INSPECTOR_GOAL_MS = 8;

await withEditorPage(() => document.getElementById('hint').textContent.length > 0, async (page) => {
 for (const k of SIZES) {
  const results = await page.evaluate(async ({ runs, k }) => {
    const { makeDesign } = await import('/bench/fixtures/design.js');
    const format = await import('/page/format/index.js');
    const m = await import('/page/model/index.js');
    const editor = await import('/page/editor/index.js');
    format.applyDocument(makeDesign({ blocks: 2000 * k, capabilities: 500 * k, buckets: 40 * k, flows: 5 * k, stepsPerFlow: 200 * k }));

    const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];

    // Pointer positions spread over the design: half on cards (near their
    // handles too), half on whatever lies at random points of its extent.
    let seed = 7;
    const rand = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return (seed / 2147483648) * n; };
    const maxX = Math.max(...m.state.blocks.map((b) => b.x)) + 300;
    const maxY = Math.max(...m.state.blocks.map((b) => b.y)) + 300;
    const points = [];
    for (let i = 0; i < 200; i++) {
      const b = m.state.blocks[Math.floor(rand(m.state.blocks.length))];
      points.push(i % 2 ? { x: b.x + 205, y: b.y + 30 } : { x: rand(maxX), y: rand(maxY) });
    }
    // WHY: one hit test is far below the browser's timer resolution, so each
    // sample times a batch of pointer positions and reports the time per move.
    const hitTimes = [];
    for (let r = 0; r < runs; r++) {
      const t0 = performance.now();
      for (const p of points) {
        editor.nodeAt(p.x, p.y);
        editor.handleAt(p.x, p.y);
      }
      hitTimes.push((performance.now() - t0) / points.length);
    }

    const block = m.state.blocks[m.state.blocks.length - 1];
    const target = m.state.blocks[0];
    const types = ['string', 'number', 'bool', 'struct', 'array', 'map'];
    m.setProps(block.id, Array.from({ length: 20 }, (_, i) => ({
      name: `field${i}`, type: types[i % 6], refId: i % 6 === 3 ? target.id : null,
      refKind: i % 6 === 3 ? 'block' : null, elem: i % 6 === 4 ? 'number' : null,
    })));
    const other = m.state.blocks[m.state.blocks.length - 2];
    m.setProps(other.id, m.state.blocks[m.state.blocks.length - 1].props.map((p) => ({ ...p })));
    const body = document.getElementById('inspector-body');
    // One rebuild, timed with style and layout of the new panel, as the user waits for both.
    const timed = (options) => {
      const t0 = performance.now();
      editor.renderInspector(options);
      void body.offsetHeight;
      return performance.now() - t0;
    };
    // The same panel again, after one prop's type changed, and another
    // block's panel (the selection going back and forth between two blocks).
    editor.select('block', block.id);
    timed();
    const rebuildTimes = [];
    const editTimes = [];
    const firstTimes = [];
    const freshTimes = [];
    for (let r = 0; r < runs; r++) rebuildTimes.push(timed());
    for (let r = 0; r < runs; r++) {
      m.setPropType(block.id, 1, r % 2 ? 'number' : 'bool');
      editTimes.push(timed());
    }
    for (let r = 0; r < runs; r++) {
      editor.select('block', (r % 2 ? block : other).id);
      firstTimes.push(timed());
    }
    // The worst case: the panel built with nothing kept to take parts from.
    for (let r = 0; r < runs; r++) freshTimes.push(timed({ fresh: true }));
    return {
      counts: `${m.state.blocks.length} blocks, ${m.state.capabilities.length} capabilities, ${m.state.packages.length} buckets`,
      hit: median(hitTimes),
      rebuild: median(rebuildTimes),
      edit: median(editTimes),
      first: median(firstTimes),
      fresh: median(freshTimes),
      rows: body.querySelectorAll('.row').length,
    };
  }, { runs: RUNS, k });

  console.log(`editor (${results.counts}), median of ${RUNS}:`);
  const line = (name, ms, goal) => console.log(`  ${name.padEnd(44)} ${ms.toFixed(3)} ms  goal ${ms <= goal ? `≤ ${goal} met` : `> ${goal} MISSED`}`);
  line('pointer-move hit test (nodeAt + handleAt)', results.hit, HIT_GOAL_MS);
  line(`inspector rebuild, 20-prop block (${results.rows} rows built)`, results.rebuild, INSPECTOR_GOAL_MS);
  line('  the same after one prop type change', results.edit, INSPECTOR_GOAL_MS);
  line('  another block\'s panel (parts taken over)', results.first, INSPECTOR_GOAL_MS);
  line('  built with nothing to take over', results.fresh, INSPECTOR_GOAL_MS);
 }
});

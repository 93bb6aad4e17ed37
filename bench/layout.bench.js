// Benchmark: the automatic layout in headless Chromium, on a 300-node design
// and on the 2,000-block design, both with every position line taken out:
// the time from reading the text until every card is placed (goals: 1 s and
// 8 s), the first time including the engine's start, the longest pause of the
// page's own thread meanwhile (the engine works in a worker), and the
// layout's quality against the reader's fallback grid: overlapping card
// pairs (goal 0) and crossings of the edges as drawn.

import { withEditorPage } from './support/page.js';

const DESIGNS = [
  // 240 blocks, 54 capabilities and 6 buckets: 300 cards.
  { label: '300-node design', options: { blocks: 240, capabilities: 54, buckets: 6, flows: 0 }, goalMs: 1000 },
  { label: '2,000-block design', options: { blocks: 2000 }, goalMs: 8000 },
];

await withEditorPage(() => document.getElementById('hint').textContent.length > 0, async (page) => {
  for (const design of DESIGNS) {
    const r = await page.evaluate(async ({ options }) => {
      const { makeDesign } = await import('/bench/fixtures/design.js');
      const m = await import('/page/model/index.js');
      const format = await import('/page/format/index.js');
      const canvas = await import('/page/canvas/index.js');
      const layout = await import('/page/layout/index.js');
      const editor = await import('/page/editor/index.js');
      const text = makeDesign(options).replace(/^position: .*\n/gm, '');

      /** Overlapping card pairs and crossings of the edges the canvas draws. */
      function quality() {
        return canvas.withFrameRects(() => {
          const rect = (kind, id) => (kind === 'package'
            ? { ...canvas.openBucketSize(m.findPackage(id)), x: m.findPackage(id).x, y: m.findPackage(id).y }
            : canvas.nodeRect(kind, id));
          const rects = [
            ...m.state.packages.map((p) => rect('package', p.id)),
            ...m.state.blocks.map((b) => rect('block', b.id)),
            ...m.state.capabilities.map((c) => rect('capability', c.id)),
          ];
          const edges = [
            ...m.archEdges().map((e) => [rect(e.aKind, e.aId), rect(e.bKind, e.bId)]),
            ...m.packageDepEdges().map((e) => [rect('package', e.from), rect('package', e.to)]),
          ];
          return { overlaps: layout.overlappingPairs(rects), crossings: layout.edgeCrossings(edges), edges: edges.length };
        });
      }

      /** Reads the text, places every card; answers the time and the longest pause of this thread. */
      async function placeAll() {
        let longest = 0;
        let last = performance.now();
        const probe = setInterval(() => {
          const now = performance.now();
          longest = Math.max(longest, now - last);
          last = now;
        }, 5);
        const t0 = performance.now();
        const cards = await editor.loadDocument(text, 'Import').placed;
        const ms = performance.now() - t0;
        clearInterval(probe);
        return { ms, cards, longest };
      }

      format.applyDocument(text);
      const grid = quality();
      const first = await placeAll();
      const again = await placeAll();
      return {
        cards: m.state.packages.length + m.state.blocks.length + m.state.capabilities.length,
        first, again, grid, laid: quality(),
      };
    }, design);

    const q = (x) => `${x.overlaps} overlapping card pairs, ${x.crossings} edge crossings`;
    console.log(`layout, ${design.label} (${r.cards} cards, ${r.laid.edges} edges, no positions):`);
    console.log(`  placed in ${r.again.ms.toFixed(0)} ms (goal ≤ ${design.goalMs} ms; `
      + `${r.again.ms <= design.goalMs ? 'met' : 'missed'}); the first time, with the engine starting: ${r.first.ms.toFixed(0)} ms`);
    console.log(`  longest pause of the page's thread meanwhile: ${r.again.longest.toFixed(0)} ms `
      + `(first time ${r.first.longest.toFixed(0)} ms); ${r.again.cards} cards moved`);
    console.log(`  quality: laid out ${q(r.laid)} (goal 0 overlapping); fallback grid ${q(r.grid)}`);
  }
});

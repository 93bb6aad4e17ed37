// Benchmark: canvas repaints in headless Chromium on the 2,000-block design
// and on the 10,000-block one (5× everything): while panning and while
// zooming, at the default view and with the whole design in view, in
// architecture mode, the focus view (a quarter of the buckets collapsed) and
// flow mode; and the first repaint after an edit (a prop type change, a move,
// a delete). Each repaint figure is printed beside its goal and beside the
// floor measured in the same page and run (each card that shows filled with
// one fillRect, every edge that shows stroked as one path): the ratio to the
// floor is the figure to compare across machines.

import { withEditorPage } from './support/page.js';

const RUNS = Number(process.env.BENCH_RUNS || 15);
const SIZES = (process.env.BENCH_SIZES || '1,5').split(',').map(Number);
const GOALS = { 1: { view: 8, edit: 16 }, 5: { view: 16, edit: 50 } };

await withEditorPage(() => document.getElementById('canvas').width > 1, async (page) => {
  for (const k of SIZES) {
    const results = await page.evaluate(async ({ runs, k }) => {
      const { makeDesign } = await import('/bench/fixtures/design.js');
      const { paintFloor } = await import('/bench/support/floor.js');
      const format = await import('/page/format/index.js');
      const m = await import('/page/model/index.js');
      const canvas = await import('/page/canvas/index.js');
      const editor = await import('/page/editor/index.js');
      format.applyDocument(makeDesign({ blocks: 2000 * k, capabilities: 500 * k, buckets: 40 * k, flows: 5 * k, stepsPerFlow: 200 * k }));
      const el = document.getElementById('canvas');
      const probe = el.getContext('2d');
      const { w, h } = canvas.cssSize();
      // WHY: reading one pixel makes the browser finish painting, so the time
      // covers rasterising the frame and not only issuing its commands.
      const settle = () => probe.getImageData(0, 0, 1, 1);
      const timed = (fn) => { const t0 = performance.now(); fn(); settle(); return performance.now() - t0; };
      const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const repeat = (fn, n = runs) => { for (let i = 0; i < 2; i++) fn(); const xs = []; for (let i = 0; i < n; i++) xs.push(fn()); return median(xs); };
      const draw = () => { m.markDirty(); canvas.drawAll(); };
      const fit = () => {
        const b = canvas.cardsBounds();
        return canvas.fitView(b, w, h, { margin: 40, minScale: editor.MIN_SCALE, maxScale: editor.MAX_SCALE });
      };

      function viewFigures(v) {
        Object.assign(m.view, v);
        canvas.dropCachedTiles();
        const first = timed(draw);
        // Panning: 30 px a frame one way, then back, as a drag does.
        let n = 0;
        const pan = repeat(() => timed(() => { m.view.tx += (Math.floor(n++ / 8) % 2 ? -30 : 30); draw(); }));
        Object.assign(m.view, v);
        draw();
        // Zooming: one wheel notch a frame, in and out, around the centre.
        let z = 0;
        const zoom = repeat(() => timed(() => {
          const delta = Math.floor(z++ / 4) % 2 ? 100 : -100;
          canvas.noteZooming();
          Object.assign(m.view, editor.zoomView(m.view, w / 2, h / 2, delta));
          draw();
        }));
        Object.assign(m.view, v);
        const floor = repeat(() => timed(() => paintFloor(probe, m.view, w, h)));
        draw();
        return { first, pan, zoom, floor, scale: v.scale };
      }

      function modeFigures(setUp) {
        setUp();
        return { def: viewFigures({ tx: 0, ty: 0, scale: 1 }), fit: viewFigures(fit()) };
      }

      const out = { counts: `${m.state.blocks.length} blocks, ${m.state.capabilities.length} capabilities, ${m.state.packages.length} buckets, ${m.state.flows.length} flows` };
      out.arch = modeFigures(() => { m.setViewMode('arch'); m.setCollapsed([...m.ui.collapsed], false); });
      out.focus = modeFigures(() => m.setCollapsed(m.state.packages.slice(0, m.state.packages.length / 4).map((p) => p.id), true));
      out.flow = modeFigures(() => {
        m.setCollapsed([...m.ui.collapsed], false);
        m.setViewMode('flow');
        m.setActiveFlow(m.state.flows[0].id);
      });

      // The first repaint after an edit, at the default view in architecture mode.
      m.setViewMode('arch');
      Object.assign(m.view, { tx: 0, ty: 0, scale: 1 });
      draw();
      const shown = m.state.blocks.find((b) => b.x > 200 && b.x < 600 && b.y > 200 && b.y < 500) ?? m.state.blocks[0];
      let flip = 0;
      const edits = {
        'prop type change': () => m.setPropType(shown.id, 0, flip++ % 2 ? 'string' : 'number'),
        move: () => m.moveNode('block', shown.id, shown.x + (flip++ % 2 ? -10 : 10), shown.y),
        delete: () => m.removeNode('block', m.state.blocks[m.state.blocks.length - 1].id),
      };
      out.edits = {};
      for (const [name, edit] of Object.entries(edits)) {
        out.edits[name] = repeat(() => {
          edit();
          const t = timed(() => canvas.drawAll());
          if (name === 'delete') { m.undo(); draw(); }
          return t;
        }, Math.min(runs, 9));
      }
      Object.assign(m.view, { tx: 0, ty: 0, scale: 1 });
      return out;
    }, { runs: RUNS, k });

    const goal = GOALS[k] ?? GOALS[5];
    console.log(`canvas repaint, ${results.counts}; medians of ${RUNS}, ms (floor = same view as fillRects and one path):`);
    const verdict = (ms, g) => (ms <= g ? `≤ ${g} met` : `> ${g} MISSED`);
    for (const [mode, name] of [['arch', 'architecture'], ['focus', 'focus view'], ['flow', 'flow mode']]) {
      for (const [key, where] of [['def', 'default view'], ['fit', 'whole design']]) {
        const f = results[mode][key];
        const worst = Math.max(f.pan, f.zoom);
        console.log(`  ${`${name}, ${where} (zoom ${f.scale.toFixed(3)})`.padEnd(44)} pan ${f.pan.toFixed(2).padStart(6)}  zoom ${f.zoom.toFixed(2).padStart(6)}`
          + `  floor ${f.floor.toFixed(2).padStart(6)}  ratio ${(worst / f.floor).toFixed(2).padStart(5)}  goal ${verdict(worst, goal.view)}`
          + `  (drawn from scratch ${f.first.toFixed(1)})`);
      }
    }
    const floor = results.arch.def.floor;
    for (const [name, ms] of Object.entries(results.edits)) {
      console.log(`  ${`first repaint after an edit: ${name}`.padEnd(44)} ${ms.toFixed(2).padStart(6)}  ratio to the default view's floor ${(ms / floor).toFixed(2)}  goal ${verdict(ms, goal.edit)}`);
    }
  }
});

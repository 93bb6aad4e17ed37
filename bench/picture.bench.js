// Benchmark: Export PNG of the 2,000-block design in headless Chromium, as
// the page makes it (painted in strips between frames, encoded in a worker):
// the time from the command to the finished PNG, its size in pixels and in
// bytes, and the longest wait for a frame meanwhile, against their goals.

import { withEditorPage } from './support/page.js';

const GOALS = { seconds: 5, megabytes: 20, frameGapMs: 250 };

await withEditorPage(() => document.getElementById('canvas').width > 1, async (page) => {
  const r = await page.evaluate(async () => {
    const { makeDesign } = await import('/bench/fixtures/design.js');
    const format = await import('/page/format/index.js');
    const pictures = await import('/page/editor/document/picture-export.js');
    format.applyDocument(makeDesign({ blocks: 2000, capabilities: 500, buckets: 40, flows: 5, stepsPerFlow: 200 }));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const watch = { gap: 0, last: performance.now(), on: true };
    const tick = (t) => {
      watch.gap = Math.max(watch.gap, t - watch.last);
      watch.last = t;
      if (watch.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const t0 = performance.now();
    const png = await pictures.designPng();
    const ms = performance.now() - t0;
    watch.on = false;
    return { ms, bytes: png.blob.size, width: png.width, height: png.height, gap: watch.gap };
  });
  const mb = r.bytes / (1024 * 1024);
  const verdict = (ok) => (ok ? 'ok' : 'OVER');
  console.log(`PNG export, 2,000-block design: ${r.width} × ${r.height} px`);
  console.log(`  time        ${(r.ms / 1000).toFixed(2)} s   (goal ≤ ${GOALS.seconds} s)  ${verdict(r.ms <= GOALS.seconds * 1000)}`);
  console.log(`  size        ${mb.toFixed(1)} MB   (goal < ${GOALS.megabytes} MB)  ${verdict(mb < GOALS.megabytes)}`);
  console.log(`  frame gap   ${Math.round(r.gap)} ms   (goal ≤ ${GOALS.frameGapMs} ms)  ${verdict(r.gap <= GOALS.frameGapMs)}`);
});

// The floor a repaint is compared with, loaded into the bench page: the same
// canvas and view, each card that shows filled with one fillRect and every
// edge that shows stroked as one path. What a repaint costs beyond it is the
// price of the real look; the ratio is comparable across machines.

import { state, derivedEdgeLists, derivedCollapseView, nodeKey } from '/page/model/index.js';
import { withFrameRects, recordRect, edgeEnds, clipSegment } from '/page/canvas/index.js';

/** Paints the floor of the current scene on `ctx` (w × h CSS pixels) under the view v. */
export function paintFloor(ctx, v, w, h) {
  const vis = { left: -v.tx / v.scale, top: -v.ty / v.scale, right: (w - v.tx) / v.scale, bottom: (h - v.ty) / v.scale };
  const meets = (r) => r.x <= vis.right && r.x + r.w >= vis.left && r.y <= vis.bottom && r.y + r.h >= vis.top;
  ctx.save();
  ctx.fillStyle = '#fef9f2';
  ctx.fillRect(0, 0, w, h);
  ctx.translate(v.tx, v.ty);
  ctx.scale(v.scale, v.scale);
  withFrameRects(() => {
    const focus = derivedCollapseView();
    const shown = (kind, rec) => !focus.active
      || (kind === 'package' ? focus.bucket.has(rec.id) : focus.node.has(nodeKey(kind, rec.id)));
    const { arch, archEnds, packageDeps } = derivedEdgeLists();
    ctx.strokeStyle = '#a09c92';
    ctx.lineWidth = 1;
    ctx.beginPath();
    const pkgs = new Map(state.packages.map((p) => [p.id, p]));
    const edge = (ra, rb) => {
      const { a, b } = edgeEnds(ra, rb);
      if (!clipSegment(a, b, vis)) return;
      ctx.moveTo(a.x, a.y);
      ctx.lineTo(b.x, b.y);
    };
    for (const e of packageDeps) {
      const a = pkgs.get(e.from);
      const b = pkgs.get(e.to);
      if (a && b && shown('package', a) && shown('package', b)) edge(recordRect('package', a), recordRect('package', b));
    }
    for (let i = 0; i < arch.length; i++) {
      const a = archEnds[2 * i];
      const b = archEnds[2 * i + 1];
      if (shown(arch[i].aKind, a) && shown(arch[i].bKind, b)) edge(recordRect(arch[i].aKind, a), recordRect(arch[i].bKind, b));
    }
    ctx.stroke();
    ctx.fillStyle = '#ffffff';
    for (const [kind, list] of [['package', state.packages], ['block', state.blocks], ['capability', state.capabilities]]) {
      for (const n of list) {
        if (!shown(kind, n)) continue;
        const r = recordRect(kind, n);
        if (meets(r)) ctx.fillRect(r.x, r.y, r.w, r.h);
      }
    }
  });
  ctx.restore();
}

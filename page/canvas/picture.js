// A picture of the whole design as the canvas draws it in the current mode,
// cropped to what is drawn with a margin: as SVG text, through the recorder,
// or painted into any 2D context (for PNG). A picture shows the design, not
// the editor: no handles, eyes, selection or hover marks, problem marks only
// when asked for, and in flow mode the flow's legend beside the drawing.

import { ui, findFlow } from '../model/index.js';
import { paintScene } from './frame.js';
import { SvgContext, BoundsContext, roughMeasure } from './svg-context.js';
import { THEME } from './theme.js';
import { drawFlowLegend } from './flow-legend.js';
import { cardsBounds } from './geometry.js';

/** Room around the drawn content, in world units. */
export const PICTURE_MARGIN = 24;
/** Room between the drawing and a flow's legend, in world units. */
export const LEGEND_GAP = 40;

/** The flow a picture tells: the active flow in flow mode, else none. */
export function pictureFlow() {
  return ui.mode === 'flow' ? findFlow(ui.activeFlowId) : null;
}

/** Draws the picture into the recorder `rec`: the scene, then a flow's legend; answers the legend's corner or null. */
function record(rec, problems, changes) {
  paintScene(rec, {
    viewport: { tx: 0, ty: 0, scale: 1 }, region: null, full: true, plain: true, problems, changes,
  });
  return recordLegend(rec);
}

/** Draws the flow's legend beside what `rec` holds; answers its corner, or null without a flow. */
function recordLegend(rec) {
  const flow = pictureFlow();
  if (!flow) return null;
  const scene = rec.bounds();
  const legend = scene ? { x: Math.ceil(scene.x + scene.w + LEGEND_GAP), y: Math.floor(scene.y) } : { x: 0, y: 0 };
  drawFlowLegend(rec, flow, legend.x, legend.y);
  return legend;
}

/** The picture's area around what the recorder drew: whole numbers, with the margin. */
function cropBox(rec) {
  const drawn = rec.bounds() ?? { x: 0, y: 0, w: 0, h: 0 };
  // WHY: arcs leave rounding dust (-2.0000000001); it must not add a pixel.
  const down = (v) => Math.floor(v + 1e-6);
  const up = (v) => Math.ceil(v - 1e-6);
  const x = down(drawn.x) - PICTURE_MARGIN;
  const y = down(drawn.y) - PICTURE_MARGIN;
  return { x, y, w: up(drawn.x + drawn.w) + PICTURE_MARGIN - x, h: up(drawn.y + drawn.h) + PICTURE_MARGIN - y };
}

/**
 * The design recorded as SVG: {svg, box, legend, problems, changes}. box is
 * the picture's area {x, y, w, h} in world units (whole numbers); legend the
 * top-left corner {x, y} of the flow's legend, or null; problems whether the
 * problem marks are drawn, changes whether the marks of the comparison shown
 * are. `measure` lays text out (see SvgContext); `title`
 * becomes the picture's title.
 */
export function svgPicture({
  measure = roughMeasure, title = '', problems = false, changes = false,
} = {}) {
  const rec = new SvgContext({ measure });
  const legend = record(rec, problems, changes);
  const box = cropBox(rec);
  return {
    svg: rec.toSvg(box, { background: THEME.canvas, title }), box, legend, problems, changes,
  };
}

/**
 * The picture's layout without its SVG text, as svgPicture answers it
 * (box, legend, problems, changes): what a PNG needs before it is painted.
 */
export function pictureLayout({ measure = roughMeasure, problems = false, changes = false } = {}) {
  const rec = new BoundsContext({ measure });
  const legend = record(rec, problems, changes);
  return {
    box: cropBox(rec), legend, problems, changes,
  };
}

// A layout made band by band: world bands this tall, the outer two reaching
// as far as anything could be drawn.
const LAYOUT_BAND = 600;
const FAR = 1e7;

/**
 * pictureLayout made in horizontal bands of the world, with `pause()`
 * awaited between two (the page's next frame), so a large design does not
 * hold the page for the whole of it. Answers the same layout.
 * WHY the same: every band draws what may show in it (edges cut to it with a
 * margin, rows inside it), and the bands together cover the world.
 */
export async function pictureLayoutInBands({
  measure = roughMeasure, problems = false, changes = false, pause = async () => {}, indexed = false,
  band = LAYOUT_BAND,
} = {}) {
  const cards = cardsBounds();
  if (!cards) return pictureLayout({ measure, problems, changes });
  const rec = new BoundsContext({ measure });
  const viewport = { tx: 0, ty: 0, scale: 1 };
  const last = cards.y + cards.h;
  for (let top = cards.y; ; top += band) {
    const y0 = top === cards.y ? -FAR : top;
    const y1 = top + band >= last ? FAR : top + band;
    paintScene(rec, {
      viewport, region: { x: -FAR, y: y0, w: 2 * FAR, h: y1 - y0 }, ground: false, full: true, plain: true, problems,
      changes, indexed,
    });
    if (y1 === FAR) break;
    await pause();
  }
  const legend = recordLegend(rec);
  return {
    box: cropBox(rec), legend, problems, changes,
  };
}

/**
 * Paints `picture` (from svgPicture) into `context` at `scale` device pixels
 * per world unit, over the canvas's ground; the context's surface should be
 * box.w × scale by box.h × scale pixels. `rows` {y, h}, in device pixels,
 * paints only that band of the picture, its top at the surface's top (a
 * strip of a picture painted piece by piece). `indexed`: find what shows
 * through the kept scene index (as paintScene takes it).
 */
export function paintPicture(context, picture, scale, rows = null, { indexed = false } = {}) {
  const {
    box, legend = null, problems = false, changes = false,
  } = picture.box ? picture : { box: picture };
  const top = rows ? rows.y / scale : 0;
  const height = rows ? rows.h / scale : box.h;
  context.save();
  try {
    context.setTransform(scale, 0, 0, scale, 0, -top * scale);
    paintScene(context, {
      viewport: { tx: -box.x, ty: -box.y, scale: 1 },
      region: { x: 0, y: top, w: box.w, h: height },
      full: true,
      plain: true,
      problems,
      changes,
      indexed,
    });
    const flow = pictureFlow();
    if (flow && legend) drawFlowLegend(context, flow, legend.x - box.x, legend.y - box.y);
  } finally {
    context.restore();
  }
}

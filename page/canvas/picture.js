// A picture of the whole design as the canvas draws it in the current mode,
// cropped to what is drawn with a margin: as SVG text, through the recorder,
// or painted into any 2D context (for PNG).

import { paintScene } from './frame.js';
import { SvgContext, roughMeasure } from './svg-context.js';
import { THEME } from './theme.js';

/** Room around the drawn content, in world units. */
export const PICTURE_MARGIN = 24;

/** A picture is drawn in world units, whatever the canvas's pan and zoom. */
const WORLD = Object.freeze({ tx: 0, ty: 0, scale: 1 });

/**
 * The design recorded as SVG: {svg, box}, box being the picture's area
 * {x, y, w, h} in world units (whole numbers). `measure` lays text out (see
 * SvgContext); `title` becomes the picture's title.
 */
export function svgPicture({ measure = roughMeasure, title = '' } = {}) {
  const rec = new SvgContext({ measure });
  paintScene(rec, { view: WORLD, region: null, full: true, plain: true });
  const drawn = rec.bounds() ?? { x: 0, y: 0, w: 0, h: 0 };
  // WHY: arcs leave rounding dust (-2.0000000001); it must not add a pixel.
  const down = (v) => Math.floor(v + 1e-6);
  const up = (v) => Math.ceil(v - 1e-6);
  const x = down(drawn.x) - PICTURE_MARGIN;
  const y = down(drawn.y) - PICTURE_MARGIN;
  const box = {
    x,
    y,
    w: up(drawn.x + drawn.w) + PICTURE_MARGIN - x,
    h: up(drawn.y + drawn.h) + PICTURE_MARGIN - y,
  };
  return { svg: rec.toSvg(box, { background: THEME.canvas, title }), box };
}

/**
 * Paints the picture of area `box` (from svgPicture) into `context` at
 * `scale` device pixels per world unit, over the canvas's ground; the
 * context's surface should be box.w × scale by box.h × scale pixels.
 */
export function paintPicture(context, box, scale) {
  context.save();
  try {
    context.setTransform(scale, 0, 0, scale, 0, 0);
    paintScene(context, {
      view: { tx: -box.x, ty: -box.y, scale: 1 }, region: { x: 0, y: 0, w: box.w, h: box.h }, full: true, plain: true,
    });
  } finally {
    context.restore();
  }
}

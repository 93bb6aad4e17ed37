// The entry of the script that `tarvio export` runs in its JavaScript engine:
// the page's reader and the canvas's own drawing, recorded as SVG. Kept apart
// from the core script so the other commands do not load the drawing code.

import { applyDocument, settleProblems } from '../../page/format/index.js';
import { state } from '../../page/model/index.js';
import { svgPicture } from '../../page/canvas/picture.js';

globalThis.tarvioCore = {
  /** The design as an SVG picture, in architecture mode, as the editor's Export SVG draws it. */
  svg(text) {
    applyDocument(text);
    settleProblems();
    // WHY: no canvas to measure text here; the rough measure (0.6 em a
    // character) matches the rows' monospace font and errs wide elsewhere,
    // so a name is cut a little early rather than overflowing its card.
    return svgPicture({ title: state.project.title || 'Tarvio' }).svg;
  },
};

// The canvas in one import: geometry, theme, drawing surface, cards, edges,
// the frame with its redraw loop, the flow overlay, and pictures of the
// design (the SVG recorder, PNG painting).

export * from './geometry.js';
export * from './theme.js';
export * from './surface.js';
export * from './primitives.js';
export * from './cards.js';
export * from './edges.js';
export * from './frame.js';
export * from './flow-overlay.js';
export * from './detail.js';
export * from './tiles.js';
export * from './card-grid.js';
export * from './svg-context.js';
export * from './picture.js';
export * from './flow-legend.js';
export * from './change-marks.js';

// Automatic layout in one import: the design as the engine's graph, the
// engine in its worker, placing cards beside the ones they relate to, the
// plan of a layout, and the measures of how good a placement is.

export * from './graph.js';
export * from './engine.js';
export * from './placement.js';
export * from './plan.js';
export * from './quality.js';

// The document model in one import: state and view state, types, operations,
// inheritance, bucket dependencies with the focus view, and flows.

export * from './hooks.js';
export * from './notices.js';
export * from './history.js';
export * from './state.js';
export * from './types.js';
export * from './operations.js';
export * from './members.js';
export * from './limits.js';
export * from './refusals.js';
export * from './inheritance.js';
export * from './dependencies.js';
export * from './focus.js';
export * from './flows.js';
export * from './derived.js';
export * from './renames.js';
export * from './placement.js';
export * from './paste.js';
export * from './names.js';
export * from './words.js';
export * from './diff.js';
export * from './diff-text.js';
export * from './revert.js';

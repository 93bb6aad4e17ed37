// The document formats in one import: the markdown writer and reader, the
// replacement of the current document, and the brief export.

export { KNOWN_KEYS, oneLine, slugify } from './text.js';
export { serializeMarkdown, serializeCards, topoSortBlocks } from './writer.js';
export { ReadReport } from './read-report.js';
export { parseMarkdown, parsePosition } from './reader.js';
export { applyDocument, newDocument, DocumentRefused } from './document.js';
export { noteWritten } from './last-read.js';
export { serializeBrief, formatBriefProp } from './brief.js';

// Bounds on the work one design may ask for. A design file holds at most
// 32 MiB, but what is made from it can grow much faster than the file: a
// chain of N blocks each adding a prop resolves to N²/2 rows, which the
// brief spells out and the cards draw. Past a bound the work stops with a
// LimitError naming it, instead of running for minutes or exhausting memory.

/** Work that met one of the bounds below; its message names the bound. */
export class LimitError extends Error {
  constructor(message) {
    super(message);
    this.name = 'LimitError';
  }
}

/** The longest brief, in characters. */
export const BRIEF_MAX_CHARS = 64 * 2 ** 20;

/** The longest picture (SVG text), in characters. */
export const PICTURE_MAX_CHARS = 64 * 2 ** 20;

/**
 * How many props and capabilities one resolution of the design's inheritance
 * may list over all its blocks, and how many links its walks may take.
 * WHY: every block lists what it inherits; the lists are kept for the
 * blocks below it, so their sum is what resolving costs in time and memory.
 */
export const RESOLVED_ROWS_MAX = 8_000_000;

/** Whole numbers as people read them: 8,000,000. */
const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

/** "64 MiB" for a count of characters that is a whole number of Mi. */
const mebi = (n) => `${n / 2 ** 20} MiB`;

export const briefLimitError = () => new LimitError(`the brief is larger than ${mebi(BRIEF_MAX_CHARS)} (the brief's size limit)`);
export const pictureLimitError = () => new LimitError(`the picture is larger than ${mebi(PICTURE_MAX_CHARS)} (the picture's size limit)`);
export const inheritanceLimitError = () => new LimitError(
  `the inheritance resolves to more than ${grouped(RESOLVED_ROWS_MAX)} inherited props and capabilities (the inheritance limit)`);

// Bounds on the work one design may ask for. A design file holds at most
// 32 MiB, but what is made from it can grow much faster than the file: a
// chain of N blocks each adding a prop resolves to N²/2 rows, which the
// brief spells out and the cards draw. Past a bound the work stops with a
// LimitError naming it, instead of running for minutes or exhausting memory.

/** Work that met one of the bounds below; its message names the bound. */
export class LimitError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'LimitError';
  }
}

/**
 * The bounds. WHY: one object, so that a test can lower a bound and meet it
 * with a small design.
 */
export const LIMITS = {
  /** The longest brief, in characters. */
  briefChars: 64 * 2 ** 20,
  /** The longest picture (SVG text), in characters. */
  pictureChars: 64 * 2 ** 20,
  /**
   * How many props and capabilities one resolution of the design's
   * inheritance may list over all its blocks, and links its walks may take.
   * WHY: every block lists what it inherits; the lists are kept for the
   * blocks below it, so their sum is what resolving costs in time and memory.
   */
  resolvedRows: 2_000_000,
  /**
   * How many cards without a position the command line lays out itself;
   * past it they stay on the reader's grid.
   * WHY: the layout engine's work grows faster than the cards it places,
   * and the command-line engine runs without its optimising compiler.
   */
  layoutCards: 5_000,
};

/** Whole numbers as people read them: 8,000,000. */
export const grouped = (/** @type {number} */ n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

/** A count of characters as people read it: "64 MiB" (for whole Mi), else the number. */
const chars = (/** @type {number} */ n) => (n % 2 ** 20 === 0 ? `${n / 2 ** 20} MiB` : `${grouped(n)} characters`);

export const briefLimitError = () => new LimitError(`the brief is larger than ${chars(LIMITS.briefChars)} (the brief's size limit)`);
export const pictureLimitError = () => new LimitError(`the picture is larger than ${chars(LIMITS.pictureChars)} (the picture's size limit)`);
export const inheritanceLimitError = () => new LimitError(
  `the inheritance resolves to more than ${grouped(LIMITS.resolvedRows)} inherited props and capabilities (the inheritance limit)`);

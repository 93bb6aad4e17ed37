// Small text helpers shared by the document writer, the reader and the brief:
// one-line values, file name stems, name orders and the node key vocabulary.

/** @import { Extras } from '../model/records.js' */

/** The title a design without one is written with (the placeholder the title field shows), read back as no title. */
export const UNTITLED = 'Untitled project';

/** Keys the reader takes as fields of bucket, capability and block sections. */
export const KNOWN_KEYS = new Set([
  'extends', 'implements', 'package', 'bucket', 'position', 'description', 'notes',
]);

/**
 * A text or none as one line: line breaks become blanks, then trimmed.
 * @param {unknown} text any value; one that is no text is written as String() gives it
 * @returns {string}
 */
export function oneLine(text) {
  if (text == null) return '';
  const s = String(text);
  return (s.includes('\n') ? s.replace(/\r?\n/g, ' ') : s).trim();
}

/**
 * File name stem: lower case, runs of other characters as one "-".
 * @param {string | null | undefined} s
 */
export function slugify(s) {
  const stem = String(s ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  return stem || 'tarvio';
}

// WHY: names shown to people sort by the user's locale (case-insensitive
// first, digits one by one), while lists inside lines keep the code-unit
// order that makes them reproducible on every machine.
// WHY: made on first use, since setting up a collation costs a few
// milliseconds that reading and checking a design never need.
/** @type {Intl.Collator | null} */
let collator = null;

/**
 * Compares two names the way people expect to see them listed; none sorts as "".
 * @type {(a: string | null | undefined, b: string | null | undefined) => number}
 */
export const compareNames = (a, b) => (collator ??= new Intl.Collator()).compare(a ?? '', b ?? '');

/**
 * Compares two texts by UTF-16 code units.
 * @param {string} a
 * @param {string} b
 */
export function compareCodeUnits(a, b) {
  if (a < b) return -1;
  return a > b ? 1 : 0;
}

/**
 * A copy of the records sorted by name with the locale collation (stable).
 * @template {{name?: string | null}} T
 * @param {readonly T[]} records
 * @returns {T[]}
 */
export function sortByName(records) {
  return records.slice().sort((a, b) => compareNames(a.name, b.name));
}

/**
 * A coordinate as written: nearest integer, halves upwards, never "-0".
 * @param {unknown} x a number, or any value (a tool's argument), taken as Number() reads it
 */
export function formatCoord(x) {
  // WHY: Math.round rounds halves towards +Infinity; "|| 0" turns -0 into a
  // plain 0. A value that is no finite number cannot be written usefully.
  const r = Math.round(Number(x)) || 0;
  if (!Number.isFinite(r)) return '0';
  // Past 1e21 String() switches to exponent notation, which reads back wrong.
  return Math.abs(r) < 1e21 ? String(r) : BigInt(r).toString();
}

/**
 * The entries of an extras container, whether a Map or a plain object.
 * @param {Extras | Record<string, string> | null | undefined} extras
 * @returns {[string, string][]}
 */
export function extrasEntries(extras) {
  if (!extras) return [];
  if (extras instanceof Map) return [...extras];
  return Object.entries(extras);
}

// White space as the format understands it: the characters of \s.
const WS = new Set([
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680, 0x2028, 0x2029,
  0x202f, 0x205f, 0x3000, 0xfeff,
]);

/**
 * Whether the UTF-16 unit at i of s is white space (false past the end).
 * @param {string} s
 * @param {number} i
 */
export function isWs(s, i) {
  const c = s.charCodeAt(i);
  if (c < 0x80) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  return WS.has(c) || (c >= 0x2000 && c <= 0x200a);
}

/**
 * The first index at or after i that is not white space.
 * @param {string} s
 * @param {number} i
 */
export function skipWs(s, i) {
  while (i < s.length && isWs(s, i)) i += 1;
  return i;
}

/**
 * The first index at or after i, and before `to`, that is not white space (else `to`).
 * @param {string} s
 * @param {number} i
 * @param {number} to
 */
export function skipWsTo(s, i, to) {
  while (i < to && isWs(s, i)) i += 1;
  return i;
}

/**
 * The end of the text from `from` to `to` without the white space at its end.
 * @param {string} s
 * @param {number} from
 * @param {number} to
 */
export function trimmedEnd(s, from, to) {
  let j = to;
  while (j > from && isWs(s, j - 1)) j -= 1;
  return j;
}

/**
 * The text between from and to without white space at either end; the same
 * as s.slice(from, to).trim(). With `words`, one of them when it equals one
 * (see sharedSlice).
 * WHY: one cut instead of a cut and a trimmed copy of it per value read.
 * @param {string} s
 * @param {number} from
 * @param {number} to
 * @param {readonly string[] | null} [words]
 */
export function trimmedSlice(s, from, to, words = null) {
  const i = skipWsTo(s, from, to);
  const j = trimmedEnd(s, i, to);
  return words === null ? s.slice(i, j) : sharedSlice(s, i, j, words);
}

/**
 * The text between from and to: the one of `words` it equals, when there
 * is one, else a new cut.
 * WHY: a text read thousands of times over (a key, a type) is then kept
 * once instead of once per line.
 * @param {string} s
 * @param {number} from
 * @param {number} to
 * @param {readonly string[]} words
 */
export function sharedSlice(s, from, to, words) {
  const length = to - from;
  for (let k = 0; k < words.length; k += 1) {
    const word = words[k];
    if (word.length === length && s.startsWith(word, from)) return word;
  }
  return s.slice(from, to);
}

/**
 * Whether the UTF-16 unit c may start an identifier: an ASCII letter or "_" (NaN is neither).
 * @param {number} c
 */
export function isIdentStartCode(c) {
  return (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || c === 95;
}

/**
 * Whether the UTF-16 unit c may continue an identifier.
 * @param {number} c
 */
export function isIdentPartCode(c) {
  return isIdentStartCode(c) || (c >= 48 && c <= 57);
}

/**
 * Every identifier of a text, left to right (a digit run alone is none).
 * @param {string | null | undefined} text
 */
export function identifiersOf(text) {
  /** @type {string[]} */
  const out = [];
  const s = String(text ?? '');
  let i = 0;
  while (i < s.length) {
    if (isIdentStartCode(s.charCodeAt(i))) {
      const start = i;
      i += 1;
      while (i < s.length && isIdentPartCode(s.charCodeAt(i))) i += 1;
      out.push(s.slice(start, i));
    } else {
      i += 1;
    }
  }
  return out;
}

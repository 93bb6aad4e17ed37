// Recognisers for the line shapes of the document format. Each one scans
// its text once from left to right, so reading a line takes time linear in
// its length whatever it holds (no backtracking pattern matching).

import { NATIVE_TYPES } from '../model/index.js';
import {
  isWs, skipWs, skipWsTo, trimmedEnd, trimmedSlice, sharedSlice, isIdentStartCode, isIdentPartCode,
} from './text.js';

// The base types, which most props name: the texts read as them are shared.
const TYPE_WORDS = [...NATIVE_TYPES];

/**
 * The kind of a section: its header's kind word, a bucket's as 'package'.
 * @typedef {'flow' | 'block' | 'capability' | 'package'} SectionKind
 */

/**
 * A section header: its kind and its name, trimmed.
 * @typedef {object} SectionHeader
 * @property {SectionKind} kind
 * @property {string} name
 */

/** @type {[string, SectionKind][]} */
const SECTION_WORDS = [['Flow', 'flow'], ['Block', 'block'], ['Capability', 'capability'], ['Package', 'package'], ['Bucket', 'package']];

/**
 * A section header ("##", blanks, a kind word directly followed by ":", the
 * name), held in text from `from` up to `to`, as {kind, name}, or null.
 * Buckets and the older "Package" give kind package.
 * @param {string} text
 * @param {number} [from]
 * @param {number} [to]
 * @returns {SectionHeader | null}
 */
export function sectionHeader(text, from = 0, to = text.length) {
  if (to - from < 3 || text.charCodeAt(from) !== 35 || text.charCodeAt(from + 1) !== 35) return null;
  if (!isWs(text, from + 2)) return null;
  const at = skipWsTo(text, from + 2, to);
  for (let w = 0; w < SECTION_WORDS.length; w += 1) {
    const word = SECTION_WORDS[w][0];
    const kind = SECTION_WORDS[w][1];
    // ASSUMES: the line ends at a line break or at the end of the text, which
    // no kind word or ":" runs into.
    if (!text.startsWith(word, at) || text.charCodeAt(at + word.length) !== 58) continue;
    const nameAt = at + word.length + 1;
    // WHY: the name must hold one character, and may be blanks only: the
    // writer writes an empty name as "## Flow: " and reads it back empty.
    return nameAt < to ? { kind, name: trimmedSlice(text, nameAt, to) } : null;
  }
  return null;
}

/**
 * Where the text of the list item held in text from `from` up to `to`
 * ("-", blanks, text) starts, or -1 when that line is no list item. The
 * text ends at itemEnd; it is trimmed, except that an item of blanks only
 * (two or more after the "-") keeps its last blank as its text.
 * WHY: the item is found where it stands in the text, so reading a line of
 * a large design cuts out only the parts it keeps.
 * @param {string} text
 * @param {number} from
 * @param {number} to
 */
export function itemStart(text, from, to) {
  if (text.charCodeAt(from) !== 45 || from + 1 >= to || !isWs(text, from + 1)) return -1;
  const start = skipWsTo(text, from + 1, to);
  if (start < to) return start;
  return to - from - 1 >= 2 ? to - 1 : -1;
}

/**
 * The end of the list item text that starts at `start`, in a line ending at `to`.
 * @param {string} text
 * @param {number} start
 * @param {number} to
 */
export function itemEnd(text, start, to) {
  // The item's first character is never trimmed: it is no blank, or it is
  // the one blank an item of blanks keeps.
  return trimmedEnd(text, start + 1, to);
}

/**
 * Where the key of the key line held in text from `from` up to `to` ends
 * (at its ":"), or -1 when that line is no key line. A key line is a key
 * (an ASCII letter or "_", then letters, digits, "_" and "-") and a colon;
 * its value follows after any blanks, trailing blanks kept.
 * @param {string} text
 * @param {number} from
 * @param {number} to
 */
export function keyEndAt(text, from, to) {
  if (from >= to || !isIdentStartCode(text.charCodeAt(from))) return -1;
  let i = from + 1;
  while (i < to) {
    const c = text.charCodeAt(i);
    if (isIdentPartCode(c) || c === 45) i += 1;
    else break;
  }
  return i < to && text.charCodeAt(i) === 58 ? i : -1;
}

/**
 * A prop item, held in text from `from` up to `to`, as {name, type}: name
 * and type split at the first colon; the item ": type" is a prop with an
 * empty name (a row just added in the page). `make`, when given, builds the
 * result from the name and the type instead (the reader's own prop record).
 * @overload
 * @param {string} text
 * @param {number} [from]
 * @param {number} [to]
 * @returns {PlainProp}
 */
/**
 * @template T
 * @overload
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @param {(name: string, type: string) => T} make
 * @returns {T}
 */
/**
 * @param {string} text
 * @param {number} [from]
 * @param {number} [to]
 * @param {(name: string, type: string) => unknown} [make]
 */
export function propItem(text, from = 0, to = text.length, make = plainProp) {
  // WHY: the colon is looked for only up to the item's end; the text may be
  // a whole design.
  let colon = from;
  while (colon < to && text.charCodeAt(colon) !== 58) colon += 1;
  if (colon === from && from + 1 < to && isWs(text, from + 1)) {
    const type = trimmedSlice(text, from + 1, to, TYPE_WORDS);
    if (type) return make('', type);
  }
  if (colon > from && colon < to - 1) {
    return make(trimmedSlice(text, from, colon), trimmedSlice(text, colon + 1, to, TYPE_WORDS));
  }
  return make(text.slice(from, to), 'string');
}

/**
 * A prop item's name and type.
 * @typedef {{name: string, type: string}} PlainProp
 */

/**
 * @param {string} name
 * @param {string} type
 * @returns {PlainProp}
 */
function plainProp(name, type) {
  return { name, type };
}

const REF_WORDS = ['struct', 'array', 'map'];

/**
 * A reference type text "struct(Name)", "array( Name )" … as {type, ident},
 * or null for any other type text.
 * @param {string} text
 */
export function refTypeText(text) {
  /** @type {string | null} */
  let word = null;
  for (const w of REF_WORDS) if (text.startsWith(w)) word = w;
  if (!word) return null;
  let i = skipWs(text, word.length);
  if (text[i] !== '(') return null;
  i = skipWs(text, i + 1);
  const start = i;
  if (!isIdentStartCode(text.charCodeAt(i))) return null;
  while (i < text.length && isIdentPartCode(text.charCodeAt(i))) i += 1;
  const ident = sharedSlice(text, start, i, TYPE_WORDS);
  i = skipWs(text, i);
  if (text[i] !== ')') return null;
  return skipWs(text, i + 1) === text.length ? { type: word, ident } : null;
}

/**
 * A step item as {token, parent, block, calls, action}, or null when the
 * text does not have the step shape:
 *   token [< parent] @ block [ [calls] ] [: action]
 * Where several splits fit, the token is the longest, then the parent token
 * the longest, and the block name the shortest.
 * @param {string} text
 */
export function stepItem(text) {
  const at = stepAt(text);
  if (!at) return null;
  return {
    token: text.slice(0, at.tokenEnd),
    parent: at.parentFrom < 0 ? null : text.slice(at.parentFrom, at.parentTo),
    block: text.slice(at.blockFrom, at.blockTo),
    calls: callList(text, at.callsFrom, at.callsTo),
    action: text.slice(at.actionAt),
  };
}

/**
 * Where the parts of a step item lie in its text, as stepItem splits it:
 * the token ends at tokenEnd; the parent (trimmed) lies from parentFrom to
 * parentTo (both -1 without one), the block name (trimmed) from blockFrom to
 * blockTo, the calls text (what the brackets hold) from callsFrom to callsTo
 * (both -1 without brackets); the action starts at actionAt. One object,
 * answered again by the next call; null when the text is no step item.
 * WHY: a reader that keeps the parts of thousands of steps until their flow
 * is built keeps numbers instead of texts, and cuts out each part when it
 * looks it up.
 * @param {string} text
 * @returns {StepParts | null}
 */
export function stepAt(text) {
  const found = splitStep(text);
  // WHY: a hostile line's lookup tables go with the call, not with the next one.
  SUFFIX.reset('');
  return found ? PARTS : null;
}

/**
 * Where the parts of a step item lie in its text (see stepAt).
 * @typedef {object} StepParts
 * @property {number} tokenEnd
 * @property {number} parentFrom
 * @property {number} parentTo
 * @property {number} blockFrom
 * @property {number} blockTo
 * @property {number} callsFrom
 * @property {number} callsTo
 * @property {number} actionAt
 */

/** @type {StepParts} */
const PARTS = {
  tokenEnd: 0, parentFrom: -1, parentTo: -1, blockFrom: 0, blockTo: 0, callsFrom: -1, callsTo: -1, actionAt: 0,
};

// Whether the text splits into a step; when it does, PARTS says where.
/** @param {string} text */
function splitStep(text) {
  // WHY: the preferred split is found by trying candidates in order of
  // preference; each candidate asks whether the text after its "@" fits,
  // which tables built in one pass answer in constant time.
  // WHY: one scanner serves every item; a large design has thousands of
  // steps, and none of its state outlives the call.
  const suffix = SUFFIX.reset(text);
  const r1 = runEnd(text, 0);
  if (r1 === 0) return false;
  const q = skipWs(text, r1);

  // The whole first run as the token.
  if (text[q] === '@' && suffix.fits(q + 1)) return stepParts(text, suffix, r1, -1, q + 1);
  if (text[q] === '<') {
    const at = parentAt(text, suffix, q);
    if (at >= 0) return stepParts(text, suffix, r1, q, at);
  }
  // Shorter tokens, longest first.
  for (let k = r1 - 1; k >= 1; k -= 1) {
    if (text[k] === '@') {
      if (suffix.fits(k + 1)) return stepParts(text, suffix, k, -1, k + 1);
    } else if (text[k] === '<' && k === r1 - 1) {
      const at = parentAt(text, suffix, k);
      if (at >= 0) return stepParts(text, suffix, k, k, at);
    }
    // WHY: a "<" followed by more of the first run cannot open the parent
    // clause: its parent token would end where the run ends or at an "@"
    // inside it, and both splits were already tried with a longer token.
  }
  return false;
}

// The end of the run of non-blank characters starting at i.
/**
 * @param {string} text
 * @param {number} i
 */
function runEnd(text, i) {
  while (i < text.length && !isWs(text, i)) i += 1;
  return i;
}

// Notes the split with the token ending at tokenEnd, the "<" of the parent
// clause at lt (-1 for none) and the block name starting at `at`.
/**
 * @param {string} text
 * @param {StepSuffix} suffix
 * @param {number} tokenEnd
 * @param {number} lt
 * @param {number} at
 */
function stepParts(text, suffix, tokenEnd, lt, at) {
  const c = suffix.nextSpecial(at);
  suffix.tail(c);
  PARTS.tokenEnd = tokenEnd;
  if (lt < 0) {
    PARTS.parentFrom = -1;
    PARTS.parentTo = -1;
  } else {
    PARTS.parentFrom = skipWsTo(text, lt + 1, at - 1);
    PARTS.parentTo = trimmedEnd(text, PARTS.parentFrom, at - 1);
  }
  PARTS.blockFrom = skipWsTo(text, at, c);
  PARTS.blockTo = trimmedEnd(text, PARTS.blockFrom, c);
  PARTS.callsFrom = suffix.close < 0 ? -1 : c + 1;
  PARTS.callsTo = suffix.close;
  PARTS.actionAt = suffix.actionAt;
  return true;
}

/**
 * The calls of the calls text held in text from `from` up to `to` (what a
 * step's brackets hold; from -1 for none): split at every ",", trimmed,
 * empty ones dropped. Each is the call's text, or what
 * `make(text, from, to, context)` makes of the call from `from` to `to`.
 * @overload
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @returns {string[]}
 */
/**
 * @template T, C
 * @overload
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @param {(text: string, from: number, to: number, context: C) => T} make
 * @param {C} context
 * @returns {T[]}
 */
/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @param {(text: string, from: number, to: number, context: unknown) => unknown} [make]
 * @param {unknown} [context]
 * @returns {unknown[]}
 */
export function callList(text, from, to, make = cutCall, context = null) {
  if (from < 0) return [];
  // WHY: counted first, so the list has just the room it needs.
  let n = 0;
  for (let i = from; i <= to;) {
    const j = callEnd(text, i, to);
    if (skipWsTo(text, i, j) < j) n += 1;
    i = j + 1;
  }
  const calls = new Array(n);
  let k = 0;
  for (let i = from; i <= to;) {
    const j = callEnd(text, i, to);
    const start = skipWsTo(text, i, j);
    if (start < j) {
      calls[k] = make(text, start, trimmedEnd(text, start, j), context);
      k += 1;
    }
    i = j + 1;
  }
  return calls;
}

// Where the call starting at i ends: at the next "," or at `to`.
/**
 * @param {string} text
 * @param {number} i
 * @param {number} to
 */
function callEnd(text, i, to) {
  let j = i;
  while (j < to && text.charCodeAt(j) !== 44) j += 1;
  return j;
}

/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 */
function cutCall(text, from, to) {
  return text.slice(from, to);
}

// A parent clause whose "<" is at p: where the block name of its best split
// starts (just after its "@"), or -1. The parent token is what lies between
// the "<" and the "@", trimmed.
/**
 * @param {string} text
 * @param {StepSuffix} suffix
 * @param {number} p
 */
function parentAt(text, suffix, p) {
  const n = text.length;
  const u = skipWs(text, p + 1);
  if (u >= n) return -1;
  const r = runEnd(text, u);
  const v = skipWs(text, r);
  if (text[v] === '@' && suffix.fits(v + 1)) return v + 1;
  for (let j = r - 1; j > u; j -= 1) {
    if (text[j] === '@' && suffix.fits(j + 1)) return j + 1;
  }
  return -1;
}

// For a position a just after an "@": whether the rest of the text is
// "block [ [calls] ] [: action]" (fits), and where its parts lie.
// WHY: most step items fit at the first "@" tried, so the first checks scan
// the text directly; only a text that makes the caller try several places
// pays for tables that answer every later check in constant time.
class StepSuffix {
  text = '';
  checks = 0;
  // Lookup tables built by buildTables(), for the third check of a text on.
  /** @type {Int32Array | null} */
  special = null;
  /** @type {Int32Array | null} */
  closeAt = null;
  /** @type {Int32Array | null} */
  solid = null;
  // Results of the last tail(): the "]" of the calls (or -1), where the action starts.
  close = -1;
  actionAt = 0;

  /** @param {string} text */
  reset(text) {
    this.text = text;
    this.checks = 0;
    this.special = null;
    this.closeAt = null;
    this.solid = null;
    this.close = -1;
    this.actionAt = 0;
    return this;
  }

  buildTables() {
    const { text } = this;
    const n = text.length;
    const special = new Int32Array(n + 2);
    const close = new Int32Array(n + 2);
    const solid = new Int32Array(n + 2);
    special[n] = close[n] = solid[n] = n;
    special[n + 1] = close[n + 1] = solid[n + 1] = n;
    for (let i = n - 1; i >= 0; i -= 1) {
      const c = text[i];
      special[i] = c === '[' || c === ':' ? i : special[i + 1];
      close[i] = c === ']' ? i : close[i + 1];
      solid[i] = isWs(text, i) ? solid[i + 1] : i;
    }
    this.special = special;
    this.closeAt = close;
    this.solid = solid;
  }

  /** @param {number} i */
  nextSpecial(i) {
    if (this.special) return this.special[i];
    const { text } = this;
    while (i < text.length && text[i] !== '[' && text[i] !== ':') i += 1;
    return i;
  }

  /** @param {number} i */
  nextClose(i) {
    if (this.closeAt) return this.closeAt[i];
    const { text } = this;
    while (i < text.length && text[i] !== ']') i += 1;
    return i;
  }

  /** @param {number} i */
  nextSolid(i) {
    return this.solid ? this.solid[i] : skipWs(this.text, i);
  }

  // Whether the text after the block name, starting at c, continues a step;
  // when it does, sets close and actionAt.
  /** @param {number} c */
  tail(c) {
    const n = this.text.length;
    if (c === n) {
      this.close = -1;
      this.actionAt = n;
      return true;
    }
    if (this.text[c] === ':') {
      this.close = -1;
      this.actionAt = this.nextSolid(c + 1);
      return true;
    }
    const d = this.nextClose(c + 1);
    if (d >= n) return false;
    const f = this.nextSolid(d + 1);
    if (f !== n && this.text[f] !== ':') return false;
    this.close = d;
    this.actionAt = f === n ? n : this.nextSolid(f + 1);
    return true;
  }

  /** @param {number} a */
  fits(a) {
    this.checks += 1;
    if (this.checks === 3) this.buildTables();
    if (a >= this.text.length) return false;
    const c = this.nextSpecial(a);
    return c !== a && this.tail(c);
  }
}

const SUFFIX = new StepSuffix();

// Recognisers for the line shapes of the document format. Each one scans
// its text once from left to right, so reading a line takes time linear in
// its length whatever it holds (no backtracking pattern matching).

import { isWs, skipWs, isIdentStart, isIdentPart } from './text.js';

const SECTION_WORDS = [['Flow', 'flow'], ['Block', 'block'], ['Capability', 'capability'], ['Package', 'package'], ['Bucket', 'package']];

/**
 * A section header ("##", blanks, a kind word directly followed by ":", the
 * name) as {kind, name}, or null. Buckets and the older "Package" give kind
 * package.
 */
export function sectionHeader(line) {
  if (line.charCodeAt(0) !== 35 || line.charCodeAt(1) !== 35 || !isWs(line, 2)) return null;
  const at = skipWs(line, 2);
  for (const [word, kind] of SECTION_WORDS) {
    if (!line.startsWith(word, at) || line[at + word.length] !== ':') continue;
    const rest = line.slice(at + word.length + 1);
    // WHY: the name must hold one character, and may be blanks only: the
    // writer writes an empty name as "## Flow: " and reads it back empty.
    return rest.length ? { kind, name: rest.trim() } : null;
  }
  return null;
}

/** The text of a list item ("-", blanks, text) — or null. */
export function itemText(line) {
  if (line[0] !== '-' || !isWs(line, 1)) return null;
  const start = skipWs(line, 1);
  if (start === line.length) {
    // Blanks only: two or more keep the last one as the text.
    return line.length - 1 >= 2 ? line[line.length - 1] : null;
  }
  return line.slice(start).trimEnd();
}

/** {key, value} of a key line — or null. The value keeps trailing blanks. */
export function keyLine(line) {
  if (!isIdentStartCode(line.charCodeAt(0))) return null;
  let i = 1;
  for (;;) {
    const c = line.charCodeAt(i);
    if (isIdentStartCode(c) || (c >= 48 && c <= 57) || c === 45) i += 1;
    else break;
  }
  if (line.charCodeAt(i) !== 58) return null;
  return { key: line.slice(0, i), value: line.slice(skipWs(line, i + 1)) };
}

// An ASCII letter or "_" (NaN past the end is neither).
function isIdentStartCode(c) {
  return (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || c === 95;
}

/** The trimmed note of a note line (blanks, ">", note) — or null. */
export function noteText(line) {
  const at = skipWs(line, 0);
  return line[at] === '>' ? line.slice(at + 1).trim() : null;
}

/** Whether the line is empty or white space only. */
export function isBlank(line) {
  return skipWs(line, 0) === line.length;
}

/**
 * A prop item as {name, type}: name and type split at the first colon; the
 * item ": type" is a prop with an empty name (a row just added in the page).
 */
export function propItem(text) {
  const colon = text.indexOf(':');
  if (colon === 0 && isWs(text, 1)) {
    const type = text.slice(1).trim();
    if (type) return { name: '', type };
  }
  if (colon >= 1 && colon < text.length - 1) {
    return { name: text.slice(0, colon).trim(), type: text.slice(colon + 1).trim() };
  }
  return { name: text, type: 'string' };
}

const REF_WORDS = ['struct', 'array', 'map'];

/**
 * A reference type text "struct(Name)", "array( Name )" … as {type, ident},
 * or null for any other type text.
 */
export function refTypeText(text) {
  let word = null;
  for (const w of REF_WORDS) if (text.startsWith(w)) word = w;
  if (!word) return null;
  let i = skipWs(text, word.length);
  if (text[i] !== '(') return null;
  i = skipWs(text, i + 1);
  const start = i;
  if (!isIdentStart(text[i] ?? '')) return null;
  while (i < text.length && isIdentPart(text[i])) i += 1;
  const ident = text.slice(start, i);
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
 */
export function stepItem(text) {
  const n = text.length;
  // WHY: the preferred split is found by trying candidates in order of
  // preference; each candidate asks whether the text after its "@" fits,
  // which tables built in one pass answer in constant time.
  const { fits, parts } = suffixTables(text);
  const runEnd = (i) => { while (i < n && !isWs(text, i)) i += 1; return i; };
  const r1 = runEnd(0);
  if (r1 === 0) return null;
  const q = skipWs(text, r1);
  const result = (tokenEnd, parent, at) => ({ token: text.slice(0, tokenEnd), parent, ...parts(at) });

  // A parent clause whose "<" is at p: {parent, at} of its best split, or null.
  const parentAt = (p) => {
    const u = skipWs(text, p + 1);
    if (u >= n) return null;
    const r = runEnd(u);
    const v = skipWs(text, r);
    if (text[v] === '@' && fits(v + 1)) return { parent: text.slice(u, r), at: v + 1 };
    for (let j = r - 1; j > u; j -= 1) {
      if (text[j] === '@' && fits(j + 1)) return { parent: text.slice(u, j), at: j + 1 };
    }
    return null;
  };

  // The whole first run as the token.
  if (text[q] === '@' && fits(q + 1)) return result(r1, null, q + 1);
  if (text[q] === '<') {
    const m = parentAt(q);
    if (m) return result(r1, m.parent, m.at);
  }
  // Shorter tokens, longest first.
  for (let k = r1 - 1; k >= 1; k -= 1) {
    if (text[k] === '@') {
      if (fits(k + 1)) return result(k, null, k + 1);
    } else if (text[k] === '<' && k === r1 - 1) {
      const m = parentAt(k);
      if (m) return result(k, m.parent, m.at);
    }
    // WHY: a "<" followed by more of the first run cannot open the parent
    // clause: its parent token would end where the run ends or at an "@"
    // inside it, and both splits were already tried with a longer token.
  }
  return null;
}

// For a position a just after an "@": whether the rest of the text is
// "block [ [calls] ] [: action]" (fits), and its parts (parts).
function suffixTables(text) {
  const n = text.length;
  // WHY: most step items fit at the first "@" tried, so the first checks scan
  // the text directly; only a text that makes the caller try several places
  // pays for tables that answer every later check in constant time.
  let checks = 0;
  let nextSpecial = (i) => { while (i < n && text[i] !== '[' && text[i] !== ':') i += 1; return i; };
  let nextClose = (i) => { while (i < n && text[i] !== ']') i += 1; return i; };
  let nextSolid = (i) => skipWs(text, i);
  const buildTables = () => {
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
    nextSpecial = (i) => special[i];
    nextClose = (i) => close[i];
    nextSolid = (i) => solid[i];
  };
  // Where the text after the block name, starting at c, continues.
  const tail = (c) => {
    if (c === n) return { close: -1, actionAt: n };
    if (text[c] === ':') return { close: -1, actionAt: nextSolid(c + 1) };
    const d = nextClose(c + 1);
    if (d >= n) return null;
    const f = nextSolid(d + 1);
    if (f !== n && text[f] !== ':') return null;
    return { close: d, actionAt: f === n ? n : nextSolid(f + 1) };
  };
  const fits = (a) => {
    checks += 1;
    if (checks === 3) buildTables();
    if (a >= n) return false;
    const c = nextSpecial(a);
    return c !== a && tail(c) !== null;
  };
  const parts = (a) => {
    const c = nextSpecial(a);
    const t = tail(c);
    const calls = t.close < 0 ? [] : text.slice(c + 1, t.close).split(',').map((s) => s.trim()).filter(Boolean);
    return { block: text.slice(a, c).trim(), calls, action: text.slice(t.actionAt) };
  };
  return { fits, parts };
}

// The reader's notes on lines it cannot use while sorting a text into
// sections, said in the format's words. Each such line is kept as written
// (by the record of its section, or the project); a note names that keeper
// as `keptIn`.

import { KNOWN_KEYS, isWs } from './text.js';

/** @import { Step, Project } from '../model/records.js' */
/** @import { LineRecord, ReadReport } from './read-report.js' */

/**
 * What the notes read of a section being read (a node's or a flow's): its
 * kind (a SectionKind of lines.js), its name as its header gives it, and the
 * line of each key line read so far by key (null until noteRepeat is given
 * the first).
 * WHY: the kind is typed as any text, since the reader's flow sections
 * hold theirs as a plain text.
 * @typedef {object} NotedSection
 * @property {string} kind
 * @property {string} name
 * @property {Map<string, number> | null} keyLines
 */

/**
 * A section as the keeper of the line a note is about (a note's `keptIn`).
 * WHY: while the text is read, a section has no record yet; the note names
 * the section, and parseMarkdown swaps it for the section's record once the
 * records are built. The checker is told the note holds the record already.
 * @param {NotedSection} section
 * @returns {LineRecord}
 */
export function sectionKeeper(section) {
  return /** @type {LineRecord} */ (/** @type {unknown} */ (section));
}

/** @type {Record<string, string>} */
const KIND_WORDS = { package: 'Bucket', block: 'Block', capability: 'Capability', flow: 'Flow' };

/**
 * "Block Order": a section as its header names it.
 * @param {Pick<NotedSection, 'kind' | 'name'>} section
 */
export function sectionTitle(section) {
  return `${KIND_WORDS[section.kind]} ${section.name}`;
}

/**
 * A preamble line: a repeated project field, or a line that is none of them
 * (kept as written by `project`). `seen` holds the line of each field so far.
 * @param {ReadReport} report
 * @param {Map<string, number>} seen
 * @param {string | null} field
 * @param {string} line
 * @param {number} lineNo
 * @param {Project} project
 */
export function notePreamble(report, seen, field, line, lineNo, project) {
  if (field) {
    repeated(report, seen, field === 'title' ? 'the title' : `"${field}:"`, field, lineNo, project);
  } else if (line.trim() !== '') {
    report.error(lineNo, 'line ignored: before the first section only the title ("# …"), "description:" and "notes:" are read', { keptIn: project });
  }
}

/**
 * A note line that replaces the note an earlier line gave the same step:
 * the one at `at` of a flow whose note lines so far (0 for none) are `noteLines`.
 * ASSUMES: a flow section read for a report holds its note lines (the
 * reader makes the list only then).
 * @param {ReadReport} report
 * @param {number[] | null} noteLines
 * @param {number} at
 * @param {number} lineNo
 * @param {Step} step
 */
export function noteStepNote(report, noteLines, at, lineNo, step) {
  const lines = /** @type {number[]} */ (noteLines);
  if (lines[at]) {
    report.warning(lines[at], `note ignored: the note on line ${lineNo} replaces it (a step keeps one note)`, { keptIn: step });
  }
  lines[at] = lineNo;
}

/**
 * A line starting with "-" that is no list item.
 * @param {ReadReport} report
 * @param {string} line
 * @param {number} lineNo
 * @param {NotedSection} section
 */
export function noteNoItem(report, line, lineNo, section) {
  if (line.length === 2 && isWs(line, 1)) {
    report.warning(lineNo, 'empty list item ignored', { keptIn: sectionKeeper(section) });
  } else {
    report.error(lineNo, 'line ignored: a list item is "- " and its text', { keptIn: sectionKeeper(section) });
  }
}

// The keys a flow section reads.
export const FLOW_KEY_LIST = ['color', 'description', 'steps'];
// The keys a node section reads.
export const NODE_KEY_LIST = [...KNOWN_KEYS, 'props', 'methods'];

/**
 * A key line that gives a key again: the line that gave it before is kept.
 * @param {ReadReport} report
 * @param {NotedSection} section
 * @param {string} key
 * @param {number} lineNo
 */
export function noteRepeat(report, section, key, lineNo) {
  section.keyLines ??= new Map();
  repeated(report, section.keyLines, `"${key}:"`, key, lineNo, sectionKeeper(section));
}

/**
 * The known key a key the format does not know resembles: the same but for
 * case, or one or two letters apart (added, left out, changed or swapped);
 * null when there is none. `known` lists the keys in question.
 * @param {string} key
 * @param {readonly string[]} [known]
 * @returns {string | null}
 */
export function resembledKey(key, known = NODE_KEY_LIST) {
  let cache = resemblance.get(known);
  if (!cache) resemblance.set(known, cache = new Map());
  let found = cache.get(key);
  if (found !== undefined) return found;
  found = null;
  const lower = key.toLowerCase();
  // WHY: a key of one or two letters is two letters from every short key.
  if (lower.length >= 3) {
    for (const k of known) {
      if (k === key) {
        found = null;
        break;
      }
      if (found === null && (lower === k || editDistance(lower, k, 2) <= 2)) found = k;
    }
  }
  cache.set(key, found);
  return found;
}
/** @type {Map<readonly string[], Map<string, string | null>>} the answers so far, by key list and key */
const resemblance = new Map();

/**
 * "; did you mean `extends:`?" after a key like a known one, or "".
 * @param {string} key
 * @param {readonly string[]} [known]
 */
export function didYouMean(key, known) {
  const like = resembledKey(key, known);
  return like ? `; did you mean \`${like}:\`?` : '';
}

// The number of letters to add, leave out, change or swap next to each
// other to make one text the other; anything above `most` answers most + 1.
/**
 * @param {string} a
 * @param {string} b
 * @param {number} most
 */
function editDistance(a, b, most) {
  if (Math.abs(a.length - b.length) > most) return most + 1;
  /** @type {number[] | null} */
  let before = null;
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i += 1) {
    const row = [i];
    let low = i;
    for (let j = 1; j <= b.length; j += 1) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      let d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost);
      if (before && i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) d = Math.min(d, before[j - 2] + 1);
      row.push(d);
      low = Math.min(low, d);
    }
    if (low > most) return most + 1;
    before = prev;
    prev = row;
  }
  return prev[b.length];
}

/**
 * A line in a section that no rule reads: the one from `start` up to `stop`
 * in text, whose first non-blank character is at `solid`.
 * @param {ReadReport} report
 * @param {string} text
 * @param {number} start
 * @param {number} solid
 * @param {number} stop
 * @param {NotedSection} section
 * @param {number} lineNo
 */
export function noteIgnoredLine(report, text, start, solid, stop, section, lineNo) {
  const c = text[solid];
  const keptIn = { keptIn: sectionKeeper(section) };
  if (c === '-' && isWs(text, solid + 1)) {
    report.error(lineNo, 'line ignored: list items start with "- " at the very start of the line, without indent', keptIn);
  } else if (c === '>') {
    report.error(lineNo, 'line ignored: a "> " note belongs under a step line of a flow', keptIn);
  } else if (solid > start && KNOWN_KEYS.has(leadingKey(text, solid, stop))) {
    report.error(lineNo, 'line ignored: a key starts at the very start of the line, without indent', keptIn);
  } else {
    report.error(lineNo, `line ignored: ${sectionTitle(section)} reads only keys ("name: value"), list items ("- …") and blank lines`, keptIn);
  }
}

/**
 * @param {string} text
 * @param {number} from
 * @param {number} stop
 */
function leadingKey(text, from, stop) {
  const colon = text.indexOf(':', from);
  return colon > from && colon < stop ? text.slice(from, colon) : '';
}

// Notes a field given again: the earlier line is kept as written by `keptIn`.
/**
 * @param {ReadReport} report
 * @param {Map<string, number>} seen
 * @param {string} what
 * @param {string} key
 * @param {number} lineNo
 * @param {LineRecord} keptIn
 */
function repeated(report, seen, what, key, lineNo, keptIn) {
  const earlier = seen.get(key);
  if (earlier !== undefined) {
    report.warning(earlier, `line ignored: ${what} is given again on line ${lineNo}, and the last one counts`, { keptIn });
  }
  seen.set(key, lineNo);
}

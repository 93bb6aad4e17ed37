// The reader's notes on lines it ignores or drops while sorting a text into
// sections: what each rule of the format lost, said in the format's words.

import { KNOWN_KEYS, isWs } from './text.js';

const KIND_WORDS = { package: 'Bucket', block: 'Block', capability: 'Capability', flow: 'Flow' };

/** "Block Order": a section as its header names it. */
export function sectionTitle(section) {
  return `${KIND_WORDS[section.kind]} ${section.name}`;
}

/** A preamble line: a repeated project field, or a line that is none of them. */
export function notePreamble(report, seen, field, line, lineNo) {
  if (field) {
    repeated(report, seen, field === 'title' ? 'the title' : `"${field}:"`, field, lineNo);
  } else if (line.trim() !== '') {
    report.error(lineNo, 'line ignored: before the first section only the title ("# …"), "description:" and "notes:" are read');
  }
}

/**
 * A note line that replaces the note an earlier line gave the same step:
 * the one at `at` of a flow whose note lines so far (0 for none) are `noteLines`.
 */
export function noteStepNote(report, noteLines, at, lineNo) {
  if (noteLines[at]) {
    report.warning(noteLines[at], `note dropped: the note on line ${lineNo} replaces it (a step keeps one note)`, { dropped: true });
  }
  noteLines[at] = lineNo;
}

/** A line starting with "-" that is no list item. */
export function noteNoItem(report, line, lineNo) {
  if (line.length === 2 && isWs(line, 1)) {
    report.warning(lineNo, 'empty list item dropped', { dropped: true });
  } else {
    report.error(lineNo, 'line ignored: a list item is "- " and its text');
  }
}

// Keys that a section kind does not read, by kind.
const UNUSED_KEYS = {
  package: new Set(['bucket', 'package', 'extends', 'implements']),
  capability: new Set(['extends', 'implements']),
  block: new Set(),
};
const FLOW_KEYS = new Set(['color', 'description', 'steps']);
const LIST_OPENERS = new Set(['props', 'methods', 'steps']);

/** A key line: a key the section does not read, a repeated key, text after a list opener. */
export function noteKey(report, section, key, value, lineNo) {
  const opener = section.kind === 'flow' ? key === 'steps' : key === 'props' || key === 'methods';
  if (opener) {
    if (value.trim() !== '') report.error(lineNo, `text dropped: "${key}:" opens a list, and its items go on the lines below`);
    return;
  }
  const unused = section.kind === 'flow' ? !FLOW_KEYS.has(key) : UNUSED_KEYS[section.kind].has(key);
  if (unused) {
    report.error(lineNo, `line dropped: ${sectionTitle(section)} has no "${key}:"`);
    return;
  }
  // WHY: a node keeps every key it does not know as an extra, so only the
  // repeats of a key lose a value; a list opener in the wrong kind of
  // section shows in the items it drops.
  if (section.kind !== 'flow' && LIST_OPENERS.has(key)) return;
  section.keyLines ??= new Map();
  repeated(report, section.keyLines, `"${key}:"`, key, lineNo);
}

/** A line in a section that no rule reads. */
export function noteIgnoredLine(report, text, start, solid, stop, section, lineNo) {
  const c = text[solid];
  if (c === '-' && isWs(text, solid + 1)) {
    report.error(lineNo, 'line ignored: list items start with "- " at the very start of the line, without indent');
  } else if (c === '>') {
    report.error(lineNo, 'line ignored: a "> " note belongs under a step line of a flow');
  } else if (solid > start && KNOWN_KEYS.has(leadingKey(text, solid, stop))) {
    report.error(lineNo, 'line ignored: a key starts at the very start of the line, without indent');
  } else {
    report.error(lineNo, `line ignored: ${sectionTitle(section)} reads only keys ("name: value"), list items ("- …") and blank lines`);
  }
}

function leadingKey(text, from, stop) {
  const colon = text.indexOf(':', from);
  return colon > from && colon < stop ? text.slice(from, colon) : '';
}

// Notes a field given again: the earlier line's value is lost.
function repeated(report, seen, what, key, lineNo) {
  const earlier = seen.get(key);
  if (earlier !== undefined) {
    report.warning(earlier, `line dropped: ${what} is given again on line ${lineNo}, and the last one counts`, { dropped: true });
  }
  seen.set(key, lineNo);
}

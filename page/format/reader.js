// The document reader: turns a markdown text written by the editor, a person
// or the assistant into a new document beside the current one. It rejects
// nothing: what it cannot use it drops, and it never throws.

import { newId, NATIVE_TYPES, FLOW_COLORS, PKG_COLORS, methodNameOf } from '../model/index.js';
import { findConflictBlocks, blankConflictLines, conflictEntries } from './conflict-blocks.js';
import { UNTITLED } from './text.js';
import {
  KNOWN_KEYS, isIdentStartCode, isIdentPartCode, isWs, skipWs, skipWsTo, trimmedSlice, sharedSlice,
} from './text.js';
import {
  sectionHeader, itemStart, itemEnd, keyEndAt, propItem, refTypeText, stepAt, callList,
} from './lines.js';
import {
  PackageRecord, CapabilityRecord, BlockRecord, PropRecord, StepRecord, CallRecord, ImplementationRecord,
} from './records.js';
import {
  sectionTitle, notePreamble, noteStepNote, noteNoItem, noteRepeat, noteIgnoredLine, didYouMean, resembledKey, FLOW_KEY_LIST,
} from './read-notes.js';

/** @import { Doc, Capability, Step, Flow, Project } from '../model/records.js' */

/** The first "number, number" pair of a position value, or null. */
export function parsePosition(s) {
  if (s == null || s === '') return null;
  const text = String(s);
  return positionAt(text, 0, text.length);
}

// The first "number, number" pair in text from `from` up to `to`, or null.
function positionAt(text, from, to) {
  // WHY: a hand-written scan instead of a pattern with optional parts, so a
  // long value of digits and commas is read in linear time.
  let i = from;
  while (i < to) {
    const xEnd = numberEnd(text, i, to);
    if (xEnd < 0) {
      i += 1;
      continue;
    }
    const j = skipWsTo(text, xEnd, to);
    if (j < to && text.charCodeAt(j) === 44) { // ","
      const yAt = skipWsTo(text, j + 1, to);
      const yEnd = numberEnd(text, yAt, to);
      if (yEnd >= 0) {
        const x = numberValue(text, i, xEnd);
        const y = numberValue(text, yAt, yEnd);
        // WHY: a number of hundreds of digits overflows to Infinity, which no
        // canvas can show; such a pair counts as no usable position.
        return Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
      }
    }
    // WHY: a number starting inside this one's digits ends where it ends
    // and fails the same way; one starting after its "." may run on into a
    // fraction of its own (1.5.5 holds 5.5), so the scan resumes there.
    i = fractionStart(text, i, xEnd) ?? xEnd;
  }
  return null;
}

// The value of the number from i to end, as numberEnd found it.
// WHY: a whole number of up to 15 digits, which every position the editor
// writes holds, is worked out without cutting it out; its value is exact.
function numberValue(s, i, end) {
  let j = i;
  const negative = s.charCodeAt(j) === 45; // "-"
  if (negative) j += 1;
  if (end - j > 15) return Number(s.slice(i, end));
  let value = 0;
  for (; j < end; j += 1) {
    const c = s.charCodeAt(j);
    if (c === 46) return Number(s.slice(i, end)); // "."
    value = value * 10 + (c - 48);
  }
  return negative ? -value : value;
}

// Where the fraction digits of the number from i to end begin, or null.
function fractionStart(s, i, end) {
  const dot = s.indexOf('.', i);
  return dot >= 0 && dot < end ? dot + 1 : null;
}

// The end of the number at i, or -1: an optional "-", digits, optionally "."
// and digits, taken as long as possible (a "." without digits after it is
// not part of the number).
function numberEnd(s, i, to) {
  let j = i;
  if (j < to && s.charCodeAt(j) === 45) j += 1; // "-"
  const digitsFrom = j;
  while (j < to && isDigitCode(s.charCodeAt(j))) j += 1;
  if (j === digitsFrom) return -1;
  if (j + 1 < to && s.charCodeAt(j) === 46 && isDigitCode(s.charCodeAt(j + 1))) { // "."
    j += 1;
    while (j < to && isDigitCode(s.charCodeAt(j))) j += 1;
  }
  return j;
}

function isDigitCode(c) {
  return c >= 48 && c <= 57;
}

/**
 * A new document read from the text; takes fresh ids, never touches `state`.
 * Lines the reader cannot use are kept with the record of the section they
 * stand in (see keptLines in the writer), and names that resolve to nothing
 * are kept on the record that gives them, so that writing the document
 * back loses no line.
 * Options, each telling more beside the same document:
 *   report    a ReadReport: what the reader ignored or could not resolve,
 *             and the line of each record
 *   unplaced  a list that receives {kind, id} of every node the text gave no
 *             usable position (those on the fallback grid, and the home
 *             bucket when the text has no bucket), in the order of the
 *             document's lists
 * @param {string} text
 * @param {{report?: import('./read-report.js').ReadReport | null, unplaced?: object[] | null}} [options]
 */
export function parseMarkdown(text, { report = null, unplaced = null } = {}) {
  const source = String(text ?? '');
  // WHY: ours of each conflict block is read like any other lines; the
  // markers and theirs are kept aside (see conflict-blocks.js).
  const blocks = findConflictBlocks(source);
  const sections = classify(blankConflictLines(source, blocks), report);
  const doc = build(sections, report, unplaced);
  if (blocks.length) keepConflicts(doc, blocks, sections, report);
  if (report) {
    report.text = source;
    // WHY: a note on a kept line is made while the line is read, before its
    // section has a record; it concerns the record that keeps the line.
    for (const d of report.diagnostics) {
      if (!d.keptIn) continue;
      if (d.keptIn instanceof NodeSection || d.keptIn instanceof FlowSection) d.keptIn = d.keptIn.rec;
      if (d.keptIn) d.keptIn = report.keptMoved.get(d.keptIn) ?? d.keptIn;
      d.record = d.keptIn;
    }
  }
  return doc;
}

// Puts the conflict blocks on the document and reports each as an error.
/** @param {Doc} doc */
function keepConflicts(doc, blocks, sections, report) {
  const owners = [...sections.nodes, ...sections.flows].sort((a, b) => a.line - b.line);
  const entries = conflictEntries(blocks, owners);
  doc.project.conflicts = entries;
  if (!report) return;
  for (const c of entries) {
    const who = c.kind === 'project' ? 'the title and description'
      : c.id ? `${c.kind === 'package' ? 'bucket' : c.kind} ${owners.find((s) => s.rec?.id === c.id)?.name ?? ''}`
        : 'a section ours does not have';
    report.error(c.line, `unresolved merge conflict about ${who}: the lines up to "=======" (ours) are read, theirs below it are kept until the conflict is resolved`);
  }
}

// The project fields a preamble line may give, in the order the writer writes them.
const PROJECT_FIELDS = ['title', 'description', 'notes'];

// Pass 1: sort the lines into the project fields and the sections.
function classify(text, report) {
  const project = { title: '', description: '', notes: '' };
  // The preamble's kept lines: those no field takes, and the earlier lines
  // of a field given again (by field, so they are written in the writer's
  // order of the fields).
  const pre = { lines: { title: null, description: null, notes: null }, repeats: null, kept: null };
  const nodes = [];
  const flows = [];
  /** @type {FlowSection | NodeSection | null} */
  let section = null;
  let list = null;
  // The line of each project field read so far, for the report.
  const projectLines = report ? new Map() : null;
  const items = new Gathered();
  // Every prop that names a type to resolve, for all blocks in file order:
  // the prop, the name and its line, three entries each.
  // WHY: one list for the whole text instead of one per block.
  const refs = [];
  const n = text.length;
  let lineNo = 0;
  // WHY: the lines are found one at a time instead of split into an array
  // first, and the common lines (keys, blanks, notes) are read where they
  // stand in the text; only the rarer ones are cut out as strings.
  for (let start = 0, end; start <= n; start = end + 1) {
    end = text.indexOf('\n', start);
    if (end < 0) end = n;
    lineNo += 1;
    const stop = end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end;
    const first = start < stop ? text.charCodeAt(start) : NaN;
    // WHY: every rule but the note line is told by the first character, so
    // each line is tried against the one rule that can apply.
    if (first === 35) { // "#"
      const header = sectionHeader(text, start, stop);
      if (header) {
        if (section) endSection(section, items, refs);
        section = header.kind === 'flow'
          ? new FlowSection(header.name, lineNo, start, report)
          : new NodeSection(header.kind, header.name, lineNo, start, report);
        (header.kind === 'flow' ? flows : nodes).push(section);
        list = null;
      } else if (!section) {
        preambleLine(project, pre, text.slice(start, stop), lineNo, report, projectLines);
      } else {
        keep(section, text, start, stop);
        if (report) {
          report.error(lineNo, `heading ignored: sections are "## Bucket:", "## Capability:", "## Block:" and "## Flow:", so the lines below still belong to ${sectionTitle(section)}`, { keptIn: section });
        }
      }
      continue;
    }
    if (!section) {
      preambleLine(project, pre, text.slice(start, stop), lineNo, report, projectLines);
      continue;
    }
    const solid = skipWsTo(text, start, stop);
    // A note line of a flow: blanks, ">", the note (trimmed) of the last step.
    if (section.kind === 'flow' && solid < stop && text.charCodeAt(solid) === 62) { // ">"
      const last = items.count - 1;
      if (last >= 0) {
        items.noteStep(last, text, start, stop);
        if (report) noteStepNote(report, /** @type {FlowSection} */ (section).noteLines, last, lineNo, items.list[last]);
        items.list[last].notes = trimmedSlice(text, solid + 1, stop);
      } else {
        keep(section, text, start, stop);
        if (report) report.error(lineNo, 'note ignored: no step line comes before it', { keptIn: section });
      }
      continue;
    }
    if (first === 45) { // "-"
      const from = itemStart(text, start, stop);
      if (from >= 0) {
        listItem(section, list, text, start, from, itemEnd(text, from, stop), stop, lineNo, items, refs, report);
      } else {
        keep(section, text, start, stop);
        if (report) noteNoItem(report, text.slice(start, stop), lineNo, section);
      }
      continue;
    }
    const keyEnd = keyEndAt(text, start, stop);
    if (keyEnd >= 0) {
      const key = keyText(text, start, keyEnd);
      list = keyLine(section, key, text, start, skipWsTo(text, keyEnd + 1, stop), stop, lineNo, report);
    } else if (solid === stop) {
      list = null;
      closeKeptList(section);
    } else {
      keep(section, text, start, stop);
      if (report) noteIgnoredLine(report, text, start, solid, stop, section, lineNo);
    }
  }
  if (section) endSection(section, items, refs);
  keptPreamble(project, pre);
  return { text, project, nodes, flows, refs };
}

// The items of the section being read: its props, methods or steps (the
// step records; where the token, parent, block name and calls text of each
// lie in the text goes to `raw`, RAW_STEP entries a step). Copied out when
// the section ends.
// WHY: a list grown item by item keeps room for 16, or half again what it
// holds, and leaves a copy behind each time it grows; these lists grow once
// per text, and each copy has just the room it needs.
class Gathered {
  constructor() {
    this.list = [];
    // WHY: numbers only, held outside the garbage-collected heap, which
    // thus never copies them.
    // ASSUMES: a text shorter than 2^31 characters (a JavaScript string is).
    this.raw = new Int32Array(64 * RAW_STEP);
    this.count = 0;
  }

  add(item) {
    this.list[this.count] = item;
    this.count += 1;
  }

  // The step read from the item at `from` of the line from `start` up to
  // `stop`, whose parts lie where `at` says.
  /** @param {Step} step */
  addStep(step, start, from, stop, at) {
    const r = RAW_STEP * this.count;
    if (r + RAW_STEP > this.raw.length) {
      const grown = new Int32Array(2 * this.raw.length);
      grown.set(this.raw);
      this.raw = grown;
    }
    const { raw } = this;
    raw[r] = from;
    raw[r + 1] = from + at.tokenEnd;
    raw[r + 2] = at.parentFrom < 0 ? -1 : from + at.parentFrom;
    raw[r + 3] = at.parentFrom < 0 ? -1 : from + at.parentTo;
    raw[r + 4] = from + at.blockFrom;
    raw[r + 5] = from + at.blockTo;
    raw[r + 6] = at.callsFrom < 0 ? -1 : from + at.callsFrom;
    raw[r + 7] = at.callsFrom < 0 ? -1 : from + at.callsTo;
    raw[r + 8] = start;
    raw[r + 9] = stop;
    raw[r + 10] = -1;
    raw[r + 11] = -1;
    this.add(step);
  }

  // The note line from `start` up to `stop` of the step at `at`; a note it
  // replaces is kept with the step, as written.
  noteStep(at, text, start, stop) {
    const r = RAW_STEP * at;
    const { raw } = this;
    if (raw[r + 10] >= 0) (this.list[at].kept ??= []).push(text.slice(raw[r + 10], raw[r + 11]));
    raw[r + 10] = start;
    raw[r + 11] = stop;
  }

  /** The items gathered, as a list of their own; the next section starts empty. */
  take() {
    const items = this.list.slice(0, this.count);
    this.count = 0;
    return items;
  }
}

// Gives a section that ends the items read for it.
function endSection(section, items, refs) {
  closeKeptList(section);
  if (section.repeats) keepRepeats(section);
  if (section.kind === 'flow') {
    section.raw = items.raw.slice(0, RAW_STEP * items.count);
    section.steps = items.take();
  } else if (section.kind === 'block') {
    section.props = items.take();
    section.refsEnd = refs.length;
  } else if (section.kind === 'capability') {
    section.methods = items.take();
  } else {
    items.take();
  }
}

/**
 * Reads a preamble line: a project field, or a line kept as written.
 * @param {Project} project
 */
function preambleLine(project, pre, line, lineNo, report, projectLines) {
  /** @type {string | null} */
  let field = null;
  let value = '';
  if (line[0] === '#' && isWs(line, 1)) {
    field = 'title';
    value = line.slice(1).trim();
    // WHY: the writer gives a design without a title the placeholder's text;
    // read back, it is no title again, so it never becomes one by a save.
    if (value === UNTITLED) value = '';
  } else {
    for (const key of ['description', 'notes']) {
      if (line.startsWith(`${key}:`)) {
        field = key;
        value = line.slice(skipWs(line, key.length + 1));
        break;
      }
    }
  }
  if (field) {
    const earlier = pre.lines[field];
    if (earlier !== null) (pre.repeats ??= { title: [], description: [], notes: [] })[field].push(earlier);
    pre.lines[field] = line;
    project[field] = value;
  } else if (line.trim() !== '') {
    (pre.kept ??= []).push(line);
  }
  if (report) notePreamble(report, projectLines, field, line, lineNo, project);
}

// Gives the project the preamble's kept lines: `keptHead` (the earlier lines
// of fields given again), written before the title, and `kept` (lines no
// field takes), written after the fields.
/** @param {Project} project */
function keptPreamble(project, pre) {
  if (pre.repeats) project.keptHead = PROJECT_FIELDS.flatMap((f) => pre.repeats[f]);
  if (pre.kept) project.kept = pre.kept;
}

// Keeps the line from `start` up to `stop` with its section, as written.
function keep(section, text, start, stop) {
  (section.kept ??= []).push(text.slice(start, stop));
}

// A list that a kept line opened ends here: a blank line goes with the kept
// lines, so that they are read the same way when written back together.
function closeKeptList(section) {
  if (!section.keptOpen) return;
  section.kept.push('');
  section.keptOpen = false;
}

// The line of the key whose value the line at `lineStart` gave before: kept,
// and placed among the kept lines in the order the writer writes the keys.
// WHY: written back before the keys, the earlier value stays the earlier one.
function keepRepeat(section, rank, text, lineStart) {
  (section.repeats ??= []).push(rank, text.slice(lineStart, lineEndAt(text, lineStart)));
}

function keepRepeats(section) {
  const pairs = [];
  for (let i = 0; i < section.repeats.length; i += 2) pairs.push([section.repeats[i], section.repeats[i + 1]]);
  pairs.sort((a, b) => a[0] - b[0]);
  section.kept ??= [];
  for (const [, line] of pairs) section.kept.push(line);
  section.repeats = null;
}

// The end of the line starting at `start`, without its carriage return.
function lineEndAt(text, start) {
  let end = text.indexOf('\n', start);
  if (end < 0) end = text.length;
  return end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end;
}

// Reads the list item held in text from `from` up to `to` of the line from
// `start` up to `stop`: a step, prop or method goes to the items of the
// section; an item no list of the section takes is kept as written.
function listItem(section, list, text, start, from, to, stop, lineNo, items, refs, report) {
  if (list === 'steps') {
    const item = text.slice(from, to);
    const at = stepAt(item);
    if (at) {
      // The step record, with its id, block, parent and calls still to be
      // filled in when the flow is built.
      items.addStep(new StepRecord(item.slice(at.actionAt)), start, from, stop, at);
      if (report) {
        section.lines.push(lineNo);
        section.noteLines.push(0);
      }
    } else {
      // WHY: kept in its list, where it reads the same way again.
      section.badSteps.push(start, text.slice(start, stop));
      if (report) report.error(lineNo, 'step ignored: a step line reads "- label [< label] @ Block [Capability.method, …]: action"', { keptIn: section });
    }
    return;
  }
  if (list === 'props' && section.kind === 'block') {
    // WHY: the prop record is made at once, so the item's text need not be
    // kept until the records are built.
    if (report) section.propLines.push(lineNo);
    items.add(readProp(text, from, to, refs, lineNo));
    return;
  }
  if (list === 'methods' && section.kind === 'capability') {
    items.add(trimmedSlice(text, from, to));
    return;
  }
  keep(section, text, start, stop);
  if (!report) return;
  if (list === 'props') {
    report.error(lineNo, `prop ignored: only a block has props, not ${sectionTitle(section)}`, { keptIn: section });
  } else if (list === 'methods') {
    report.error(lineNo, `method ignored: only a capability has methods, not ${sectionTitle(section)}`, { keptIn: section });
  } else {
    report.error(lineNo, 'list item ignored: no "props:", "methods:" or "steps:" list is open here (a blank line or another key ends a list)', { keptIn: section });
  }
}
// Where a step's parts lie in the text, by the step's place in its flow:
// the token from [0] to [1], the parent from [2] to [3] (-1 for none), the
// block name from [4] to [5], the calls text from [6] to [7] (-1 for none),
// its line from [8] to [9], its note line from [10] to [11] (-1 for none).
// WHY: the parts are cut out only when the flow is built; kept as texts until
// then, the parts of thousands of steps would be copied again and again by
// the garbage collector while the rest of the text is read.
const RAW_STEP = 12;

// The keys the reader looks for, as shared texts.
const KEY_WORDS = ['props', 'methods', 'steps', 'color', ...KNOWN_KEYS];

// The key of a key line: one of KEY_WORDS when it is one, else cut out.
// WHY: almost every key line holds a known key.
function keyText(text, start, end) {
  return sharedSlice(text, start, end, KEY_WORDS);
}

// The place of each key among those the writer writes, for the earlier
// lines of keys given again (an extra's place follows, by its order).
const KEY_RANK = {
  bucket: 0, package: 1, extends: 2, implements: 3, position: 4, description: 5, notes: 6, color: 0,
};
const EXTRAS_RANK = 7;

// Keys that a section kind does not read, by kind.
const UNUSED_KEYS = {
  package: new Set(['bucket', 'package', 'extends', 'implements']),
  capability: new Set(['extends', 'implements']),
  block: new Set(),
};

// A flow section being read. Its keys hold the start of the line that gave
// them (-1 for none); its steps are read into `steps` (the records) and
// `raw` (see RAW_STEP) when the section ends; the step lines no step is read
// from go to `badSteps` (where each starts, and its text). `lines` and
// `noteLines` (0 for none) are filled only for a report; `rec` is the flow
// once it is built.
class FlowSection {
  constructor(name, line, start, report) {
    this.kind = 'flow';
    this.name = name;
    this.line = line;
    this.start = start;
    this.color = -1;
    this.description = -1;
    this.steps = null;
    this.raw = null;
    this.badSteps = [];
    this.lines = report ? [] : null;
    this.noteLines = report ? [] : null;
    this.keyLines = null;
    this.kept = null;
    this.keptOpen = false;
    this.repeats = null;
    this.rec = null;
  }
}

// A node section being read. The keys the records use get a slot each (the
// last line of a key wins), holding where that line starts in the text
// (-1 for none): see valueAt; other keys go to its extras in file order,
// each holding where its last line starts until the records are built.
// WHY: slots instead of a table of keys per section spare thousands of
// short-lived tables on a large design; offsets instead of texts spare the
// garbage collector thousands of texts to copy while the rest is read.
// `props` and `methods` are set when the section ends; `refsEnd` is where
// a block's entries in the list of props to resolve end. `keyLines` and
// `propLines` are filled only for a report; `kept` holds the lines kept as
// written, `keptOpen` whether a kept line opened the list now open.
// WHY: made with `new`, so that V8 keeps them young (see records.js); they
// are thrown away when the records are built.
class NodeSection {
  constructor(kind, name, line, start, report) {
    this.kind = kind;
    this.name = name;
    this.line = line;
    this.start = start;
    this.props = null;
    this.refsEnd = 0;
    this.methods = null;
    this.extras = new Map();
    this.position = -1;
    this.x = 0;
    this.y = 0;
    this.description = -1;
    this.notes = -1;
    this.bucket = -1;
    this.package = -1;
    this.color = -1;
    this.extends = -1;
    this.implements = -1;
    this.keyLines = null;
    this.propLines = kind === 'block' && report ? [] : null;
    this.kept = null;
    this.keptOpen = false;
    this.repeats = null;
    this.rec = null;
  }
}

// Reads one key line of a section, the line from `start` up to `stop` whose
// value starts at `at`; answers the list that is open after it.
function keyLine(section, key, text, start, at, stop, lineNo, report) {
  // WHY: any key line ends the list open before it.
  closeKeptList(section);
  if (section.kind === 'flow') {
    if (key === 'steps') {
      if (at < stop) keptOpener(section, key, text, start, stop, lineNo, report);
      return 'steps';
    }
    if (key === 'color' || key === 'description') {
      setKey(section, key, KEY_RANK[key], text, start, lineNo, report);
      return null;
    }
    keep(section, text, start, stop);
    if (report) report.error(lineNo, `line ignored: ${sectionTitle(section)} has no "${key}:"${didYouMean(key, FLOW_KEY_LIST)}`, { keptIn: section });
    return null;
  }
  if (key === 'props' || key === 'methods') {
    const own = key === 'props' ? section.kind === 'block' : section.kind === 'capability';
    // WHY: a list the section has no use for is kept with its items, so
    // that they are read as its items again.
    if (!own || at < stop) keptOpener(section, key, text, start, stop, lineNo, report);
    return key;
  }
  // WHY: a bucket's colour is one of its fields; on a block or capability
  // "color:" stays an extra like any key the format does not know.
  if (key === 'color' && section.kind === 'package') {
    setKey(section, key, KEY_RANK[key], text, start, lineNo, report);
    return null;
  }
  if (UNUSED_KEYS[section.kind].has(key)) {
    keep(section, text, start, stop);
    if (report) report.error(lineNo, `line ignored: ${sectionTitle(section)} has no "${key}:"`, { keptIn: section });
    return null;
  }
  if (key === 'position') {
    const pos = positionAt(text, at, stop);
    if (!pos) {
      keep(section, text, start, stop);
      if (report) report.warning(lineNo, 'position ignored: it holds no "x, y" pair of numbers', { keptIn: section });
      return null;
    }
    section.x = pos.x;
    section.y = pos.y;
  }
  if (KNOWN_KEYS.has(key)) {
    setKey(section, key, KEY_RANK[key], text, start, lineNo, report);
    return null;
  }
  const earlier = section.extras.get(key);
  if (earlier !== undefined) {
    keepRepeat(section, EXTRAS_RANK + [...section.extras.keys()].indexOf(key), text, earlier);
  }
  // WHY: the first line of a key fixes its place among the extras.
  section.extras.set(key, start);
  if (report) noteRepeat(report, section, key, lineNo);
  return null;
}

// Sets a key's slot to the line at `start`; the line it held before is kept.
function setKey(section, key, rank, text, start, lineNo, report) {
  if (section[key] >= 0) keepRepeat(section, rank, text, section[key]);
  section[key] = start;
  if (report) noteRepeat(report, section, key, lineNo);
}

// A list opener kept as written (a list the section does not have, or text
// after the opener): the items below it are read as its items.
function keptOpener(section, key, text, start, stop, lineNo, report) {
  keep(section, text, start, stop);
  section.keptOpen = true;
  if (report && skipWsTo(text, text.indexOf(':', start) + 1, stop) < stop) {
    report.error(lineNo, `text ignored: "${key}:" opens a list, and its items go on the lines below`, { keptIn: section });
  }
}

// The value of the key line starting at `start` (it runs to the end of its
// line, trailing blanks kept), or undefined for -1.
// WHY: these values are cut out only when the records are built; kept as
// texts until then, the garbage collector would copy thousands of them while
// the rest of a large design is read.
function valueAt(text, start) {
  if (start < 0) return undefined;
  const end = lineEndAt(text, start);
  return text.slice(skipWsTo(text, text.indexOf(':', start) + 1, end), end);
}

// Pass 2: make the records, then resolve every name.
function build({ text, project, nodes, flows, refs }, report, unplaced) {
  /** @type {import('../model/records.js').Doc} */
  const doc = { project, packages: [], blocks: [], capabilities: [], implementations: [], flows: [] };
  const byName = { block: new Map(), capability: new Map(), package: new Map(), methodNames: new Map() };
  let fallback = 0;
  // The records on the fallback grid, by kind, in document order.
  /** @type {Record<string, import('../model/records.js').Card[]>} */
  const placedNowhere = { package: [], capability: [], block: [] };

  for (let k = 0; k < nodes.length; k += 1) {
    const sec = nodes[k];
    let { x, y } = sec;
    const onGrid = sec.position < 0;
    if (onGrid) {
      x = 80 + 240 * (fallback % 4);
      y = 80 + 220 * Math.floor(fallback / 4);
      fallback += 1;
    }
    const { name, extras } = sec;
    // WHY: an extra holds where its line starts until now (see NodeSection);
    // setting a key again keeps its place in the map.
    // WHY: forEach, since iterating the entries would make a pair per extra.
    if (extras.size) extras.forEach((start, key) => extras.set(key, valueAt(text, start)));
    const description = valueAt(text, sec.description) ?? '';
    const notes = valueAt(text, sec.notes) ?? '';
    let rec;
    if (sec.kind === 'package') {
      // A bucket without a colour gets the palette entry of its place among the buckets.
      const color = valueAt(text, sec.color)?.trim() || PKG_COLORS[doc.packages.length % PKG_COLORS.length];
      rec = new PackageRecord(newId('p'), name, x, y, color, description, notes, extras);
      doc.packages.push(rec);
    } else if (sec.kind === 'capability') {
      rec = new CapabilityRecord(newId('c'), name, x, y, sec.methods, description, notes, extras);
      doc.capabilities.push(rec);
    } else {
      rec = new BlockRecord(newId('b'), name, x, y, sec.props, description, notes, extras);
      doc.blocks.push(rec);
    }
    if (sec.kept) rec.kept = sec.kept;
    sec.rec = rec;
    byName[sec.kind].set(name, rec);
    if (onGrid) placedNowhere[sec.kind].push(rec);
    if (report) placeRecords(report, sec, rec);
  }
  if (!doc.packages.length) {
    if (report) report.homeAdded = true;
    doc.packages.push({
      id: newId('p'), name: 'Zero', x: 40, y: 40, color: PKG_COLORS[0], description: '', notes: '', extras: new Map(),
    });
    placedNowhere.package.push(doc.packages[0]);
  }
  if (unplaced) {
    for (const kind of ['package', 'block', 'capability']) {
      for (const rec of placedNowhere[kind]) unplaced.push({ kind, id: rec.id });
    }
  }
  const home = doc.packages[0];

  // Every capability is resolved before the first block. A name that
  // resolves to nothing is kept on the record as written (keptBucket,
  // keptExtends, keptImplements, a prop's refName); the check reports it.
  // The entries of refs of the blocks resolved so far.
  let r = 0;
  for (const kind of ['capability', 'block']) {
    for (let k = 0; k < nodes.length; k += 1) {
      const sec = nodes[k];
      if (sec.kind !== kind) continue;
      const { rec } = sec;
      const bucket = valueAt(text, sec.bucket);
      const bucketName = (bucket || valueAt(text, sec.package) || '').trim();
      const pkg = bucketName ? byName.package.get(bucketName) : undefined;
      rec.packageId = (pkg ?? home).id;
      if (bucketName && !pkg) {
        rec.keptBucket = bucketName;
        if (report) {
          report.miss('bucket', rec, bucketName);
          report.placeKey(rec, 'bucket', sec.keyLines.get(bucket ? 'bucket' : 'package'));
        }
      }
      if (kind === 'capability') continue;
      // An "extends:" line with an empty value names a block with an empty name.
      const extendsName = valueAt(text, sec.extends) ?? null;
      const parent = extendsName === null ? undefined : byName.block.get(extendsName.trim());
      if (parent) rec.parentId = parent.id;
      else if (extendsName !== null) {
        rec.keptExtends = extendsName.trim();
        if (report) {
          report.miss('extends', rec, extendsName.trim());
          report.placeKey(rec, 'extends', sec.keyLines.get('extends'));
        }
      }
      if (sec.implements >= 0) implementsOf(doc, valueAt(text, sec.implements), sec, byName, report);
      for (; r < sec.refsEnd; r += 3) {
        const prop = refs[r];
        const ref = refs[r + 1];
        resolveProp(prop, ref, byName);
        if (!prop.refId) {
          prop.refName = ref;
          if (report) report.miss('prop', rec, ref, prop);
        }
      }
    }
  }

  flows.forEach((sec, i) => doc.flows.push(buildFlow(text, sec, i, byName, report)));
  return doc;
}

// The implementation pairs of a block's "implements:" names, in their order.
/** @param {Doc} doc */
function implementsOf(doc, text, sec, byName, report) {
  for (let i = 0; i <= text.length;) {
    let j = text.indexOf(',', i);
    if (j < 0) j = text.length;
    const name = trimmedSlice(text, i, j);
    const cap = name ? byName.capability.get(name) : undefined;
    if (cap) doc.implementations.push(new ImplementationRecord(sec.rec.id, cap.id));
    else if (name) {
      (sec.rec.keptImplements ??= []).push(name);
      if (report) {
        report.miss('implements', sec.rec, name);
        report.placeKey(sec.rec, 'implements', sec.keyLines.get('implements'));
      }
    }
    i = j + 1;
  }
}

// Notes the lines of a node's record and of its props.
function placeRecords(report, sec, rec) {
  report.place(rec, sec.line);
  for (const key of rec.extras.keys()) {
    if (resembledKey(key)) report.placeKey(rec, `extra:${key}`, sec.keyLines?.get(key));
  }
  if (sec.kind === 'block') rec.props.forEach((prop, i) => report.place(prop, sec.propLines[i]));
}

// A prop item as a prop record; when it names a type to resolve, the prop,
// the name and the line go to refs.
function readProp(text, from, to, refs, lineNo) {
  const prop = propItem(text, from, to, newProp);
  const ref = readPropType(prop, prop.type);
  if (ref !== null) refs.push(prop, ref, lineNo);
  return prop;
}

function newProp(name, type) {
  return new PropRecord(name, type);
}

/**
 * Gives a prop (with no reference or element type yet) the type that a type
 * text says: a base type with an element type, a reference type, or the
 * text verbatim. Answers the name the prop is to reference, or null.
 */
export function readPropType(prop, type) {
  prop.type = type;
  const ref = refTypeText(type);
  if (!ref) return null;
  prop.type = ref.type;
  if (ref.type !== 'struct' && NATIVE_TYPES.has(ref.ident)) {
    prop.elem = ref.ident;
    return null;
  }
  return ref.ident;
}

/**
 * The name tables that the reader resolves names with, for a document read
 * already: each name to the last record of a kind that has it.
 * @param {Doc} doc
 */
export function nameTables(doc) {
  const byName = { block: new Map(), capability: new Map(), package: new Map(), methodNames: new Map() };
  for (const b of doc.blocks) byName.block.set(b.name, b);
  for (const c of doc.capabilities) byName.capability.set(c.name, c);
  for (const p of doc.packages) byName.package.set(p.name, p);
  return byName;
}

/** Points a prop at the node a name gives: a block first, else a capability; none leaves it bare. */
export function resolveProp(prop, name, byName) {
  if (name === null) return;
  const block = byName.block.get(name);
  if (block) {
    prop.refId = block.id;
    return;
  }
  const cap = byName.capability.get(name);
  if (cap) {
    prop.refId = cap.id;
    prop.refKind = 'capability';
  }
}

function buildFlow(text, sec, index, byName, report) {
  /** @type {import('../model/records.js').Flow} */
  const flow = {
    id: newId('f'),
    name: sec.name,
    color: valueAt(text, sec.color) || FLOW_COLORS[index % FLOW_COLORS.length],
    description: valueAt(text, sec.description) ?? '',
    steps: [],
  };
  if (sec.kept) flow.kept = sec.kept;
  sec.rec = flow;
  if (report) report.place(flow, sec.line);
  // WHY: what pass 2 learns of each step sits in lists by the step's place
  // in the section, not in maps or on the records, which keeps a flow of
  // thousands of steps quick to build.
  const { steps, raw, lines } = sec;
  const n = steps.length;
  const tokens = new Array(n);
  const parents = new Array(n);
  const blocks = new Array(n);
  let live = 0;
  // A token names the first step that carries it (its place).
  const byToken = new Map();
  for (let i = 0, r = 0; i < n; i += 1, r += RAW_STEP) {
    tokens[i] = text.slice(raw[r], raw[r + 1]);
    parents[i] = raw[r + 2] < 0 ? null : text.slice(raw[r + 2], raw[r + 3]);
    const block = byName.block.get(text.slice(raw[r + 4], raw[r + 5])) ?? null;
    blocks[i] = block;
    if (block) live += 1;
    if (!byToken.has(tokens[i])) byToken.set(tokens[i], i);
  }
  if (report) noteStepNames(report, text, sec, tokens, parents, blocks, byToken, flow);
  if (live < n || sec.badSteps.length) keepSteps(text, sec, blocks, flow, report);
  const liveParent = liveParentWalk(byToken, blocks, parents);
  // WHY: the records of a flow without a dropped step are its list as read.
  flow.steps = live === n ? steps : [];
  for (let i = 0; i < n; i += 1) {
    const block = blocks[i];
    if (!block) continue;
    const step = steps[i];
    step.id = newId('s');
    step.blockId = block.id;
    step.calls = callList(text, raw[RAW_STEP * i + 6], raw[RAW_STEP * i + 7], readCallAt, byName);
    if (live < n) flow.steps.push(step);
    if (report) report.place(step, lines[i]);
  }
  linkSteps(steps, tokens, parents, blocks, byToken, lines, liveParent, report);
  return flow;
}

// The nearest step up the token chain whose block exists, as its token
// (a function of the parent's token), over a flow's steps by place: the
// first place of each token, each place's block (null when dropped) and
// each place's parent token.
// WHY: every token met on one walk leads to the same answer, so each is
// remembered; a long chain of dropped steps is walked once, not per child.
function liveParentWalk(byToken, blocks, parents) {
  /** @type {Map<any, any> | null} */
  let known = null;
  return (token) => {
    // WHY: most parents are live steps themselves; they are answered without
    // setting up a walk.
    if (token == null) return null;
    const first = byToken.get(token);
    if (first !== undefined && blocks[first]) return token;
    known ??= new Map();
    const path = [];
    const onPath = new Set();
    let cur = token;
    let found = null;
    for (;;) {
      if (cur == null) break;
      if (known.has(cur)) {
        found = known.get(cur);
        break;
      }
      const at = byToken.get(cur);
      if (at === undefined) break;
      if (blocks[at]) {
        found = cur;
        break;
      }
      if (onPath.has(cur)) break;
      onPath.add(cur);
      path.push(cur);
      cur = parents[at];
    }
    for (const t of path) known.set(t, found);
    return found;
  };
}

// Sets each kept step's fromId to its nearest live parent, unless that
// would close a loop of steps (reported).
function linkSteps(steps, tokens, parents, blocks, byToken, lines, liveParent, report) {
  const n = steps.length;
  // A link closes a loop exactly when walking up from the new parent along
  // the links set so far reaches the step. The step has no parent yet, so it
  // is the top of its own tree, and the walk reaches it exactly when the
  // parent's tree has the step at its top.
  // WHY: the tops of the trees are kept in a union-find table, so linking a
  // chain of thousands of steps takes linear time instead of one walk per step.
  const top = new Int32Array(n).fill(-1);
  const topOf = (at) => {
    let cur = at;
    while (top[cur] >= 0) cur = top[cur];
    for (let t = at; t !== cur;) {
      const next = top[t];
      top[t] = cur;
      t = next;
    }
    return cur;
  };
  for (let i = 0; i < n; i += 1) {
    if (!blocks[i]) continue;
    const own = tokens[i];
    const token = liveParent(parents[i]);
    if (token == null || token === own) {
      if (report && parents[i] === own) report.error(lines[i], `step ${own} cannot follow itself, so it starts the flow`);
      continue;
    }
    const at = byToken.get(token);
    if (!blocks[at]) continue;
    const parentTop = topOf(at);
    if (parentTop === i) {
      if (report) report.error(lines[i], `following step ${token} would close a loop of steps, so step ${own} starts the flow`);
      continue;
    }
    steps[i].fromId = steps[at].id;
    top[i] = parentTop;
  }
}

// Gives the flow its step lines that no step was made of (a step whose block
// does not exist, with its notes; a line that reads as no step), in their
// order, as `keptSteps`: written at the end of its steps, as written.
// WHY: at the end, a label such a line carries never takes the place of a
// step's own label, which "< label" means.
/** @param {Flow} flow */
function keepSteps(text, sec, blocks, flow, report) {
  const { raw, steps, badSteps } = sec;
  const lines = [];
  let b = 0;
  const badUpTo = (at) => {
    for (; b < badSteps.length && badSteps[b] < at; b += 2) lines.push(badSteps[b + 1]);
  };
  for (let i = 0, r = 0; i < blocks.length; i += 1, r += RAW_STEP) {
    if (blocks[i]) continue;
    badUpTo(raw[r + 8]);
    lines.push(text.slice(raw[r + 8], raw[r + 9]));
    const step = steps[i];
    if (step.kept) lines.push(...step.kept);
    if (raw[r + 10] >= 0) lines.push(text.slice(raw[r + 10], raw[r + 11]));
    if (report) report.keptMoved.set(step, flow);
  }
  badUpTo(Infinity);
  flow.keptSteps = lines;
}

// Notes a flow's steps whose block or whose "< label" names nothing, and
// labels given twice where a "< label" refers to them. WHY: a step that is
// not made (its block is missing) follows no step and is followed by none.
/** @param {Flow} flow */
function noteStepNames(report, text, sec, tokens, parents, blocks, byToken, flow) {
  const { raw, lines } = sec;
  const referenced = new Set();
  for (const parent of parents) if (parent != null) referenced.add(parent);
  for (let i = 0; i < tokens.length; i += 1) {
    const token = tokens[i];
    const parent = parents[i];
    if (!blocks[i]) {
      const r = RAW_STEP * i;
      report.error(lines[i], `step ignored: no block named ${text.slice(raw[r + 4], raw[r + 5])}`, { keptIn: flow });
      continue;
    }
    if (parent != null && !byToken.has(parent)) {
      report.error(lines[i], `no step labelled ${parent} in this flow, so step ${token} starts the flow`);
    }
    const first = byToken.get(token);
    if (first !== i && referenced.has(token)) {
      report.warning(lines[i], `label ${token} is given again: "< ${token}" means the step on line ${lines[first]}`);
    }
  }
}

// The method names of a capability, worked out once per capability and read.
// WHY: a file may call one capability thousands of times; its signatures are
// read once instead of once per call.
// Each name maps to itself.
// WHY: a call keeps the name as the capability's signature gave it, one
// text for all the calls of a method instead of one per call.
/** @param {Capability} cap */
function methodNamesOf(cap, byName) {
  let names = byName.methodNames.get(cap);
  if (!names) {
    names = new Map();
    for (const sig of cap.methods ?? []) {
      const name = methodNameOf(sig);
      names.set(name, name);
    }
    byName.methodNames.set(cap, names);
  }
  return names;
}

/** A call text resolved against the capabilities by name, or kept raw. */
export function readCall(text, byName) {
  return readCallAt(text, 0, text.length, byName);
}

// The call held in text from `from` up to `to`, resolved.
function readCallAt(text, from, to, byName) {
  const dot = trailingMethod(text, from, to);
  if (dot >= 0) {
    const cap = byName.capability.get(trimmedSlice(text, from, dot));
    if (cap) {
      const method = methodNamesOf(cap, byName).get(text.slice(dot + 1, to));
      if (method !== undefined) return new CallRecord(cap.id, method);
    }
  }
  const call = text.slice(from, to);
  const cap = byName.capability.get(call);
  if (cap) return new CallRecord(cap.id, null);
  return { capabilityId: null, method: null, raw: call };
}

// The index of the "." before the identifier that ends the text from
// `from` up to `to`, or -1.
function trailingMethod(text, from, to) {
  let i = to;
  while (i > from && isIdentPartCode(text.charCodeAt(i - 1))) i -= 1;
  if (i === to || !isIdentStartCode(text.charCodeAt(i)) || i === from || text.charCodeAt(i - 1) !== 46) return -1;
  return i - 1;
}

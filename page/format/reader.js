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
import * as recordMakers from './records.js';
import {
  sectionTitle, notePreamble, noteStepNote, noteNoItem, noteRepeat, noteIgnoredLine, didYouMean, resembledKey, FLOW_KEY_LIST,
} from './read-notes.js';

/** @import { Block, Call, Capability, Card, Doc, Extras, Flow, Implementation, KeptLines, Package, Project, Prop, Step } from '../model/records.js' */
/** @import { LineRecord, NoteOptions, ReadReport } from './read-report.js' */
/** @import { ConflictBlock } from './conflict-blocks.js' */

/** @typedef {'package' | 'capability' | 'block'} NodeKind the kind of a node section */
/** @typedef {NodeSection | FlowSection} Section a section being read */
/** @typedef {'title' | 'description' | 'notes'} ProjectField a project field a preamble line gives */
/** @typedef {'props' | 'methods' | 'steps' | null} OpenList the list that the items below a line go to */
/**
 * The keys a section keeps in a slot of its own (see NodeSection; a flow has color and description).
 * @typedef {'bucket' | 'package' | 'extends' | 'implements' | 'position' | 'description' | 'notes' | 'color'} SlotKey
 */
/** @typedef {Step | Prop | string} Item an item of a section: a step, a prop or a method */
/** @typedef {NonNullable<ReturnType<typeof stepAt>>} StepParts where the parts of a step item lie */

/**
 * Every prop that names a type to resolve, for all blocks in file order:
 * the prop, the name and its line, three entries each.
 * @typedef {Array<Prop | string | number>} PropRefs
 */

/**
 * The preamble's lines as read so far: the last line of each field, the
 * earlier lines of fields given again (by field), and the lines no field takes.
 * @typedef {object} Preamble
 * @property {Record<ProjectField, string | null>} lines
 * @property {Record<ProjectField, string[]> | null} repeats
 * @property {KeptLines | null} kept
 */

/**
 * What pass 1 makes of a text: the project fields, the sections in file
 * order, and the props to resolve.
 * @typedef {object} Sections
 * @property {string} text
 * @property {Project} project
 * @property {NodeSection[]} nodes
 * @property {FlowSection[]} flows
 * @property {PropRefs} refs
 */

/**
 * The tables names are resolved with: each name to the last record of a
 * kind that has it, and the method names of each capability met in a call
 * (see methodNamesOf).
 * @typedef {object} NameTables
 * @property {Map<string, Block>} block
 * @property {Map<string, Capability>} capability
 * @property {Map<string, Package>} package
 * @property {Map<Capability, Map<string, string>>} methodNames
 */

/** @typedef {{kind: NodeKind, id: string}} Unplaced a node that the text gave no usable position */

/**
 * The record makers of records.js, as the records they make.
 * @typedef {object} RecordMakers
 * @property {new (id: string, name: string, x: number, y: number, color: string, description: string, notes: string, extras: Extras) => Package} PackageRecord
 * @property {new (id: string, name: string, x: number, y: number, methods: string[], description: string, notes: string, extras: Extras) => Capability} CapabilityRecord
 * @property {new (id: string, name: string, x: number, y: number, props: Prop[], description: string, notes: string, extras: Extras) => Block} BlockRecord
 * @property {new (name: string, type: string) => Prop} PropRecord
 * @property {new (action: string) => Step} StepRecord
 * @property {new (capabilityId: string, method: string | null) => Call} CallRecord
 * @property {new (blockId: string, capabilityId: string) => Implementation} ImplementationRecord
 */

// WHY: records.js makes each record with a plain function called with
// `new` (see there why), which the checker gives no construct signature.
// ASSUMES: a record is whole once build has made the document: it gives each
// block and capability its bucket, and each step its id, block and calls.
const {
  PackageRecord, CapabilityRecord, BlockRecord, PropRecord, StepRecord, CallRecord, ImplementationRecord,
} = /** @type {RecordMakers} */ (/** @type {unknown} */ (recordMakers));

/**
 * The first "number, number" pair of a position value, or null.
 * @param {unknown} s
 */
export function parsePosition(s) {
  if (s == null || s === '') return null;
  const text = String(s);
  return positionAt(text, 0, text.length);
}

// The first "number, number" pair in text from `from` up to `to`, or null.
/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @returns {{x: number, y: number} | null}
 */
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
/**
 * @param {string} s
 * @param {number} i
 * @param {number} end
 */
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
/**
 * @param {string} s
 * @param {number} i
 * @param {number} end
 */
function fractionStart(s, i, end) {
  const dot = s.indexOf('.', i);
  return dot >= 0 && dot < end ? dot + 1 : null;
}

// The end of the number at i, or -1: an optional "-", digits, optionally "."
// and digits, taken as long as possible (a "." without digits after it is
// not part of the number).
/**
 * @param {string} s
 * @param {number} i
 * @param {number} to
 */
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

/** @param {number} c */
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
 * @param {{report?: ReadReport | null, unplaced?: Unplaced[] | null}} [options]
 * @returns {Doc}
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
      // WHY: a section stands for its record until then (see keptBy).
      const keeper = /** @type {LineRecord | Section} */ (d.keptIn);
      d.keptIn = keeper instanceof NodeSection || keeper instanceof FlowSection ? keeper.rec : keeper;
      if (d.keptIn) d.keptIn = report.keptMoved.get(d.keptIn) ?? d.keptIn;
      d.record = d.keptIn;
    }
  }
  return doc;
}

// The note options that name the record of a section as the keeper of a line.
// WHY: the line is read before the section has a record; the section stands
// for it until parseMarkdown puts the record in its place.
/**
 * @param {Section} section
 * @returns {NoteOptions}
 */
function keptBy(section) {
  return { keptIn: /** @type {LineRecord} */ (/** @type {unknown} */ (section)) };
}

// Puts the conflict blocks on the document and reports each as an error.
/**
 * @param {Doc} doc
 * @param {ConflictBlock[]} blocks
 * @param {Sections} sections
 * @param {ReadReport | null} report
 */
function keepConflicts(doc, blocks, sections, report) {
  /** @type {Section[]} */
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
/** @type {ProjectField[]} */
const PROJECT_FIELDS = ['title', 'description', 'notes'];

// Pass 1: sort the lines into the project fields and the sections.
/**
 * @param {string} text
 * @param {ReadReport | null} report
 * @returns {Sections}
 */
function classify(text, report) {
  /** @type {Project} */
  const project = { title: '', description: '', notes: '' };
  // The preamble's kept lines: those no field takes, and the earlier lines
  // of a field given again (by field, so they are written in the writer's
  // order of the fields).
  /** @type {Preamble} */
  const pre = { lines: { title: null, description: null, notes: null }, repeats: null, kept: null };
  /** @type {NodeSection[]} */
  const nodes = [];
  /** @type {FlowSection[]} */
  const flows = [];
  /** @type {Section | null} */
  let section = null;
  /** @type {OpenList} */
  let list = null;
  // The line of each project field read so far, for the report.
  /** @type {Map<string, number> | null} */
  const projectLines = report ? new Map() : null;
  const items = new Gathered();
  // WHY: one list of the props to resolve for the whole text instead of one per block.
  /** @type {PropRefs} */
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
        section = openSection(header, lineNo, start, report, nodes, flows);
        list = null;
        continue;
      }
    }
    if (section) list = sectionLine(section, list, text, start, stop, first, lineNo, items, refs, report);
    else preambleLine(project, pre, text.slice(start, stop), lineNo, report, projectLines);
  }
  if (section) endSection(section, items, refs);
  keptPreamble(project, pre);
  return { text, project, nodes, flows, refs };
}

// The section a header opens, listed with the others of its kind.
/**
 * @param {{kind: string, name: string}} header
 * @param {number} lineNo
 * @param {number} start
 * @param {ReadReport | null} report
 * @param {NodeSection[]} nodes
 * @param {FlowSection[]} flows
 * @returns {Section}
 */
function openSection(header, lineNo, start, report, nodes, flows) {
  if (header.kind === 'flow') {
    const section = new FlowSection(header.name, lineNo, start, report);
    flows.push(section);
    return section;
  }
  // ASSUMES: sectionHeader answers a node kind for every header but a flow's.
  const section = new NodeSection(/** @type {NodeKind} */ (header.kind), header.name, lineNo, start, report);
  nodes.push(section);
  return section;
}

// A line of a section other than a section header, from `start` up to
// `stop`, whose first character is `first` (NaN for none). Answers the list
// open after it.
/**
 * @param {Section} section
 * @param {OpenList} list
 * @param {string} text
 * @param {number} start
 * @param {number} stop
 * @param {number} first
 * @param {number} lineNo
 * @param {Gathered} items
 * @param {PropRefs} refs
 * @param {ReadReport | null} report
 * @returns {OpenList}
 */
function sectionLine(section, list, text, start, stop, first, lineNo, items, refs, report) {
  if (first === 35) { // "#": a heading that opens no section
    keep(section, text, start, stop);
    if (report) {
      report.error(lineNo, `heading ignored: sections are "## Bucket:", "## Capability:", "## Block:" and "## Flow:", so the lines below still belong to ${sectionTitle(section)}`, keptBy(section));
    }
    return list;
  }
  if (first === 45) { // "-"
    const from = itemStart(text, start, stop);
    if (from >= 0) {
      listItem(section, list, text, start, from, itemEnd(text, from, stop), stop, lineNo, items, refs, report);
    } else {
      keep(section, text, start, stop);
      if (report) noteNoItem(report, text.slice(start, stop), lineNo, section);
    }
    return list;
  }
  const solid = skipWsTo(text, start, stop);
  if (section.kind === 'flow' && solid < stop && text.charCodeAt(solid) === 62) { // ">"
    noteLine(section, items, text, start, solid, stop, lineNo, report);
    return list;
  }
  return otherLine(section, list, text, start, solid, stop, lineNo, report);
}

// A note line of a flow (blanks, ">", the note): the note (trimmed) of the
// last step; kept when no step comes before it.
/**
 * @param {FlowSection} section
 * @param {Gathered} items
 * @param {string} text
 * @param {number} start
 * @param {number} solid where the ">" stands
 * @param {number} stop
 * @param {number} lineNo
 * @param {ReadReport | null} report
 */
function noteLine(section, items, text, start, solid, stop, lineNo, report) {
  const last = items.count - 1;
  if (last >= 0) {
    // WHY: a flow section gathers steps only.
    const step = /** @type {Step} */ (items.list[last]);
    items.noteStep(last, text, start, stop);
    if (report) noteStepNote(report, /** @type {number[]} */ (section.noteLines), last, lineNo, step);
    step.notes = trimmedSlice(text, solid + 1, stop);
  } else {
    keep(section, text, start, stop);
    if (report) report.error(lineNo, 'note ignored: no step line comes before it', keptBy(section));
  }
}

// Any other line of a section: a key line, a blank line (which ends the
// open list) or a line kept as written. Answers the list open after it.
/**
 * @param {Section} section
 * @param {OpenList} list
 * @param {string} text
 * @param {number} start
 * @param {number} solid where the line's first non-blank stands
 * @param {number} stop
 * @param {number} lineNo
 * @param {ReadReport | null} report
 * @returns {OpenList}
 */
function otherLine(section, list, text, start, solid, stop, lineNo, report) {
  const keyEnd = keyEndAt(text, start, stop);
  if (keyEnd >= 0) {
    const key = keyText(text, start, keyEnd);
    return keyLine(section, key, text, start, skipWsTo(text, keyEnd + 1, stop), stop, lineNo, report);
  }
  if (solid === stop) {
    closeKeptList(section);
    return null;
  }
  keep(section, text, start, stop);
  if (report) noteIgnoredLine(report, text, start, solid, stop, section, lineNo);
  return list;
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
    /** @type {Item[]} */
    this.list = [];
    // WHY: numbers only, held outside the garbage-collected heap, which
    // thus never copies them.
    // ASSUMES: a text shorter than 2^31 characters (a JavaScript string is).
    this.raw = new Int32Array(64 * RAW_STEP);
    this.count = 0;
  }

  /** @param {Item} item */
  add(item) {
    this.list[this.count] = item;
    this.count += 1;
  }

  // The step read from the item at `from` of the line from `start` up to
  // `stop`, whose parts lie where `at` says.
  /**
   * @param {Step} step
   * @param {number} start
   * @param {number} from
   * @param {number} stop
   * @param {StepParts} at
   */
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
  /**
   * @param {number} at
   * @param {string} text
   * @param {number} start
   * @param {number} stop
   */
  noteStep(at, text, start, stop) {
    const r = RAW_STEP * at;
    const { raw } = this;
    // WHY: only the steps of a flow get notes.
    const step = /** @type {Step} */ (this.list[at]);
    if (raw[r + 10] >= 0) (step.kept ??= []).push(text.slice(raw[r + 10], raw[r + 11]));
    raw[r + 10] = start;
    raw[r + 11] = stop;
  }

  /**
   * The items gathered, as a list of their own; the next section starts empty.
   * @returns {Item[]}
   */
  take() {
    const items = this.list.slice(0, this.count);
    this.count = 0;
    return items;
  }
}

// Gives a section that ends the items read for it.
/**
 * @param {Section} section
 * @param {Gathered} items
 * @param {PropRefs} refs
 */
function endSection(section, items, refs) {
  closeKeptList(section);
  if (section.repeats) keepRepeats(section, section.repeats);
  // WHY: each kind of section gathers one kind of item.
  if (section.kind === 'flow') {
    section.raw = items.raw.slice(0, RAW_STEP * items.count);
    section.steps = /** @type {Step[]} */ (items.take());
  } else if (section.kind === 'block') {
    section.props = /** @type {Prop[]} */ (items.take());
    section.refsEnd = refs.length;
  } else if (section.kind === 'capability') {
    section.methods = /** @type {string[]} */ (items.take());
  } else {
    items.take();
  }
}

/**
 * Reads a preamble line: a project field, or a line kept as written.
 * @param {Project} project
 * @param {Preamble} pre
 * @param {string} line
 * @param {number} lineNo
 * @param {ReadReport | null} report
 * @param {Map<string, number> | null} projectLines
 */
function preambleLine(project, pre, line, lineNo, report, projectLines) {
  /** @type {ProjectField | null} */
  let field = null;
  let value = '';
  if (line[0] === '#' && isWs(line, 1)) {
    field = 'title';
    value = line.slice(1).trim();
    // WHY: the writer gives a design without a title the placeholder's text;
    // read back, it is no title again, so it never becomes one by a save.
    if (value === UNTITLED) value = '';
  } else {
    for (const key of /** @type {const} */ (['description', 'notes'])) {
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
  if (report && projectLines) notePreamble(report, projectLines, field, line, lineNo, project);
}

// Gives the project the preamble's kept lines: `keptHead` (the earlier lines
// of fields given again), written before the title, and `kept` (lines no
// field takes), written after the fields.
/**
 * @param {Project} project
 * @param {Preamble} pre
 */
function keptPreamble(project, pre) {
  const { repeats } = pre;
  if (repeats) project.keptHead = PROJECT_FIELDS.flatMap((f) => repeats[f]);
  if (pre.kept) project.kept = pre.kept;
}

// Keeps the line from `start` up to `stop` with its section, as written.
/**
 * @param {Section} section
 * @param {string} text
 * @param {number} start
 * @param {number} stop
 */
function keep(section, text, start, stop) {
  (section.kept ??= []).push(text.slice(start, stop));
}

// A list that a kept line opened ends here: a blank line goes with the kept
// lines, so that they are read the same way when written back together.
/** @param {Section} section */
function closeKeptList(section) {
  if (!section.keptOpen) return;
  // WHY: the line that opened the list was kept first (see keptOpener).
  /** @type {KeptLines} */ (section.kept).push('');
  section.keptOpen = false;
}

// The line of the key whose value the line at `lineStart` gave before: kept,
// and placed among the kept lines in the order the writer writes the keys.
// WHY: written back before the keys, the earlier value stays the earlier one.
/**
 * @param {Section} section
 * @param {number} rank
 * @param {string} text
 * @param {number} lineStart
 */
function keepRepeat(section, rank, text, lineStart) {
  (section.repeats ??= []).push(rank, text.slice(lineStart, lineEndAt(text, lineStart)));
}

// Puts the lines keepRepeat kept (rank and line, two entries each) among
// the kept lines of the section, by rank.
/**
 * @param {Section} section
 * @param {Array<number | string>} repeats
 */
function keepRepeats(section, repeats) {
  /** @type {[number, string][]} */
  const pairs = [];
  for (let i = 0; i < repeats.length; i += 2) pairs.push([/** @type {number} */ (repeats[i]), /** @type {string} */ (repeats[i + 1])]);
  pairs.sort((a, b) => a[0] - b[0]);
  section.kept ??= [];
  for (const [, line] of pairs) section.kept.push(line);
  section.repeats = null;
}

// The end of the line starting at `start`, without its carriage return.
/**
 * @param {string} text
 * @param {number} start
 */
function lineEndAt(text, start) {
  let end = text.indexOf('\n', start);
  if (end < 0) end = text.length;
  return end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end;
}

// Reads the list item held in text from `from` up to `to` of the line from
// `start` up to `stop`: a step, prop or method goes to the items of the
// section; an item no list of the section takes is kept as written.
/**
 * @param {Section} section
 * @param {OpenList} list
 * @param {string} text
 * @param {number} start
 * @param {number} from
 * @param {number} to
 * @param {number} stop
 * @param {number} lineNo
 * @param {Gathered} items
 * @param {PropRefs} refs
 * @param {ReadReport | null} report
 */
function listItem(section, list, text, start, from, to, stop, lineNo, items, refs, report) {
  if (list === 'steps') {
    // WHY: only a flow opens a list of steps (see keyLine).
    readStep(/** @type {FlowSection} */ (section), text, start, from, to, stop, lineNo, items, report);
    return;
  }
  if (list === 'props' && section.kind === 'block') {
    // WHY: the prop record is made at once, so the item's text need not be
    // kept until the records are built.
    if (report) /** @type {number[]} */ (section.propLines).push(lineNo);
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
    report.error(lineNo, `prop ignored: only a block has props, not ${sectionTitle(section)}`, keptBy(section));
  } else if (list === 'methods') {
    report.error(lineNo, `method ignored: only a capability has methods, not ${sectionTitle(section)}`, keptBy(section));
  } else {
    report.error(lineNo, 'list item ignored: no "props:", "methods:" or "steps:" list is open here (a blank line or another key ends a list)', keptBy(section));
  }
}

// Reads an item of a flow's list of steps, held as listItem says: a step
// goes to the items of the section; an item that reads as no step is kept
// in its list.
/**
 * @param {FlowSection} section
 * @param {string} text
 * @param {number} start
 * @param {number} from
 * @param {number} to
 * @param {number} stop
 * @param {number} lineNo
 * @param {Gathered} items
 * @param {ReadReport | null} report
 */
function readStep(section, text, start, from, to, stop, lineNo, items, report) {
  const item = text.slice(from, to);
  const at = stepAt(item);
  if (at) {
    // The step record, with its id, block, parent and calls still to be
    // filled in when the flow is built.
    items.addStep(new StepRecord(item.slice(at.actionAt)), start, from, stop, at);
    if (report) {
      /** @type {number[]} */ (section.lines).push(lineNo);
      /** @type {number[]} */ (section.noteLines).push(0);
    }
  } else {
    // WHY: kept in its list, where it reads the same way again.
    section.badSteps.push(start, text.slice(start, stop));
    if (report) report.error(lineNo, 'step ignored: a step line reads "- label [< label] @ Block [Capability.method, …]: action"', keptBy(section));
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
/**
 * @param {string} text
 * @param {number} start
 * @param {number} end
 * @returns {string}
 */
function keyText(text, start, end) {
  return sharedSlice(text, start, end, KEY_WORDS);
}

// The place of each key among those the writer writes, for the earlier
// lines of keys given again (an extra's place follows, by its order).
/** @type {Record<SlotKey, number>} */
const KEY_RANK = {
  bucket: 0, package: 1, extends: 2, implements: 3, position: 4, description: 5, notes: 6, color: 0,
};
const EXTRAS_RANK = 7;

// Keys that a section kind does not read, by kind.
/** @type {Record<NodeKind, Set<string>>} */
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
  /**
   * @param {string} name
   * @param {number} line
   * @param {number} start
   * @param {ReadReport | null} report
   */
  constructor(name, line, start, report) {
    /** @type {'flow'} */
    this.kind = 'flow';
    this.name = name;
    this.line = line;
    this.start = start;
    this.color = -1;
    this.description = -1;
    /** @type {Step[] | null} */
    this.steps = null;
    /** @type {Int32Array | null} */
    this.raw = null;
    /** @type {Array<number | string>} */
    this.badSteps = [];
    /** @type {number[] | null} */
    this.lines = report ? [] : null;
    /** @type {number[] | null} */
    this.noteLines = report ? [] : null;
    /** @type {Map<string, number> | null} */
    this.keyLines = null;
    /** @type {KeptLines | null} */
    this.kept = null;
    this.keptOpen = false;
    /** @type {Array<number | string> | null} */
    this.repeats = null;
    /** @type {Flow | null} */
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
  /**
   * @param {NodeKind} kind
   * @param {string} name
   * @param {number} line
   * @param {number} start
   * @param {ReadReport | null} report
   */
  constructor(kind, name, line, start, report) {
    this.kind = kind;
    this.name = name;
    this.line = line;
    this.start = start;
    /** @type {Prop[] | null} */
    this.props = null;
    this.refsEnd = 0;
    /** @type {string[] | null} */
    this.methods = null;
    /** @type {Map<string, number>} */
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
    /** @type {Map<string, number> | null} */
    this.keyLines = null;
    /** @type {number[] | null} */
    this.propLines = kind === 'block' && report ? [] : null;
    /** @type {KeptLines | null} */
    this.kept = null;
    this.keptOpen = false;
    /** @type {Array<number | string> | null} */
    this.repeats = null;
    /** @type {Card | null} */
    this.rec = null;
  }
}

// Reads one key line of a section, the line from `start` up to `stop` whose
// value starts at `at`; answers the list that is open after it.
/**
 * @param {Section} section
 * @param {string} key
 * @param {string} text
 * @param {number} start
 * @param {number} at
 * @param {number} stop
 * @param {number} lineNo
 * @param {ReadReport | null} report
 * @returns {OpenList}
 */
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
    if (report) report.error(lineNo, `line ignored: ${sectionTitle(section)} has no "${key}:"${didYouMean(key, FLOW_KEY_LIST)}`, keptBy(section));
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
    if (report) report.error(lineNo, `line ignored: ${sectionTitle(section)} has no "${key}:"`, keptBy(section));
    return null;
  }
  if (key === 'position') {
    const pos = positionAt(text, at, stop);
    if (!pos) {
      keep(section, text, start, stop);
      if (report) report.warning(lineNo, 'position ignored: it holds no "x, y" pair of numbers', keptBy(section));
      return null;
    }
    section.x = pos.x;
    section.y = pos.y;
  }
  if (KNOWN_KEYS.has(key)) {
    // WHY: every known key has a slot of its own (see NodeSection).
    const slot = /** @type {SlotKey} */ (key);
    setKey(section, slot, KEY_RANK[slot], text, start, lineNo, report);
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
/**
 * @param {Section} section
 * @param {SlotKey} key one the section has a slot for
 * @param {number} rank
 * @param {string} text
 * @param {number} start
 * @param {number} lineNo
 * @param {ReadReport | null} report
 */
function setKey(section, key, rank, text, start, lineNo, report) {
  const slots = /** @type {Record<SlotKey, number>} */ (/** @type {unknown} */ (section));
  if (slots[key] >= 0) keepRepeat(section, rank, text, slots[key]);
  slots[key] = start;
  if (report) noteRepeat(report, section, key, lineNo);
}

// A list opener kept as written (a list the section does not have, or text
// after the opener): the items below it are read as its items.
/**
 * @param {Section} section
 * @param {string} key
 * @param {string} text
 * @param {number} start
 * @param {number} stop
 * @param {number} lineNo
 * @param {ReadReport | null} report
 */
function keptOpener(section, key, text, start, stop, lineNo, report) {
  keep(section, text, start, stop);
  section.keptOpen = true;
  if (report && skipWsTo(text, text.indexOf(':', start) + 1, stop) < stop) {
    report.error(lineNo, `text ignored: "${key}:" opens a list, and its items go on the lines below`, keptBy(section));
  }
}

// The value of the key line starting at `start` (it runs to the end of its
// line, trailing blanks kept), or undefined for -1.
// WHY: these values are cut out only when the records are built; kept as
// texts until then, the garbage collector would copy thousands of them while
// the rest of a large design is read.
/**
 * @param {string} text
 * @param {number} start
 * @returns {string | undefined}
 */
function valueAt(text, start) {
  if (start < 0) return undefined;
  const end = lineEndAt(text, start);
  return text.slice(skipWsTo(text, text.indexOf(':', start) + 1, end), end);
}

// Pass 2: make the records, then resolve every name.
/**
 * @param {Sections} sections
 * @param {ReadReport | null} report
 * @param {Unplaced[] | null} unplaced
 * @returns {Doc}
 */
function build({ text, project, nodes, flows, refs }, report, unplaced) {
  /** @type {Doc} */
  const doc = { project, packages: [], blocks: [], capabilities: [], implementations: [], flows: [] };
  /** @type {NameTables} */
  const byName = { block: new Map(), capability: new Map(), package: new Map(), methodNames: new Map() };
  const placedNowhere = nodeRecords(doc, text, nodes, byName, report);
  const home = homeBucket(doc, placedNowhere, report);
  if (unplaced) listUnplaced(placedNowhere, unplaced);
  resolveNodeNames(doc, text, nodes, refs, byName, home, report);
  flows.forEach((sec, i) => doc.flows.push(buildFlow(text, sec, i, byName, report)));
  return doc;
}

// Makes the record of each node section, in order; answers the records on
// the fallback grid, by kind, in document order.
/**
 * @param {Doc} doc
 * @param {string} text
 * @param {NodeSection[]} nodes
 * @param {NameTables} byName
 * @param {ReadReport | null} report
 * @returns {Record<NodeKind, Card[]>}
 */
function nodeRecords(doc, text, nodes, byName, report) {
  let fallback = 0;
  /** @type {Record<NodeKind, Card[]>} */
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
    const rec = nodeRecord(doc, text, sec, x, y, byName);
    if (sec.kept) rec.kept = sec.kept;
    sec.rec = rec;
    if (onGrid) placedNowhere[sec.kind].push(rec);
    if (report) placeRecords(report, sec, rec);
  }
  return placedNowhere;
}

// The record of a node section at x, y, listed in the document and by its name.
/**
 * @param {Doc} doc
 * @param {string} text
 * @param {NodeSection} sec
 * @param {number} x
 * @param {number} y
 * @param {NameTables} byName
 * @returns {Card}
 */
function nodeRecord(doc, text, sec, x, y, byName) {
  const { name } = sec;
  const extras = extrasOf(text, sec.extras);
  const description = valueAt(text, sec.description) ?? '';
  const notes = valueAt(text, sec.notes) ?? '';
  if (sec.kind === 'package') {
    // A bucket without a colour gets the palette entry of its place among the buckets.
    const color = valueAt(text, sec.color)?.trim() || PKG_COLORS[doc.packages.length % PKG_COLORS.length];
    const rec = new PackageRecord(newId('p'), name, x, y, color, description, notes, extras);
    doc.packages.push(rec);
    byName.package.set(name, rec);
    return rec;
  }
  // WHY: a section's props and methods are set when it ends (see endSection).
  if (sec.kind === 'capability') {
    const rec = new CapabilityRecord(newId('c'), name, x, y, /** @type {string[]} */ (sec.methods), description, notes, extras);
    doc.capabilities.push(rec);
    byName.capability.set(name, rec);
    return rec;
  }
  const rec = new BlockRecord(newId('b'), name, x, y, /** @type {Prop[]} */ (sec.props), description, notes, extras);
  doc.blocks.push(rec);
  byName.block.set(name, rec);
  return rec;
}

// The extras of a node section as the record holds them: the same map, each
// value cut out of the text.
// WHY: an extra holds where its line starts until now (see NodeSection);
// setting a key again keeps its place in the map.
/**
 * @param {string} text
 * @param {Map<string, number>} starts
 * @returns {Extras}
 */
function extrasOf(text, starts) {
  const extras = /** @type {Map<string, number | string>} */ (starts);
  // WHY: forEach, since iterating the entries would make a pair per extra.
  // ASSUMES: an extra's line start is never -1, so each value is a text.
  if (starts.size) starts.forEach((start, key) => extras.set(key, /** @type {string} */ (valueAt(text, start))));
  return /** @type {Extras} */ (extras);
}

// The bucket that takes every node that names none: the document's first;
// a text without a bucket gets the home bucket, on the fallback grid.
/**
 * @param {Doc} doc
 * @param {Record<NodeKind, Card[]>} placedNowhere
 * @param {ReadReport | null} report
 */
function homeBucket(doc, placedNowhere, report) {
  if (!doc.packages.length) {
    if (report) report.homeAdded = true;
    doc.packages.push({
      id: newId('p'), name: 'Zero', x: 40, y: 40, color: PKG_COLORS[0], description: '', notes: '', extras: new Map(),
    });
    placedNowhere.package.push(doc.packages[0]);
  }
  return doc.packages[0];
}

// Lists the records on the fallback grid as {kind, id}, in the order of the
// document's lists.
/**
 * @param {Record<NodeKind, Card[]>} placedNowhere
 * @param {Unplaced[]} unplaced
 */
function listUnplaced(placedNowhere, unplaced) {
  for (const kind of /** @type {const} */ (['package', 'block', 'capability'])) {
    for (const rec of placedNowhere[kind]) unplaced.push({ kind, id: rec.id });
  }
}

// Resolves the names that the blocks and capabilities give, every
// capability before the first block. A name that resolves to nothing is
// kept on the record as written (keptBucket, keptExtends, keptImplements, a
// prop's refName); the check reports it.
/**
 * @param {Doc} doc
 * @param {string} text
 * @param {NodeSection[]} nodes
 * @param {PropRefs} refs
 * @param {NameTables} byName
 * @param {Package} home
 * @param {ReadReport | null} report
 */
function resolveNodeNames(doc, text, nodes, refs, byName, home, report) {
  // The entries of refs of the blocks resolved so far.
  let r = 0;
  for (const kind of ['capability', 'block']) {
    for (let k = 0; k < nodes.length; k += 1) {
      const sec = nodes[k];
      if (sec.kind !== kind) continue;
      // WHY: nodeRecords made the record of each section, of the section's kind.
      const rec = /** @type {Block | Capability} */ (sec.rec);
      resolveBucket(text, sec, rec, byName, home, report);
      if (kind === 'capability') continue;
      const block = /** @type {Block} */ (rec);
      resolveParent(text, sec, block, byName, report);
      // ASSUMES: a slot other than -1 holds a line start, whose value is a text.
      if (sec.implements >= 0) implementsOf(doc, /** @type {string} */ (valueAt(text, sec.implements)), sec, block, byName, report);
      r = resolvePropTypes(refs, r, sec.refsEnd, block, byName, report);
    }
  }
}

// Puts a block or capability in the bucket its "bucket:" (or older
// "package:") line names, else in the home bucket.
/**
 * @param {string} text
 * @param {NodeSection} sec
 * @param {Block | Capability} rec
 * @param {NameTables} byName
 * @param {Package} home
 * @param {ReadReport | null} report
 */
function resolveBucket(text, sec, rec, byName, home, report) {
  const bucket = valueAt(text, sec.bucket);
  const bucketName = (bucket || valueAt(text, sec.package) || '').trim();
  const pkg = bucketName ? byName.package.get(bucketName) : undefined;
  rec.packageId = (pkg ?? home).id;
  if (bucketName && !pkg) {
    rec.keptBucket = bucketName;
    if (report) {
      report.miss('bucket', rec, bucketName);
      report.placeKey(rec, 'bucket', sec.keyLines?.get(bucket ? 'bucket' : 'package'));
    }
  }
}

// Gives a block the parent its "extends:" line names.
/**
 * @param {string} text
 * @param {NodeSection} sec
 * @param {Block} rec
 * @param {NameTables} byName
 * @param {ReadReport | null} report
 */
function resolveParent(text, sec, rec, byName, report) {
  // An "extends:" line with an empty value names a block with an empty name.
  const extendsName = valueAt(text, sec.extends) ?? null;
  const parent = extendsName === null ? undefined : byName.block.get(extendsName.trim());
  if (parent) rec.parentId = parent.id;
  else if (extendsName !== null) {
    rec.keptExtends = extendsName.trim();
    if (report) {
      report.miss('extends', rec, extendsName.trim());
      report.placeKey(rec, 'extends', sec.keyLines?.get('extends'));
    }
  }
}

// Points the props of a block at the nodes their types name: the entries of
// refs from `from` up to `end`. Answers where the next block's entries start.
/**
 * @param {PropRefs} refs
 * @param {number} from
 * @param {number} end
 * @param {Block} rec
 * @param {NameTables} byName
 * @param {ReadReport | null} report
 */
function resolvePropTypes(refs, from, end, rec, byName, report) {
  let r = from;
  for (; r < end; r += 3) {
    const prop = /** @type {Prop} */ (refs[r]);
    const ref = /** @type {string} */ (refs[r + 1]);
    resolveProp(prop, ref, byName);
    if (!prop.refId) {
      prop.refName = ref;
      if (report) report.miss('prop', rec, ref, prop);
    }
  }
  return r;
}

// The implementation pairs of a block's "implements:" names, in their order.
/**
 * @param {Doc} doc
 * @param {string} text the names, as the line gives them
 * @param {NodeSection} sec
 * @param {Block} block the record of sec
 * @param {NameTables} byName
 * @param {ReadReport | null} report
 */
function implementsOf(doc, text, sec, block, byName, report) {
  for (let i = 0; i <= text.length;) {
    let j = text.indexOf(',', i);
    if (j < 0) j = text.length;
    const name = trimmedSlice(text, i, j);
    const cap = name ? byName.capability.get(name) : undefined;
    if (cap) doc.implementations.push(new ImplementationRecord(block.id, cap.id));
    else if (name) {
      (block.keptImplements ??= []).push(name);
      if (report) {
        report.miss('implements', block, name);
        report.placeKey(block, 'implements', sec.keyLines?.get('implements'));
      }
    }
    i = j + 1;
  }
}

// Notes the lines of a node's record and of its props.
/**
 * @param {ReadReport} report
 * @param {NodeSection} sec
 * @param {Card} rec
 */
function placeRecords(report, sec, rec) {
  report.place(rec, sec.line);
  // WHY: the record holds the section's extras (see extrasOf).
  for (const key of sec.extras.keys()) {
    if (resembledKey(key)) report.placeKey(rec, `extra:${key}`, sec.keyLines?.get(key));
  }
  if (sec.kind === 'block') {
    const lines = /** @type {number[]} */ (sec.propLines);
    /** @type {Block} */ (rec).props.forEach((prop, i) => report.place(prop, lines[i]));
  }
}

// A prop item as a prop record; when it names a type to resolve, the prop,
// the name and the line go to refs.
/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @param {PropRefs} refs
 * @param {number} lineNo
 */
function readProp(text, from, to, refs, lineNo) {
  /** @type {Prop} */
  const prop = propItem(text, from, to, newProp);
  const ref = readPropType(prop, prop.type);
  if (ref !== null) refs.push(prop, ref, lineNo);
  return prop;
}

/**
 * @param {string} name
 * @param {string} type
 */
function newProp(name, type) {
  return new PropRecord(name, type);
}

/**
 * Gives a prop (with no reference or element type yet) the type that a type
 * text says: a base type with an element type, a reference type, or the
 * text verbatim. Answers the name the prop is to reference, or null.
 * @param {Prop} prop
 * @param {string} type
 * @returns {string | null}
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
 * @returns {NameTables}
 */
export function nameTables(doc) {
  /** @type {NameTables} */
  const byName = { block: new Map(), capability: new Map(), package: new Map(), methodNames: new Map() };
  for (const b of doc.blocks) byName.block.set(b.name, b);
  for (const c of doc.capabilities) byName.capability.set(c.name, c);
  for (const p of doc.packages) byName.package.set(p.name, p);
  return byName;
}

/**
 * Points a prop at the node a name gives: a block first, else a capability; none leaves it bare.
 * @param {Prop} prop
 * @param {string | null} name
 * @param {NameTables} byName
 */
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

// The flow of a flow section, the index-th of the text, with its steps.
/**
 * @param {string} text
 * @param {FlowSection} sec
 * @param {number} index
 * @param {NameTables} byName
 * @param {ReadReport | null} report
 * @returns {Flow}
 */
function buildFlow(text, sec, index, byName, report) {
  /** @type {Flow} */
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
  // WHY: the steps and their parts are set when the section ends.
  const steps = /** @type {Step[]} */ (sec.steps);
  const raw = /** @type {Int32Array} */ (sec.raw);
  // ASSUMES: the lines are read only for a report, which they are filled for.
  const lines = /** @type {number[]} */ (sec.lines);
  const n = steps.length;
  /** @type {string[]} */
  const tokens = new Array(n);
  /** @type {(string | null)[]} */
  const parents = new Array(n);
  /** @type {(Block | null)[]} */
  const blocks = new Array(n);
  let live = 0;
  // A token names the first step that carries it (its place).
  /** @type {Map<string, number>} */
  const byToken = new Map();
  for (let i = 0, r = 0; i < n; i += 1, r += RAW_STEP) {
    tokens[i] = text.slice(raw[r], raw[r + 1]);
    parents[i] = raw[r + 2] < 0 ? null : text.slice(raw[r + 2], raw[r + 3]);
    const block = byName.block.get(text.slice(raw[r + 4], raw[r + 5])) ?? null;
    blocks[i] = block;
    if (block) live += 1;
    if (!byToken.has(tokens[i])) byToken.set(tokens[i], i);
  }
  if (report) noteStepNames(report, text, raw, lines, tokens, parents, blocks, byToken, flow);
  if (live < n || sec.badSteps.length) keepSteps(text, steps, raw, sec.badSteps, blocks, flow, report);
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
/**
 * @param {Map<string, number>} byToken
 * @param {(Block | null)[]} blocks
 * @param {(string | null)[]} parents
 * @returns {(token: string | null) => string | null}
 */
function liveParentWalk(byToken, blocks, parents) {
  /** @type {Map<string, string | null> | null} */
  let known = null;
  return (token) => {
    // WHY: most parents are live steps themselves; they are answered without
    // setting up a walk.
    if (token == null) return null;
    const first = byToken.get(token);
    if (first !== undefined && blocks[first]) return token;
    known ??= new Map();
    /** @type {string[]} */
    const path = [];
    /** @type {Set<string>} */
    const onPath = new Set();
    /** @type {string | null} */
    let cur = token;
    /** @type {string | null} */
    let found = null;
    for (;;) {
      if (cur == null) break;
      if (known.has(cur)) {
        found = /** @type {string | null} */ (known.get(cur));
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
/**
 * @param {Step[]} steps
 * @param {string[]} tokens
 * @param {(string | null)[]} parents
 * @param {(Block | null)[]} blocks
 * @param {Map<string, number>} byToken
 * @param {number[]} lines the line of each step, for a report
 * @param {(token: string | null) => string | null} liveParent
 * @param {ReadReport | null} report
 */
function linkSteps(steps, tokens, parents, blocks, byToken, lines, liveParent, report) {
  const n = steps.length;
  // A link closes a loop exactly when walking up from the new parent along
  // the links set so far reaches the step. The step has no parent yet, so it
  // is the top of its own tree, and the walk reaches it exactly when the
  // parent's tree has the step at its top.
  // WHY: the tops of the trees are kept in a union-find table, so linking a
  // chain of thousands of steps takes linear time instead of one walk per step.
  const top = new Int32Array(n).fill(-1);
  /** @param {number} at */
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
    // WHY: liveParent answers only tokens that a step carries.
    const at = /** @type {number} */ (byToken.get(token));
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
/**
 * @param {string} text
 * @param {Step[]} steps
 * @param {Int32Array} raw see RAW_STEP
 * @param {Array<number | string>} badSteps see FlowSection
 * @param {(Block | null)[]} blocks
 * @param {Flow} flow
 * @param {ReadReport | null} report
 */
function keepSteps(text, steps, raw, badSteps, blocks, flow, report) {
  /** @type {KeptLines} */
  const lines = [];
  let b = 0;
  /** @param {number} at */
  const badUpTo = (at) => {
    for (; b < badSteps.length && /** @type {number} */ (badSteps[b]) < at; b += 2) lines.push(/** @type {string} */ (badSteps[b + 1]));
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
/**
 * @param {ReadReport} report
 * @param {string} text
 * @param {Int32Array} raw see RAW_STEP
 * @param {number[]} lines the line of each step
 * @param {string[]} tokens
 * @param {(string | null)[]} parents
 * @param {(Block | null)[]} blocks
 * @param {Map<string, number>} byToken
 * @param {Flow} flow
 */
function noteStepNames(report, text, raw, lines, tokens, parents, blocks, byToken, flow) {
  /** @type {Set<string>} */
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
    const first = /** @type {number} */ (byToken.get(token));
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
/**
 * @param {Capability} cap
 * @param {NameTables} byName
 */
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

/**
 * A call text resolved against the capabilities by name, or kept raw.
 * @param {string} text
 * @param {NameTables} byName
 * @returns {Call}
 */
export function readCall(text, byName) {
  return readCallAt(text, 0, text.length, byName);
}

// The call held in text from `from` up to `to`, resolved.
/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @param {NameTables} byName
 * @returns {Call}
 */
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
/**
 * @param {string} text
 * @param {number} from
 * @param {number} to
 */
function trailingMethod(text, from, to) {
  let i = to;
  while (i > from && isIdentPartCode(text.charCodeAt(i - 1))) i -= 1;
  if (i === to || !isIdentStartCode(text.charCodeAt(i)) || i === from || text.charCodeAt(i - 1) !== 46) return -1;
  return i - 1;
}

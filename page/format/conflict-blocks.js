/** @import { Project } from '../model/records.js' */

// Conflict blocks in a design text: where a merge left two versions of a
// node's section, in the form git users know:
//   <<<<<<< ours
//   ## Block: Line            (ours: the section as read; empty when ours removed the node)
//   =======
//   ## Block: Line            (theirs: kept as written until the conflict is resolved)
//   >>>>>>> theirs
// The reader reads ours and keeps theirs on the document
// (`project.conflicts`, one entry a block); the writer writes each entry
// back around its node's section, and no markers once the list is empty.
//
// An entry: {kind, id, theirs, line}: the node ('package', 'capability',
// 'block'), flow ('flow') or preamble ('project') whose section ours is, by
// its id (null when ours holds no section), theirs' lines as one text, and
// the line of "<<<<<<<" in the text read (0 for one the merge made).

const OPEN = /^<{7}(?: .*)?$/;
const MIDDLE = /^={7}$/;
const CLOSE = /^>{7}(?: .*)?$/;

/**
 * A conflict block: the lines of its markers, theirs' lines, and whether ours is blank.
 * @typedef {{line: number, open: number, middle: number, close: number, theirs: string, oursBlank: boolean}} ConflictBlock
 */

/**
 * The well-formed conflict blocks of a text, in order: {line, open, middle,
 * close} (1-based line numbers of the three markers) and `theirs`, the lines
 * between the middle and the closing marker. A marker out of that order is
 * an ordinary line.
 * @param {string} text
 */
export function findConflictBlocks(text) {
  if (!text.includes('<<<<<<<')) return [];
  const lines = text.split('\n').map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
  /** @type {ConflictBlock[]} */
  const blocks = [];
  let open = -1;
  let middle = -1;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (OPEN.test(line)) {
      open = i;
      middle = -1;
    } else if (open >= 0 && middle < 0 && MIDDLE.test(line)) {
      middle = i;
    } else if (open >= 0 && middle >= 0 && CLOSE.test(line)) {
      blocks.push({
        line: open + 1, open: open + 1, middle: middle + 1, close: i + 1,
        theirs: lines.slice(middle + 1, i).join('\n'), oursBlank: lines.slice(open + 1, middle).every((l) => !l.trim()),
      });
      open = -1;
      middle = -1;
    }
  }
  return blocks;
}

/**
 * The text with the markers and theirs' lines of each block made blank
 * (spaces of the same length), so that the reader reads ours alone and every
 * other line keeps its number and place.
 * @param {string} text
 * @param {ConflictBlock[]} blocks
 */
export function blankConflictLines(text, blocks) {
  if (!blocks.length) return text;
  const blank = new Set();
  for (const b of blocks) {
    blank.add(b.open);
    for (let n = b.middle; n <= b.close; n++) blank.add(n);
  }
  let lineNo = 0;
  return text.replace(/[^\n]*/g, (/** @type {string} */ line, /** @type {number} */ offset) => {
    // WHY: replace visits the empty match after each line too; only a match
    // at a line's start is a line.
    if (offset > 0 && text[offset - 1] !== '\n') return line;
    lineNo += 1;
    if (!blank.has(lineNo)) return line;
    return line.endsWith('\r') ? `${' '.repeat(line.length - 1)}\r` : ' '.repeat(line.length);
  });
}

/**
 * Gives each block its owner: the first section that starts within ours'
 * lines (`sections`: [{line, kind, rec}] in text order); a block before
 * every section is the preamble's; otherwise none (id null).
 * @param {ConflictBlock[]} blocks
 * @param {{line: number, kind: string, rec?: {id: string} | null}[]} sections
 * @returns {import('../model/records.js').ConflictEntry[]}
 */
export function conflictEntries(blocks, sections) {
  const firstLine = sections.length ? sections[0].line : Infinity;
  return blocks.map((b) => {
    const own = sections.find((s) => s.line > b.open && s.line < b.middle);
    if (own) return { kind: own.kind, id: own.rec?.id ?? null, theirs: b.theirs, line: b.line };
    if (b.close < firstLine && !b.oursBlank) return { kind: 'project', id: null, theirs: b.theirs, line: b.line };
    return { kind: null, id: null, theirs: b.theirs, line: b.line };
  });
}

/**
 * A section (ending in its blank line) in a conflict block with theirs' text.
 * @param {string} section
 * @param {string} theirs
 */
export function conflictBlockText(section, theirs) {
  const ours = section.endsWith('\n\n') ? section.slice(0, -1) : section;
  return `<<<<<<< ours\n${ours}=======\n${theirs ? `${theirs}\n` : ''}>>>>>>> theirs\n\n`;
}

/**
 * The entries of a document's unresolved conflicts, by the id of their node ('project' for the preamble).
 * @param {Partial<Project>} project
 * @returns {Map<string, import('../model/records.js').ConflictEntry>}
 */
export function conflictsByOwner(project) {
  const byOwner = new Map();
  for (const c of project?.conflicts ?? []) {
    const owner = c.kind === 'project' ? 'project' : c.id;
    if (owner && !byOwner.has(owner)) byOwner.set(owner, c);
  }
  return byOwner;
}

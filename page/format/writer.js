// The document writer: turns the whole design into its markdown text, the
// text that Save writes, Export downloads and the assistant edits.

import { state, propTypeText, flowLabels } from '../model/index.js';
import {
  oneLine, sortByName, compareCodeUnits, formatCoord, extrasEntries, UNTITLED,
} from './text.js';
import { withDocument, indexNodes } from './scope.js';
import { conflictBlockText, conflictsByOwner } from './conflict-blocks.js';

/** @import { AnyNode, Block, Call, Capability, ConflictEntry, Doc, Flow, KeptLines, Package, Project, Prop } from '../model/records.js' */
/** @import { NodeIndex } from './scope.js' */

/** @typedef {Map<string, ConflictEntry> | null} Conflicts the unresolved conflicts by owner id, or null */

/**
 * All blocks, each once: name order, every block after its ancestors.
 * @returns {Block[]}
 */
export function topoSortBlocks() {
  /** @type {Map<string, Block>} */
  const byId = new Map();
  for (const b of state.blocks) if (!byId.has(b.id)) byId.set(b.id, b);
  /** @type {Set<Block>} */
  const visited = new Set();
  /** @type {Block[]} */
  const out = [];
  for (const start of sortByName(state.blocks)) {
    // WHY: an explicit stack instead of recursion, so a chain of thousands
    // of ancestors cannot overflow the call stack. A block is marked before
    // its parent is visited, which ends a loop of parent links.
    /** @type {Block[]} */
    const stack = [];
    /** @type {Block | undefined} */
    let b = start;
    while (b && !visited.has(b)) {
      visited.add(b);
      stack.push(b);
      b = b.parentId ? byId.get(b.parentId) : undefined;
    }
    for (let i = stack.length - 1; i >= 0; i -= 1) out.push(stack[i]);
  }
  return out;
}

/**
 * The records of the current document in the order the writer writes
 * them: {packages, capabilities, blocks}; flows and steps keep the
 * document's order.
 */
export function writtenRecords() {
  return { packages: state.packages, capabilities: sortByName(state.capabilities), blocks: topoSortBlocks() };
}

/**
 * The text of the whole document; reads `state` unless given a document.
 * @param {Doc | null} [doc]
 */
export function serializeMarkdown(doc) {
  return withDocument(doc, writeCurrent);
}

// The text is made in pieces of about this many characters.
const PIECE = 1 << 16;

// Keeps the text written so far: sections are appended to the open piece,
// which is set aside once it is long enough.
// WHY: a large design has hundreds of thousands of lines. Kept as a list of
// lines, or as one string grown by appending (which the engine keeps as a
// tree of its parts), every line stays an object of its own that the garbage
// collector moves until the end; reading a character of a finished piece
// makes the engine copy it into one flat string, and its parts can go.
class TextPieces {
  constructor() {
    /** @type {string[]} */
    this.pieces = [];
    this.open = '';
  }

  /** @param {string} text */
  add(text) {
    this.open += text;
    if (this.open.length >= PIECE) {
      this.open.charCodeAt(0);
      this.pieces.push(this.open);
      this.open = '';
    }
  }

  text() {
    this.pieces.push(this.open);
    return this.pieces.join('');
  }
}

function writeCurrent() {
  const idx = indexNodes();
  const text = new TextPieces();
  /** @type {Partial<import('../model/records.js').Project>} */
  const project = state.project ?? {};
  // WHY: unresolved conflicts are written as the blocks they were read from
  // (see conflict-blocks.js); resolved ones leave no marker behind.
  const conflicts = project.conflicts?.length ? conflictsByOwner(project) : null;
  const preamble = conflicts?.get('project');
  text.add(preamble ? conflictBlockText(preambleText(project), preamble.theirs) : preambleText(project));
  writeNodes(text, idx, null, ORIGIN, conflicts);
  for (const f of state.flows) flowText(text, idx, f, conflicts);
  if (conflicts) {
    const written = new Set([...state.packages, ...state.capabilities, ...state.blocks, ...state.flows].map((r) => r.id));
    for (const c of project.conflicts ?? []) {
      const owner = c.kind === 'project' ? 'project' : c.id;
      if (owner && conflicts.get(owner) === c && (owner === 'project' || written.has(owner))) continue;
      text.add(conflictBlockText('', c.theirs));
    }
  }
  // WHY: every section ends with a blank line, whose line feed is the one
  // that ends the text.
  return text.text().slice(0, -1);
}

// The title, the project's fields and kept lines, and the blank line after them.
/** @param {Partial<Project>} project */
function preambleText(project) {
  let out = keptText(project.keptHead);
  out += `# ${project.title || UNTITLED}\n\n`;
  let fields = '';
  if (project.description) fields += `description: ${oneLine(project.description)}\n`;
  if (project.notes) fields += `notes: ${oneLine(project.notes)}\n`;
  if (project.keptHead) fields += emptyKeys(project.keptHead, PROJECT_KEYS, (key) => !!project[/** @type {'description' | 'notes'} */ (key)]);
  fields += keptText(project.kept);
  if (fields) out += `${fields}\n`;
  return out;
}

const ORIGIN = { x: 0, y: 0 };

/**
 * Lines the reader could not use, kept by a record (or the project) as they
 * were written: each on a line of its own ('' a blank line).
 * WHY: a node's and a flow's are written right under the section's heading,
 * before any key: there they are read the same way again (unused, or the
 * earlier of a key given twice), so a save keeps them until the user mends
 * or removes them.
 * @param {KeptLines | undefined} lines
 */
function keptText(lines) {
  if (!lines?.length) return '';
  return `${lines.join('\n')}\n`;
}

// The keys of the project, a node and a flow that a kept line may give too.
const PROJECT_KEYS = ['description', 'notes'];
/** @type {Record<string, string[]>} */
const NODE_KEYS = {
  package: ['description', 'notes'],
  capability: ['package', 'description', 'notes'],
  block: ['package', 'implements', 'description', 'notes'],
};
const FLOW_KEYS = ['color', 'description'];

// A key given with an empty value: for each of `keys` the record leaves
// empty while one of its kept lines gives it.
// WHY: a kept line that gave a key first stays the earlier one only when
// the key is given again after it.
// `written` says whether the writer wrote a key anyway.
/**
 * @param {KeptLines} kept
 * @param {string[]} keys
 * @param {(key: string) => boolean} written
 */
function emptyKeys(kept, keys, written) {
  let out = '';
  for (const key of keys) {
    if (!written(key) && kept.some((line) => line.startsWith(`${key}:`))) out += `${key}:\n`;
  }
  return out;
}

/**
 * The sections of some cards of the current document ([{kind, id}]): their
 * buckets, capabilities and blocks in the writer's order, with positions
 * relative to the cards' top-left corner, and every reference written by
 * name, also to cards left out. No title and no flows: what a clipboard holds.
 * @param {{kind: string, id: string}[]} cards
 */
export function serializeCards(cards) {
  const idx = indexNodes();
  /** @type {Set<object>} */
  const keep = new Set();
  let x = Infinity;
  let y = Infinity;
  for (const { kind, id } of cards) {
    const rec = (kind === 'block' ? idx.blocks : kind === 'capability' ? idx.caps : idx.packages).get(id);
    if (!rec || kind === 'step') continue;
    keep.add(rec);
    x = Math.min(x, rec.x);
    y = Math.min(y, rec.y);
  }
  if (keep.size === 0) return '';
  const text = new TextPieces();
  writeNodes(text, idx, keep, { x, y });
  return text.text().slice(0, -1);
}

/**
 * The section of one node or flow of `doc` as the file writes it (absolute
 * positions, references by name), without its closing blank line; for kind
 * 'project' the title and the project's fields. '' when there is none.
 * @param {Doc | null} doc
 * @param {string} kind
 * @param {string | null} id
 */
export function sectionText(doc, kind, id) {
  return withDocument(doc, () => {
    const text = new TextPieces();
    if (kind === 'project') text.add(preambleText(state.project ?? {}));
    else if (kind === 'flow') {
      const flow = state.flows.find((f) => f.id === id);
      if (flow) flowText(text, indexNodes(), flow);
    } else {
      /** @type {AnyNode[]} */
      const list = kind === 'package' ? state.packages : kind === 'capability' ? state.capabilities : state.blocks;
      const rec = list.find((r) => r.id === id);
      if (rec) writeNodes(text, indexNodes(), new Set([rec]), ORIGIN);
    }
    return text.text().replace(/\n+$/, '');
  });
}

/**
 * The sections of the buckets, capabilities and blocks in `keep` (all when null), positions less `origin`.
 * @param {TextPieces} text
 * @param {NodeIndex} idx
 * @param {Set<object> | null} keep
 * @param {{x: number, y: number}} origin
 * @param {Conflicts} [conflicts]
 */
function writeNodes(text, idx, keep, origin, conflicts = null) {
  const kept = (/** @type {object} */ rec) => keep === null || keep.has(rec);
  const add = (/** @type {AnyNode} */ rec, /** @type {string} */ section) => {
    const c = conflicts?.get(rec.id);
    text.add(c ? conflictBlockText(section, c.theirs) : section);
  };
  for (const p of state.packages) {
    if (!kept(p)) continue;
    const color = p.color ? `color: ${p.color}\n` : '';
    add(p, `## Bucket: ${p.name ?? ''}\n${keptText(p.kept)}${positionLine(p, origin)}${color}${textLines(p, 'package')}\n`);
  }
  for (const c of sortByName(state.capabilities)) {
    if (!kept(c)) continue;
    let out = `## Capability: ${c.name ?? ''}\n${keptText(c.kept)}${bucketLine(idx, c)}${positionLine(c, origin)}${textLines(c, 'capability')}`;
    if (c.methods?.length) {
      out += 'methods:\n';
      for (const sig of c.methods) out += `- ${sig ?? ''}\n`;
    }
    add(c, `${out}\n`);
  }
  /** @type {Map<string, string[]>} */
  const implsOf = new Map();
  for (const pair of state.implementations) {
    const cap = idx.caps.get(pair.capabilityId);
    if (!cap) continue;
    const names = implsOf.get(pair.blockId);
    if (names) names.push(cap.name ?? '');
    else implsOf.set(pair.blockId, [cap.name ?? '']);
  }
  for (const b of topoSortBlocks()) {
    if (!kept(b)) continue;
    let out = `## Block: ${b.name ?? ''}\n${keptText(b.kept)}${bucketLine(idx, b)}`;
    const parent = b.parentId ? idx.blocks.get(b.parentId) : null;
    if (parent) out += `extends: ${parent.name ?? ''}\n`;
    else if (b.keptExtends != null) out += `extends: ${b.keptExtends}\n`;
    let impls = implsOf.get(b.id);
    // WHY: names that named no capability when read are written as read.
    if (b.keptImplements?.length) impls = [...(impls ?? []), ...b.keptImplements];
    if (impls) out += `implements: ${impls.length > 1 ? impls.sort(compareCodeUnits).join(', ') : impls[0]}\n`;
    out += positionLine(b, origin) + textLines(b, 'block', !!impls);
    if (b.props?.length) {
      out += 'props:\n';
      for (const p of b.props) out += `- ${p.name ?? ''}: ${propTypeText(p, idx)}\n`;
    }
    add(b, `${out}\n`);
  }
}

/**
 * @param {{x: number, y: number}} node
 * @param {{x: number, y: number}} origin
 */
function positionLine(node, origin) {
  return `position: ${formatCoord(node.x - origin.x)}, ${formatCoord(node.y - origin.y)}\n`;
}

/**
 * @param {NodeIndex} idx
 * @param {Block | Capability} node
 */
function bucketLine(idx, node) {
  // WHY: a bucket name that named no bucket when read is written as read.
  if (node.keptBucket != null) return `bucket: ${node.keptBucket}\n`;
  const pkg = idx.packages.get(node.packageId);
  return pkg ? `bucket: ${pkg.name ?? ''}\n` : '';
}

// Description, notes and extras of a node of a kind, in that order;
// `implemented`: whether an "implements:" line was written.
/**
 * @param {AnyNode} node
 * @param {string} kind
 * @param {boolean} [implemented]
 */
function textLines(node, kind, implemented = false) {
  let out = '';
  if (node.description) out += `description: ${oneLine(node.description)}\n`;
  if (node.notes) out += `notes: ${oneLine(node.notes)}\n`;
  if (node.kept) out += emptyKeys(node.kept, NODE_KEYS[kind], (key) => (key === 'implements' ? implemented : !!node[/** @type {keyof AnyNode} */ (key)]));
  const { extras } = node;
  if (extras instanceof Map) {
    if (extras.size) for (const [key, value] of extras) out += `${key}: ${value ?? ''}\n`;
  } else {
    for (const [key, value] of extrasEntries(extras)) out += `${key}: ${value ?? ''}\n`;
  }
  return out;
}

// A call's text as flowCallLabel gives it, with the capability looked up in idx.
/**
 * @param {NodeIndex} idx
 * @param {Call} call
 */
function callText(idx, call) {
  if (call.raw) return call.raw;
  const cap = call.capabilityId ? idx.caps.get(call.capabilityId) : undefined;
  if (!cap) return null;
  return call.method ? `${cap.name}.${call.method}` : cap.name;
}

/**
 * @param {TextPieces} text
 * @param {NodeIndex} idx
 * @param {Flow} f
 * @param {Conflicts} [conflicts]
 */
function flowText(text, idx, f, conflicts = null) {
  const c = conflicts?.get(f.id);
  if (c) {
    const own = new TextPieces();
    flowText(own, idx, f);
    text.add(conflictBlockText(own.text(), c.theirs));
    return;
  }
  let out = `## Flow: ${f.name ?? ''}\n${keptText(f.kept)}`;
  if (f.color) out += `color: ${f.color}\n`;
  if (f.description) out += `description: ${oneLine(f.description)}\n`;
  if (f.kept) out += emptyKeys(f.kept, FLOW_KEYS, (key) => !!f[/** @type {'color' | 'description'} */ (key)]);
  if (f.steps?.length || f.keptSteps?.length) {
    const labels = flowLabels(f);
    out += 'steps:\n';
    for (const s of f.steps) {
      const block = idx.blocks.get(s.blockId);
      if (!block) continue;
      // WHY: only a step on a loop of links (which edits and the reader
      // refuse) has no label; "?" still writes it as a readable step.
      let line = `- ${labels.get(s.id) ?? '?'}`;
      const parentLabel = s.fromId ? labels.get(s.fromId) : undefined;
      if (parentLabel) line += ` < ${parentLabel}`;
      const blockName = block.name ?? '';
      line += ` @ ${blockName}`;
      let calls = '';
      for (const call of s.calls ?? []) {
        const text = callText(idx, call);
        if (text != null && text !== '') calls += calls ? `, ${text}` : text;
      }
      if (calls) line += ` [${calls}]`;
      if (s.action) line += `: ${oneLine(s.action)}`;
      // WHY: a block with an empty name would leave "@" last on the line,
      // which reads as no step at all; an empty action keeps the step.
      else if (!blockName && !calls) line += ':';
      out += `${line}\n${keptText(s.kept)}`;
      if (s.notes) out += `> ${oneLine(s.notes)}\n`;
      else if (s.kept?.length) out += '>\n';
      // WHY: a flow of thousands of steps is handed over in parts too.
      if (out.length >= PIECE) {
        text.add(out);
        out = '';
      }
    }
    // WHY: at the end of the list, a label such a line carries never takes
    // the place of a step's own label.
    out += keptText(f.keptSteps);
  }
  text.add(`${out}\n`);
}

// The document writer: turns the whole design into its markdown text, the
// text that Save writes, Export downloads and the assistant edits.

import {
  state, REF_TYPES, propRefTarget, flowLabels, flowCallLabel,
} from '../model/index.js';
import {
  oneLine, sortByName, compareCodeUnits, formatCoord, extrasEntries,
} from './text.js';
import { withDocument, indexNodes } from './scope.js';

/** All blocks, each once: name order, every block after its ancestors. */
export function topoSortBlocks() {
  const byId = new Map();
  for (const b of state.blocks) if (!byId.has(b.id)) byId.set(b.id, b);
  const visited = new Set();
  const out = [];
  for (const start of sortByName(state.blocks)) {
    // WHY: an explicit stack instead of recursion, so a chain of thousands
    // of ancestors cannot overflow the call stack. A block is marked before
    // its parent is visited, which ends a loop of parent links.
    const stack = [];
    let b = start;
    while (b && !visited.has(b)) {
      visited.add(b);
      stack.push(b);
      b = b.parentId ? byId.get(b.parentId) : undefined;
    }
    while (stack.length) out.push(stack.pop());
  }
  return out;
}

/** The text of the whole document; reads `state` unless given a document. */
export function serializeMarkdown(doc) {
  return withDocument(doc, writeCurrent);
}

function writeCurrent() {
  const lines = [];
  const project = state.project ?? {};
  lines.push(`# ${project.title || 'Tarvio'}`, '');
  if (project.description) lines.push(`description: ${oneLine(project.description)}`);
  if (project.notes) lines.push(`notes: ${oneLine(project.notes)}`);
  if (project.description || project.notes) lines.push('');
  const idx = indexNodes();
  writeNodes(lines, idx, null, ORIGIN);
  for (const f of state.flows) writeFlow(lines, idx, f);
  // WHY: every section ends with an empty entry, so the joined text ends
  // with exactly one line feed.
  return lines.join('\n');
}

const ORIGIN = { x: 0, y: 0 };

/**
 * The sections of some cards of the current document ([{kind, id}]): their
 * buckets, capabilities and blocks in the writer's order, with positions
 * relative to the cards' top-left corner, and every reference written by
 * name, also to cards left out. No title and no flows: what a clipboard holds.
 */
export function serializeCards(cards) {
  const idx = indexNodes();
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
  const lines = [];
  writeNodes(lines, idx, keep, { x, y });
  return lines.join('\n');
}

/** The sections of the buckets, capabilities and blocks in `keep` (all when null), positions less `origin`. */
function writeNodes(lines, idx, keep, origin) {
  const kept = (rec) => keep === null || keep.has(rec);
  for (const p of state.packages) {
    if (!kept(p)) continue;
    lines.push(`## Bucket: ${p.name ?? ''}`, positionLine(p, origin));
    textLines(lines, p);
    lines.push('');
  }
  for (const c of sortByName(state.capabilities)) {
    if (!kept(c)) continue;
    lines.push(`## Capability: ${c.name ?? ''}`);
    bucketLine(lines, idx, c);
    lines.push(positionLine(c, origin));
    textLines(lines, c);
    if (c.methods?.length) {
      lines.push('methods:');
      for (const sig of c.methods) lines.push(`- ${sig ?? ''}`);
    }
    lines.push('');
  }
  const implsOf = new Map();
  for (const pair of state.implementations) {
    const cap = idx.caps.get(pair.capabilityId);
    if (!cap) continue;
    if (!implsOf.has(pair.blockId)) implsOf.set(pair.blockId, []);
    implsOf.get(pair.blockId).push(cap.name ?? '');
  }
  for (const b of topoSortBlocks()) {
    if (!kept(b)) continue;
    lines.push(`## Block: ${b.name ?? ''}`);
    bucketLine(lines, idx, b);
    const parent = b.parentId ? idx.blocks.get(b.parentId) : null;
    if (parent) lines.push(`extends: ${parent.name ?? ''}`);
    const impls = implsOf.get(b.id);
    if (impls) lines.push(`implements: ${impls.slice().sort(compareCodeUnits).join(', ')}`);
    lines.push(positionLine(b, origin));
    textLines(lines, b);
    if (b.props?.length) {
      lines.push('props:');
      for (const p of b.props) lines.push(`- ${p.name ?? ''}: ${typeText(p)}`);
    }
    lines.push('');
  }
}

function positionLine(node, origin) {
  return `position: ${formatCoord(node.x - origin.x)}, ${formatCoord(node.y - origin.y)}`;
}

function bucketLine(lines, idx, node) {
  const pkg = idx.packages.get(node.packageId);
  if (pkg) lines.push(`bucket: ${pkg.name ?? ''}`);
}

// Description, notes and extras of a node, in that order.
function textLines(lines, node) {
  if (node.description) lines.push(`description: ${oneLine(node.description)}`);
  if (node.notes) lines.push(`notes: ${oneLine(node.notes)}`);
  for (const [key, value] of extrasEntries(node.extras)) lines.push(`${key}: ${value ?? ''}`);
}

function typeText(p) {
  if (REF_TYPES.has(p.type) && p.refId) return `${p.type}(${propRefTarget(p)?.name ?? 'unknown'})`;
  if (p.elem) return `${p.type}(${p.elem})`;
  return p.type ?? '';
}

function writeFlow(lines, idx, f) {
  lines.push(`## Flow: ${f.name ?? ''}`);
  if (f.color) lines.push(`color: ${f.color}`);
  if (f.description) lines.push(`description: ${oneLine(f.description)}`);
  if (f.steps?.length) {
    const labels = flowLabels(f);
    lines.push('steps:');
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
      const calls = (s.calls ?? []).map(flowCallLabel).filter((t) => t != null && t !== '');
      if (calls.length) line += ` [${calls.join(', ')}]`;
      if (s.action) line += `: ${oneLine(s.action)}`;
      // WHY: a block with an empty name would leave "@" last on the line,
      // which reads as no step at all; an empty action keeps the step.
      else if (!blockName && !calls.length) line += ':';
      lines.push(line);
      if (s.notes) lines.push(`> ${oneLine(s.notes)}`);
    }
  }
  lines.push('');
}

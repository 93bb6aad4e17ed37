// The brief: a one-way markdown digest of the design for language models,
// without positions, with inheritance resolved and reverse references added.

import {
  state, REF_TYPES, methodNameOf, propRefTarget, resolveProps, resolveCapabilities, packageMembers,
  packageDepEdges, archEdges, flowLabels, flowCallLabel, LIMITS, briefLimitError,
} from '../model/index.js';
import * as model from '../model/index.js';
import { sortByName, compareCodeUnits, identifiersOf } from './text.js';
import { withDocument, indexNodes } from './scope.js';

/** @import { Block, Capability, Doc, Flow, Package, Prop, Step } from '../model/records.js' */
/** @import { ResolvedProp } from '../model/inheritance.js' */
/** @import { BucketDependency } from '../model/dependencies.js' */
/** @import { NodeIndex } from './scope.js' */

/** @type {(text: string) => string} */
const code = (text) => `\`${text}\``;
/** @type {(names: readonly string[]) => string[]} */
const sorted = (names) => names.slice().sort(compareCodeUnits);
/** @type {(names: readonly string[]) => string[]} */
const distinctSorted = (names) => sorted([...new Set(names)]);

/**
 * A prop or resolved prop as a markdown code span, e.g. `tags: string[]`.
 * @param {Prop | ResolvedProp} p
 */
export function formatBriefProp(p) {
  return code(briefPropText(p));
}

/** @param {Prop | ResolvedProp} p */
function briefPropText(p) {
  const name = p.name ?? '';
  if (p.elem) return p.type === 'array' ? `${name}: ${p.elem}[]` : `${name}: map<${p.elem}>`;
  if (REF_TYPES.has(p.type) && p.refId) {
    const targetName = propRefTarget(p)?.name ?? p.type;
    if (p.type === 'struct') return `${name}: ${targetName}`;
    if (p.type === 'array') return `${name}: ${targetName}[]`;
    return `${name}: map<${targetName}>`;
  }
  return `${name}: ${p.type ?? ''}`;
}

/**
 * The brief of the current document (or of the one given). A brief over
 * LIMITS.briefChars throws a LimitError.
 * @param {Doc | null} [doc]
 */
export function serializeBrief(doc) {
  return withDocument(doc, writeBrief);
}

// The brief's lines, held to LIMITS.briefChars as they are added.
// WHY: its content grows with the square of an inheritance chain's depth;
// it stops at the limit rather than after the machine's memory.
class BriefLines {
  constructor() {
    /** @type {string[]} */
    this.list = [];
    this.size = 0;
  }

  /** @param {...string} lines */
  push(...lines) {
    for (const line of lines) {
      this.size += line.length + 1;
      if (this.size > LIMITS.briefChars) throw briefLimitError();
      this.list.push(line);
    }
  }

  /** @param {string} separator */
  join(separator) {
    return this.list.join(separator);
  }
}

function writeBrief() {
  const idx = indexNodes();
  const caps = sortByName(state.capabilities);
  const blocks = sortByName(state.blocks);
  /** @type {Partial<import('../model/records.js').Project>} */
  const project = state.project ?? {};
  const lines = new BriefLines();
  lines.push(`# ${project.title || 'Tarvio'}`, '');
  if (project.description) lines.push(project.description, '');
  if (project.notes) lines.push(project.notes, '');

  lines.push('## Contents', '');
  const names = (/** @type {readonly {name?: string | null}[]} */ list) => list.map((r) => r.name ?? '').join(', ');
  if (state.packages.length) lines.push(`- **Buckets:** ${names(state.packages)}`);
  if (caps.length) lines.push(`- **Capabilities:** ${names(caps)}`);
  if (blocks.length) lines.push(`- **Blocks:** ${names(blocks)}`);
  lines.push('');

  const rev = reverseReferences(idx);
  if (state.packages.length) {
    lines.push('## Buckets', '');
    const deps = packageDepEdges();
    for (const p of state.packages) bucketEntry(lines, idx, p, deps);
  }
  if (caps.length) {
    lines.push('## Capabilities', '');
    for (const c of caps) capabilityEntry(lines, idx, rev, c);
  }
  if (blocks.length) {
    lines.push('## Blocks', '');
    for (const b of blocks) blockEntry(lines, idx, rev, b);
  }
  if (state.flows.length) {
    lines.push('## Flows', '');
    for (const f of state.flows) flowEntry(lines, idx, f);
  }
  return `${lines.join('\n').replace(/\n{3,}/g, '\n\n').trimEnd()}\n`;
}

// Who implements, references or uses each node, gathered in one pass.
/** @param {NodeIndex} idx */
function reverseReferences(idx) {
  /** @type {Map<string, string[]>} capability id -> block names, one per pair */
  const implementedBy = new Map();
  /** @type {Map<string, string[]>} block id -> capability names, one per pair */
  const implementsOf = new Map();
  for (const pair of state.implementations) {
    const block = idx.blocks.get(pair.blockId);
    const cap = idx.caps.get(pair.capabilityId);
    if (block && cap) push(implementedBy, cap.id, block.name ?? '');
    if (cap) push(implementsOf, pair.blockId, cap.name ?? '');
  }
  /** @type {Map<string, string[]>} capability id -> "Block.prop" */
  const referencedBy = new Map();
  /** @type {Map<string, string[]>} block id -> "Block.prop" and "Capability.method" */
  const usedBy = new Map();
  for (const b of state.blocks) {
    for (const p of b.props ?? []) {
      if (!REF_TYPES.has(p.type) || !p.refId) continue;
      const entry = `${b.name ?? ''}.${p.name ?? ''}`;
      push(p.refKind === 'capability' ? referencedBy : usedBy, p.refId, entry);
    }
  }
  // Signatures that mention a name as a whole identifier, by that name.
  /** @type {Map<string, string[]>} */
  const mentions = new Map();
  for (const c of state.capabilities) {
    for (const sig of c.methods ?? []) {
      const entry = `${c.name ?? ''}.${methodNameOf(sig)}`;
      for (const ident of new Set(identifiersOf(sig))) push(mentions, ident, entry);
    }
  }
  // The nodes each capability's signatures name (its methodTypeRefs), taken
  // from the signature edges. WHY: one pass over all capabilities instead
  // of a name table rebuilt for every capability.
  /** @type {Map<string, (Block | Capability)[]>} */
  const signatureRefs = new Map();
  for (const e of archEdges()) {
    if (e.kind !== 'uses' || e.aKind !== 'capability') continue;
    const node = (e.bKind === 'capability' ? idx.caps : idx.blocks).get(e.bId);
    if (node) push(signatureRefs, e.aId, node);
  }
  // WHY: resolving the capabilities of every block scans the pairs once
  // when given the pairs grouped by block (older models take no grouping).
  const byBlock = model.implementationsByBlock?.() ?? null;
  // WHY: every block is resolved from its parent's result, so a deep chain
  // costs one step per link instead of its whole depth per block.
  const resolver = model.inheritanceResolver?.(byBlock ?? undefined) ?? {
    props: resolveProps,
    capabilities: (/** @type {string} */ id) => resolveCapabilities(id, byBlock),
  };
  return { implementedBy, implementsOf, referencedBy, usedBy, mentions, signatureRefs, byBlock, resolver };
}

/** @typedef {ReturnType<typeof reverseReferences>} ReverseReferences */

/**
 * Adds value to the list of key.
 * @template K, V
 * @param {Map<K, V[]>} map
 * @param {K} key
 * @param {V} value
 */
function push(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/**
 * @param {BriefLines} lines
 * @param {NodeIndex} idx
 * @param {Package} p
 * @param {BucketDependency[]} deps
 */
function bucketEntry(lines, idx, p, deps) {
  lines.push(`### ${p.name ?? ''}`);
  if (p.description) lines.push(p.description, '');
  const members = packageMembers(p.id).map((m) => m.record.name ?? '');
  if (members.length) lines.push(`- members: ${sorted(members).join(', ')}`);
  for (const d of deps) {
    if (d.from !== p.id) continue;
    const target = idx.packages.get(d.to)?.name ?? '?';
    const circular = d.circular ? ' ⚠ CIRCULAR' : '';
    lines.push(`- depends on ${target}${circular}: ${d.reasons.join('; ')}`);
  }
  lines.push('');
}

/**
 * @param {BriefLines} lines
 * @param {NodeIndex} idx
 * @param {ReverseReferences} rev
 * @param {Capability} c
 */
function capabilityEntry(lines, idx, rev, c) {
  lines.push(`### ${c.name ?? ''}`);
  if (c.description) lines.push(c.description, '');
  for (const sig of c.methods ?? []) lines.push(`- ${code(sig ?? '')}`);
  const refs = rev.signatureRefs.get(c.id);
  if (refs) lines.push(`- references: ${refs.map((node) => node.name ?? '').join(', ')}`);
  const impl = rev.implementedBy.get(c.id);
  if (impl) lines.push(`- implemented by: ${sorted(impl).join(', ')}`);
  const refBy = rev.referencedBy.get(c.id);
  if (refBy) lines.push(`- referenced by: ${distinctSorted(refBy).join(', ')}`);
  lines.push('');
}

/**
 * @param {BriefLines} lines
 * @param {NodeIndex} idx
 * @param {ReverseReferences} rev
 * @param {Block} b
 */
function blockEntry(lines, idx, rev, b) {
  const parent = b.parentId ? idx.blocks.get(b.parentId) : null;
  const adornments = [];
  if (parent) adornments.push(`extends ${parent.name ?? ''}`);
  const impls = rev.implementsOf.get(b.id);
  if (impls) adornments.push(`implements ${sorted(impls).join(', ')}`);
  lines.push(`### ${b.name ?? ''}${adornments.length ? ` — ${adornments.join(', ')}` : ''}`);
  if (b.description) lines.push(b.description, '');

  const resolved = rev.resolver.props(b.id);
  const own = resolved.filter((p) => p.owner === b.id).map((p) => code(briefPropText(p)));
  if (b.parentId) {
    if (own.length) lines.push(`- own props: ${own.join(', ')}`);
    /** @type {Map<string, string[]>} */
    const groups = new Map();
    for (const p of resolved) if (p.owner !== b.id) push(groups, p.owner, code(briefPropText(p)));
    if (groups.size) {
      const text = [...groups].map(([owner, props]) => `${props.join(', ')} (from ${idx.blocks.get(owner)?.name ?? '?'})`);
      lines.push(`- inherited props: ${text.join('; ')}`);
    }
  } else if (own.length) {
    lines.push(`- props: ${own.join(', ')}`);
  }
  for (const { cap } of rev.resolver.capabilities(b.id)) {
    if (cap.methods?.length) lines.push(`- methods (via ${cap.name ?? ''}): ${cap.methods.map(code).join(', ')}`);
  }
  const refs = [];
  for (const p of b.props ?? []) {
    if (!REF_TYPES.has(p.type) || !p.refId || p.refId === b.id) continue;
    const target = propRefTarget(p);
    if (target) refs.push(`${target.name ?? ''} (via ${p.name ?? ''})`);
  }
  if (refs.length) lines.push(`- references: ${refs.join(', ')}`);
  const used = [...(rev.usedBy.get(b.id) ?? []), ...(rev.mentions.get(b.name) ?? [])];
  if (used.length) lines.push(`- used by: ${distinctSorted(used).join(', ')}`);
  lines.push('');
}

/**
 * @param {BriefLines} lines
 * @param {NodeIndex} idx
 * @param {Flow} f
 */
function flowEntry(lines, idx, f) {
  lines.push(`### ${f.name ?? ''}`);
  if (f.description) lines.push(f.description, '');
  const labels = flowLabels(f);
  /** @type {Map<string, Step>} */
  const stepById = new Map();
  /** @type {Map<string, Step[]>} */
  const children = new Map();
  for (const s of f.steps ?? []) {
    if (!stepById.has(s.id)) stepById.set(s.id, s);
    if (s.fromId) push(children, s.fromId, s);
  }
  for (const [id, label] of labels) {
    // ASSUMES: flowLabels labels steps of the flow only, by their ids.
    const s = /** @type {Step} */ (stepById.get(id));
    let line = `${label}. [${idx.blocks.get(s.blockId)?.name ?? '?'}]`;
    if (s.action) line += ` ${s.action}`;
    const calls = (s.calls ?? []).map(flowCallLabel).filter((t) => t != null && t !== '');
    if (calls.length) line += ` (calls: ${calls.join(', ')})`;
    const kids = (children.get(s.id) ?? []).map((k) => labels.get(k.id)).filter(Boolean);
    if (kids.length) line += ` -> ${kids.join(', ')}`;
    if (s.notes) line += ` (note: ${s.notes})`;
    lines.push(line);
  }
  lines.push('');
}

// The current design as the file names it, for readers outside the page:
// nodes by kind and name, one node with what it resolves to and what refers
// to it, one flow with its labelled steps. Plain data, names only, no ids.

import {
  state, findBlock, findPackage, propTypeLabel, propRefTarget, resolveProps, resolveMethods,
  packageMembers, packageDepEdges, methodTypeRefs, methodNameOf, flowLabels, flowCallLabel,
  brokenCalls, implementationsByBlock, REF_TYPES,
} from '../model/index.js';
import { identifiersOf } from '../format/text.js';

/** @import { Block, Package, Capability, Card, Step, Flow } from '../model/records.js' */

/** The file's word for a node kind, and the model's. */
export const NODE_KINDS = Object.freeze({ bucket: 'package', block: 'block', capability: 'capability' });

/**
 * A node kind as the file and the tools say it.
 * @typedef {keyof typeof NODE_KINDS} NodeKind
 * The record of each kind.
 * @typedef {{bucket: Package, block: Block, capability: Capability}} NodeOfKind
 */

/** @type {{[K in NodeKind]: 'packages' | 'blocks' | 'capabilities'}} */
const LISTS = { bucket: 'packages', block: 'blocks', capability: 'capabilities' };
/** @type {Record<string, NodeKind>} */
const KIND_OF_MODEL = { package: 'bucket', block: 'block', capability: 'capability' };

/**
 * The last node of a kind ("bucket", "block", "capability") with the name, as a file reference finds it.
 * @template {NodeKind} K
 * @param {K} kind
 * @param {string} name
 * @returns {NodeOfKind[K] | null}
 */
export function nodeNamed(kind, name) {
  return lastNamed(/** @type {NodeOfKind[K][]} */ (state[LISTS[kind]]), name);
}

/**
 * The last flow with the name.
 * @param {string} name
 */
export function flowNamed(name) {
  return lastNamed(state.flows, name);
}

/**
 * @template {{name: string}} T
 * @param {T[]} list
 * @param {string} name
 * @returns {T | null}
 */
function lastNamed(list, name) {
  for (let i = list.length - 1; i >= 0; i -= 1) if (list[i].name === name) return list[i];
  return null;
}

const bucketName = (/** @type {Block | Capability} */ node) => findPackage(node.packageId)?.name ?? null;
const position = (/** @type {Card} */ node) => ({ x: node.x, y: node.y });
const sortedNames = (/** @type {string[]} */ names) => [...new Set(names)].sort();

/**
 * Every node, or those of one kind: {kind, name, bucket} in file order.
 * @param {NodeKind | null} [kind]
 */
export function listNodes(kind = null) {
  /** @type {{kind: NodeKind, name: string, bucket: string | null}[]} */
  const nodes = [];
  for (const k of /** @type {NodeKind[]} */ (['bucket', 'capability', 'block'])) {
    if (kind && kind !== k) continue;
    for (const node of state[LISTS[k]]) {
      // WHY the cast: `k` says which list `node` is of, which the checker cannot follow.
      nodes.push({ kind: k, name: node.name, bucket: k === 'bucket' ? null : bucketName(/** @type {Block | Capability} */ (node)) });
    }
  }
  return nodes;
}

/**
 * One node with its resolved views and the references to it.
 * @template {NodeKind} K
 * @param {K} kind
 * @param {NodeOfKind[K]} node
 */
export function describeNode(kind, node) {
  const base = {
    kind, name: node.name, description: node.description ?? '', notes: node.notes ?? '',
    position: position(node), extras: Object.fromEntries(node.extras ?? []),
  };
  // WHY the casts: `kind` says which record `node` is, which the checker cannot follow.
  if (kind === 'bucket') return { ...base, ...bucketView(/** @type {Package} */ (node)) };
  if (kind === 'capability') {
    const cap = /** @type {Capability} */ (node);
    return { ...base, bucket: bucketName(cap), ...capabilityView(cap) };
  }
  const block = /** @type {Block} */ (node);
  return { ...base, bucket: bucketName(block), ...blockView(block) };
}

/** @param {Package} pkg */
function bucketView(pkg) {
  const deps = packageDepEdges();
  /**
   * @param {ReturnType<typeof packageDepEdges>[number]} d
   * @param {'from' | 'to'} end
   */
  const dep = (d, end) => ({ bucket: findPackage(d[end])?.name ?? '?', circular: d.circular, reasons: d.reasons });
  return {
    members: packageMembers(pkg.id).map((m) => ({ kind: KIND_OF_MODEL[m.kind], name: m.record.name })),
    dependsOn: deps.filter((d) => d.from === pkg.id).map((d) => dep(d, 'to')),
    dependedOnBy: deps.filter((d) => d.to === pkg.id).map((d) => dep(d, 'from')),
  };
}

/** @param {Capability} cap */
function capabilityView(cap) {
  return {
    methods: [...cap.methods],
    references: methodTypeRefs(cap).map((r) => r.node.name),
    implementedBy: sortedNames(state.implementations
      .filter((p) => p.capabilityId === cap.id)
      .map((p) => findBlock(p.blockId)?.name)
      .filter((n) => n != null)),
    referencedBy: propsReferencing(cap),
  };
}

/** @param {Block} block */
function blockView(block) {
  const nameOf = (/** @type {string} */ id) => findBlock(id)?.name ?? '?';
  const parent = block.parentId ? findBlock(block.parentId) : null;
  const implemented = state.implementations
    .filter((p) => p.blockId === block.id)
    .map((p) => state.capabilities.find((c) => c.id === p.capabilityId)?.name)
    .filter((n) => n != null);
  return {
    extends: parent ? parent.name : null,
    extendedBy: state.blocks.filter((b) => b.parentId === block.id).map((b) => b.name),
    implements: sortedNames(implemented),
    props: resolveProps(block.id).map((p) => ({ name: p.name, type: propTypeLabel(p), from: nameOf(p.owner) })),
    methods: resolveMethods(block.id).map((m) => ({ signature: m.signature, capability: m.capName, from: nameOf(m.owner) })),
    references: block.props
      .filter((p) => REF_TYPES.has(p.type) && p.refId && p.refId !== block.id && propRefTarget(p))
      .map((p) => ({ name: propRefTarget(p)?.name, via: p.name })),
    referencedBy: propsReferencing(block),
    usedBy: sortedNames(state.capabilities.flatMap((c) => c.methods
      .filter((sig) => identifiersOf(sig).includes(block.name))
      .map((sig) => `${c.name}.${methodNameOf(sig)}`))),
  };
}

// "Block.prop" for every own prop of every block that references the node.
/** @param {Block | Capability} node */
function propsReferencing(node) {
  const capability = state.capabilities.includes(/** @type {Capability} */ (node));
  /** @type {string[]} */
  const refs = [];
  for (const b of state.blocks) {
    for (const p of b.props) {
      if (!REF_TYPES.has(p.type) || p.refId !== node.id) continue;
      if ((p.refKind === 'capability') === capability) refs.push(`${b.name}.${p.name}`);
    }
  }
  return sortedNames(refs);
}

/**
 * A flow with its steps in file order, each with its label and what it
 * names; `idOf(step)`, when given, gives each step an `id` first.
 * @param {Flow} flow
 * @param {((step: Step) => string) | null} [idOf]
 */
export function describeFlow(flow, idOf = null) {
  const labels = flowLabels(flow);
  const byBlock = implementationsByBlock();
  return {
    name: flow.name,
    color: flow.color ?? '',
    description: flow.description ?? '',
    steps: flow.steps.map((s) => ({
      ...(idOf ? { id: idOf(s) } : {}),
      label: labels.get(s.id) ?? '?',
      after: (s.fromId && labels.get(s.fromId)) || null,
      ...(idOf ? { afterId: afterStep(flow, s, labels, idOf) } : {}),
      block: findBlock(s.blockId)?.name ?? '?',
      calls: s.calls.map(flowCallLabel).filter((t) => t != null && t !== ''),
      action: s.action ?? '',
      note: s.notes ?? '',
      brokenCalls: brokenCalls(s, byBlock).map(flowCallLabel).filter((t) => t != null && t !== ''),
    })),
  };
}

// The id of the step a step follows, or null.
/**
 * @param {Flow} flow
 * @param {Step} step
 * @param {Map<string, string>} labels
 * @param {(step: Step) => string} idOf
 */
function afterStep(flow, step, labels, idOf) {
  if (!step.fromId || !labels.has(step.fromId)) return null;
  const parent = flow.steps.find((s) => s.id === step.fromId);
  return parent ? idOf(parent) : null;
}

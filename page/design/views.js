// The current design as the file names it, for readers outside the page:
// nodes by kind and name, one node with what it resolves to and what refers
// to it, one flow with its labelled steps. Plain data, names only, no ids.

import {
  state, findBlock, findPackage, propTypeLabel, propRefTarget, resolveProps, resolveMethods,
  packageMembers, packageDepEdges, methodTypeRefs, methodNameOf, flowLabels, flowCallLabel,
  brokenCalls, implementationsByBlock, REF_TYPES,
} from '../model/index.js';
import { identifiersOf } from '../format/text.js';

/** @import { Block, Package, Capability, Step, Flow } from '../model/records.js' */

/** The file's word for a node kind, and the model's. */
export const NODE_KINDS = Object.freeze({ bucket: 'package', block: 'block', capability: 'capability' });

const LISTS = { bucket: 'packages', block: 'blocks', capability: 'capabilities' };
const KIND_OF_MODEL = { package: 'bucket', block: 'block', capability: 'capability' };

/** The last node of a kind ("bucket", "block", "capability") with the name, as a file reference finds it. */
export function nodeNamed(kind, name) {
  return lastNamed(state[LISTS[kind]], name);
}

/** The last flow with the name. */
export function flowNamed(name) {
  return lastNamed(state.flows, name);
}

function lastNamed(list, name) {
  for (let i = list.length - 1; i >= 0; i -= 1) if (list[i].name === name) return list[i];
  return null;
}

const bucketName = (node) => findPackage(node.packageId)?.name ?? null;
const position = (node) => ({ x: node.x, y: node.y });
const sortedNames = (names) => [...new Set(names)].sort();

/** Every node, or those of one kind: {kind, name, bucket} in file order. */
export function listNodes(kind = null) {
  const nodes = [];
  for (const k of ['bucket', 'capability', 'block']) {
    if (kind && kind !== k) continue;
    for (const node of state[LISTS[k]]) {
      nodes.push({ kind: k, name: node.name, bucket: k === 'bucket' ? null : bucketName(node) });
    }
  }
  return nodes;
}

/** One node with its resolved views and the references to it. */
export function describeNode(kind, node) {
  const base = {
    kind, name: node.name, description: node.description ?? '', notes: node.notes ?? '',
    position: position(node), extras: Object.fromEntries(node.extras ?? []),
  };
  if (kind === 'bucket') return { ...base, ...bucketView(node) };
  if (kind === 'capability') return { ...base, bucket: bucketName(node), ...capabilityView(node) };
  return { ...base, bucket: bucketName(node), ...blockView(node) };
}

/** @param {Package} pkg */
function bucketView(pkg) {
  const deps = packageDepEdges();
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
  const nameOf = (id) => findBlock(id)?.name ?? '?';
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
function propsReferencing(node) {
  const capability = state.capabilities.includes(node);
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
 * @param {((step: any) => string) | null} [idOf]
 * @param {Flow} flow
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
 */
function afterStep(flow, step, labels, idOf) {
  if (!step.fromId || !labels.has(step.fromId)) return null;
  const parent = flow.steps.find((s) => s.id === step.fromId);
  return parent ? idOf(parent) : null;
}

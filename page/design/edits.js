// Edits of the current design addressed by the names of its file, carried
// out by the model's own operations. Names that resolve to nothing, and
// texts that could not be written and read back, are turned away with a
// DesignEditError; the model's own refusals arrive as its RefusalError.
// Either way the design session undoes what the edit had done.

import {
  state, addBlock, addCapability, addPackage, removeNode, renameFollowing, assignPackage, moveNode,
  setParent, addImpl, removeImpl, setProps, setMethods, addFlow, removeFlow, setFlowText,
  addStep, removeStep, setStepFrom, setStepCalls, setStepAction, setStepNotes, flowLabels,
  packageMembers, nameRefusal, setNodeText,
} from '../model/index.js';
import { nameTables, readCall, readPropType, resolveProp } from '../format/reader.js';
import { NODE_KINDS, nodeNamed, flowNamed } from './views.js';
import { oneLine, formatCoord } from '../format/text.js';

/** @import { Block, Capability, Flow, Package, Prop, Step } from '../model/records.js' */
/** @import { NodeKind, NodeOfKind } from './views.js' */
/** @import { StepHandles } from './step-handles.js' */

// The arguments of the editing tools, as the tools' input schemas (see
// tools.js) let them through: the session checks an agent's JSON against
// the schema before an edit runs.
/**
 * @typedef {{kind: NodeKind, name: string}} NodeArgs
 * @typedef {NodeArgs & {bucket?: string, x?: number, y?: number}} AddNodeArgs
 * @typedef {NodeArgs & {new_name: string}} RenameNodeArgs
 * @typedef {{kind: NodeKind | 'flow', name: string, description?: string, notes?: string}} TextArgs
 * @typedef {{block: string, props: {name: string, type: string}[]}} PropsArgs
 * @typedef {{capability: string, methods: string[]}} MethodsArgs
 * @typedef {{block: string, parent: string | null}} ExtendsArgs
 * @typedef {{block: string, capabilities: string[]}} ImplementsArgs
 * @typedef {NodeArgs & {bucket: string}} BucketArgs
 * @typedef {NodeArgs & {x: number, y: number}} PositionArgs
 * @typedef {{name: string}} FlowArgs
 * @typedef {FlowArgs & {color?: string, description?: string}} AddFlowArgs
 * @typedef {FlowArgs & {new_name: string}} RenameFlowArgs
 * What a step tool may set of a step.
 * @typedef {{action?: string, calls?: string[], note?: string}} StepParts
 * A step by `step` (its id or label), or by the older `label`.
 * @typedef {{step?: string, label?: string}} StepRef
 * @typedef {StepParts & {flow: string, block: string, after?: string}} AddStepArgs
 * @typedef {StepParts & StepRef & {flow: string, after?: string | null}} UpdateStepArgs
 * @typedef {StepRef & {flow: string}} RemoveStepArgs
 * What the step tools take of the session: its step identifiers.
 * @typedef {{steps: StepHandles}} StepSession
 */

export class DesignEditError extends Error {}

/**
 * @param {string} message
 * @returns {never}
 */
const fail = (message) => { throw new DesignEditError(message); };

// WHY: a line break in a name, a type or a signature would start a new line
// of the file, which reads back as something else.
/**
 * @param {string} text
 * @param {string} what
 */
function oneLineName(text, what) {
  const name = String(text).trim();
  if (!name) fail(`${what} is empty`);
  if (/[\r\n]/.test(name)) fail(`${what} holds a line break`);
  return name;
}

/**
 * @template {NodeKind} K
 * @param {K} kind
 * @param {string} name
 * @returns {NodeOfKind[K]}
 */
function nodeOf(kind, name) {
  return nodeNamed(kind, name) ?? fail(`no ${kind} named ${name}`);
}

/** @param {string} name */
function flowOf(name) {
  return flowNamed(name) ?? fail(`no flow named ${name}`);
}

// A name the file reads back as that one name, and that no other record of
// its name space holds (see nameRefusal).
/**
 * @param {NodeKind | 'flow'} kind
 * @param {string} name
 * @param {Package | Block | Capability | Flow | null} [except] the record being renamed
 */
function freeName(kind, name, except = null) {
  const refusal = nameRefusal(kind === 'flow' ? 'flow' : NODE_KINDS[kind], name, except);
  if (refusal) fail(refusal);
  return name;
}

// A free text (description, note, action) as the file holds it: one line,
// trimmed. WHY: the file writes it so; held otherwise, the design would
// differ from the file it was written to.
/** @param {string | undefined} text */
function freeText(text) {
  return oneLine(text);
}

// A coordinate as the file holds it (see formatCoord).
const coord = (/** @type {number} */ x) => Number(formatCoord(x));

// A place for a new node when none is given: below its bucket's lowest member.
/**
 * @param {NodeKind} kind
 * @param {Package | null} pkg
 */
function defaultPlace(kind, pkg) {
  if (kind === 'bucket') {
    const right = state.packages.reduce((x, p) => Math.max(x, p.x), -520);
    return { x: right + 520, y: state.packages[0]?.y ?? 40 };
  }
  // ASSUMES: every kind but a bucket comes with the bucket it goes in.
  const home = /** @type {Package} */ (pkg);
  const members = packageMembers(home.id).map((m) => m.record);
  const lowest = members.reduce((y, m) => Math.max(y, m.y), home.y);
  return { x: home.x, y: lowest + 220 };
}

/** @param {AddNodeArgs} args */
export function addNode({ kind, name, bucket, x, y }) {
  const clean = freeName(kind, name);
  if (kind === 'bucket') {
    if (bucket != null) fail('a bucket is in no bucket');
    const at = defaultPlace(kind, null);
    addPackage(clean, coord(x ?? at.x), coord(y ?? at.y));
    return {};
  }
  const pkg = bucket != null ? nodeOf('bucket', bucket) : state.packages[0];
  const at = defaultPlace(kind, pkg);
  const [px, py] = [coord(x ?? at.x), coord(y ?? at.y)];
  const node = kind === 'block' ? addBlock(clean, px, py) : addCapability(clean, px, py);
  assignPackage(NODE_KINDS[kind], node.id, pkg.id);
  return {};
}

/** @param {RenameNodeArgs} args */
export function renameNodeByName({ kind, name, new_name: newName }) {
  const node = nodeOf(kind, name);
  renameFollowing(NODE_KINDS[kind], node.id, freeName(kind, newName, node));
  return {};
}

/**
 * A node's or a flow's description, or a node's notes.
 * @param {'description' | 'notes'} field
 */
export function setText(field) {
  return (/** @type {TextArgs} */ { kind, name, [field]: text }) => {
    const target = kind === 'flow' ? flowOf(name) : nodeOf(kind, name);
    if (kind === 'flow') setFlowText(target.id, field, freeText(text));
    else setNodeText(NODE_KINDS[kind], target.id, field, freeText(text));
    return {};
  };
}

/** @param {RenameFlowArgs} args */
export function renameFlowByName({ name, new_name: newName }) {
  const flow = flowOf(name);
  setFlowText(flow.id, 'name', freeName('flow', newName, flow));
  return {};
}

/** @param {NodeArgs} args */
export function removeNodeByName({ kind, name }) {
  removeNode(NODE_KINDS[kind], nodeOf(kind, name).id);
  return {};
}

/**
 * Prop records from {name, type} rows, the reader's way.
 * @param {PropsArgs['props']} rows
 */
function propsFrom(rows) {
  const byName = nameTables(state);
  return rows.map((row, i) => {
    const name = oneLineName(row.name, `the name of prop ${i + 1}`);
    const refusal = nameRefusal('prop', name);
    if (refusal) fail(refusal);
    /** @type {Prop} */
    const prop = { name, type: '', refId: null, refKind: null, elem: null };
    const refName = readPropType(prop, oneLineName(row.type, `the type of ${name}`));
    resolveProp(prop, refName, byName);
    if (refName !== null && !prop.refId) fail(`no block or capability named ${refName} (type of ${name})`);
    return prop;
  });
}

/** @param {PropsArgs} args */
export function setPropsByName({ block, props }) {
  const node = nodeOf('block', block);
  setProps(node.id, propsFrom(props));
  return {};
}

/** @param {MethodsArgs} args */
export function setMethodsByName({ capability, methods }) {
  const node = nodeOf('capability', capability);
  setMethods(node.id, methods.map((sig, i) => oneLineName(sig, `method ${i + 1}`)));
  return {};
}

/** @param {ExtendsArgs} args */
export function setExtends({ block, parent }) {
  const child = nodeOf('block', block);
  setParent(child.id, parent == null ? null : nodeOf('block', parent).id);
  return {};
}

/** @param {ImplementsArgs} args */
export function setImplements({ block, capabilities }) {
  const node = nodeOf('block', block);
  const wanted = capabilities.map((name) => nodeOf('capability', name));
  for (const pair of state.implementations.filter((p) => p.blockId === node.id)) {
    if (!wanted.some((c) => c.id === pair.capabilityId)) removeImpl(node.id, pair.capabilityId);
  }
  for (const cap of wanted) addImpl(node.id, cap.id);
  return {};
}

/** @param {BucketArgs} args */
export function setBucket({ kind, name, bucket }) {
  if (kind === 'bucket') fail('a bucket is in no bucket');
  assignPackage(NODE_KINDS[kind], nodeOf(kind, name).id, nodeOf('bucket', bucket).id);
  return {};
}

/** @param {PositionArgs} args */
export function setPosition({ kind, name, x, y }) {
  moveNode(NODE_KINDS[kind], nodeOf(kind, name).id, coord(x), coord(y));
  return {};
}

/** @param {AddFlowArgs} args */
export function addFlowByName({ name, color, description }) {
  const flow = addFlow(freeName('flow', name));
  if (color != null) setFlowText(flow.id, 'color', oneLineName(color, 'the colour'));
  if (description != null) setFlowText(flow.id, 'description', freeText(description));
  return {};
}

/** @param {FlowArgs} args */
export function removeFlowByName({ name }) {
  removeFlow(flowOf(name).id);
  return {};
}

// The step a reference names: a step's id (see StepHandles), else its label.
// WHY: a label names a place in the chain, which another edit may give to
// another step; the id stays with the step.
/**
 * @param {Flow} flow
 * @param {string} ref
 * @param {StepHandles} handles
 * @returns {Step}
 */
function stepOf(flow, ref, handles) {
  const byId = handles.stepOf(flow, ref);
  if (byId) return byId;
  /** @type {string[]} */
  const labelled = [];
  for (const [id, l] of flowLabels(flow)) if (l === ref) labelled.push(id);
  if (labelled.length > 1) fail(`the label ${ref} names ${labelled.length} steps of flow ${flow.name}: give the step's id`);
  // ASSUMES: flowLabels labels the flow's own steps only.
  if (labelled.length === 1) return /** @type {Step} */ (flow.steps.find((s) => s.id === labelled[0]));
  return fail(`no step ${ref} in flow ${flow.name} (neither an id nor a label)`);
}

// The step an update or removal is about: `step`, or the older `label`.
/**
 * @param {Flow} flow
 * @param {StepRef} ref
 * @param {StepHandles} handles
 */
function stepArg(flow, { step, label }, handles) {
  if (step != null && label != null) fail('give the step or its label, not both');
  return stepOf(flow, step ?? label ?? fail('arguments.step is missing'), handles);
}

/**
 * Call records from call texts ("Capability.method" or "Capability"), the reader's way.
 * @param {string[]} texts
 */
function callsFrom(texts) {
  const byName = nameTables(state);
  return texts.map((text) => {
    const clean = oneLineName(text, 'a call');
    const call = readCall(clean, byName);
    if (call.raw === undefined) return call;
    const dot = clean.lastIndexOf('.');
    const cap = dot > 0 ? byName.capability.get(clean.slice(0, dot).trim()) : null;
    return fail(cap ? `${cap.name} has no method ${clean.slice(dot + 1)}` : `no capability named ${dot > 0 ? clean.slice(0, dot) : clean}`);
  });
}

// Sets the calls, action and note of a step, each when given.
/**
 * @param {Flow} flow
 * @param {Step} step
 * @param {StepParts} parts
 */
function setStepParts(flow, step, { calls, action, note }) {
  if (calls != null) setStepCalls(flow.id, step.id, callsFrom(calls));
  if (action != null) setStepAction(flow.id, step.id, freeText(action));
  if (note != null) setStepNotes(flow.id, step.id, freeText(note));
}

// What the step tools answer of a step: its id and its label now.
/**
 * @param {Flow} flow
 * @param {Step} step
 * @param {StepHandles} handles
 */
function stepAnswer(flow, step, handles) {
  return { id: handles.handleOf(step), label: flowLabels(flow).get(step.id) };
}

/**
 * @param {AddStepArgs} args
 * @param {StepSession} session
 */
export function addStepByName({ flow, block, after, action, calls, note }, { steps: handles }) {
  const f = flowOf(flow);
  const b = nodeOf('block', block);
  const from = after == null ? null : stepOf(f, after, handles);
  // WHY: the flow and the block were both found above, so a step is made.
  const step = /** @type {Step} */ (addStep(f.id, b.id));
  if (from) setStepFrom(f.id, step.id, from.id);
  setStepParts(f, step, { calls, action, note });
  return stepAnswer(f, step, handles);
}

/**
 * `after`: a step, null to start the flow, or absent to keep the link.
 * @param {UpdateStepArgs} args
 * @param {StepSession} session
 */
export function updateStep({ flow, step, label, after, action, calls, note }, { steps: handles }) {
  const f = flowOf(flow);
  const s = stepArg(f, { step, label }, handles);
  if (after !== undefined) setStepFrom(f.id, s.id, after === null ? null : stepOf(f, after, handles).id);
  setStepParts(f, s, { calls, action, note });
  return stepAnswer(f, s, handles);
}

/**
 * @param {RemoveStepArgs} args
 * @param {StepSession} session
 */
export function removeStepByName({ flow, step, label }, { steps: handles }) {
  const f = flowOf(flow);
  removeStep(f.id, stepArg(f, { step, label }, handles).id);
  return {};
}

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

/** @import { Flow, Package, Step } from '../model/records.js' */

export class DesignEditError extends Error {}

const fail = (message) => { throw new DesignEditError(message); };

// WHY: a line break in a name, a type or a signature would start a new line
// of the file, which reads back as something else.
function oneLineName(text, what) {
  const name = String(text).trim();
  if (!name) fail(`${what} is empty`);
  if (/[\r\n]/.test(name)) fail(`${what} holds a line break`);
  return name;
}

function nodeOf(kind, name) {
  return nodeNamed(kind, name) ?? fail(`no ${kind} named ${name}`);
}

function flowOf(name) {
  return flowNamed(name) ?? fail(`no flow named ${name}`);
}

// A name the file reads back as that one name, and that no other record of
// its name space holds (see nameRefusal).
function freeName(kind, name, except = null) {
  const refusal = nameRefusal(kind === 'flow' ? 'flow' : NODE_KINDS[kind], name, except);
  if (refusal) fail(refusal);
  return name;
}

// A free text (description, note, action) as the file holds it: one line,
// trimmed. WHY: the file writes it so; held otherwise, the design would
// differ from the file it was written to.
function freeText(text) {
  return oneLine(text);
}

// A coordinate as the file holds it (see formatCoord).
const coord = (x) => Number(formatCoord(x));

// A place for a new node when none is given: below its bucket's lowest member.
/**
 * @param {string} kind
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
  return (/** @type {{kind: string, name: string, description?: string, notes?: string}} */ { kind, name, [field]: text }) => {
    const target = kind === 'flow' ? flowOf(name) : nodeOf(kind, name);
    if (kind === 'flow') setFlowText(target.id, field, freeText(text));
    else setNodeText(NODE_KINDS[kind], target.id, field, freeText(text));
    return {};
  };
}

export function renameFlowByName({ name, new_name: newName }) {
  const flow = flowOf(name);
  setFlowText(flow.id, 'name', freeName('flow', newName, flow));
  return {};
}

export function removeNodeByName({ kind, name }) {
  removeNode(NODE_KINDS[kind], nodeOf(kind, name).id);
  return {};
}

/** Prop records from {name, type} rows, the reader's way. */
function propsFrom(rows) {
  const byName = nameTables(state);
  return rows.map((row, i) => {
    const name = oneLineName(row.name, `the name of prop ${i + 1}`);
    const refusal = nameRefusal('prop', name);
    if (refusal) fail(refusal);
    const prop = { name, type: '', refId: null, refKind: null, elem: null };
    const refName = readPropType(prop, oneLineName(row.type, `the type of ${name}`));
    resolveProp(prop, refName, byName);
    if (refName !== null && !prop.refId) fail(`no block or capability named ${refName} (type of ${name})`);
    return prop;
  });
}

export function setPropsByName({ block, props }) {
  const node = nodeOf('block', block);
  setProps(node.id, propsFrom(props));
  return {};
}

export function setMethodsByName({ capability, methods }) {
  const node = nodeOf('capability', capability);
  setMethods(node.id, methods.map((sig, i) => oneLineName(sig, `method ${i + 1}`)));
  return {};
}

export function setExtends({ block, parent }) {
  const child = nodeOf('block', block);
  setParent(child.id, parent == null ? null : nodeOf('block', parent).id);
  return {};
}

export function setImplements({ block, capabilities }) {
  const node = nodeOf('block', block);
  const wanted = capabilities.map((name) => nodeOf('capability', name));
  for (const pair of state.implementations.filter((p) => p.blockId === node.id)) {
    if (!wanted.some((c) => c.id === pair.capabilityId)) removeImpl(node.id, pair.capabilityId);
  }
  for (const cap of wanted) addImpl(node.id, cap.id);
  return {};
}

export function setBucket({ kind, name, bucket }) {
  if (kind === 'bucket') fail('a bucket is in no bucket');
  assignPackage(NODE_KINDS[kind], nodeOf(kind, name).id, nodeOf('bucket', bucket).id);
  return {};
}

export function setPosition({ kind, name, x, y }) {
  moveNode(NODE_KINDS[kind], nodeOf(kind, name).id, coord(x), coord(y));
  return {};
}

export function addFlowByName({ name, color, description }) {
  const flow = addFlow(freeName('flow', name));
  if (color != null) setFlowText(flow.id, 'color', oneLineName(color, 'the colour'));
  if (description != null) setFlowText(flow.id, 'description', freeText(description));
  return {};
}

export function removeFlowByName({ name }) {
  removeFlow(flowOf(name).id);
  return {};
}

// The step a reference names: a step's id (see StepHandles), else its label.
// WHY: a label names a place in the chain, which another edit may give to
// another step; the id stays with the step.
/** @param {Flow} flow */
function stepOf(flow, ref, handles) {
  const byId = handles.stepOf(flow, ref);
  if (byId) return byId;
  const labelled = [];
  for (const [id, l] of flowLabels(flow)) if (l === ref) labelled.push(id);
  if (labelled.length > 1) fail(`the label ${ref} names ${labelled.length} steps of flow ${flow.name}: give the step's id`);
  if (labelled.length === 1) return flow.steps.find((s) => s.id === labelled[0]);
  return fail(`no step ${ref} in flow ${flow.name} (neither an id nor a label)`);
}

// The step an update or removal is about: `step`, or the older `label`.
/** @param {Flow} flow */
function stepArg(flow, { step, label }, handles) {
  if (step != null && label != null) fail('give the step or its label, not both');
  if (step == null && label == null) fail('arguments.step is missing');
  return stepOf(flow, step ?? label, handles);
}

/** Call records from call texts ("Capability.method" or "Capability"), the reader's way. */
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
 */
function stepAnswer(flow, step, handles) {
  return { id: handles.handleOf(step), label: flowLabels(flow).get(step.id) };
}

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

/** `after`: a step, null to start the flow, or absent to keep the link. */
export function updateStep({ flow, step, label, after, action, calls, note }, { steps: handles }) {
  const f = flowOf(flow);
  const s = stepArg(f, { step, label }, handles);
  if (after !== undefined) setStepFrom(f.id, s.id, after === null ? null : stepOf(f, after, handles).id);
  setStepParts(f, s, { calls, action, note });
  return stepAnswer(f, s, handles);
}

export function removeStepByName({ flow, step, label }, { steps: handles }) {
  const f = flowOf(flow);
  removeStep(f.id, stepArg(f, { step, label }, handles).id);
  return {};
}

// Edits of the current design addressed by the names of its file, carried
// out by the model's own operations. Names that resolve to nothing, and
// texts that could not be written and read back, are turned away with a
// DesignEditError; the model's own refusals arrive as its "Refused: …"
// messages. Either way the design session undoes what the edit had done.

import {
  state, addBlock, addCapability, addPackage, removeNode, renameFollowing, assignPackage, moveNode,
  setParent, addImpl, removeImpl, setProps, setMethods, addFlow, removeFlow, setFlowText,
  addStep, removeStep, setStepFrom, setStepCalls, setStepAction, setStepNotes, flowLabels,
  packageMembers,
} from '../model/index.js';
import { nameTables, readCall, readPropType, resolveProp } from './reader.js';
import { NODE_KINDS, nodeNamed, flowNamed } from './design-views.js';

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

// WHY: every reference in the file is by name and the last of a name wins,
// so a second node of a name would take over the references to the first
// one the next time the file is read.
function freeName(kind, name, except = null) {
  const same = kind === 'flow' ? flowNamed(name) : nodeNamed(kind, name);
  if (same && same !== except) fail(`a ${kind} named ${name} exists already`);
}

// A place for a new node when none is given: below its bucket's lowest member.
function defaultPlace(kind, pkg) {
  if (kind === 'bucket') {
    const right = state.packages.reduce((x, p) => Math.max(x, p.x), -520);
    return { x: right + 520, y: state.packages[0]?.y ?? 40 };
  }
  const members = packageMembers(pkg.id).map((m) => m.record);
  const lowest = members.reduce((y, m) => Math.max(y, m.y), pkg.y);
  return { x: pkg.x, y: lowest + 220 };
}

export function addNode({ kind, name, bucket, x, y }) {
  const clean = oneLineName(name, 'the name');
  freeName(kind, clean);
  if (kind === 'bucket') {
    if (bucket != null) fail('a bucket is in no bucket');
    const at = defaultPlace(kind, null);
    addPackage(clean, x ?? at.x, y ?? at.y);
    return {};
  }
  const pkg = bucket != null ? nodeOf('bucket', bucket) : state.packages[0];
  const at = defaultPlace(kind, pkg);
  const node = kind === 'block' ? addBlock(clean, x ?? at.x, y ?? at.y) : addCapability(clean, x ?? at.x, y ?? at.y);
  assignPackage(NODE_KINDS[kind], node.id, pkg.id);
  return {};
}

export function renameNodeByName({ kind, name, new_name: newName }) {
  const node = nodeOf(kind, name);
  const clean = oneLineName(newName, 'the new name');
  freeName(kind, clean, node);
  renameFollowing(NODE_KINDS[kind], node.id, clean);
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
    if (name.includes(':')) fail(`the prop name ${name} holds a ":"`);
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
  moveNode(NODE_KINDS[kind], nodeOf(kind, name).id, x, y);
  return {};
}

export function addFlowByName({ name, color, description }) {
  const clean = oneLineName(name, 'the name');
  freeName('flow', clean);
  const flow = addFlow(clean);
  if (color != null) setFlowText(flow.id, 'color', oneLineName(color, 'the colour'));
  if (description != null) setFlowText(flow.id, 'description', String(description));
  return {};
}

export function removeFlowByName({ name }) {
  removeFlow(flowOf(name).id);
  return {};
}

function stepOf(flow, label) {
  for (const [id, l] of flowLabels(flow)) if (l === label) return flow.steps.find((s) => s.id === id);
  return fail(`no step labelled ${label} in flow ${flow.name}`);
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
function setStepParts(flow, step, { calls, action, note }) {
  if (calls != null) setStepCalls(flow.id, step.id, callsFrom(calls));
  if (action != null) setStepAction(flow.id, step.id, String(action));
  if (note != null) setStepNotes(flow.id, step.id, String(note));
}

export function addStepByName({ flow, block, after, action, calls, note }) {
  const f = flowOf(flow);
  const b = nodeOf('block', block);
  const from = after == null ? null : stepOf(f, after);
  const step = addStep(f.id, b.id);
  if (from) setStepFrom(f.id, step.id, from.id);
  setStepParts(f, step, { calls, action, note });
  return { label: flowLabels(f).get(step.id) };
}

/** `after`: a label, null to start the flow, or absent to keep the link. */
export function updateStep({ flow, label, after, action, calls, note }) {
  const f = flowOf(flow);
  const step = stepOf(f, label);
  if (after !== undefined) setStepFrom(f.id, step.id, after === null ? null : stepOf(f, after).id);
  setStepParts(f, step, { calls, action, note });
  return { label: flowLabels(f).get(step.id) };
}

export function removeStepByName({ flow, label }) {
  const f = flowOf(flow);
  removeStep(f.id, stepOf(f, label).id);
  return {};
}

// Flows and their steps: edits, the colour palette, derived step labels
// (1, 2a, 2b, 3 ...), call texts, broken calls and the step-cycle test.

import { refuse } from './refusals.js';
import {
  state, ui, selected, setSelected, setActiveFlow, newId, findBlock, findCap, findFlow, findStep,
} from './state.js';
import { transact, touch } from './history.js';
import { methodNameOf } from './types.js';
import { resolveCapabilities } from './inheritance.js';

/** @import { Call, Flow, Step } from './records.js' */

export const FLOW_COLORS = Object.freeze(['#9fc9a2', '#9fbbe0', '#c0a8dd', '#dfa88f', '#c08532', '#daa35a']);

/** Appends a flow coloured by its position in the palette rotation. */
export function addFlow(name = 'NewFlow') {
  return transact('Add flow', () => {
    const flow = {
      id: newId('f'), name, color: FLOW_COLORS[state.flows.length % FLOW_COLORS.length],
      description: '', steps: [],
    };
    state.flows.push(flow);
    return flow;
  });
}

/** @param {string} flowId */
export function removeFlow(flowId) {
  return transact('Remove flow', () => {
    const at = state.flows.findIndex((f) => f.id === flowId);
    if (at < 0) return;
    const flow = state.flows[at];
    if (selected?.kind === 'step' && flow.steps.some((s) => s.id === selected?.id)) setSelected(null);
    state.flows.splice(at, 1);
    if (ui.activeFlowId === flowId) setActiveFlow(null);
  });
}

const FLOW_TEXTS = new Set(['name', 'color', 'description']);

/**
 * Sets a flow's `name`, `color` or `description`.
 * @param {string} flowId
 * @param {string} field
 * @param {string | null} text
 */
export function setFlowText(flowId, field, text) {
  return transact('Edit flow', () => {
    const flow = findFlow(flowId);
    const key = /** @type {'name' | 'color' | 'description'} */ (field);
    if (!flow || !FLOW_TEXTS.has(field) || flow[key] === text) return;
    touch(flow);
    flow[key] = String(text);
  });
}

/**
 * Appends a root step on a block; null when the flow or block is missing.
 * @param {string} flowId
 * @param {string} blockId
 */
export function addStep(flowId, blockId) {
  return transact('Add step', () => {
    const flow = findFlow(flowId);
    if (!flow || !findBlock(blockId)) return null;
    const step = { id: newId('s'), blockId, fromId: null, calls: [], action: '', notes: '' };
    touch(flow);
    flow.steps.push(step);
    return step;
  });
}

/**
 * Removes a step; its children follow the removed step's own parent.
 * @param {string} flowId
 * @param {string} stepId
 */
export function removeStep(flowId, stepId) {
  return transact('Remove step', () => {
    const flow = findFlow(flowId);
    if (!flow) return;
    const at = flow.steps.findIndex((s) => s.id === stepId);
    if (at < 0) return;
    const step = flow.steps[at];
    touch(flow);
    for (const s of flow.steps) {
      if (s !== step && s.fromId === stepId) {
        touch(s);
        s.fromId = step.fromId || null;
      }
    }
    flow.steps.splice(at, 1);
    if (selected && selected.kind === 'step' && selected.id === stepId) setSelected(null);
  });
}

/**
 * Chains a step after fromId (or makes it a root); refuses step cycles.
 * @param {string} flowId
 * @param {string} stepId
 * @param {string | null} fromId
 */
export function setStepFrom(flowId, stepId, fromId) {
  return transact('Chain step', () => {
    if (fromId && wouldCycleStep(flowId, stepId, fromId)) {
      refuse('Refused: would create a step cycle');
      return false;
    }
    const step = findStep(flowId, stepId);
    if (!step) return false;
    touch(step);
    step.fromId = fromId || null;
    return true;
  });
}

/**
 * @param {string} flowId
 * @param {string} stepId
 * @param {Call[]} calls
 */
export function setStepCalls(flowId, stepId, calls) {
  return transact('Change calls', () => {
    const step = findStep(flowId, stepId);
    if (!step) return;
    // WHY: a copy, so the caller's list cannot change the step behind its back.
    touch(step);
    step.calls = [...calls];
  });
}

/**
 * @param {string} flowId
 * @param {string} stepId
 * @param {string | null} text
 */
export function setStepAction(flowId, stepId, text) {
  return transact('Edit action', () => {
    const step = findStep(flowId, stepId);
    if (!step) return;
    touch(step);
    step.action = text;
  });
}

/**
 * @param {string} flowId
 * @param {string} stepId
 * @param {string | null} text
 */
export function setStepNotes(flowId, stepId, text) {
  return transact('Edit notes', () => {
    const step = findStep(flowId, stepId);
    if (!step) return;
    touch(step);
    step.notes = text;
  });
}

/**
 * True when following fromId from newFromId reaches stepId or loops.
 * @param {string} flowId
 * @param {string} stepId
 * @param {string | null} newFromId
 */
export function wouldCycleStep(flowId, stepId, newFromId) {
  if (!newFromId) return false;
  if (newFromId === stepId) return true;
  const flow = findFlow(flowId);
  const byId = new Map();
  for (const s of flow ? flow.steps : []) if (!byId.has(s.id)) byId.set(s.id, s);
  const seen = new Set();
  let cur = newFromId;
  while (cur) {
    if (cur === stepId || seen.has(cur)) return true;
    seen.add(cur);
    const step = byId.get(cur);
    if (!step) return false;
    cur = step.fromId;
  }
  return false;
}

/**
 * Spreadsheet-column letters of a 0-based position: a..z, aa..zz, aaa...
 * @param {number} i
 */
export function stepLetters(i) {
  let n = i + 1;
  let text = '';
  while (n > 0) {
    text = String.fromCharCode(97 + ((n - 1) % 26)) + text;
    n = Math.floor((n - 1) / 26);
  }
  return text;
}

/**
 * Map from step id to label, filled depth by depth in pre-order (walkthrough order).
 * @param {Flow} flow
 */
export function flowLabels(flow) {
  /** @type {Map<string, string>} */
  const labels = new Map();
  if (!flow) return labels;
  /** @type {Map<string, Step[]>} */
  const children = new Map();
  for (const s of flow.steps) if (!children.has(s.id)) children.set(s.id, []);
  /** @type {Step[]} */
  const roots = [];
  for (const s of flow.steps) {
    const kids = s.fromId ? children.get(s.fromId) : undefined;
    (kids ?? roots).push(s);
  }
  /** @type {string[][]} */
  const groups = [];
  // WHY: an explicit stack, so a long chain cannot overflow the call stack.
  /** @type {[Step, number][]} */
  const stack = [];
  for (let r = roots.length - 1; r >= 0; r--) stack.push([roots[r], 0]);
  // Each step sits in exactly one children list or among the roots, so the
  // walk meets every reachable step once; steps on a loop (which edits and the
  // reader refuse) are unreachable from any root and get no label.
  while (stack.length > 0) {
    const [step, depth] = /** @type {[Step, number]} */ (stack.pop());
    (groups[depth] ??= []).push(step.id);
    const kids = /** @type {Step[]} */ (children.get(step.id));
    for (let k = kids.length - 1; k >= 0; k--) stack.push([kids[k], depth + 1]);
  }
  groups.forEach((group, depth) => {
    group.forEach((id, i) => {
      labels.set(id, group.length > 1 ? `${depth + 1}${stepLetters(i)}` : `${depth + 1}`);
    });
  });
  return labels;
}

/**
 * Display text of a call: the raw token, Cap.method or Cap; null when the capability is gone.
 * @param {Call} call
 */
export function flowCallLabel(call) {
  if (call.raw) return call.raw;
  const cap = findCap(call.capabilityId);
  if (!cap) return null;
  return call.method ? `${cap.name}.${call.method}` : cap.name;
}

/**
 * The step's calls that no longer fit the model, in stored order.
 * `byBlock`, when given, is implementationsByBlock() of the current document.
 * @param {Map<string, any> | null} [byBlock]
 * @param {Step} step
 */
export function brokenCalls(step, byBlock = null) {
  const caps = new Map();
  for (const { cap } of resolveCapabilities(step.blockId, byBlock)) caps.set(cap.id, cap);
  return step.calls.filter((call) => {
    if (call.raw || !call.capabilityId) return true;
    const cap = caps.get(call.capabilityId);
    if (!cap) return true;
    return !!call.method && !cap.methods.some((/** @type {string} */ sig) => methodNameOf(sig) === call.method);
  });
}

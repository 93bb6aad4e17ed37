// Taking one change of a comparison back: the node, flow or project of the
// document is put back as the earlier document had it. An added node or flow
// goes; a removed one comes back (a node with its bucket, place, rows and the
// references to it that went with it; a flow with its steps); a changed one
// gets its earlier content and place.
//
// The earlier document was read on its own, so its ids are not the
// document's: every reference it holds is carried over through the diff's
// pairing (pairDocuments); what names nothing in the document now is kept by
// name, as the reader keeps a name that names nothing.

import { state, newId, findNode, findFlow } from './state.js';
import { touch } from './history.js';
import { REF_TYPES } from './types.js';
import { removeNode } from './operations.js';
import { refuse } from './refusals.js';
import { removeFlow } from './flows.js';
import { pairDocuments } from './diff.js';

/** @import { AnyNode, Call, Doc, Flow, Implementation, Prop, Step } from './records.js' */
/** @import { Change } from './diff.js' */

/**
 * The kinds of node a change may be about.
 * @typedef {'package' | 'capability' | 'block'} NodeKind
 */

const LISTS = /** @type {const} */ ({ package: 'packages', capability: 'capabilities', block: 'blocks', flow: 'flows' });
const PREFIX = /** @type {const} */ ({ package: 'p', capability: 'c', block: 'b', flow: 'f' });
const PROJECT_TEXTS = /** @type {const} */ (['title', 'description', 'notes']);

/**
 * The undo step's name for taking a change back: "Revert Invoice".
 * @param {Pick<Change, 'kind' | 'name'>} change
 */
export function revertLabel(change) {
  if (change.kind === 'project') return 'Revert project';
  return `Revert ${change.name}`;
}

/**
 * Puts the document's part that `change` is about back as `beforeDoc` (the
 * earlier document of the comparison the change comes from) has it. Run it
 * inside one transaction; answers the live record put back or changed (null
 * when it went, or for the project).
 * @param {Change} change
 * @param {Doc} beforeDoc
 * @returns {AnyNode | Flow | null}
 */
export function revertChange(change, beforeDoc) {
  if (change.kind === 'project') {
    revertProject(beforeDoc);
    return null;
  }
  const ids = new IdMap(beforeDoc, state);
  if (change.change === 'added') {
    const rec = /** @type {{id: string}} */ (change.after);
    if (change.kind === 'flow') removeFlow(rec.id);
    else removeNode(change.kind, rec.id);
    return null;
  }
  // WHY: a change about a flow holds flows, one about a node holds nodes.
  if (change.kind === 'flow') {
    const before = /** @type {Flow} */ (change.before);
    return change.change === 'removed' ? restoreFlow(before, ids) : revertFlow(/** @type {Flow} */ (change.after), before, ids);
  }
  const before = /** @type {AnyNode} */ (change.before);
  if (change.change === 'removed') return restoreNode(change.kind, before, ids);
  return revertNode(change.kind, /** @type {AnyNode} */ (change.after), before, ids);
}

/** @param {Doc} beforeDoc */
function revertProject(beforeDoc) {
  touch(state.project);
  for (const field of PROJECT_TEXTS) state.project[field] = beforeDoc.project?.[field] ?? '';
}

// ---- ids of the earlier document, in the document now ----

class IdMap {
  /**
   * @param {Doc} before
   * @param {Doc} now
   */
  constructor(before, now) {
    this.before = before;
    /** @type {Map<string, string>} earlier id → live id */
    this.live = new Map();
    /** @type {Map<string, {id: string, name: string}>} earlier id → earlier record (first of an id, as lookups find it) */
    this.records = new Map();
    for (const list of Object.values(LISTS)) {
      for (const rec of before[list] ?? []) if (!this.records.has(rec.id)) this.records.set(rec.id, rec);
    }
    for (const [live, old] of pairDocuments(before, now)) this.live.set(old.id, live.id);
  }

  /**
   * The live node an earlier node is now, or null.
   * @param {NodeKind} kind
   * @param {AnyNode} old
   */
  partner(kind, old) {
    const id = this.live.get(old.id);
    return id ? findNode(kind, id) : null;
  }

  /**
   * The live flow an earlier flow is now, or null.
   * @param {Flow} old
   */
  flowPartner(old) {
    const id = this.live.get(old.id);
    return id ? findFlow(id) : null;
  }

  /**
   * The live id an earlier id is now, or null.
   * @param {string | null | undefined} oldId
   */
  idOf(oldId) {
    return oldId ? this.live.get(oldId) ?? null : null;
  }

  /**
   * The earlier record's name behind an earlier id ('' when none).
   * @param {string} oldId
   */
  nameOf(oldId) {
    return this.records.get(oldId)?.name ?? '';
  }
}

// ---- nodes ----

/**
 * @param {NodeKind} kind
 * @param {AnyNode} old
 * @param {IdMap} ids
 */
function restoreNode(kind, old, ids) {
  const rec = nodeCopy(kind, old, ids, newId(PREFIX[kind]));
  ids.live.set(old.id, rec.id);
  // WHY: rec is a copy of a record of this kind, so it belongs in the kind's list.
  /** @type {AnyNode[]} */ (state[LISTS[kind]]).push(rec);
  setImplementations(kind, rec, old, ids);
  restoreReferences(kind, rec, old, ids);
  return rec;
}

/**
 * @param {NodeKind} kind
 * @param {AnyNode} live
 * @param {AnyNode} old
 * @param {IdMap} ids
 */
function revertNode(kind, live, old, ids) {
  const copy = nodeCopy(kind, old, ids, live.id);
  touch(live);
  takeFields(live, copy);
  setImplementations(kind, live, old, ids);
  return live;
}

// The earlier node as a live record with `id`: its references carried over.
/**
 * @param {NodeKind} kind
 * @param {AnyNode} old
 * @param {IdMap} ids
 * @param {string} id
 */
function nodeCopy(kind, old, ids, id) {
  const rec = copyData(old);
  rec.id = id;
  if (kind === 'package') return rec;
  delete rec.keptBucket;
  const pkg = ids.idOf(old.packageId);
  if (pkg) rec.packageId = pkg;
  else {
    rec.packageId = state.packages[0]?.id ?? null;
    const name = old.packageId ? ids.nameOf(old.packageId) : old.keptBucket;
    if (name) rec.keptBucket = name;
  }
  if (kind === 'block') {
    delete rec.keptExtends;
    rec.parentId = ids.idOf(old.parentId);
    const parentName = old.parentId ? ids.nameOf(old.parentId) : old.keptExtends;
    if (!rec.parentId && parentName) rec.keptExtends = parentName;
    rec.props = (old.props ?? []).map((p) => propCopy(p, ids));
  }
  return rec;
}

/**
 * @param {Prop} p
 * @param {IdMap} ids
 */
function propCopy(p, ids) {
  const out = copyData(p);
  if (!REF_TYPES.has(p.type) || !p.refId) return out;
  out.refId = ids.idOf(p.refId);
  if (!out.refId) {
    out.refKind = null;
    out.refName = ids.nameOf(p.refId) || p.refName;
  } else delete out.refName;
  return out;
}

// The implementation pairs of a block or capability become the earlier ones.
/**
 * @param {NodeKind} kind
 * @param {AnyNode} rec
 * @param {AnyNode} old
 * @param {IdMap} ids
 */
function setImplementations(kind, rec, old, ids) {
  if (kind === 'package') return;
  const side = kind === 'block' ? 'blockId' : 'capabilityId';
  const other = kind === 'block' ? 'capabilityId' : 'blockId';
  const list = state.implementations;
  let kept = 0;
  for (const pair of list) if (pair[side] !== rec.id) list[kept++] = pair;
  list.length = kept;
  /** @type {string[]} */
  const missing = [];
  for (const pair of ids.before.implementations ?? []) {
    if (pair[side] !== old.id) continue;
    const to = ids.idOf(pair[other]);
    if (!to) {
      if (kind === 'block') missing.push(ids.nameOf(pair[other]));
      continue;
    }
    if (!list.some((p) => p[side] === rec.id && p[other] === to)) list.push(/** @type {Implementation} */ ({ [side]: rec.id, [other]: to }));
  }
  if (kind === 'block') {
    delete rec.keptImplements;
    const names = [...missing, ...(old.keptImplements ?? [])].filter(Boolean);
    if (names.length) rec.keptImplements = names;
  }
}

// What in the earlier document pointed at a removed node, and is still in the
// document, points at it again: members of a bucket, children of a block, its
// props' targets, pairs on the other side, and the steps on it with the calls
// of steps to it.
/**
 * @param {NodeKind} kind
 * @param {AnyNode} rec
 * @param {AnyNode} old
 * @param {IdMap} ids
 */
function restoreReferences(kind, rec, old, ids) {
  for (const list of /** @type {const} */ (['blocks', 'capabilities'])) {
    /** @type {readonly AnyNode[]} */
    const holders = ids.before[list] ?? [];
    for (const holder of holders) {
      const live = ids.partner(list === 'blocks' ? 'block' : 'capability', holder);
      if (!live) continue;
      if (kind === 'package' && holder.packageId === old.id && live.packageId !== rec.id) {
        touch(live);
        live.packageId = rec.id;
        delete live.keptBucket;
      }
      if (kind === 'block' && list === 'blocks' && holder.parentId === old.id && !findNode('block', live.parentId)) {
        touch(live);
        live.parentId = rec.id;
        delete live.keptExtends;
      }
      // WHY: the partner of a block is a block, and a block has its props.
      if (list === 'blocks' && kind !== 'package') restorePropTargets(holder, /** @type {AnyNode & {props: Prop[]}} */ (live), old, rec, kind);
    }
  }
  if (kind === 'capability') {
    for (const pair of ids.before.implementations ?? []) {
      const block = pair.capabilityId === old.id ? ids.idOf(pair.blockId) : null;
      if (!block) continue;
      const live = findNode('block', block);
      if (!state.implementations.some((p) => p.blockId === block && p.capabilityId === rec.id)) {
        state.implementations.push({ blockId: block, capabilityId: rec.id });
      }
      if (live?.keptImplements?.includes(rec.name)) {
        touch(live);
        live.keptImplements = live.keptImplements.filter((n) => n !== rec.name);
        if (!live.keptImplements.length) delete live.keptImplements;
      }
    }
  }
  if (kind === 'block' || kind === 'capability') {
    for (const oldFlow of ids.before.flows ?? []) {
      const live = ids.flowPartner(oldFlow);
      if (live) restoreSteps(kind, oldFlow, live, old, ids);
    }
  }
}

/**
 * @param {AnyNode} holder
 * @param {AnyNode & {props: Prop[]}} live
 * @param {AnyNode} old
 * @param {AnyNode} rec
 * @param {NodeKind} kind
 */
function restorePropTargets(holder, live, old, rec, kind) {
  for (const p of holder.props ?? []) {
    if (p.refId !== old.id || !REF_TYPES.has(p.type)) continue;
    const now = live.props.find((q) => q.name === p.name && REF_TYPES.has(q.type));
    if (!now || findNode(now.refKind === 'capability' ? 'capability' : 'block', now.refId)) continue;
    const fresh = { ...now, refId: rec.id, refKind: kind === 'capability' ? 'capability' : null };
    delete fresh.refName;
    touch(live);
    live.props = live.props.map((q) => (q === now ? fresh : q));
  }
}

// ---- steps ----

// A step's key for finding it again: its block's name, action and note.
/**
 * @param {Step} step
 * @param {string} blockName
 */
function stepKey(step, blockName) {
  return `${blockName}\u0000${step.action ?? ''}\u0000${step.notes ?? ''}`;
}

// Pairs the steps of an earlier flow with the live flow's: the k-th of equal
// key before with the k-th after. Answers earlier step → live step.
/**
 * @param {Flow} oldFlow
 * @param {Flow} live
 * @param {IdMap} ids
 */
function pairSteps(oldFlow, live, ids) {
  /** @type {Map<string, Step[]>} */
  const byKey = new Map();
  for (const s of live.steps) {
    const key = stepKey(s, findNode('block', s.blockId)?.name ?? '');
    let list = byKey.get(key);
    if (!list) byKey.set(key, (list = []));
    list.push(s);
  }
  /** @type {Map<Step, Step>} */
  const pairs = new Map();
  for (const s of oldFlow.steps ?? []) {
    const list = byKey.get(stepKey(s, ids.nameOf(s.blockId)));
    if (list?.length) pairs.set(s, /** @type {Step} */ (list.shift()));
  }
  return pairs;
}

/**
 * @param {Call} c
 * @param {IdMap} ids
 * @returns {Call}
 */
function callCopy(c, ids) {
  if (!c.capabilityId) return copyData(c);
  const cap = ids.idOf(c.capabilityId);
  if (cap) return { capabilityId: cap, method: c.method ?? null };
  const name = ids.nameOf(c.capabilityId);
  return { capabilityId: null, method: null, raw: c.method ? `${name}.${c.method}` : name };
}

/**
 * @param {Step} s
 * @param {IdMap} ids
 * @param {string} id
 */
function stepCopy(s, ids, id) {
  const out = copyData(s);
  out.id = id;
  // WHY: flowSteps refuses a flow whose steps' blocks are not all there.
  out.blockId = /** @type {string} */ (ids.idOf(s.blockId));
  out.calls = (s.calls ?? []).map((c) => callCopy(c, ids));
  return out;
}

// The steps of a live flow that were on the removed node (or called it) come back.
/**
 * @param {NodeKind} kind
 * @param {Flow} oldFlow
 * @param {Flow} live
 * @param {AnyNode} old
 * @param {IdMap} ids
 */
function restoreSteps(kind, oldFlow, live, old, ids) {
  const pairs = pairSteps(oldFlow, live, ids);
  /** @type {Map<Step, Step>} */
  const made = new Map();
  for (const s of oldFlow.steps ?? []) {
    const onIt = kind === 'block' && s.blockId === old.id;
    const callsIt = kind === 'capability' && (s.calls ?? []).some((c) => c.capabilityId === old.id);
    if (!onIt && !callsIt) continue;
    const now = pairs.get(s);
    if (now) {
      touch(now);
      now.calls = (s.calls ?? []).map((c) => callCopy(c, ids));
    } else if (onIt) {
      made.set(s, stepCopy(s, ids, newId('s')));
    }
  }
  if (!made.size) return;
  touch(live);
  /** @param {Step | undefined} oldStep */
  const liveOf = (oldStep) => (oldStep ? made.get(oldStep) ?? pairs.get(oldStep) ?? null : null);
  /** @type {Map<string, Step>} */
  const byId = new Map((oldFlow.steps ?? []).map((s) => [s.id, s]));
  for (const s of oldFlow.steps ?? []) {
    const follows = s.fromId ? byId.get(s.fromId) : undefined;
    const from = liveOf(follows);
    const mine = liveOf(s);
    if (!mine) continue;
    const fromId = from?.id ?? null;
    // WHY: only the steps that came back and those that followed them are
    // re-linked; the rest of the flow keeps the chain it has now.
    if (made.has(s) || (follows !== undefined && made.has(follows))) {
      if (!made.has(s)) touch(mine);
      mine.fromId = fromId;
    }
  }
  // Each step comes back after the live step that precedes it in the earlier flow.
  const steps = live.steps.slice();
  let at = 0;
  for (const s of oldFlow.steps ?? []) {
    const mine = liveOf(s);
    if (!mine) continue;
    if (made.has(s)) steps.splice(at++, 0, mine);
    else {
      const i = steps.indexOf(mine);
      if (i >= 0) at = i + 1;
    }
  }
  live.steps = steps;
}

// ---- flows ----

/**
 * @param {Flow} oldFlow
 * @param {IdMap} ids
 * @param {Map<Step, Step>} keep earlier step → the live step whose id its copy takes
 */
function flowSteps(oldFlow, ids, keep) {
  // WHY: a step stands on a block; copied without one it would be left out
  // of the file at the next save, so the flow waits until the block is back.
  const lost = (oldFlow.steps ?? []).find((s) => !ids.idOf(s.blockId));
  if (lost) {
    refuse(`Refused: flow ${oldFlow.name} has a step on block ${ids.nameOf(lost.blockId) || '?'}, which is gone; revert that block first`);
    return null;
  }
  /** @type {Map<string, Step>} */
  const made = new Map();
  for (const s of oldFlow.steps ?? []) made.set(s.id, stepCopy(s, ids, keep.get(s)?.id ?? newId('s')));
  for (const s of oldFlow.steps ?? []) {
    // WHY: every step was copied just above.
    /** @type {Step} */ (made.get(s.id)).fromId = s.fromId ? made.get(s.fromId)?.id ?? null : null;
  }
  return [...made.values()];
}

/**
 * @param {Flow} old
 * @param {IdMap} ids
 */
function restoreFlow(old, ids) {
  const steps = flowSteps(old, ids, new Map());
  if (!steps) return null;
  const flow = copyData(old);
  flow.id = newId('f');
  flow.steps = steps;
  ids.live.set(old.id, flow.id);
  state.flows.push(flow);
  return flow;
}

/**
 * @param {Flow} live
 * @param {Flow} old
 * @param {IdMap} ids
 */
function revertFlow(live, old, ids) {
  // WHY: steps found again keep their ids, so a selected step stays selected.
  const steps = flowSteps(old, ids, pairSteps(old, live, ids));
  if (!steps) return null;
  const copy = copyData(old);
  copy.id = live.id;
  copy.steps = steps;
  touch(live);
  takeFields(live, copy);
  return live;
}

// ---- plain data ----

/**
 * Gives a live record the copy's fields in place: keys the copy lacks go.
 * @param {object} live
 * @param {object} copy
 */
function takeFields(live, copy) {
  const fields = /** @type {Record<string, unknown>} */ (live);
  for (const key of Object.keys(fields)) if (!(key in copy)) delete fields[key];
  Object.assign(live, copy);
}

/**
 * A deep copy of a record's plain data (arrays, Maps, plain objects): of
 * the same shape as the original.
 * @template T
 * @param {T} v
 * @returns {T}
 */
function copyData(v) {
  if (v === null || typeof v !== 'object') return v;
  if (Array.isArray(v)) return /** @type {T} */ (v.map(copyData));
  if (v instanceof Map) return /** @type {T} */ (new Map([...v].map(([k, x]) => [k, copyData(x)])));
  const from = /** @type {Record<string, unknown>} */ (v);
  /** @type {Record<string, unknown>} */
  const out = {};
  for (const k of Object.keys(from)) out[k] = copyData(from[k]);
  return /** @type {T} */ (out);
}

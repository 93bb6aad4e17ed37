// The one in-memory document (`state`), the view state kept beside it, the id
// counter and the lookups by id.
//
// Document shape (records are plain objects; optional values are null):
//   state.project          {title, description, notes}
//   state.packages[]       {id:'p_N', name, x, y, color, description, notes, extras}
//   state.blocks[]         {id:'b_N', name, x, y, parentId, packageId, props[], description, notes, extras}
//       prop               {name, type, refId, refKind, elem}
//   state.capabilities[]   {id:'c_N', name, x, y, packageId, methods[] (text), description, notes, extras}
//   state.implementations[] {blockId, capabilityId}
//   state.flows[]          {id:'f_N', name, color, description, steps[]}
//       step               {id:'s_N', blockId, fromId, calls[], action, notes}
//       call               {capabilityId, method} or {capabilityId:null, method:null, raw}
//   `extras` is a Map (key text -> value text).
//   WHY: a Map keeps keys in first-insertion order and is safe for any key a
//   file may hold (a plain object would mishandle "__proto__").
//
// Replacing the document:
//   replaceDocument(doc)  assigns doc's six fields onto `state` in place (the
//                         `state` object itself is never swapped). View state
//                         is left alone: the caller clears what it must.
//   emptyDocument()       a detached document: empty project, five empty lists.
//   blankDocument()       a detached document holding only the home bucket
//                         "Zero" at (40, 40); its id comes from the running
//                         counter, as if added with addPackage.
// At module load `state` is empty (no bucket): the page's start-up adds "Zero"
// so that it gets the first id, p_1.

import { subscribe, viewChanged } from './notices.js';

/** @import { AnyNode, Doc } from './records.js' */

/**
 * A selected thing: a card, flow or step by kind and id.
 * @typedef {{kind: string, id: string}} Sel
 */

export const state = emptyDocument();

/**
 * The six document fields, in the order files and replacements use.
 * @type {readonly (keyof Doc)[]}
 */
export const DOCUMENT_FIELDS = ['project', 'packages', 'blocks', 'capabilities', 'implementations', 'flows'];

// ---- view state (never written to a file) ----
// Changes of view state are no undo steps and leave the revision alone; the
// setters tell the views through a 'view' notice.

/** @type {{mode: string, activeFlowId: string | null, hoverStepId: string | null, collapsed: Set<string>}} */
export const ui = { mode: 'arch', activeFlowId: null, hoverStepId: null, collapsed: new Set() };
/** The viewport: a world point (x, y) shows at canvas pixel (x * scale + tx, y * scale + ty). */
export const viewport = { tx: 0, ty: 0, scale: 1 };

/**
 * The one selected thing: null or {kind, id}; null too when several cards
 * are selected. A selected step lives in the active flow.
 * @type {Sel | null}
 */
export let selected = null;
/**
 * Everything selected, in the order it was chosen: [{kind, id}]. Several
 * only for cards (blocks, capabilities, buckets); a step is selected alone.
 * The list is replaced on every change, never changed in place.
 * @type {Sel[]}
 */
export let selection = [];
/** Bumped by every change of the selection (for views keyed on it). */
export let selectionVersion = 0;
let selectionKeys = new Set();
/** Redraw flag: true while the canvas must be repainted. */
export let dirty = true;
/** Node search text, trimmed and lower-cased by the caller. */
export let searchQuery = '';

/** @param {Sel} s */
const selKey = (s) => `${s.kind}:${s.id}`;

/**
 * Selects the one thing (null clears the selection).
 * @param {Sel | null | undefined} sel
 */
export function setSelected(sel) {
  setSelection(sel ? [sel] : []);
}

/**
 * Selects every {kind, id} of the list (repeats count once).
 * @param {readonly (Sel | null | undefined)[] | null | undefined} list
 */
export function setSelection(list) {
  /** @type {Sel[]} */
  const next = [];
  const keys = new Set();
  for (const s of list ?? []) {
    if (!s) continue;
    const key = selKey(s);
    if (keys.has(key)) continue;
    keys.add(key);
    next.push({ kind: s.kind, id: s.id });
  }
  const same = keys.size === selectionKeys.size && [...keys].every((k) => selectionKeys.has(k));
  selection = next;
  selectionKeys = keys;
  selected = next.length === 1 ? next[0] : null;
  if (!same) {
    selectionVersion += 1;
    viewChanged('selection');
  }
}

/**
 * Whether {kind, id} is among the selected things.
 * @param {string} kind
 * @param {string} id
 */
export function isSelected(kind, id) {
  return selectionKeys.has(`${kind}:${id}`);
}

/**
 * Takes one thing out of the selection, if it is in it.
 * @param {string} kind
 * @param {string} id
 */
export function deselect(kind, id) {
  if (isSelected(kind, id)) setSelection(selection.filter((s) => s.kind !== kind || s.id !== id));
}

/**
 * Architecture ('arch') or flow ('flow') mode; flow mode shows a flow when there is one.
 * @param {string} mode
 */
export function setViewMode(mode) {
  if (ui.mode === mode) return;
  ui.mode = mode;
  settleActiveFlow();
  viewChanged('mode');
}

/**
 * The flow that flow mode shows, or null; a selected step of another flow gives way.
 * @param {string | null} flowId
 */
export function setActiveFlow(flowId) {
  if (ui.activeFlowId === (flowId ?? null)) return;
  ui.activeFlowId = flowId ?? null;
  viewChanged('flow');
  const inFlow = selection.filter((s) => s.kind !== 'step' || !!findStep(ui.activeFlowId, s.id));
  if (inFlow.length !== selection.length) setSelection(inFlow);
}

/**
 * Brings the view state in line with the document after it changed: the
 * active flow and the selection name only what exists.
 * WHY: the model decides this where the change happens, so no view has to
 * repair the view state while it is built, and the order in which views are
 * built never matters.
 */
export function settleViewState() {
  settleActiveFlow();
  settleSelection();
}

/**
 * The active flow is a flow of the document: when it is gone, flow mode
 * shows the first flow (none when there is none), architecture mode none.
 */
function settleActiveFlow() {
  if (findFlow(ui.activeFlowId)) return;
  const next = ui.mode === 'flow' ? state.flows[0]?.id ?? null : null;
  if (next !== ui.activeFlowId) setActiveFlow(next);
}

/**
 * The selection holds only what exists (a step: in the active flow), and
 * several selected things are cards only.
 */
function settleSelection() {
  let next = selection.filter((s) => (s.kind === 'step' ? !!findStep(ui.activeFlowId, s.id) : !!findNode(s.kind, s.id)));
  if (next.length > 1) next = next.filter((s) => s.kind !== 'step');
  if (next.length !== selection.length) setSelection(next);
}

/**
 * Collapses (true) or opens (false) the buckets with the given ids.
 * @param {Iterable<string>} pkgIds
 * @param {boolean} collapsed
 */
export function setCollapsed(pkgIds, collapsed) {
  let changed = false;
  for (const id of pkgIds) {
    if (ui.collapsed.has(id) === collapsed) continue;
    if (collapsed) ui.collapsed.add(id);
    else ui.collapsed.delete(id);
    changed = true;
  }
  if (!changed) return;
  viewChanged('collapsed');
}

/**
 * Moves the viewport: any of {tx, ty, scale} (the others stay); a change
 * sends a 'viewport' notice.
 */
export function setViewport({ tx = viewport.tx, ty = viewport.ty, scale = viewport.scale }) {
  if (tx === viewport.tx && ty === viewport.ty && scale === viewport.scale) return;
  viewport.tx = tx;
  viewport.ty = ty;
  viewport.scale = scale;
  viewChanged('viewport');
}

/** The viewport at its start: zoom 100 %, the world origin at the canvas's top left. */
export function resetViewport() {
  setViewport({ tx: 0, ty: 0, scale: 1 });
}

/**
 * The step whose badge the pointer is over in flow mode, or null.
 * @param {string | null} stepId
 */
export function setHoverStep(stepId) {
  if (ui.hoverStepId === (stepId ?? null)) return;
  ui.hoverStepId = stepId ?? null;
  viewChanged('hover');
}

// WHY: the canvas repaints because the document or the view state changed,
// never because a caller asked: every notice (each transaction, undo, redo
// and view-state setter sends one) marks the flag the frame loop reads.
subscribe(() => markDirty());

export function markDirty() {
  dirty = true;
}

export function clearDirty() {
  dirty = false;
}

/** @param {string | null | undefined} text */
export function setSearchQuery(text) {
  if (searchQuery === (text ?? '')) return;
  searchQuery = text ?? '';
  viewChanged('search');
}

// ---- identifiers ----

let nextId = 1;

/**
 * Hands out prefix + "_" + counter; one counter for every kind, never reset.
 * @param {string} prefix
 */
export function newId(prefix) {
  const id = `${prefix}_${nextId}`;
  nextId += 1;
  return id;
}

// ---- document replacement ----

/** @returns {import('./records.js').Doc} */
export function emptyDocument() {
  return {
    project: { title: '', description: '', notes: '' },
    packages: [],
    blocks: [],
    capabilities: [],
    implementations: [],
    flows: [],
  };
}

export function blankDocument() {
  const doc = emptyDocument();
  doc.packages.push({
    id: newId('p'), name: 'Zero', x: 40, y: 40, color: PKG_COLORS[0], description: '', notes: '', extras: new Map(),
  });
  return doc;
}

// ---- bucket colours ----

/** The bucket palette: the five action pastels (thinking, grep, read, edit, done), then the ochre accent. */
export const PKG_COLORS = Object.freeze(['#dfa88f', '#9fc9a2', '#9fbbe0', '#c0a8dd', '#c08532', '#daa35a']);

/**
 * The colour a new bucket gets: the palette entry the buckets use least,
 * looking from the entry at the bucket count onwards, so that buckets made
 * one after another take the palette in turn.
 * WHY: a bucket keeps its colour for good, so after deletions the count
 * alone would repeat a neighbour's colour while another one is free.
 */
export function nextPackageColor(packages = state.packages) {
  /** @type {Map<string | null | undefined, number>} */
  const uses = new Map(PKG_COLORS.map((c) => [c, 0]));
  for (const p of packages) if (uses.has(p.color)) uses.set(p.color, (uses.get(p.color) ?? 0) + 1);
  /** @type {string | null} */
  let best = null;
  for (let k = 0; k < PKG_COLORS.length; k += 1) {
    const c = PKG_COLORS[(packages.length + k) % PKG_COLORS.length];
    if (best === null || (uses.get(c) ?? 0) < (uses.get(best) ?? 0)) best = c;
  }
  return best;
}

/**
 * Makes doc's six fields the current document, keeping the `state` object.
 * @param {Doc} doc
 */
export function replaceDocument(doc) {
  const fresh = emptyDocument();
  // WHY: one field at a time; the checker cannot pair a key with its own value type.
  for (const key of DOCUMENT_FIELDS) /** @type {Record<string, unknown>} */ (state)[key] = doc?.[key] ?? fresh[key];
}

// ---- lookups: the FIRST record with the id, or null ----

// WHY: the canvas walks parent links and references of thousands of nodes per
// repaint; a linear find per step would make that quadratic. Each list keeps a
// position index that is only a hint: a hit is used only after checking that
// the record at that position still has the id, and anything else falls back
// to a full scan (which refreshes the hint), so an edit can never make a lookup
// answer wrongly.
// ASSUMES: no two records of one list share an id (ids come from one counter),
// so a verified hit is also the first record with that id.
/** @type {WeakMap<readonly {id: string}[], Map<string, number>>} */
const positionHints = new WeakMap();

/**
 * @template {{id: string}} T
 * @param {readonly T[]} list
 * @param {string | null | undefined} id
 * @returns {T | null}
 */
function firstWithId(list, id) {
  if (!id) return null;
  const hint = positionHints.get(list);
  if (hint !== undefined) {
    const at = hint.get(id);
    const rec = at === undefined ? undefined : list[at];
    if (rec !== undefined && rec.id === id) return rec;
  }
  for (let i = 0; i < list.length; i++) {
    if (list[i].id === id) {
      positionHints.set(list, positionsOf(list));
      return list[i];
    }
  }
  return null;
}

/** @param {readonly {id: string}[]} list */
function positionsOf(list) {
  /** @type {Map<string, number>} */
  const positions = new Map();
  for (let i = 0; i < list.length; i++) {
    const id = list[i].id;
    if (!positions.has(id)) positions.set(id, i);
  }
  return positions;
}

/** @param {string | null | undefined} id */
export function findBlock(id) { return firstWithId(state.blocks, id); }
/** @param {string | null | undefined} id */
export function findCap(id) { return firstWithId(state.capabilities, id); }
/** @param {string | null | undefined} id */
export function findPackage(id) { return firstWithId(state.packages, id); }
/** @param {string | null | undefined} id */
export function findFlow(id) { return firstWithId(state.flows, id); }

/**
 * @param {string | null | undefined} flowId
 * @param {string | null | undefined} stepId
 */
export function findStep(flowId, stepId) {
  const flow = findFlow(flowId);
  return flow ? firstWithId(flow.steps, stepId) : null;
}

/**
 * block/capability/package only: steps are scoped to a flow, so 'step' gives null.
 * @param {string} kind
 * @param {string | null | undefined} id
 * @returns {AnyNode | null}
 */
export function findNode(kind, id) {
  if (kind === 'block') return findBlock(id);
  if (kind === 'capability') return findCap(id);
  if (kind === 'package') return findPackage(id);
  return null;
}

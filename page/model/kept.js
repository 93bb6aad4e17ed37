// Derived results kept between repaints: the edge lists, the bucket
// dependencies, every block's resolved rows, the bucket members, the focus
// view and flow labels, worked out once per document revision and shared by
// the canvas, the inspector and hit tests.
//
// The model's own functions (archEdges, resolveProps, collapseView …) stay
// pure: they compute from the document on every call. This layer sits above
// them and answers the same results from what it kept, recomputing after
// every change of the document.
// WHY: a pan, a zoom or a hover repaints a large design many times a second;
// deriving its edges and rows afresh each time cost more than the drawing.
//
// What an edit recomputes: a change that moves nodes or edits texts nothing
// derived reads (description, notes, extra keys), or that touches only
// flows, keeps the architecture's results; any other change drops them, and
// each is computed again when next asked for.
// ASSUMES: the document changes through transactions (each bumps `revision`
// and sends a notice with what it changed), or by replacing or resizing its
// lists (caught by comparing them); a field written directly into a record
// without a transaction is seen only at the next revision.

import { state, ui } from './state.js';
import { revision } from './history.js';
import { subscribe } from './notices.js';
import { edgeLists, packageDepEdges } from './dependencies.js';
import { collapseView } from './focus.js';
import { implementationsByBlock, inheritanceResolver } from './inheritance.js';
import { flowLabels } from './flows.js';

/** Record fields that no architecture derivation reads. */
const FREE_FIELDS = new Set(['x', 'y', 'description', 'notes', 'extras']);
const LIST_FIELDS = ['packages', 'blocks', 'capabilities', 'implementations', 'flows'];

let seenRevision = -1;
let seenLists = null;
/** Revisions whose changes keep the architecture's results, noted as their notices pass. */
const keepers = new Set();

/** Everything kept for the architecture; emptied when it no longer holds. */
let arch = freshArch();
/** Flow labels by flow record; emptied on every document change. */
let labels = new WeakMap();
/** Counts the times the architecture's results were dropped (read by the canvas's caches). */
let archVersion = 0;

function freshArch() {
  return {
    lists: null, packageDeps: null, impls: null, resolver: null, rows: new Map(), members: null, packagesById: null,
    focus: null,
  };
}

subscribe((n) => {
  if (n.type === 'document' && keepsArchitecture(n.changes)) keepers.add(n.revision);
});

function keepsArchitecture(changes) {
  if (!changes) return false;
  if (changes.lists.some((f) => f !== 'flows' && f !== 'project')) return false;
  for (const { rec, fields } of changes.records) {
    if (rec === state.project || isFlowRecord(rec) || isStepRecord(rec)) continue;
    if (!fields || fields.some((f) => !FREE_FIELDS.has(f))) return false;
  }
  return true;
}

function isFlowRecord(rec) {
  return typeof rec?.id === 'string' && rec.id.startsWith('f_') && Array.isArray(rec.steps);
}

// ASSUMES: step ids start with "s_" (newId('s')), the only records with that prefix.
function isStepRecord(rec) {
  return typeof rec?.id === 'string' && rec.id.startsWith('s_') && Array.isArray(rec.calls);
}

function listsNow() {
  return LIST_FIELDS.map((f) => [state[f], state[f].length]);
}

function sameLists(a, b) {
  if (!a) return false;
  for (let i = 0; i < a.length; i++) if (a[i][0] !== b[i][0] || a[i][1] !== b[i][1]) return false;
  return true;
}

/** Brings the kept results in line with the document: keeps what still holds, drops the rest. */
function sync() {
  if (revision === seenRevision && seenLists && sameListsNow()) return;
  const now = listsNow();
  let keep = seenLists !== null && revision >= seenRevision;
  for (let r = seenRevision + 1; keep && r <= revision; r++) if (!keepers.has(r)) keep = false;
  // Lists replaced or resized outside the changes noted above.
  if (keep && !sameLists(seenLists, now) && !listsOnlyFlows(seenLists, now)) keep = false;
  keepers.clear();
  if (!keep) {
    arch = freshArch();
    archVersion += 1;
  }
  labels = new WeakMap();
  seenRevision = revision;
  seenLists = now;
}

function sameListsNow() {
  for (let i = 0; i < LIST_FIELDS.length; i++) {
    const list = state[LIST_FIELDS[i]];
    if (seenLists[i][0] !== list || seenLists[i][1] !== list.length) return false;
  }
  return true;
}

function listsOnlyFlows(a, b) {
  for (let i = 0; i < LIST_FIELDS.length; i++) {
    if (LIST_FIELDS[i] === 'flows') continue;
    if (a[i][0] !== b[i][0] || a[i][1] !== b[i][1]) return false;
  }
  return true;
}

/** A number that changes whenever the kept architecture results were dropped. */
export function keptArchVersion() {
  sync();
  return archVersion;
}

/** edgeLists() of the current document: {arch, archEnds, packageDeps, blocksById, capsById}. */
export function keptEdgeLists() {
  sync();
  return (arch.lists ??= edgeLists());
}

/** packageDepEdges() of the current document, reasons included. */
export function keptPackageDepEdges() {
  sync();
  return (arch.packageDeps ??= packageDepEdges());
}

/** implementationsByBlock() of the current document. */
export function keptImplementations() {
  sync();
  return (arch.impls ??= implementationsByBlock());
}

/**
 * The inheritance resolver of the current document: every block resolved
 * from its parent's kept result. WHY: resolving each block along its whole
 * chain made a deep chain cost its depth squared.
 */
function keptResolver() {
  arch.impls ??= implementationsByBlock();
  return (arch.resolver ??= inheritanceResolver(arch.impls));
}

/** A block's resolved rows {props, methods}, as resolveProps and resolveMethods give them. */
export function keptRows(block) {
  sync();
  let rows = arch.rows.get(block);
  if (!rows) {
    const resolver = keptResolver();
    rows = { props: resolver.props(block.id), methods: resolver.methods(block.id) };
    arch.rows.set(block, rows);
  }
  return rows;
}

/** How many rows keptRows gives a block: {p, m}, without building the methods. */
export function keptRowCounts(block) {
  sync();
  const resolver = keptResolver();
  return { p: resolver.props(block.id).length, m: resolver.methodCount(block.id) };
}

/** The members of a bucket (blocks, then capabilities, in document order) as packageMembers gives them. */
export function keptMembers(pkgId) {
  sync();
  if (!arch.members) {
    // WHY: one pass groups every bucket's members; a scan per bucket would be quadratic.
    const byBucket = new Map();
    const add = (kind, record) => {
      const list = byBucket.get(record.packageId);
      if (list) list.push({ kind, record }); else byBucket.set(record.packageId, [{ kind, record }]);
    };
    for (const b of state.blocks) add('block', b);
    for (const c of state.capabilities) add('capability', c);
    arch.members = byBucket;
  }
  return arch.members.get(pkgId) ?? [];
}

/** id -> first bucket record with that id, as findPackage answers. */
export function keptPackagesById() {
  sync();
  if (!arch.packagesById) {
    const byId = new Map();
    for (const p of state.packages) if (!byId.has(p.id)) byId.set(p.id, p);
    arch.packagesById = byId;
  }
  return arch.packagesById;
}

/** collapseView() for the current document, mode and collapsed buckets. */
export function keptCollapseView() {
  sync();
  const key = `${ui.mode}|${[...ui.collapsed].join(',')}`;
  if (arch.focus?.key !== key) arch.focus = { key, view: collapseView(keptEdgeLists().arch) };
  return arch.focus.view;
}

/** flowLabels(flow) of the current document. */
export function keptFlowLabels(flow) {
  sync();
  if (!flow) return new Map();
  let l = labels.get(flow);
  if (!l) labels.set(flow, (l = flowLabels(flow)));
  return l;
}

// Derived results kept between repaints: the edge lists, the bucket
// dependencies, every block's resolved rows, the bucket members, the focus
// view and flow labels, kept in line with the document revision and shared
// by the canvas, the inspector and hit tests; and a log of what each change
// did to them, for views that keep results of their own (card sizes, the
// scene's boxes, drawn tiles).
//
// The model's own functions (archEdges, resolveProps, collapseView …) stay
// pure: they compute from the document on every call. This layer sits above
// them and answers the same results from what it kept.
// WHY: a pan, a zoom or a hover repaints a large design many times a second;
// deriving its edges and rows afresh each time cost more than the drawing.
//
// What a change recomputes: the change notices name the records and lists a
// transaction changed, with their fields; derived-arch.js recomputes the edges,
// rows and dependencies those reach (a move or an edit of description, notes
// or extras reaches none). A change of many records, a reordered list or
// anything seen without a notice builds everything again.
// ASSUMES: the document changes through transactions (each bumps `revision`
// and sends a notice with what it changed), or by replacing or resizing its
// lists (caught by comparing them); a field written directly into a record,
// without a transaction that touches that record, is not seen until the
// document is replaced.

import { state, ui } from './state.js';
import { revision } from './history.js';
import { subscribe } from './notices.js';
import { packageDepEdges } from './dependencies.js';
import { collapseView } from './focus.js';
import { inheritanceResolver } from './inheritance.js';
import { flowLabels } from './flows.js';
import { buildArch, updateArch } from './derived-arch.js';

/** @import { Block, Capability, Flow } from './records.js' */
/** @import { Arch, ArchChange, DerivedChanges } from './derived-arch.js' */

/** @type {('packages' | 'blocks' | 'capabilities' | 'implementations' | 'flows')[]} */
const LIST_FIELDS = ['packages', 'blocks', 'capabilities', 'implementations', 'flows'];
/** Log entries kept for views that catch up later. */
const LOG_LENGTH = 32;

let seenRevision = -1;
/** @type {ReturnType<typeof listsNow> | null} */
let seenLists = null;
/**
 * What the notices since the last sync changed: {lists: Set, records: Map rec -> Set|null}, or null: unknown.
 * @type {ArchChange | null}
 */
let pending = freshPending();

/**
 * The derived architecture state (derived-arch.js), or null until first asked for.
 * @type {Arch | null}
 */
let arch = null;
/** Results worked out from `arch` on demand, dropped when it changes. */
let extra = freshExtra();
/** Flow labels by flow record; emptied on every document change. */
let labels = new WeakMap();
/** Counts the times the architecture's results were built from scratch. */
let archVersion = 0;
/**
 * What each sync changed, oldest first (null: built from scratch); the last is that of `stamp`.
 * @type {(DerivedChanges | null)[]}
 */
const log = [];
/** Counts the syncs. */
let stamp = 0;

/** @returns {ArchChange} */
function freshPending() {
  return { lists: new Set(), records: new Map() };
}

/**
 * @returns {{rows: Map<object, {props: any[], methods: any[]}>,
 *   resolver: ({byBlock: unknown} & ReturnType<typeof inheritanceResolver>) | null,
 *   members: Map<string, {kind: string, record: any}[]> | null, packageDeps: any[] | null,
 *   focus: {key: string, view: ReturnType<typeof collapseView>} | null}}
 */
function freshExtra() {
  return { rows: new Map(), resolver: null, members: null, packageDeps: null, focus: null };
}

subscribe((n) => {
  if (n.type !== 'document' || pending === null) return;
  if (!n.changes) {
    pending = null;
    return;
  }
  for (const f of n.changes.lists) pending.lists.add(f);
  for (const { rec, fields } of n.changes.records) {
    if (!pending.records.has(rec)) pending.records.set(rec, fields ? new Set(fields) : null);
    else {
      const had = pending.records.get(rec);
      if (had && fields) for (const f of fields) had.add(f);
      else pending.records.set(rec, null);
    }
  }
});

function listsNow() {
  return LIST_FIELDS.map((f) => [state[f], state[f].length]);
}

function sameListsNow() {
  if (!seenLists) return false;
  for (let i = 0; i < LIST_FIELDS.length; i++) {
    const list = state[LIST_FIELDS[i]];
    if (seenLists[i][0] !== list || seenLists[i][1] !== list.length) return false;
  }
  return true;
}

/**
 * Whether lists changed (replaced or resized) that no notice named.
 * @param {unknown[][]} now
 */
function listsChangedUnnoted(now) {
  if (!seenLists || !pending) return true;
  for (let i = 0; i < LIST_FIELDS.length; i++) {
    const field = LIST_FIELDS[i];
    if (field === 'flows' || pending.lists.has(field)) continue;
    if (seenLists[i][0] !== now[i][0] || seenLists[i][1] !== now[i][1]) return true;
  }
  return false;
}

/** Brings the derived results in line with the document. */
function sync() {
  if (revision === seenRevision && seenLists && sameListsNow()) return;
  const now = listsNow();
  /** @type {DerivedChanges | null} */
  let eff = null;
  if (arch && pending && seenLists && revision >= seenRevision && !listsChangedUnnoted(now)) {
    eff = updateArch(arch, pending);
  }
  if (!eff) {
    arch = null;
    extra = freshExtra();
    archVersion += 1;
  } else if (eff.derived) {
    for (const rec of eff.cards) extra.rows.delete(rec);
    for (const rec of eff.removed) extra.rows.delete(rec);
    // WHY: the resolver keeps every block it resolved; an edit that changes
    // any card's rows may reach down a chain, so it starts afresh.
    extra.resolver = null;
    if (eff.members) extra.members = null;
    extra.packageDeps = null;
    extra.focus = null;
  }
  stamp += 1;
  log.push(eff);
  if (log.length > LOG_LENGTH) log.shift();
  labels = new WeakMap();
  pending = freshPending();
  seenRevision = revision;
  seenLists = now;
}

function upToDate() {
  sync();
  return (arch ??= buildArch());
}

/** A number that changes whenever the derived architecture results were built from scratch. */
export function derivedArchVersion() {
  upToDate();
  return archVersion;
}

/** @type {Readonly<DerivedChanges>} */
const NOTHING = Object.freeze({
  cards: new Set(), moved: new Set(), added: new Set(), removed: new Set(),
  edgesAdded: new Set(), edgesRemoved: new Set(), packageDeps: false, members: false, derived: false,
});

/** A stamp of the derived results as they are now, to ask derivedChangesSince about later. */
export function derivedStamp() {
  upToDate();
  return stamp;
}

/**
 * What changed in the derived results since the stamp `since` (derivedStamp):
 * {cards, moved, added, removed, edgesAdded, edgesRemoved, packageDeps,
 * members, derived} as updateArch (derived-arch.js) tells them, merged over
 * every change since; or null when that is not known (the results were built
 * from scratch since, or it is too long ago).
 * @param {number} since
 */
export function derivedChangesSince(since) {
  upToDate();
  if (since === stamp) return NOTHING;
  const first = stamp - log.length + 1;
  if (!(since >= first - 1 && since < stamp)) return null;
  /** @type {DerivedChanges} */
  const out = {
    cards: new Set(), moved: new Set(), added: new Set(), removed: new Set(),
    edgesAdded: new Set(), edgesRemoved: new Set(), packageDeps: false, members: false, derived: false,
  };
  for (let i = since - first + 1; i < log.length; i++) {
    const eff = log[i];
    if (!eff) return null;
    for (const key of /** @type {const} */ (['cards', 'moved', 'added', 'removed'])) {
      for (const x of eff[key]) out[key].add(x);
    }
    for (const key of /** @type {const} */ (['edgesAdded', 'edgesRemoved'])) {
      for (const x of eff[key]) out[key].add(x);
    }
    out.packageDeps ||= eff.packageDeps;
    out.members ||= eff.members;
    out.derived ||= eff.derived;
  }
  return out;
}

/** edgeLists() of the current document: {arch, archEnds, packageDeps, blocksById, capsById}. */
export function derivedEdgeLists() {
  return upToDate().lists;
}

/** packageDepEdges() of the current document, reasons included. */
export function derivedPackageDepEdges() {
  upToDate();
  return (extra.packageDeps ??= packageDepEdges());
}

/** implementationsByBlock() of the current document. */
export function derivedImplementations() {
  return upToDate().impls;
}

/**
 * The inheritance resolver of the current document: every block resolved
 * from its parent's kept result. WHY: resolving each block along its whole
 * chain made a deep chain cost its depth squared.
 */
function derivedResolver() {
  const k = upToDate();
  // WHY: the pairs grouping is replaced when a pair changes; a resolver made
  // with the old one would answer the old capabilities.
  if (!extra.resolver || extra.resolver.byBlock !== k.impls) {
    extra.resolver = { byBlock: k.impls, ...inheritanceResolver(k.impls) };
  }
  return extra.resolver;
}

/**
 * A block's resolved rows {props, methods}, as resolveProps and resolveMethods give them.
 * @param {Block} block
 */
export function derivedRows(block) {
  upToDate();
  let rows = extra.rows.get(block);
  if (!rows) {
    const resolver = derivedResolver();
    rows = { props: resolver.props(block.id), methods: resolver.methods(block.id) };
    extra.rows.set(block, rows);
  }
  return rows;
}

/**
 * How many rows derivedRows gives a block: {p, m}, without building the methods.
 * @param {Block} block
 */
export function derivedRowCounts(block) {
  const resolver = derivedResolver();
  return { p: resolver.props(block.id).length, m: resolver.methodCount(block.id) };
}

/**
 * The members of a bucket (blocks, then capabilities, in document order) as packageMembers gives them.
 * @param {string} pkgId
 */
export function derivedMembers(pkgId) {
  upToDate();
  if (!extra.members) {
    // WHY: one pass groups every bucket's members; a scan per bucket would be quadratic.
    /** @type {Map<string, {kind: string, record: Block | Capability}[]>} */
    const byBucket = new Map();
    const add = (/** @type {string} */ kind, /** @type {Block | Capability} */ record) => {
      const list = byBucket.get(record.packageId);
      if (list) list.push({ kind, record }); else byBucket.set(record.packageId, [{ kind, record }]);
    };
    for (const b of state.blocks) add('block', b);
    for (const c of state.capabilities) add('capability', c);
    extra.members = byBucket;
  }
  return extra.members.get(pkgId) ?? [];
}

/** id -> first bucket record with that id, as findPackage answers. */
export function derivedPackagesById() {
  return upToDate().packagesById;
}

/** collapseView() for the current document, mode and collapsed buckets. */
export function derivedCollapseView() {
  const k = upToDate();
  const key = `${ui.mode}|${[...ui.collapsed].join(',')}`;
  if (extra.focus?.key !== key) extra.focus = { key, view: collapseView(k.lists.arch) };
  return extra.focus.view;
}

/**
 * flowLabels(flow) of the current document.
 * @param {Flow} flow
 */
export function derivedFlowLabels(flow) {
  sync();
  if (!flow) return new Map();
  let l = labels.get(flow);
  if (!l) labels.set(flow, (l = flowLabels(flow)));
  return l;
}

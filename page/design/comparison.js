// The comparison the page shows: the current document against an earlier
// version of it (the document sent with an assistant's message, the text last
// opened or saved, another file, the file as it was on disk, a merge's base),
// and the changes between them. The changes are derived: they are worked out
// again from the earlier version and the document as it is now whenever the
// revision moved on, so the marks follow every edit.
//
// DOM-free; the views learn of a new or closed comparison through a view
// notice {type: 'view', what: 'changes'}, and of new changes through the
// document's own notices.

import { state, revision, viewChanged, diffDocuments } from '../model/index.js';

/**
 * @typedef {'assistant'|'saved'|'file'|'disk'|'merge'} ComparisonSource
 * @typedef {{label: string, source: ComparisonSource, before: import('../model/records.js').Doc,
 *   changes: import('../model/diff.js').Change[]}} Comparison
 */

/** @type {{label: string, source: ComparisonSource, before: import('../model/records.js').Doc} | null} */
let open = null;
// The changes last worked out, with the revision they were worked out for.
/** @type {{revision: number, changes: import('../model/diff.js').Change[], byRecord: Map<object, import('../model/diff.js').Change>} | null} */
let derived = null;

/**
 * Starts showing what changed since `beforeDoc` (a model document, as the
 * reader gives it: the earlier version). Replaces any comparison.
 * @param {import('../model/records.js').Doc} beforeDoc
 * @param {{label?: string, source?: ComparisonSource}} [options]
 */
export function startComparison(beforeDoc, { label = '', source = 'file' } = {}) {
  open = { label, source, before: beforeDoc };
  derived = null;
  viewChanged('changes');
}

/** Stops showing the changes (the marks go); nothing when none are shown. */
export function closeComparison() {
  if (!open) return;
  open = null;
  derived = null;
  viewChanged('changes');
}

/**
 * The comparison shown now: null, or {label, source, before, changes} with
 * changes = diffDocuments(before, the document now).
 * @returns {Comparison | null}
 */
export function comparison() {
  if (!open) return null;
  return { ...open, changes: settled().changes };
}

/**
 * The change whose later record is this live record (a block, capability,
 * bucket or flow of the document now), or null — also when no comparison is
 * shown. Removed nodes have no live record, so they are never answered here.
 * @param {object} record
 */
export function changeOfRecord(record) {
  if (!open || !record) return null;
  return settled().byRecord.get(record) ?? null;
}

function settled() {
  if (derived && derived.revision === revision) return derived;
  // ASSUMES: open is set (callers check).
  const changes = diffDocuments(/** @type {{before: import('../model/records.js').Doc}} */ (open).before, state);
  const byRecord = new Map();
  for (const c of changes) if (c.after && c.kind !== 'project') byRecord.set(c.after, c);
  derived = { revision, changes, byRecord };
  return derived;
}

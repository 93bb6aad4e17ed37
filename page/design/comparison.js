// STUB until the comparison state lands: same API, smallest body.
import { state, documentRevision, viewChanged, diffDocuments } from '../model/index.js';

let current = null;
let kept = null;

export function startComparison(before, { label = '', source = 'file' } = {}) {
  current = { label, source, before };
  kept = null;
  viewChanged('changes');
}

export function closeComparison() {
  current = null;
  kept = null;
  viewChanged('changes');
}

export function comparison() {
  if (!current) return null;
  if (!kept || kept.revision !== documentRevision()) {
    const changes = diffDocuments(current.before, state);
    kept = { revision: documentRevision(), value: { ...current, changes }, byAfter: new Map(changes.filter((c) => c.after).map((c) => [c.after, c])) };
  }
  return kept.value;
}

export function changeOfRecord(record) {
  if (!comparison()) return null;
  return kept.byAfter.get(record) ?? null;
}

// How a design arrives: Open, Import, the file named at start, a dropped
// file, a recovered copy, an assistant's edit, New. Every arrival is one
// undo step; an unsaved design it replaces is kept apart, and it sets the
// current file, the saved state, the view and the toast that says it.
// A further way for a design to arrive is one more call of `arrive`; a
// version that merges into the design (an assistant's turn, the file changed
// on disk) arrives through `arriveMerged`.

import {
  state, resetViewport, hooks, transact, replaceDocument, lastStepId, findNode, DOCUMENT_FIELDS,
} from '../../model/index.js';
import { mergeDocuments } from '../../model/merge.js';
import {
  DocumentRefused, newDocument, serializeMarkdown, parseMarkdown, ReadReport, applyDocument,
} from '../../format/index.js';
import { sectionText } from '../../format/writer.js';
import { startComparison, closeComparison } from '../../design/comparison.js';
import { conflictEntriesOf } from '../../design/conflicts.js';
import { errorText } from '../texts.js';
import { setCurrentFile, documentOpened, replacingDocument } from './document-status.js';
import { placeUnplaced } from './auto-layout.js';
import { offerZoomToFit } from '../canvas-input/zoom.js';
import { problemsSuffix } from '../panels/problems-view.js';

/**
 * Reads `text` as the current document (applyDocument: one undo step named
 * `label`, with `also` inside it) and then places the cards it gave no
 * position next to the cards they relate to, in the same step; every card
 * with a position keeps it. Answers {doc, placed}: the parsed document and a
 * promise of the number of cards placed.
 */
export function loadDocument(text, label, also = null) {
  const unplaced = [];
  const doc = applyDocument(text, label, also, { unplaced });
  const placed = unplaced.length > 0 ? placeUnplaced(unplaced, lastStepId(), label) : Promise.resolve(0);
  return { doc, placed };
}

/**
 * Makes a design the document, as one undo step named `label`, and answers
 * the document read. `text` is the design's text; null is the blank design
 * (New). A text that is not a design is refused (DocumentRefused) and the
 * document stays as it was.
 *   path     the current file it comes with, a path or null for none;
 *            absent: the current file stays
 *   saved    whether the document now counts as saved: an assistant's edit
 *            only when it was written into the current file, a recovered
 *            copy never
 *   fresh    whether the view goes back to its start (the assistant's edit
 *            keeps it), with the offer to zoom to fit a design larger than it
 *   said(doc) the toast's text; a design read from a text adds its problems
 * The changes shown go with the document they were shown on (a refused text
 * leaves them); an arrival that compares starts its comparison after this.
 * @param {string | null} text
 * @param {string} label
 * @param {{path?: string | null, saved?: boolean, fresh?: boolean, said?: ((doc: import('../../model/records.js').Doc) => string) | null}} [options]
 */
export function arrive(text, label, { path, saved = true, fresh = true, said = null } = {}) {
  let doc = null;
  if (text === null) {
    replacingDocument(() => newDocument(label));
  } else {
    if (String(text).includes('\0')) throw new DocumentRefused('not a text file');
    const withFile = path === undefined ? null : () => setCurrentFile(path);
    ({ doc } = replacingDocument(() => loadDocument(text, label, withFile)));
  }
  closeComparison();
  if (saved) documentOpened(text ?? serializeMarkdown());
  if (fresh) {
    resetViewport();
  }
  if (said) hooks.toast(said(doc) + (text === null ? '' : problemsSuffix()));
  if (fresh) offerZoomToFit();
  return doc;
}

// A design read from a text for a merge; a text that is not a design is refused.
function readDesign(text, what, unplaced = null) {
  if (String(text).includes('\0')) throw new DocumentRefused(`${what} is not a text file`);
  const report = new ReadReport();
  const doc = parseMarkdown(text, { report, unplaced });
  if (report.lines.size === 0) throw new DocumentRefused(`${what}: no buckets, blocks, capabilities or flows found`);
  return doc;
}

/** A detached copy of the current document (ids kept). */
export function currentDocumentCopy() {
  /** @type {Record<string, any>} */
  const copy = {};
  for (const field of DOCUMENT_FIELDS) copy[field] = structuredClone(state[field]);
  return /** @type {import('../../model/records.js').Doc} */ (copy);
}

/**
 * Merges another version of the design into it, as one undo step named
 * `label`: base = `baseText` (the version both started from), ours = the
 * design as it is now, theirs = `theirsText`. The user's edits since the
 * base stay; the Changes view then shows what came from theirs (source
 * `source`), and the conflicts are listed. The current file and the saved
 * state stay as they were: the design is now unsaved unless the merge
 * changed nothing.
 * A merge that fails (a text that is not a design, say) leaves the design
 * as it was and says why in a toast.
 * Answers {doc, conflicts, changed}: the merged document and the merge's
 * conflicts, or null when it failed.
 *   said(result) the toast's text on success (none when null)
 * @param {string} baseText
 * @param {string} theirsText
 * @param {string} label
 * @param {{source?: import('../../design/comparison.js').ComparisonSource, said?: ((r: any) => string) | null}} [options]
 */
export function arriveMerged(baseText, theirsText, label, { source = 'merge', said = null } = {}) {
  let result;
  let before;
  /** @type {{kind: string, id: string}[]} */
  const unplaced = [];
  /** @type {(u: {kind: string, id: string}) => string | undefined} */
  let theirsNameOf = () => undefined;
  try {
    const base = readDesign(baseText, 'the earlier version');
    const theirs = readDesign(theirsText, 'the new version', unplaced);
    const byId = new Map([...theirs.packages, ...theirs.blocks, ...theirs.capabilities].map((r) => [r.id, r.name]));
    theirsNameOf = (u) => byId.get(u.id);
    before = currentDocumentCopy();
    // WHY: ours is a copy, so the merged records never share a list or a
    // Map with the version the Changes view compares against.
    result = mergeDocuments(base, currentDocumentCopy(), theirs);
    const entries = [
      ...(result.document.project.conflicts ?? []),
      ...conflictEntriesOf(result.conflicts, (kind, id) => sectionText(theirs, kind, id)),
    ];
    transact(label, () => {
      replaceDocument(result.document);
      if (entries.length) state.project.conflicts = entries;
      else delete state.project.conflicts;
    });
  } catch (err) {
    hooks.toast(`Merge failed: ${errorText(err)}`);
    return null;
  }
  placeNewCards(unplaced.map((u) => ({ kind: u.kind, name: theirsNameOf(u) })), result.document, label);
  startComparison(before, { label, source });
  if (said) hooks.toast(said(result));
  return { doc: result.document, conflicts: result.conflicts };
}

// Places the cards theirs gave no position (read onto the fallback grid)
// that the merge brought in new, within the merge's undo step, as Open does.
// WHY by name: the merge gives what only theirs has fresh ids.
function placeNewCards(unplaced, merged, label) {
  if (!unplaced.length) return;
  const theirsNames = new Set(unplaced.map((u) => `${u.kind}\0${u.name}`));
  const lists = { package: merged.packages, block: merged.blocks, capability: merged.capabilities };
  const cards = [];
  for (const [kind, list] of Object.entries(lists)) {
    for (const rec of list) if (theirsNames.has(`${kind}\0${rec.name}`) && findNode(kind, rec.id) === rec) cards.push({ kind, id: rec.id });
  }
  if (cards.length) placeUnplaced(cards, lastStepId(), label);
}

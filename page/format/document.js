// Replacing the current document: with the one a text describes (open,
// import, reload after the assistant's edit) or with the blank one (New).
// Each replacement is one transaction, so one undo brings the previous
// document back.

import {
  ui, hooks, setSelected, setActiveFlow, setCollapsed, replaceDocument, blankDocument, transact,
} from '../model/index.js';
import { parseMarkdown } from './reader.js';
import { ReadReport } from './read-report.js';
import { noteRead, forgetRead } from './last-read.js';

/** @import { Unplaced } from './reader.js' */

/** A text refused as a document; the current document stays. */
export class DocumentRefused extends Error {}

// View state that belongs to the document being replaced.
function forgetDocumentView() {
  setActiveFlow(null);
  setCollapsed([...ui.collapsed], false);
  setSelected(null);
}

/**
 * Reads the text and makes it the current document, as one undo step named
 * `label`; returns the parsed document. `also` runs inside the same step
 * (the caller's current file, say). `readOptions` go to parseMarkdown
 * (`unplaced`); a text with no section in it is refused (DocumentRefused)
 * unless `readOptions.anyText` is set.
 * @param {string} text
 * @param {string} [label]
 * @param {(() => void) | null} [also]
 * @param {{anyText?: boolean, unplaced?: Unplaced[]}} [options]
 */
export function applyDocument(text, label = 'Open', also = null, { anyText = false, ...readOptions } = {}) {
  // WHY: parse first, so a failure leaves the current document untouched.
  const report = new ReadReport();
  const doc = parseMarkdown(text, { ...readOptions, report });
  if (report.lines.size === 0 && !anyText) {
    // WHY: an empty file or some other text chosen by mistake would replace
    // the design with a blank one.
    throw new DocumentRefused('no buckets, blocks, capabilities or flows found');
  }
  transact(label, () => {
    replaceDocument(doc);
    forgetDocumentView();
    noteRead(report);
    also?.();
  });
  return doc;
}

/**
 * Replaces the current document with the blank one (the home bucket, no
 * current file), as one undo step named `label`.
 */
export function newDocument(label = 'New') {
  transact(label, () => {
    replaceDocument(blankDocument());
    forgetDocumentView();
    forgetRead();
    hooks.setCurrentFile(null);
  });
}

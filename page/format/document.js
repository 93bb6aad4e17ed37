// Replacing the current document: with the one a text describes (open,
// import, reload after the assistant's edit) or with the blank one (New).
// Each replacement is one transaction, so one undo brings the previous
// document back.

import {
  ui, hooks, setSelected, setActiveFlow, setCollapsed, resetViewport, replaceDocument, emptyDocument,
  addPackage, transact,
} from '../model/index.js';
import { parseMarkdown } from './reader.js';
import { ReadReport } from './read-report.js';
import { noteRead, forgetRead } from './problems.js';

/** A text refused as a document; the current document stays. */
export class DocumentRefused extends Error {}

/** The text of a file's bytes, or a refusal when they are not text (not UTF-8, or holding NUL). */
export function textOfBytes(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new DocumentRefused('not a text file');
  }
  // WHY: NUL never occurs in a text a person or a model wrote; it does in
  // binaries that happen to be valid UTF-8.
  if (text.includes('\0')) throw new DocumentRefused('not a text file');
  return text;
}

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

/** Replaces the current document with the blank one: one bucket "Zero", no current file. */
export function newDocument() {
  transact('New', () => {
    replaceDocument(emptyDocument());
    forgetDocumentView();
    addPackage('Zero', 40, 40);
    forgetRead();
    hooks.setCurrentFile(null);
  });
  resetViewport();
  hooks.toast('New document');
}

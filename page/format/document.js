// Replacing the current document: with the one a text describes (open,
// import, reload after the assistant's edit) or with the blank one (New).

import {
  ui, view, hooks, setSelected, markDirty, replaceDocument, emptyDocument, addPackage,
} from '../model/index.js';
import { parseMarkdown } from './reader.js';

// View state that belongs to the document being replaced.
function forgetDocumentView() {
  ui.activeFlowId = null;
  ui.collapsed.clear();
  setSelected(null);
}

/** Reads the text and makes it the current document; returns the parsed one. */
export function applyDocument(text) {
  // WHY: parse first, so a failure leaves the current document untouched.
  const doc = parseMarkdown(text);
  replaceDocument(doc);
  forgetDocumentView();
  markDirty();
  // The toolbar refresh also puts the new title into the title field.
  hooks.renderInspector();
  hooks.renderToolbar();
  return doc;
}

/** Replaces the current document with the blank one: one bucket "Zero". */
export function newDocument() {
  replaceDocument(emptyDocument());
  forgetDocumentView();
  addPackage('Zero', 40, 40);
  hooks.setCurrentFile(null);
  view.tx = 0;
  view.ty = 0;
  view.scale = 1;
  markDirty();
  hooks.renderInspector();
  hooks.renderToolbar();
  hooks.toast('New document');
}

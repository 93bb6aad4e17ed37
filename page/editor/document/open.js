// How a design arrives: Open, Import, the file named at start, a dropped
// file, a recovered copy, an assistant's edit, New. Every arrival is one
// undo step; an unsaved design it replaces is kept apart, and it sets the
// current file, the saved state, the view and the toast that says it.
// A further way for a design to arrive is one more call of `arrive`.

import { resetViewport, hooks } from '../../model/index.js';
import { DocumentRefused, newDocument, serializeMarkdown } from '../../format/index.js';
import { setCurrentFile, documentOpened, replacingDocument } from './document-status.js';
import { loadDocument } from './auto-layout.js';
import { offerZoomToFit } from '../canvas-input/zoom.js';
import { problemsSuffix } from '../panels/problems-view.js';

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
  if (saved) documentOpened(text ?? serializeMarkdown());
  if (fresh) {
    resetViewport();
  }
  if (said) hooks.toast(said(doc) + (text === null ? '' : problemsSuffix()));
  if (fresh) offerZoomToFit();
  return doc;
}

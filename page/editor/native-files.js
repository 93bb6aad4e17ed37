// Shell mode's document files: the File menu's Open, Save, Save As and Export
// Brief through the shell's native dialogs.

import { state, resetViewport, hooks, revision } from '../model/index.js';
import {
  serializeMarkdown, slugify, DocumentRefused,
} from '../format/index.js';
import { shell } from './bridge.js';
import {
  currentFilePath, setCurrentFile, documentOpened, documentSaved, replacingDocument,
} from './document-status.js';
import { commitFocusedField } from './field-commit.js';
import { downloadText, exportBrief } from './files.js';
import { loadDocument } from './auto-layout.js';
import { offerZoomToFit } from './zoom.js';
import { problemsSuffix, problemsWritten } from './problems-view.js';

export { currentFilePath, setCurrentFile };

/** The text after the last "/" of a path. */
export const lastComponent = (path) => String(path).split('/').pop();

/** Shell errors arrive as plain texts; anything else shows its message. */
const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

/**
 * Makes a file the shell read ({path, text}) the document, one undo step
 * with the current file (none when `path` is null), with the view at its
 * start and a toast naming `name`.
 */
function openText({ path, text }, name = lastComponent(path)) {
  try {
    if (String(text).includes('\0')) throw new DocumentRefused('not a text file');
    replacingDocument(() => loadDocument(text, 'Open', () => setCurrentFile(path)));
  } catch (err) {
    hooks.toast(`${err instanceof DocumentRefused ? 'Open' : 'Parse'} failed: ${err?.message ?? err}`);
    return;
  }
  documentOpened(text);
  resetViewport();
  hooks.toast(`Opened ${name}${problemsSuffix()}`);
  offerZoomToFit();
}

/** File → Open…: asks for a file and makes it the document (one undo step, with the current file). */
export async function nativeOpen() {
  let opened;
  try {
    opened = await shell.invoke('open_doc', {});
  } catch (err) {
    hooks.toast(`Open failed: ${errorText(err)}`);
    return;
  }
  if (opened == null) return;
  openText(opened);
}

/**
 * A file the shell read for the page ({path, text} or {path, error}): File
 * → Open Recent, or the file named on the command line.
 */
export function openReadFile(doc) {
  if (!doc || typeof doc.path !== 'string') return;
  if (typeof doc.error === 'string') {
    hooks.toast(`Open failed: ${lastComponent(doc.path)}: ${doc.error}`);
    return;
  }
  if (typeof doc.text === 'string') openText(doc);
}

/** At start: the design named on the command line (`tarvio FILE`), if any. */
export async function openStartFile() {
  let doc = null;
  try {
    doc = await shell.invoke('start_doc', {});
  } catch (err) {
    hooks.toast(`Open failed: ${errorText(err)}`);
    return;
  }
  openReadFile(doc);
}

/**
 * A design file dropped on the window: its text becomes the document (one
 * undo step). WHY: the web view hands the page the file's bytes, not its
 * place, so there is no current file until Save As gives it one.
 */
export function openDroppedText(text, name) {
  openText({ path: null, text }, name);
}

async function saveTo(path) {
  commitFocusedField();
  const text = serializeMarkdown();
  const asked = revision;
  const request = { path, text, suggest: `${slugify(state.project.title)}.md` };
  let written;
  try {
    written = await shell.invoke('save_doc', request);
  } catch (err) {
    hooks.toast(`Save failed: ${errorText(err)}`);
    return;
  }
  if (written == null) return;
  setCurrentFile(written);
  // WHY: edits made while the dialog was open are not in the file.
  if (revision === asked) {
    documentSaved(text);
    // WHY: the problems' lines now refer to the file as written.
    problemsWritten(text);
  }
  hooks.toast(`Saved ${lastComponent(written)}`);
}

/** File → Save: writes the current file, or asks for a place when there is none. */
export const nativeSave = () => saveTo(currentFilePath);

/** File → Save As…: always asks for a place. */
export const nativeSaveAs = () => saveTo(null);

/** File → Export Brief…: asks for a place for the brief. */
export const nativeExportBrief = () => exportBrief(downloadText);

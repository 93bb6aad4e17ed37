// Shell mode's document files: the File menu's Open, Save, Save As and Export
// Brief through the shell's native dialogs.

import { state, hooks, revision } from '../../model/index.js';
import {
  serializeMarkdown, slugify, DocumentRefused,
} from '../../format/index.js';
import { askShell } from '../bridge.js';
import { currentFilePath, setCurrentFile, documentSaved, savedFileText } from './document-status.js';
import { mergeFromDisk, conflictsText } from './follow-file.js';
import { arrive } from './open.js';
import { commitFocusedField } from '../field-commit.js';
import { downloadText, exportBrief } from './files.js';
import { problemsWritten } from '../panels/problems-view.js';
import { errorText, lastComponent } from '../texts.js';

export { currentFilePath, setCurrentFile };

/**
 * Makes a file the shell read ({path, text}) the document, one undo step
 * with the current file (none when `path` is null), with the view at its
 * start and a toast naming `name`.
 */
function openText({ path, text }, name = lastComponent(path)) {
  try {
    arrive(text, 'Open', { path, said: () => `Opened ${name}` });
  } catch (err) {
    hooks.toast(`${err instanceof DocumentRefused ? 'Open' : 'Parse'} failed: ${errorText(err)}`);
  }
}

/** File → Open…: asks for a file and makes it the document (one undo step, with the current file). */
export async function nativeOpen() {
  const opened = await askShell('open_doc', {}, 'Open');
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
  openReadFile(await askShell('start_doc', {}, 'Open'));
}

/**
 * A design file dropped on the window: its text becomes the document (one
 * undo step). WHY: the web view hands the page the file's bytes, not its
 * place, so there is no current file until Save As gives it one.
 */
export function openDroppedText(text, name) {
  openText({ path: null, text }, name);
}

/**
 * Writes the design to `path` (null: asks for a place). WHY: another program
 * may have changed the file since it was opened or saved; the shell then
 * writes nothing and answers the file's text, which is merged into the
 * design first (one undo step, said in a toast). Without conflicts the merge
 * is saved; with conflicts nothing is written until the user resolves them
 * and saves again.
 */
async function saveTo(path, merged = false) {
  commitFocusedField();
  const text = serializeMarkdown();
  const asked = revision;
  const request = {
    path, text, suggest: `${slugify(state.project.title)}.md`, expect: path === null ? null : savedFileText(),
  };
  const written = await askShell('save_doc', request, 'Save');
  if (written == null) return;
  if (typeof written === 'object' && typeof written.changed === 'string') {
    const name = lastComponent(written.path);
    const conflicts = mergeFromDisk(written.changed, (n) => (n
      ? `${name} changed on disk: merged with ${conflictsText(n)}; resolve them, then save`
      : `${name} changed on disk: merged its changes`));
    // WHY: a second change during this save is left for the user's next Save.
    if (conflicts && conflicts.length === 0 && !merged) await saveTo(path, true);
    return;
  }
  setCurrentFile(written);
  // WHY: edits made while the dialog was open are not in the file.
  if (revision === asked) {
    documentSaved(text);
    // WHY: the problems' lines now refer to the file as written.
    problemsWritten(text);
  }
  hooks.toast(merged ? `Saved ${lastComponent(written)}, merged with its changes on disk` : `Saved ${lastComponent(written)}`);
}

/** File → Save: writes the current file, or asks for a place when there is none. */
export const nativeSave = () => saveTo(currentFilePath);

/** File → Save As…: always asks for a place. */
export const nativeSaveAs = () => saveTo(null);

/** File → Export Brief…: asks for a place for the brief. */
export const nativeExportBrief = () => exportBrief(downloadText);

// Shell mode's document files: the File menu's Open, Save, Save As and Export
// Brief through the shell's native dialogs.

import { state, view, markDirty, hooks, revision } from '../model/index.js';
import {
  serializeMarkdown, serializeBrief, slugify, DocumentRefused,
} from '../format/index.js';
import { shell } from './bridge.js';
import { currentFilePath, setCurrentFile, documentOpened, documentSaved } from './document-status.js';
import { downloadText } from './files.js';
import { loadDocument } from './auto-layout.js';
import { offerZoomToFit } from './zoom.js';
import { problemsSuffix, problemsWritten } from './problems-view.js';

export { currentFilePath, setCurrentFile };

/** The text after the last "/" of a path. */
export const lastComponent = (path) => String(path).split('/').pop();

/** Shell errors arrive as plain texts; anything else shows its message. */
const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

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
  try {
    if (String(opened.text).includes('\0')) throw new DocumentRefused('not a text file');
    loadDocument(opened.text, 'Open', () => setCurrentFile(opened.path));
  } catch (err) {
    hooks.toast(`${err instanceof DocumentRefused ? 'Open' : 'Parse'} failed: ${err?.message ?? err}`);
    return;
  }
  documentOpened(opened.text);
  view.tx = 0;
  view.ty = 0;
  view.scale = 1;
  markDirty();
  hooks.toast(`Opened ${lastComponent(opened.path)}${problemsSuffix()}`);
  offerZoomToFit();
}

async function saveTo(path) {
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
export const nativeExportBrief = () => downloadText(`${slugify(state.project.title)}-brief.md`, serializeBrief());

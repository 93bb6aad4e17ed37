// Shell mode's document files: the current file and the page title, and the
// File menu's Open, Save and Save As through the shell's native dialogs.

import { state, view, markDirty, hooks } from '../model/index.js';
import { applyDocument, serializeMarkdown, slugify } from '../format/index.js';
import { shell } from './bridge.js';

/** The file that Save writes to and a chat turn edits; null when there is none. */
export let currentFilePath = null;

/** The text after the last "/" of a path. */
export const lastComponent = (path) => String(path).split('/').pop();

/** Shell errors arrive as plain texts; anything else shows its message. */
const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

/** Makes `path` (a string or null) the current file and retitles the page. */
export function setCurrentFile(path) {
  currentFilePath = path ?? null;
  document.title = currentFilePath ? `Tarvio — ${lastComponent(currentFilePath)}` : 'Tarvio';
}

/** File → Open…: asks for a file and makes it the document. */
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
    applyDocument(opened.text);
  } catch (err) {
    hooks.toast(`Parse failed: ${err?.message ?? err}`);
    return;
  }
  view.tx = 0;
  view.ty = 0;
  view.scale = 1;
  markDirty();
  setCurrentFile(opened.path);
  hooks.toast(`Opened ${lastComponent(opened.path)}`);
}

async function saveTo(path) {
  const request = { path, text: serializeMarkdown(), suggest: `${slugify(state.project.title)}.md` };
  let written;
  try {
    written = await shell.invoke('save_doc', request);
  } catch (err) {
    hooks.toast(`Save failed: ${errorText(err)}`);
    return;
  }
  if (written == null) return;
  setCurrentFile(written);
  hooks.toast(`Saved ${lastComponent(written)}`);
}

/** File → Save: writes the current file, or asks for a place when there is none. */
export const nativeSave = () => saveTo(currentFilePath);

/** File → Save As…: always asks for a place. */
export const nativeSaveAs = () => saveTo(null);

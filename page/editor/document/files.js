// Browser-mode file actions (Import, Export .md, Export Brief), the download
// path that the shell's Export Brief shares, and downloads of other data.

import { state, hooks, countText, LimitError } from '../../model/index.js';
import { slugify, serializeBrief } from '../../format/index.js';
import { shell, isShellMode } from '../bridge.js';
import { documentSaved } from './document-status.js';
import { arrive } from './open.js';
import { commitFocusedField } from '../field-commit.js';
import { problemsWritten } from '../panels/problems-view.js';
import { lastComponent, errorText, textOfBytes } from '../texts.js';
import { initCompareInput } from './compare.js';

/** Hands a text file to the user: a save dialog in the shell, a download in a browser. */
export async function downloadText(filename, text) {
  if (isShellMode) {
    try {
      const path = await shell.invoke('save_doc', { path: null, text, suggest: filename });
      if (path) hooks.toast(`Saved ${lastComponent(path)}`);
    } catch (err) {
      hooks.toast(`Save failed: ${errorText(err)}`);
    }
    return;
  }
  downloadBlob(filename, new Blob([text], { type: 'text/markdown' }));
}

/** Hands data to the browser as a download named `filename`. */
export function downloadBlob(filename, blob) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename;
  document.body.append(link);
  link.click();
  link.remove();
  // WHY: revoking at once can cancel the download in some engines; the next
  // task is late enough for the browser to have taken the data.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

/**
 * Export Brief: the brief handed to the user as the title's file name plus
 * "-brief.md", through `hand` (a download, or the shell's save dialog), after
 * the focused field's edit is in the document; a brief past its limit is
 * refused with a toast naming the limit.
 */
export function exportBrief(hand) {
  commitFocusedField();
  let text;
  try {
    text = serializeBrief();
  } catch (err) {
    if (!(err instanceof LimitError)) throw err;
    hooks.toast(`Export failed: ${err.message}`);
    return;
  }
  hand(`${slugify(state.project.title)}-brief.md`, text);
}

/**
 * Downloads `write()`'s text as the title's file name plus `suffix`, after
 * the focused field's edit is in the document; an exported document counts
 * as saved.
 */
export function exportFile(suffix, write) {
  commitFocusedField();
  const text = write();
  const name = slugify(state.project.title) + suffix;
  downloadText(name, text);
  if (suffix === '.md') {
    documentSaved(text);
    // WHY: the problems' lines now refer to the file as written.
    problemsWritten(text);
  }
  hooks.toast(`Exported ${name}`);
}

/** Opens the browser's file chooser for Import. */
export function chooseImport() {
  document.getElementById('file-import')?.click();
}

/** The bytes of a chosen or dropped file as text; bytes that are not text are refused. */
export async function fileText(file) {
  // WHY: read as bytes, so an image or other binary is refused instead of
  // being decoded into replacement characters and read as an empty design.
  return textOfBytes(new Uint8Array(await file.arrayBuffer()));
}

/** Imports a file (chosen, or dropped on the page) as the document, with its toast. */
export async function importFile(file) {
  try {
    arrive(await fileText(file), 'Import', {
      said: (doc) => `Imported ${countText(doc.packages.length, 'bucket')}, ${countText(doc.blocks.length, 'block')}, `
        + `${countText(doc.capabilities.length, 'capability', 'capabilities')}`,
    });
  } catch (err) {
    console.error(err);
    hooks.toast(`Import failed: ${errorText(err)}`);
  }
}

/**
 * Browser mode, at start: the design `tarvio serve FILE` names, read by the
 * bridge; nothing when the page comes from elsewhere or no file was named.
 */
export async function importStartFile() {
  let answer;
  try {
    const res = await fetch('start-doc', { cache: 'no-store' });
    if (res.status !== 200) return;
    answer = await res.json();
  } catch {
    return;
  }
  if (typeof answer?.error === 'string') {
    hooks.toast(`Open failed: ${answer.name}: ${answer.error}`);
    return;
  }
  if (typeof answer?.text !== 'string') return;
  try {
    arrive(answer.text, 'Open', { said: () => `Opened ${answer.name}` });
  } catch (err) {
    hooks.toast(`Open failed: ${answer.name}: ${errorText(err)}`);
  }
}

export function initFileButtons() {
  const input = /** @type {HTMLInputElement} */ (document.getElementById('file-import'));
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    // WHY: emptied at once so that choosing the same file again imports it again.
    input.value = '';
    if (file) importFile(file);
  });
  initCompareInput();
}

// Browser-mode file actions (Import, Export .md, Export Brief), the download
// path that the shell's Export Brief shares, and downloads of other data.

import { state, view, markDirty, hooks } from '../model/index.js';
import { slugify, textOfBytes } from '../format/index.js';
import { shell, isShellMode } from './bridge.js';
import { documentOpened, documentSaved } from './document-status.js';
import { loadDocument } from './auto-layout.js';
import { offerZoomToFit } from './zoom.js';
import { problemsSuffix, problemsWritten } from './problems-view.js';

const lastComponent = (path) => String(path).split(/[\\/]/).pop();

/** Hands a text file to the user: a save dialog in the shell, a download in a browser. */
export async function downloadText(filename, text) {
  if (isShellMode) {
    try {
      const path = await shell.invoke('save_doc', { path: null, text, suggest: filename });
      if (path) hooks.toast(`Saved ${lastComponent(path)}`);
    } catch (err) {
      hooks.toast(`Save failed: ${err?.message ?? err}`);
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

/** Downloads a text as the title's file name plus `suffix`; an exported document counts as saved. */
export function exportFile(suffix, text) {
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

/** Reads a chosen file as the document; the view goes back to its start. Bytes that are not text, and texts with no section, are refused. */
async function importFile(input) {
  const file = input.files?.[0];
  if (!file) return;
  const reading = file.arrayBuffer();
  // WHY: emptied at once so that choosing the same file again imports it again.
  input.value = '';
  try {
    // WHY: read as bytes, so an image or other binary is refused instead of
    // being decoded into replacement characters and read as an empty design.
    const text = textOfBytes(new Uint8Array(await reading));
    const { doc } = loadDocument(text, 'Import');
    documentOpened(text);
    view.tx = 0;
    view.ty = 0;
    view.scale = 1;
    markDirty();
    hooks.toast(`Imported ${doc.packages.length} bucket(s), ${doc.blocks.length} block(s), `
      + `${doc.capabilities.length} capability/ies${problemsSuffix()}`);
    offerZoomToFit();
  } catch (err) {
    console.error(err);
    hooks.toast(`Import failed: ${err?.message ?? err}`);
  }
}

export function initFileButtons() {
  const input = document.getElementById('file-import');
  input.addEventListener('change', () => importFile(input));
}

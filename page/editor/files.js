// Browser-mode file actions (New, Import, Export .md, Export Brief) and the
// download path that the shell's Export Brief shares.

import { state, view, markDirty, hooks } from '../model/index.js';
import { applyDocument, newDocument, serializeMarkdown, serializeBrief, slugify } from '../format/index.js';
import { shell, isShellMode } from './bridge.js';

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
  const url = URL.createObjectURL(new Blob([text], { type: 'text/markdown' }));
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

function exportAs(suffix, text) {
  const name = slugify(state.project.title) + suffix;
  downloadText(name, text);
  hooks.toast(`Exported ${name}`);
}

/** Reads a chosen file as the document; the view goes back to its start. */
async function importFile(input) {
  const file = input.files?.[0];
  if (!file) return;
  const reading = file.text();
  // WHY: emptied at once so that choosing the same file again imports it again.
  input.value = '';
  try {
    const doc = applyDocument(await reading);
    view.tx = 0;
    view.ty = 0;
    view.scale = 1;
    markDirty();
    hooks.toast(`Imported ${doc.packages.length} bucket(s), ${doc.blocks.length} block(s), `
      + `${doc.capabilities.length} capability/ies`);
  } catch (err) {
    console.error(err);
    hooks.toast(`Import failed: ${err?.message ?? err}`);
  }
}

export function initFileButtons() {
  document.getElementById('btn-new').addEventListener('click', () => newDocument());
  const input = document.getElementById('file-import');
  input.addEventListener('change', () => importFile(input));
  document.getElementById('btn-export').addEventListener('click', () => exportAs('.md', serializeMarkdown()));
  document.getElementById('btn-export-brief').addEventListener('click', () => exportAs('-brief.md', serializeBrief()));
}

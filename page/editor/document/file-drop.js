// Design files dropped on the page: anywhere but the chat panel (which takes
// attachments) a dropped file becomes the document, opened in the desktop
// window and imported in a browser, as one undo step. A drop never makes the
// browser leave the page.

import { hooks } from '../../model/index.js';
import { isShellMode } from '../bridge.js';
import { importFile, fileText } from './files.js';
import { openDroppedText } from './native-files.js';
import { errorText } from '../texts.js';

/** Whether a drag carries files (not text or a link from the page itself). */
const carriesFiles = (e) => [...(e.dataTransfer?.types ?? [])].includes('Files');
/** Whether the event happens over the chat panel, which handles its own drops. */
const overChat = (e) => e.target instanceof Element && !!e.target.closest('#chat');

async function dropped(file) {
  if (!isShellMode) {
    await importFile(file);
    return;
  }
  let text;
  try {
    text = await fileText(file);
  } catch (err) {
    hooks.toast(`Open failed: ${errorText(err)}`);
    return;
  }
  openDroppedText(text, file.name);
}

/** Registers the page-wide drop handlers; once, at start-up. */
export function initFileDrop() {
  // WHY: without preventDefault on both, the browser opens the dropped file
  // in place of the page, losing the design.
  window.addEventListener('dragover', (e) => {
    if (overChat(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = carriesFiles(e) ? 'copy' : 'none';
  });
  window.addEventListener('drop', (e) => {
    if (overChat(e)) return;
    e.preventDefault();
    const file = e.dataTransfer?.files?.[0];
    if (file) dropped(file);
  });
}

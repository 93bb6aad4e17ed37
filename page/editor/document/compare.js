// Comparing the design with an earlier version of it: the text last opened
// or saved, or another design file (the earlier version), chosen in the
// browser's file field or the shell's dialog. The comparison itself, and the
// changes it shows, live in design/comparison.js.

import { hooks } from '../../model/index.js';
import { parseMarkdown, ReadReport } from '../../format/index.js';
import { startComparison } from '../../design/comparison.js';
import { askShell } from '../bridge.js';
import { savedFileText } from './document-status.js';
import { errorText, lastComponent, textOfBytes } from '../texts.js';

/**
 * Shows what changed since the design `text` (the earlier version): the
 * comparison's label says what it is. A text that is no design is refused
 * with a toast and the comparison shown stays.
 * @param {string} text
 * @param {{label: string, source: 'saved'|'file'}} options
 */
export function compareWithText(text, { label, source }) {
  let before;
  try {
    if (String(text).includes('\0')) throw new Error('not a text file');
    const report = new ReadReport();
    before = parseMarkdown(text, { report });
    // WHY: a file chosen by mistake would show the whole design as added;
    // the text last saved may be the blank design.
    if (source === 'file' && report.lines.size === 0) throw new Error('no buckets, blocks, capabilities or flows found');
  } catch (err) {
    hooks.toast(`Compare failed: ${errorText(err)}`);
    return;
  }
  startComparison(before, { label, source });
}

/** "Show changes since save": the design against the text last opened or saved. */
export function compareWithSaved() {
  const text = savedFileText();
  if (text === null) {
    hooks.toast('Nothing saved yet to compare with');
    return;
  }
  compareWithText(text, { label: 'since save', source: 'saved' });
}

/** Compare With… in the browser: the file field's chooser. */
export function chooseCompare() {
  document.getElementById('file-compare')?.click();
}

/** File → Compare With… in the shell: the dialog, then the file read (as the earlier version). */
export async function nativeCompare() {
  const read = await askShell('read_doc', {}, 'Compare');
  if (read == null || typeof read.text !== 'string') return;
  compareWithText(read.text, { label: `against ${lastComponent(read.path)}`, source: 'file' });
}

/** The browser's file field for Compare With…: a chosen file is compared with. */
export function initCompareInput() {
  const input = /** @type {HTMLInputElement | null} */ (document.getElementById('file-compare'));
  input?.addEventListener('change', async () => {
    const file = input.files?.[0];
    // WHY: emptied at once so that choosing the same file again compares again.
    input.value = '';
    if (!file) return;
    try {
      compareWithText(textOfBytes(new Uint8Array(await file.arrayBuffer())), { label: `against ${file.name}`, source: 'file' });
    } catch (err) {
      hooks.toast(`Compare failed: ${errorText(err)}`);
    }
  });
}

// Following the current file on disk (the desktop program only): when another
// program changes the file, the design follows it as one undo step — read
// again when it has no unsaved change, merged with the user's edits when it
// has — and the Changes view shows what came from the file. Nothing is
// written until the user saves; a removed file is said once and Save writes
// it again. The shell watches the file and reads it; this side only hears.

import { isModified, hooks } from '../../model/index.js';
import { startComparison } from '../../design/comparison.js';
import { shell, isShellMode } from '../bridge.js';
import { commitFocusedField } from '../field-commit.js';
import { errorText } from '../texts.js';
import { currentFilePath, savedFileText, onCurrentFile, fileHolds } from './document-status.js';
import { arrive, arriveMerged, currentDocumentCopy } from './open.js';

export const RELOADED = 'Reloaded: changed on disk';
export const MERGED = 'Merged: changed on disk';
export const REMOVED_TEXT = 'The file was removed on disk; Save writes it again';

/** "N conflicts" for a toast, or the empty string for none. */
export function conflictsText(n) {
  return n === 0 ? '' : `${n} conflict${n === 1 ? '' : 's'}`;
}

/**
 * Merges the file's new text into the design as one undo step: base = the
 * text last opened or saved, ours = the design, theirs = `text`. Answers the
 * merge's conflicts, or null when it failed (said in a toast; nothing changed).
 * @param {string} text
 * @param {(conflicts: number) => string} said
 */
export function mergeFromDisk(text, said) {
  const base = savedFileText() ?? text;
  const merged = arriveMerged(base, text, MERGED, { source: 'disk', said: (r) => said(r.conflicts.length) });
  if (!merged) return null;
  fileHolds(text);
  return merged.conflicts;
}

/**
 * The shell's `file-changed` event: the current file now holds `text`.
 * @param {{path?: unknown, text?: unknown}} event
 */
export function fileChanged({ path, text } = {}) {
  if (typeof text !== 'string' || path !== currentFilePath || currentFilePath === null) return;
  // WHY: the file holds what the design was read from or saved as: no news.
  if (text === savedFileText()) return;
  commitFocusedField();
  if (!isModified()) {
    const before = currentDocumentCopy();
    try {
      arrive(text, RELOADED, { fresh: false, said: () => RELOADED });
    } catch (err) {
      hooks.toast(`Reload failed: ${errorText(err)}`);
      return;
    }
    startComparison(before, { label: RELOADED, source: 'disk' });
    return;
  }
  mergeFromDisk(text, (n) => `${MERGED}${n ? ` with ${conflictsText(n)}` : ''}; not saved yet`);
}

/**
 * The shell's `file-removed` event (it says it once per removal).
 * @param {{path?: unknown}} event
 */
export function fileRemoved({ path } = {}) {
  if (path === currentFilePath && currentFilePath !== null) hooks.toast(REMOVED_TEXT);
}

/** Starts following: the shell watches whatever file is current. Once, at start-up. */
export function initFollowFile() {
  if (!isShellMode) return;
  shell.listen('file-changed', fileChanged);
  shell.listen('file-removed', fileRemoved);
  onCurrentFile((path) => {
    // WHY: a file the shell refuses to watch (not chosen in this window) is
    // still edited and saved; Save's own check then guards it.
    shell.invoke('follow_file', { path }).catch((err) => console.error(err));
  });
}

// Whether the document is saved: the current file, the page title that
// names it and marks unsaved changes ("• "), and the recovery copies of
// unsaved work (recovery-store.js says where they live). The window's (or
// tab's) copy is written within a second of a change, removed once the
// document is saved or clean again, and opened at start-up instead of the
// blank document; an unsaved design that another replaces is kept apart.

import {
  state, subscribe, isModified, markSaved, markUnsaved, trackValue, resetHistory, hooks,
} from '../../model/index.js';
import { applyDocument, serializeMarkdown } from '../../format/index.js';
import { isShellMode } from '../bridge.js';
import { recoveryStore as store } from './recovery-store.js';
import { commitFocusedField } from '../field-commit.js';
import { lastComponent, errorText } from '../texts.js';

/** The file that Save writes to and a chat turn edits; null when there is none. */
export let currentFilePath = null;

/** Text last saved or opened; null when unknown. */
let savedText = null;

/**
 * The window's title: the project's title and the file's name when there are
 * any, then the program ("Sketch Pad — sketch.md — Tarvio"), with "• " first
 * while unsaved.
 * WHY: most specific first, as desktop windows name their document.
 */
export function windowTitle(projectTitle, filePath, modified) {
  const parts = [String(projectTitle ?? '').trim(), filePath ? lastComponent(filePath) : '', 'Tarvio'].filter(Boolean);
  return `${modified ? '• ' : ''}${parts.join(' — ')}`;
}

function refreshTitle() {
  const title = windowTitle(state.project?.title, currentFilePath, isModified());
  if (document.title !== title) document.title = title;
}

/** @type {Set<(path: string | null) => void>} */
const fileListeners = new Set();

/** Makes `path` (a string or null) the current file and retitles the page. */
export function setCurrentFile(path) {
  const was = currentFilePath;
  currentFilePath = path ?? null;
  refreshTitle();
  if (currentFilePath !== was) for (const fn of fileListeners) fn(currentFilePath);
}

/** Calls `fn(path)` whenever the current file becomes another (or none). */
export function onCurrentFile(fn) {
  fileListeners.add(fn);
}

/**
 * The text last opened or saved (what the current file held then, and what
 * "Show changes since save" compares with); null when unknown.
 */
export function savedFileText() {
  return savedText;
}

/**
 * The current file now holds `text`, which was merged into the design: the
 * next merge starts from it, and the design counts as saved once it equals
 * it again; unsaved changes stay unsaved.
 */
export function fileHolds(text) {
  savedText = text;
  scheduleRecovery();
}

/** The document was just read from `text` (open, import): it counts as saved. */
export function documentOpened(text) {
  savedText = text;
  markSaved();
  refreshTitle();
  scheduleRecovery();
}

/** The document was just written as `text` (save, export, a chat turn's file). */
export function documentSaved(text) {
  documentOpened(text);
}

// ---- the recovery copy ----

/** How soon after a change the copy is written. */
export const RECOVERY_DELAY_MS = 500;

let timer = null;
/** Writes and removals, one after the other. */
let queue = Promise.resolve();
/** Whether a copy may exist (written, or found at start-up). */
let copyExists = false;

function enqueue(job) {
  queue = queue.then(job).catch((err) => {
    // WHY: a failing copy must not stop the editor; the user hears of it once.
    console.error(err);
    if (!warned) hooks.toast(`Recovery copy failed: ${errorText(err)}`);
    warned = true;
  });
  return queue;
}
let warned = false;

function scheduleRecovery() {
  if (timer !== null) return;
  timer = setTimeout(writeRecovery, RECOVERY_DELAY_MS);
}

/** Writes the copy now (or removes it when the document is clean); resolves when done. */
export function writeRecovery() {
  clearTimeout(timer);
  timer = null;
  commitFocusedField();
  if (isModified()) {
    const text = serializeMarkdown();
    // WHY: edits that led back to the saved text make the document clean again.
    if (text !== savedText) {
      const copy = { text, path: currentFilePath };
      copyExists = true;
      return enqueue(() => store.save(copy));
    }
    markSaved();
    refreshTitle();
  }
  if (!copyExists) return queue;
  copyExists = false;
  return enqueue(() => store.clear());
}

/** The document as a copy to keep when it is unsaved work, else null. */
function unsavedCopy() {
  commitFocusedField();
  if (!isModified()) return null;
  const text = serializeMarkdown();
  return text === savedText ? null : { text, path: currentFilePath };
}

/**
 * Runs `replace`, which puts another design in place of this one (New, Open,
 * Import, an assistant's edit, a recovered copy), and returns its result;
 * when the design it replaced was unsaved, a copy of it is kept, to be
 * offered after the next start. Nothing is kept when `replace` throws.
 */
export function replacingDocument(replace) {
  const copy = unsavedCopy();
  const result = replace();
  if (copy) enqueue(() => store.keep(copy));
  return result;
}

/**
 * At start-up: opens the recovery copy, if there is one, in place of the
 * blank document, with its current file; the document stays unsaved.
 * Resolves to true when it did.
 */
export async function restoreRecovery() {
  let copy = null;
  try {
    copy = await store.load();
  } catch (err) {
    console.error(err);
  }
  if (!copy || typeof copy.text !== 'string') return false;
  try {
    applyDocument(copy.text, 'Recover', () => setCurrentFile(typeof copy.path === 'string' ? copy.path : null));
  } catch (err) {
    console.error(err);
    return false;
  }
  resetHistory();
  markUnsaved();
  copyExists = true;
  refreshTitle();
  hooks.toast('Recovered unsaved changes');
  return true;
}

/** Reloads the page once the recovery copy is written (the shell's reload key). */
export async function reloadPage() {
  await writeRecovery();
  location.reload();
}

/** Starts following document changes; once, at start-up. */
export function initDocumentStatus() {
  trackValue('file', () => currentFilePath, setCurrentFile);
  subscribe((notice) => {
    if (notice.type !== 'document') return;
    refreshTitle();
    scheduleRecovery();
  });
  if (isShellMode) {
    // The shell asks before its window closes, and waits for the copy.
    window.tarvioBeforeClose = () => writeRecovery();
  } else {
    // WHY: whatever is due is done now, a copy written or the copy of work
    // made clean again removed, so a closed tab leaves no stale copy behind.
    window.addEventListener('pagehide', () => { if (isModified() || timer !== null) writeRecovery(); });
    // WHY: the browser's own leave-page question; the copy is kept either way.
    // WHY: the question comes while unsaved work or a kept design exists,
    // so that closing a tab never surprises; either stays recoverable.
    window.addEventListener('beforeunload', (e) => {
      commitFocusedField();
      if (!isModified() && !store.hasKept()) return;
      if (isModified()) writeRecovery();
      e.preventDefault();
      e.returnValue = '';
    });
  }
  refreshTitle();
}

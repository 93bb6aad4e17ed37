// The designs recovered at start-up: unsaved work that New, Open, Import or
// an assistant's edit replaced, and the copies of windows or tabs that are
// gone. The project panel lists them ("RECOVERED (n)", each with its file
// name and time); a click opens one as one undo step, × discards it.

import { viewChanged, hooks } from '../../model/index.js';
import { el } from '../el.js';
import { recoveryStore as store } from './recovery-store.js';
import { arrive } from './open.js';
import { errorText, lastComponent } from '../texts.js';

/** The offered copies: [{id, path, time, title}], newest first. */
let entries = [];

/** What a copy is called: its file's name, else its design's title, else "Untitled design". */
export const recoveredName = (entry) => (entry.path ? lastComponent(entry.path) : entry.title || 'Untitled design');

const TIME = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
const timeText = (ms) => (Number.isFinite(ms) && ms > 0 ? TIME.format(new Date(ms)) : 'time unknown');

function forget(entry) {
  entries = entries.filter((e) => e.id !== entry.id);
  viewChanged('recovered');
}

const designs = (n) => (n === 1 ? '1 unsaved design' : `${n} unsaved designs`);

/**
 * At start-up, after the window's own copy was opened or not (`opened`):
 * lists the other copies in the project panel and says so beside the toast.
 */
export async function offerRecovered(opened) {
  let list = [];
  try {
    list = await store.list();
  } catch (err) {
    console.error(err);
  }
  entries = Array.isArray(list) ? list.filter((e) => e && typeof e.id === 'string') : [];
  viewChanged('recovered');
  if (entries.length === 0) return;
  const more = `${designs(entries.length)} in the project panel`;
  hooks.toast(opened ? `Recovered unsaved changes · ${more}` : `Recovered ${more}`);
}

/** Opens an offered copy in place of the document: one undo step; the copy then leaves the list. */
export async function openRecovered(entry) {
  let copy;
  try {
    copy = await store.read(entry.id);
  } catch (err) {
    hooks.toast(`Open failed: ${errorText(err)}`);
    return false;
  }
  if (!copy || typeof copy.text !== 'string') {
    forget(entry);
    hooks.toast('Open failed: the recovered copy is gone');
    return false;
  }
  try {
    const path = typeof copy.path === 'string' ? copy.path : null;
    // WHY: the design now lives in the window's own copy, until it is saved.
    arrive(copy.text, 'Open recovered', { path, saved: false, said: () => `Opened ${recoveredName(entry)}` });
  } catch (err) {
    hooks.toast(`Open failed: ${errorText(err)}`);
    return false;
  }
  forget(entry);
  store.drop(entry.id).catch((err) => console.error(err));
  return true;
}

/** Discards an offered copy for good. */
export async function discardRecovered(entry) {
  forget(entry);
  try {
    await store.drop(entry.id);
  } catch (err) {
    hooks.toast(`Discard failed: ${errorText(err)}`);
  }
}

/** The RECOVERED part of the project panel: a heading and one row per copy; nothing when there is none. */
export function recoveredRows() {
  if (entries.length === 0) return [];
  const rows = entries.map((entry) => el('div', { className: 'recovered', 'data-id': entry.id },
    el('button', {
      type: 'button', className: 'recovered-open',
      title: `${entry.path ?? recoveredName(entry)}\nOpen this design (undo brings back the one shown now)`,
      on: { click: () => openRecovered(entry) },
    }, el('span', { className: 'recovered-name' }, recoveredName(entry)),
    el('span', { className: 'recovered-time' }, timeText(entry.time))),
    el('button', {
      type: 'button', className: 'recovered-discard', title: 'Discard this copy', on: { click: () => discardRecovered(entry) },
    }, '×')));
  return [el('label', {}, `RECOVERED (${entries.length})`), ...rows];
}

// The page's look: light, dark, or the system's (the browser's or the
// desktop's colour scheme preference), chosen by the user and kept across
// restarts (the desktop's settings through the shell, the browser's storage
// for this page). It sets `data-theme` on the page's root element, which
// switches the style sheet's tokens, and the canvas palette.

import { viewChanged, hooks } from '../../model/index.js';
import { setCanvasTheme } from '../../canvas/index.js';
import { shell, isShellMode } from '../bridge.js';
import { errorText } from '../texts.js';

/** The choices, in the order the toolbar's button steps through them. */
export const THEME_CHOICES = Object.freeze(['system', 'light', 'dark']);
const CHOICE_TEXT = { system: 'follow the system', light: 'light', dark: 'dark' };
const CHOICE_ICON = { system: '◐', light: '☀', dark: '☾' };
const STORAGE_KEY = 'tarvio.theme';
const SETTING = 'theme';

let choice = 'system';
const media = globalThis.matchMedia?.('(prefers-color-scheme: dark)') ?? null;

/** Where the choice is kept: the shell's settings file, or the browser's storage. */
const store = isShellMode
  ? {
    load: async () => (await shell.invoke('load_settings', {}))?.[SETTING],
    save: (value) => shell.invoke('save_setting', { key: SETTING, value }),
  }
  : {
    load: async () => localStorage.getItem(STORAGE_KEY),
    save: async (value) => localStorage.setItem(STORAGE_KEY, value),
  };

/** The user's choice: 'system', 'light' or 'dark'. */
export function themeChoice() {
  return choice;
}

/** The look that shows: 'light' or 'dark'. */
export function shownTheme() {
  if (choice !== 'system') return choice;
  return media?.matches ? 'dark' : 'light';
}

function applyTheme() {
  const name = shownTheme();
  document.documentElement.dataset.theme = name;
  setCanvasTheme(name);
  // WHY: commands that depend on the look (the dark picture exports) refresh their buttons.
  viewChanged('theme');
  const btn = document.getElementById('btn-theme');
  if (btn) {
    btn.textContent = CHOICE_ICON[choice];
    btn.title = `Theme: ${CHOICE_TEXT[choice]} (click for ${CHOICE_TEXT[nextChoice()]})`;
    btn.setAttribute('aria-label', `Theme: ${CHOICE_TEXT[choice]}`);
  }
}

const nextChoice = () => THEME_CHOICES[(THEME_CHOICES.indexOf(choice) + 1) % THEME_CHOICES.length];

/** Takes the choice 'system', 'light' or 'dark', shows it and keeps it for the next start. */
export async function chooseTheme(next) {
  if (!THEME_CHOICES.includes(next)) return;
  choice = next;
  applyTheme();
  hooks.toast(`Theme: ${CHOICE_TEXT[next]}`);
  try {
    await store.save(next);
  } catch (err) {
    console.error(err);
    hooks.toast(`Theme not kept: ${errorText(err)}`);
  }
}

/** The toolbar's theme button: the next choice in turn. */
export const cycleTheme = () => chooseTheme(nextChoice());

/** At start-up: the system's look at once, then the kept choice once it is read. */
export async function initTheme() {
  applyTheme();
  media?.addEventListener?.('change', () => { if (choice === 'system') applyTheme(); });
  let kept = null;
  try {
    kept = await store.load();
  } catch (err) {
    console.error(err);
  }
  if (THEME_CHOICES.includes(kept) && kept !== choice) {
    choice = kept;
    applyTheme();
  }
}

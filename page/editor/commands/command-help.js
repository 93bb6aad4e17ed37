// What the command table tells the user: the shortcuts overlay's sections and
// the hint line of each mode, for the setting the page runs in.

import { ui } from '../../model/index.js';
import { COMMANDS, SECTIONS, command } from './commands.js';
import { keyText, IS_MAC } from './keys.js';
import { keyShown } from './command-input.js';
import { isShellMode } from '../bridge.js';
import { el } from '../el.js';

/** The overlay's key column for a command, or null when it has no key in this setting. */
export function keysText(cmd, shellMode = isShellMode, mac = IS_MAC) {
  if (cmd.gesture) return cmd.gesture;
  const keys = (cmd.keys ?? []).filter((k) => keyShown(k, shellMode));
  if (keys.length === 0) return null;
  if (cmd.keyText) return mac ? cmd.keyText.mac : cmd.keyText.other;
  return keys.map((k) => keyText(k, mac)).join(' / ');
}

/** The overlay's sections: [{title, rows: [{keys, label}]}], empty sections left out. */
export function overlaySections(shellMode = isShellMode, mac = IS_MAC) {
  return SECTIONS.map((title) => ({
    title,
    rows: COMMANDS
      .filter((c) => c.section === title && (c.when?.shell === undefined || c.when.shell === shellMode))
      .map((c) => ({ keys: keysText(c, shellMode, mac), label: c.label }))
      .filter((r) => r.keys !== null),
  })).filter((s) => s.rows.length > 0);
}

const NBSP_GAP = '\u00a0·\u00a0';
/** In each mode the first gaps of the hint keep their items together (no-break spaces). */
const KEEP_TOGETHER = { arch: 4, flow: 3 };

/** The hint line's text for a mode. */
export function hintText(mode, shellMode = isShellMode) {
  const items = [];
  for (const c of COMMANDS) {
    if (!c.hint || (c.when?.mode && c.when.mode !== mode)) continue;
    if (c.when?.shell !== undefined && c.when.shell !== shellMode) continue;
    const item = typeof c.hint === 'string' ? c.hint : c.hint[mode];
    if (item) items.push(item);
  }
  const keep = KEEP_TOGETHER[mode] ?? 0;
  return items.reduce((text, item, i) => (i === 0 ? item : text + (i <= keep ? NBSP_GAP : ' · ') + item), '');
}

/**
 * Puts the current mode's hint into the hint line; after an offer to zoom to
 * fit (the last of `notices`), the offer with its key goes first.
 */
export function refreshHint(notices = []) {
  const hint = document.getElementById('hint');
  if (!hint) return;
  const offer = notices.at(-1)?.what === 'fit-offer'
    ? `${keysText(command('zoom_fit'))} = zoom to fit the whole design · ` : '';
  hint.textContent = offer + hintText(ui.mode);
}

/** Fills the overlay's grid from the table. */
export function renderShortcuts() {
  const grid = document.querySelector('#shortcuts .shortcuts-grid');
  if (!grid) return;
  grid.replaceChildren(...overlaySections().map((s) => el('section', {},
    el('h3', {}, s.title),
    el('dl', {}, s.rows.flatMap((r) => [el('dt', {}, el('kbd', {}, r.keys)), el('dd', {}, r.label)])))));
}

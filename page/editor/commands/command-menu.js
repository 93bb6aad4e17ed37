// The canvas's context menu as the command table fills it: opened by a right
// click (on a card: the selection's commands; on empty canvas: the canvas's),
// by the context-menu key or Shift+F10 (for the selection). Its entries are
// the command table's entries that name the place in `menu` and can run now,
// each with its key.

import { ui, isSelected } from '../../model/index.js';
import { screenToWorld } from '../../canvas/index.js';
import { COMMANDS, command, outside } from './commands.js';
import { applies, currentContext, runCommand } from './command-input.js';
import { keysText } from './command-help.js';
import { pasteAt } from './clipboard.js';
import { showContextMenu, selectionPoint, initMenuWidget } from './context-menu.js';
import { nodeAt, badgeAt } from '../canvas-input/hit-test.js';
import { gestureState, hideNodeTip } from '../canvas-input/interaction.js';
import { select } from '../selection.js';

/**
 * The entries for `where` ('card': the selection; 'canvas': empty canvas) in
 * the context `ctx`: [{id, label, keys, group}], in their menu order.
 */
export function menuEntries(where, ctx = currentContext()) {
  return COMMANDS
    .filter((c) => c.run && c.menu?.[where] && applies(c, ctx, true) && (!c.enabled || c.enabled()))
    .sort((a, b) => a.menu.order - b.menu.order)
    .map((c) => ({ id: c.id, label: c.menu[where], keys: keysText(c), group: Math.floor(c.menu.order / 10) }));
}

/** Runs an entry where the menu was opened. */
function runEntry(id, at) {
  const cmd = command(id);
  if (cmd.clipboard === 'paste') {
    pasteAt(at);
    return;
  }
  // WHY: Copy and Cut run on the clipboard event the web view raises for
  // them, as from the keys; only where it raises none do they write the
  // clipboard themselves.
  if (cmd.clipboard && document.execCommand(cmd.clipboard)) return;
  runCommand(id, null, { at });
}

/**
 * Opens the menu for `where` at canvas pixel (px, py); `at` is the world
 * point new cards go to. With `keyboard` the first entry takes the focus.
 */
export function openContextMenu(where, px, py, at, { keyboard = false } = {}) {
  showContextMenu(menuEntries(where), px, py, (id) => runEntry(id, at), { keyboard });
}

/** The context-menu key and Shift+F10: the menu of the selection, or of the canvas at its centre. */
export function openMenuFromKeys() {
  const p = selectionPoint();
  if (p) {
    openContextMenu('card', p.px, p.py, screenToWorld(p.px, p.py), { keyboard: true });
    return;
  }
  const c = document.getElementById('canvas');
  const px = c.clientWidth / 2;
  const py = c.clientHeight / 2;
  openContextMenu('canvas', px, py, screenToWorld(px, py), { keyboard: true });
}

/**
 * A right click selects the card under the pointer (unless it is already
 * selected; in flow mode a step badge first) and opens the menu of the
 * selection; on empty canvas it clears the selection and opens the canvas's
 * menu, whose new cards go where the click was.
 */
function onContextMenu(e) {
  e.preventDefault();
  if (gestureState() !== 'idle') return;
  const r = e.currentTarget.getBoundingClientRect();
  const px = e.clientX - r.left;
  const py = e.clientY - r.top;
  const w = screenToWorld(px, py);
  hideNodeTip();
  const stepId = ui.mode === 'flow' ? badgeAt(w.x, w.y) : null;
  const hit = stepId ? { kind: 'step', id: stepId } : nodeAt(w.x, w.y);
  if (hit && !isSelected(hit.kind, hit.id)) select(hit.kind, hit.id);
  if (!hit) select(null);
  openContextMenu(hit ? 'card' : 'canvas', px, py, w);
}

/**
 * Registers the right click on the canvas and the menu's own keys once; the
 * table's menu key reaches the menu through `outside`.
 * WHY: the table sits below the menu that lists it, so it does not import it.
 */
export function initContextMenu() {
  initMenuWidget();
  outside.openMenuFromKeys = openMenuFromKeys;
  document.getElementById('canvas')?.addEventListener('contextmenu', onContextMenu);
}

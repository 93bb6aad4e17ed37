// The canvas's context menu: opened by a right click (on a card: the
// selection's commands; on empty canvas: the canvas's), by the context-menu
// key or Shift+F10 (for the selection). Its entries are the command table's
// entries that name the place in `menu` and can run now, each with its key;
// arrows move between them, Enter runs one, Esc or a press elsewhere closes.

import { selection, findNode, findStep, ui, view } from '../model/index.js';
import { screenToWorld, recordRect } from '../canvas/index.js';
import { COMMANDS, command } from './commands.js';
import { applies, currentContext, runCommand } from './command-input.js';
import { keysText } from './command-help.js';
import { keysToCanvas } from './key-scope.js';
import { pasteAt } from './clipboard.js';
import { el } from './el.js';

const menu = () => document.getElementById('context-menu');
const wrap = () => document.getElementById('canvas-wrap');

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

export function contextMenuOpen() {
  return menu()?.classList.contains('open') ?? false;
}

/** Closes the menu (the keys go back to the canvas); true when it was open. */
export function closeContextMenu() {
  const m = menu();
  if (!m?.classList.contains('open')) return false;
  m.classList.remove('open');
  if (m.contains(document.activeElement)) /** @type {HTMLElement} */ (document.activeElement).blur();
  keysToCanvas();
  return true;
}

/** Runs an entry where the menu was opened. */
function runEntry(id, at) {
  closeContextMenu();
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
  const m = menu();
  const entries = menuEntries(where);
  if (!m || entries.length === 0) {
    closeContextMenu();
    return;
  }
  m.replaceChildren(...entries.flatMap((e, i) => [
    ...(i > 0 && entries[i - 1].group !== e.group ? [el('div', { className: 'cm-sep', role: 'separator' })] : []),
    el('button', {
      type: 'button', className: 'cm-item', role: 'menuitem', 'data-command': e.id,
      on: { click: () => runEntry(e.id, at) },
    }, el('span', {}, e.label), e.keys ? el('kbd', {}, e.keys) : ''),
  ]));
  m.classList.add('open');
  // Kept inside the canvas area.
  const w = wrap();
  const x = Math.max(4, Math.min(px, w.clientWidth - m.offsetWidth - 4));
  const y = Math.max(4, Math.min(py, w.clientHeight - m.offsetHeight - 4));
  m.style.left = `${x}px`;
  m.style.top = `${y}px`;
  if (keyboard) /** @type {HTMLElement | null} */ (m.querySelector('.cm-item'))?.focus();
  else m.focus();
}

/** The canvas pixel of the selection's first card (a step: its block), or null. */
function selectionPoint() {
  for (const sel of selection) {
    let kind = sel.kind;
    let rec;
    if (kind === 'step') {
      const step = findStep(ui.activeFlowId, sel.id);
      rec = step ? findNode('block', step.blockId) : null;
      kind = 'block';
    } else {
      rec = findNode(kind, sel.id);
    }
    if (!rec) continue;
    const r = recordRect(kind, rec);
    const c = document.getElementById('canvas');
    const px = (r.x + r.w / 2) * view.scale + view.tx;
    const py = (r.y + Math.min(r.h, 40) / 2) * view.scale + view.ty;
    return { px: Math.max(0, Math.min(px, c.clientWidth)), py: Math.max(0, Math.min(py, c.clientHeight)) };
  }
  return null;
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

/** Arrow keys, Home and End move between the entries. */
function onMenuKey(e) {
  const items = /** @type {HTMLElement[]} */ ([...menu().querySelectorAll('.cm-item')]);
  if (items.length === 0) return;
  const at = items.indexOf(/** @type {HTMLElement} */ (document.activeElement));
  const to = {
    ArrowDown: (at + 1) % items.length,
    ArrowUp: (at <= 0 ? items.length : at) - 1,
    Home: 0,
    End: items.length - 1,
  }[e.key];
  if (to === undefined) return;
  e.preventDefault();
  items[to].focus();
}

/** Registers the closing presses and the menu's own keys once. */
export function initContextMenu() {
  const m = menu();
  if (!m) return;
  m.addEventListener('keydown', onMenuKey);
  // WHY: a press on a menu entry must not take the focus first (the entry
  // runs on the click that follows).
  m.addEventListener('mousedown', (e) => e.preventDefault());
  window.addEventListener('mousedown', (e) => {
    if (contextMenuOpen() && !m.contains(/** @type {Node} */ (e.target))) closeContextMenu();
  }, true);
  window.addEventListener('wheel', () => closeContextMenu(), { capture: true, passive: true });
  window.addEventListener('blur', () => closeContextMenu());
  window.addEventListener('resize', () => closeContextMenu());
}

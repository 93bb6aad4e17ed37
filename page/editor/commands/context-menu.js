// The canvas's context menu as a widget: shown at a point with the entries
// it is given, arrows move between them, Enter runs one, Esc or a press
// elsewhere closes. Which entries it shows is the command table's word
// (command-menu.js).

import { selection, findNode, findStep, ui, viewport } from '../../model/index.js';
import { recordRect } from '../../canvas/index.js';
import { keysToCanvas } from './key-scope.js';
import { el } from '../el.js';

const menu = () => document.getElementById('context-menu');
const wrap = () => document.getElementById('canvas-wrap');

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

/**
 * Shows `entries` ([{id, label, keys, group}]) as the menu at canvas pixel
 * (px, py); a chosen entry closes the menu and goes to `run(id)`. With
 * `keyboard` the first entry takes the focus; no entries: the menu closes.
 */
export function showContextMenu(entries, px, py, run, { keyboard = false } = {}) {
  const m = menu();
  if (!m || entries.length === 0) {
    closeContextMenu();
    return;
  }
  m.replaceChildren(...entries.flatMap((e, i) => [
    ...(i > 0 && entries[i - 1].group !== e.group ? [el('div', { className: 'cm-sep', role: 'separator' })] : []),
    el('button', {
      type: 'button', className: 'cm-item', role: 'menuitem', 'data-command': e.id,
      on: { click: () => { closeContextMenu(); run(e.id); } },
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
export function selectionPoint() {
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
    const px = (r.x + r.w / 2) * viewport.scale + viewport.tx;
    const py = (r.y + Math.min(r.h, 40) / 2) * viewport.scale + viewport.ty;
    return { px: Math.max(0, Math.min(px, c.clientWidth)), py: Math.max(0, Math.min(py, c.clientHeight)) };
  }
  return null;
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
export function initMenuWidget() {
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

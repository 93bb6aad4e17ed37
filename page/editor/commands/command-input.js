// How commands are reached: keys on the whole window, toolbar buttons and the
// shell's menu, each looked up in the command table with the page's
// situation at that moment.

import { ui, selection, hooks } from '../../model/index.js';
import { COMMANDS, command } from './commands.js';
import { pressed, keyText } from './keys.js';
import { shell, isShellMode } from '../bridge.js';
import { shortcutsOpen } from './shortcuts.js';
import { addView } from '../views.js';
import { keysOnCanvas, menuOpen, initKeyScope } from './key-scope.js';

const TEXT_INPUTS = /^(text|search|url|email|password|tel|number)$/;

/** Whether the element takes typed text. */
export function isTextField(a) {
  return a instanceof HTMLTextAreaElement || (a instanceof HTMLInputElement && TEXT_INPUTS.test(a.type))
    || (a instanceof HTMLElement && a.isContentEditable);
}

/**
 * Where the keyboard focus is: {focus: 'canvas'|'search'|'inspector'|'menu'|'panel'|'other', text}.
 * 'canvas': the canvas or, with no control focused, the pointer on the canvas
 * or the last press there; 'menu': a menu is open; 'panel': no control
 * focused, the last press on a panel and the pointer away from the canvas.
 */
function focusContext() {
  if (menuOpen()) return { focus: 'menu', text: false };
  const a = document.activeElement;
  if (a?.id === 'canvas') return { focus: 'canvas', text: false };
  if (!a || a === document.body || a === document.documentElement) {
    return { focus: keysOnCanvas() ? 'canvas' : 'panel', text: false };
  }
  if (a.id === 'search') return { focus: 'search', text: true };
  const inspector = document.getElementById('inspector-body');
  return { focus: inspector?.contains(a) ? 'inspector' : 'other', text: isTextField(a) };
}

/** The page's situation as the table's `when` tests it. */
export function currentContext() {
  return {
    mode: ui.mode, ...focusContext(), overlay: shortcutsOpen(), selection: selection.length > 0, shell: isShellMode,
  };
}

/** Whether a command's `when` holds in the context; `ignoreFocus` for buttons and the menu. */
export function applies(cmd, ctx, ignoreFocus = false) {
  const w = cmd.when ?? {};
  if (w.mode !== undefined && w.mode !== ctx.mode) return false;
  if (w.shell !== undefined && w.shell !== ctx.shell) return false;
  if (ignoreFocus) return true;
  if (w.focus !== undefined && !w.focus.includes(ctx.focus)) return false;
  if (w.text !== undefined && w.text !== ctx.text) return false;
  if (w.overlay !== undefined && w.overlay !== ctx.overlay) return false;
  if (w.selection !== undefined && w.selection !== ctx.selection) return false;
  return true;
}

/** Whether the page dispatches this key of a command in the setting (shell or browser). */
export function keyLive(key, shellMode) {
  if (key.only === 'shell' && !shellMode) return false;
  if (key.only === 'browser' && shellMode) return false;
  // WHY: the native menu shows these keys, and the window hands them to the
  // page, which runs them after the keys typed before them; a browser keeps
  // them for itself.
  if (key.menu) return shellMode;
  return true;
}

/** Whether the key is shown for the setting (menu keys exist only where the menu does). */
export function keyShown(key, shellMode) {
  if (key.menu) return shellMode;
  return keyLive(key, shellMode);
}

/** The command a key-down event runs in the context, or null. */
export function commandForKey(e, ctx) {
  for (const cmd of COMMANDS) {
    if (!cmd.run || !cmd.keys || !applies(cmd, ctx)) continue;
    if (cmd.keys.some((k) => keyLive(k, ctx.shell) && pressed(k, e))) return cmd;
  }
  return null;
}

/**
 * Runs a command by id (buttons, menu, other callers), if it applies now; its
 * result. `extra` joins the context (the context menu's `at`: the world point
 * it was opened on). A command that cannot run says why when it can.
 */
export function runCommand(id, event = null, extra = {}) {
  const cmd = command(id);
  if (!cmd?.run) return undefined;
  const ctx = { ...currentContext(), ...extra };
  if (!applies(cmd, ctx, true)) return undefined;
  if (cmd.enabled && !cmd.enabled()) {
    sayWhy(cmd);
    return undefined;
  }
  return cmd.run(event, ctx);
}

/** A command that cannot run now says why in a toast, when its entry knows. */
function sayWhy(cmd) {
  const why = cmd.why?.();
  if (why) hooks.toast(why);
}

function onKeyDown(e) {
  const ctx = currentContext();
  const cmd = commandForKey(
    { key: e.key, code: e.code, meta: e.metaKey, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey }, ctx);
  // WHY: the web view follows a clipboard key with its clipboard event, which
  // carries the data; the command runs on that event (onClipboard).
  if (!cmd || cmd.clipboard) return;
  if (cmd.enabled && !cmd.enabled()) {
    if (cmd.prevent !== false) e.preventDefault();
    sayWhy(cmd);
    return;
  }
  const done = cmd.run(e, ctx);
  const prevent = cmd.prevent ?? true;
  if (prevent === true || (prevent === 'ifDone' && done)) {
    e.preventDefault();
    e.stopPropagation();
  }
}

/** The clipboard command for the event's type that can run now, or null. */
function clipboardCommand(type) {
  const ctx = currentContext();
  return COMMANDS.find((c) => c.clipboard === type && applies(c, ctx) && (!c.enabled || c.enabled())) ?? null;
}

/**
 * A copy, cut or paste event (from the keys or the shell's Edit menu): the
 * canvas's command takes it when one applies; otherwise the web view does
 * its own (a text field's text).
 */
function onClipboard(e) {
  const cmd = clipboardCommand(e.type);
  if (!cmd) return;
  e.preventDefault();
  cmd.run(e, currentContext());
}

/**
 * Before a copy, cut or paste the web view asks whether the page takes it;
 * WHY: with nothing to copy or paste into, the desktop's web view would
 * otherwise not raise the event at all.
 */
function onBeforeClipboard(e) {
  if (clipboardCommand(e.type.slice('before'.length))) e.preventDefault();
}

/** Brings the buttons in line: shown where their command applies, enabled when it can run. */
function renderButtons() {
  const ctx = currentContext();
  for (const cmd of COMMANDS) {
    if (!cmd.button) continue;
    const b = document.getElementById(cmd.button);
    if (!b) continue;
    b.hidden = !applies(cmd, ctx, true) || (cmd.browserButton && ctx.shell);
    if ('disabled' in b && cmd.enabled) b.disabled = !cmd.enabled();
  }
}

/** Other controls whose tooltips name a command's key: [element id, text, command id]. */
const KEY_TOOLTIPS = [
  ['inspector-collapse', 'Collapse inspector', 'toggle_inspector'],
  ['inspector-tab', 'Show inspector', 'toggle_inspector'],
  ['chat-tab', 'Chat with Claude', 'toggle_chat'],
  ['chat-collapse', 'Close chat', 'toggle_chat'],
];

/** A tooltip: the text, with the command's key in this setting when it has one. */
function withKey(text, cmd) {
  const key = cmd?.keys?.find((k) => keyShown(k, isShellMode));
  return key ? `${text} (${keyText(key)})` : text;
}

/** Registers the key handler, the buttons' clicks and tooltips, and the shell's menu. */
export function initCommands() {
  for (const [id, text, cmdId] of KEY_TOOLTIPS) {
    const control = document.getElementById(id);
    if (control) control.title = withKey(text, command(cmdId));
  }
  for (const cmd of COMMANDS) {
    if (!cmd.button) continue;
    const b = document.getElementById(cmd.button);
    if (!b) continue;
    if (cmd.tooltip) b.title = withKey(cmd.tooltip, cmd);
    // WHY: a label opens its own file field; a click handler would open it twice.
    if (b.tagName !== 'LABEL') b.addEventListener('click', (e) => runCommand(cmd.id, e));
  }
  // WHY: first, so that the key scope knows a key is being pressed when a
  // command's key leaves a field.
  initKeyScope();
  // WHY: capture, so a command key is handled before the element under focus
  // (the chat's text area, say) acts on it.
  window.addEventListener('keydown', onKeyDown, true);
  for (const type of ['copy', 'cut', 'paste']) {
    document.addEventListener(type, onClipboard);
    document.addEventListener(`before${type}`, onBeforeClipboard);
  }
  if (isShellMode) shell.listen('menu', (id) => { if (typeof id === 'string') runCommand(id); });
  addView('buttons', () => true, renderButtons);
  renderButtons();
}

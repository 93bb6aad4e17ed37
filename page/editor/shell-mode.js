// The page's pieces that exist only inside the desktop shell: the window
// frame class, the File menu's actions, the reload and chat keys, and the
// window drag from the toolbar.

import { state } from '../model/index.js';
import { newDocument, serializeBrief, slugify } from '../format/index.js';
import { shell, isShellMode } from './bridge.js';
import { downloadText } from './files.js';
import { nativeOpen, nativeSave, nativeSaveAs } from './native-files.js';

/** Browser-mode file controls; the native File menu has these actions. */
export const BROWSER_FILE_CONTROLS = ['btn-new', 'btn-open', 'btn-save', 'btn-import-wrap', 'btn-export', 'btn-export-brief'];

/** What each File menu id does. */
export const MENU_ACTIONS = {
  new: () => newDocument(),
  open: () => nativeOpen(),
  save: () => nativeSave(),
  save_as: () => nativeSaveAs(),
  export_brief: () => downloadText(`${slugify(state.project.title)}-brief.md`, serializeBrief()),
};

/** Presses on these keep their normal meaning and never move the window. */
// WHY: the flow picker's menu entries are plain elements inside the toolbar;
// a drag started from them would swallow the click that picks a flow.
const NOT_A_DRAG = 'button, input, textarea, select, label, a, .flow-menu';

export function runMenuAction(id) {
  if (typeof id === 'string' && Object.hasOwn(MENU_ACTIONS, id)) MENU_ACTIONS[id]();
}

function onKey(event, toggleChat) {
  if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== 'r') return;
  event.preventDefault();
  event.stopPropagation();
  if (event.shiftKey) {
    // WHY: the web view has no reload key of its own.
    location.reload();
  } else if (typeof toggleChat === 'function') {
    toggleChat();
  }
}

function onToolbarPress(event) {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest(NOT_A_DRAG)) return;
  shell.invoke('start_drag', {}).catch(() => {});
}

/**
 * Registers the shell-mode pieces; does nothing in browser mode.
 * `toggleChat` opens or closes the chat panel (absent: Ctrl+R only stops the key).
 */
export function initShellMode({ toggleChat } = {}) {
  if (!isShellMode) return;
  document.body.classList.add('shell-mode');
  const toolbar = document.querySelector('.toolbar');
  // WHY: the 84-pixel left padding clears window buttons that float over the
  // toolbar; where the window keeps the desktop's own title bar (Linux) there
  // are none, and the toolbar keeps its usual padding.
  if (shell.overlayTitleBar === false && toolbar) toolbar.style.paddingLeft = '16px';
  for (const id of BROWSER_FILE_CONTROLS) {
    const control = document.getElementById(id);
    if (control) control.hidden = true;
  }
  shell.listen('menu', runMenuAction);
  window.addEventListener('keydown', (event) => onKey(event, toggleChat), true);
  toolbar?.addEventListener('mousedown', onToolbarPress);
}

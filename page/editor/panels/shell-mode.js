// The page's pieces that exist only inside the desktop shell: the window
// frame class and the window drag from the toolbar. (The File menu and the
// shell's keys reach the page's commands through the command table.)

import { shell, isShellMode } from '../bridge.js';

/** Presses on these keep their normal meaning and never move the window. */
// WHY: the flow picker's menu entries are plain elements inside the toolbar;
// a drag started from them would swallow the click that picks a flow.
const NOT_A_DRAG = 'button, input, textarea, select, label, a, .flow-menu';

function onToolbarPress(event) {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest(NOT_A_DRAG)) return;
  shell.invoke('start_drag', {}).catch(() => {});
}

/** Registers the shell-mode pieces; does nothing in browser mode. */
export function initShellMode() {
  if (!isShellMode) return;
  document.body.classList.add('shell-mode');
  const toolbar = /** @type {HTMLElement | null} */ (document.querySelector('.toolbar'));
  // WHY: the 84-pixel left padding clears window buttons that float over the
  // toolbar; where the window keeps the desktop's own title bar (Linux) there
  // are none, and the toolbar keeps its usual padding.
  if (shell.overlayTitleBar === false && toolbar) toolbar.style.paddingLeft = '16px';
  toolbar?.addEventListener('mousedown', onToolbarPress);
}

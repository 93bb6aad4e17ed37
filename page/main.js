// Page start-up, in its fixed order: decide the mode (browser or shell),
// register the handlers, install the model's hooks, then the blank document,
// the canvas size, the inspector, the toolbar, the hint and the redraw loop.

import { state, installHooks, addPackage } from './model/index.js';
import { attachCanvas, resizeCanvas, loop } from './canvas/index.js';
import {
  isShellMode, toast, renderInspector, renderToolbar, refreshHint,
  initInteraction, initToolbar, initSearch, initShortcuts, initFileButtons,
} from './editor/index.js';

/** Browser-mode file controls, hidden in the shell where the native menu has them. */
const BROWSER_FILE_BUTTONS = ['btn-new', 'btn-open', 'btn-save', 'btn-import-wrap', 'btn-export', 'btn-export-brief'];

function syncTitleField() {
  const field = document.getElementById('proj-title');
  const title = state.project.title ?? '';
  if (field && field.value !== title) field.value = title;
}

function setCurrentFile(path) {
  document.title = path ? `Tarvio — ${String(path).split(/[\\/]/).pop()}` : 'Tarvio';
}

function start() {
  // Shell or browser mode was decided once, when editor/bridge.js loaded.
  const canvas = document.getElementById('canvas');
  attachCanvas(canvas);

  installHooks({
    toast,
    renderInspector,
    // WHY: reading or resetting a document also puts its title into the
    // toolbar's title field, and the model reaches the toolbar only here.
    renderToolbar: () => {
      renderToolbar();
      syncTitleField();
    },
    setCurrentFile,
  });

  initInteraction();
  initToolbar();
  initSearch();
  initShortcuts();
  initFileButtons();
  // WHY: the canvas box also changes size when side panels open or close,
  // not only when the window is resized.
  new ResizeObserver(() => resizeCanvas()).observe(canvas);
  window.addEventListener('resize', () => resizeCanvas());

  syncTitleField();
  if (isShellMode) {
    document.body.classList.add('shell-mode');
    for (const id of BROWSER_FILE_BUTTONS) document.getElementById(id).hidden = true;
  }

  addPackage('Zero', 40, 40);
  resizeCanvas();
  renderInspector();
  renderToolbar();
  refreshHint();
  loop();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();

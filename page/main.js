// Page start-up, in its fixed order: decide the mode (browser or shell),
// register the handlers, install the model's hooks, then the blank document,
// the canvas size, the inspector, the toolbar, the hint and the redraw loop.

import { state, ui, installHooks, addPackage } from './model/index.js';
import { attachCanvas, resizeCanvas, loop } from './canvas/index.js';
import {
  toast, renderInspector, renderToolbar, refreshHint, setCurrentFile,
  initInteraction, initToolbar, initSearch, initShortcuts, initFileButtons,
} from './editor/index.js';
import { initChat, toggleChat } from './chat/index.js';
import { initShellMode } from './editor/shell-mode.js';

function syncTitleField() {
  const field = document.getElementById('proj-title');
  const title = state.project.title ?? '';
  if (field && field.value !== title) field.value = title;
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
    // The inspector is rebuilt before the toolbar picks the new document's
    // first flow, so in flow mode it is rebuilt again to show that flow.
    renderToolbar: () => {
      const activeBefore = ui.activeFlowId;
      renderToolbar();
      syncTitleField();
      if (ui.activeFlowId !== activeBefore) renderInspector();
    },
    setCurrentFile,
  });

  initInteraction();
  initToolbar();
  initSearch();
  initShortcuts();
  initFileButtons();
  initChat();
  // WHY: the canvas box also changes size when side panels open or close,
  // not only when the window is resized.
  new ResizeObserver(() => resizeCanvas()).observe(canvas);
  window.addEventListener('resize', () => resizeCanvas());

  syncTitleField();
  // Shell mode only: the window frame class, the File menu, Ctrl+R and the toolbar drag.
  initShellMode({ toggleChat });

  addPackage('Zero', 40, 40);
  resizeCanvas();
  renderInspector();
  renderToolbar();
  refreshHint();
  loop();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();

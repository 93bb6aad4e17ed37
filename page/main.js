// Page start-up, in its fixed order: decide the mode (browser or shell),
// register the handlers and the views that follow the model's notices, then
// the blank document (or the recovered one), the canvas size, the panels and
// the redraw loop.

import { installHooks, resetHistory } from './model/index.js';
import { serializeMarkdown, newDocument } from './format/index.js';
import { attachCanvas, resizeCanvas, drawAll, loop } from './canvas/index.js';
import {
  toast, setCurrentFile, initViews, initCommands, initInspector, initInteraction, initToolbar, initSearch,
  initProblems, initShortcuts, initFileButtons, initDocumentStatus, initShellMode, renderShortcuts, refreshHint, addView,
  flushViews, refreshViews, outside, restoreRecovery, offerRecovered, documentOpened, initContextMenu,
  initZoomControl, initTheme, initFileDrop, importStartFile, openStartFile, openReadFile, shell, isShellMode,
  initFollowFile,
} from './editor/index.js';
import { initChat, toggleChat } from './chat/index.js';

function start() {
  // Shell or browser mode was decided once, when editor/bridge.js loaded.
  const canvas = document.getElementById('canvas');
  attachCanvas(canvas);
  installHooks({ toast, setCurrentFile });
  // WHY: first, so the first frame is drawn in the look the user sees.
  initTheme();

  // Every notice of the model marks the canvas for a repaint (the model does
  // that itself); the panels rebuild themselves from the notices that concern them.
  initViews();
  initToolbar();
  initInspector();
  addView('hint', (n) => n.type === 'view' && (n.what === 'mode' || n.what === 'fit-offer'), refreshHint);
  initDocumentStatus();
  outside.toggleChat = toggleChat;
  initCommands();
  initInteraction();
  initSearch();
  initContextMenu();
  initZoomControl();
  initProblems();
  initShortcuts();
  initFileButtons();
  initFileDrop();
  // File → Open Recent: the shell reads the chosen file and hands it over.
  if (isShellMode) shell.listen('open-file', openReadFile);
  // The current file changed or removed on disk by another program.
  initFollowFile();
  initChat();
  // WHY: the canvas box also changes size when side panels open or close,
  // not only when the window is resized.
  // The observer reports after the layout and before the paint, so a canvas
  // of a new size is drawn in the same frame, never shown blank.
  const fit = () => { if (resizeCanvas()) drawAll(); };
  new ResizeObserver(fit).observe(canvas);
  window.addEventListener('resize', fit);

  // Shell mode only: the window frame class and the toolbar drag.
  initShellMode();

  newDocument();
  // WHY: the blank document is where the history starts, not an undo step.
  resetHistory();
  documentOpened(serializeMarkdown());
  resizeCanvas();
  renderShortcuts();
  refreshHint();
  refreshViews();
  flushViews();
  loop();
  // WHY: in this order: the window takes its own copy first, and only the
  // copies it did not take are offered; the file named at start comes after
  // the recovered work, as an undo step over it, so that undo still reaches
  // what was not saved.
  restoreRecovery()
    .then(offerRecovered)
    .then(() => (isShellMode ? openStartFile() : importStartFile()));
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();

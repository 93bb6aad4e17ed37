// The editor in one import: the command table and its inputs, the element
// builder, toasts, selection, the inspector, the toolbar and modes, search,
// the shortcuts overlay and hint, the context menu, zoom, file actions, the document's saved state,
// the automatic layout, pictures of the design, and the canvas input handlers.

export { el } from './el.js';
export { toast } from './toast.js';
export { shell, isShellMode } from './bridge.js';
export { select } from './selection.js';
export { addView, flushViews, initViews, refreshViews } from './views.js';
export { COMMANDS, SECTIONS, command, outside } from './commands.js';
export { initCommands, runCommand, commandForKey, applies, currentContext } from './command-input.js';
export { overlaySections, hintText, refreshHint, renderShortcuts, keysText } from './command-help.js';
export { nodeAt, handleAt, bucketEyeAt, badgeAt } from './hit-test.js';
export {
  stepLinkDrop, tryConnect, zoomView, wheelIntent, panView, zoomDelta, MIN_SCALE, MAX_SCALE, WHEEL_STEP,
} from './gestures.js';
export { initInteraction, showNodeTip, hideNodeTip, gestureState } from './interaction.js';
export { renderInspector, setInspector, inspectorOpen, initInspector } from './inspector.js';
export { addPropRow, addMethodRow, cyclePropType } from './inspector-keys.js';
export { focusRowInput, focusNameInput, focusRowSelect } from './focus.js';
export {
  ARCH_BUTTONS, setMode, renderToolbar, refreshFlowPick, refreshCollapseBtn, toggleCollapse, addNodeAtCentre,
  initToolbar,
} from './toolbar.js';
export {
  openSearch, clearSearch, initSearch, searchMatches, nextMatch, previousMatch, countText,
} from './search.js';
export { menuEntries, openContextMenu, closeContextMenu, contextMenuOpen, initContextMenu } from './context-menu.js';
export { keysToCanvas } from './key-scope.js';
export { toggleShortcuts, closeShortcuts, initShortcuts } from './shortcuts.js';
export { downloadText, downloadBlob, initFileButtons, importStartFile } from './files.js';
export { initFileDrop } from './file-drop.js';
export { tidyLayout, loadDocument } from './auto-layout.js';
export { exportPicture, designSvg, designPng, pngScale } from './picture-export.js';
export { nativeOpen, nativeSave, nativeSaveAs, openReadFile, openStartFile } from './native-files.js';
export {
  currentFilePath, setCurrentFile, documentOpened, documentSaved, restoreRecovery, writeRecovery,
  initDocumentStatus, replacingDocument,
} from './document-status.js';
export { commitFocusedField, onCommit } from './field-commit.js';
export { recoveryStore, KEPT_MAX } from './recovery-store.js';
export { offerRecovered, recoveredRows, openRecovered } from './recovered-view.js';
export { initShellMode } from './shell-mode.js';
export { initTheme, chooseTheme, themeChoice, shownTheme, THEME_CHOICES } from './theme-choice.js';
export {
  zoomToFit, zoomToSelection, zoomTo100, zoomIn, zoomOut, zoomText, initZoomControl, offerZoomToFit,
} from './zoom.js';
export { problemsSuffix, goToProblem, initProblems } from './problems-view.js';

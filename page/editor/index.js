// The editor in one import: the command table and its inputs, the element
// builder, toasts, selection, the inspector, the toolbar and modes, search,
// the shortcuts overlay and hint, the context menu, zoom, file actions, the document's saved state,
// the automatic layout, pictures of the design, and the canvas input handlers.

export { el } from './el.js';
export { toast } from './toast.js';
export { lastComponent, errorText } from './texts.js';
export { shell, isShellMode } from './bridge.js';
export { select } from './selection.js';
export { addView, flushViews, initViews, refreshViews } from './views.js';
export { COMMANDS, SECTIONS, command, outside } from './commands/commands.js';
export { initCommands, runCommand, commandForKey, applies, currentContext } from './commands/command-input.js';
export { overlaySections, hintText, refreshHint, renderShortcuts, keysText } from './commands/command-help.js';
export { nodeAt, handleAt, bucketEyeAt, badgeAt } from './canvas-input/hit-test.js';
export {
  stepLinkDrop, tryConnect, zoomView, wheelIntent, panView, zoomDelta, MIN_SCALE, MAX_SCALE, WHEEL_STEP,
} from './canvas-input/gestures.js';
export { initInteraction, showNodeTip, hideNodeTip, gestureState } from './canvas-input/interaction.js';
export { renderInspector, setInspector, inspectorOpen, initInspector } from './inspector/inspector.js';
export { addPropRow, addMethodRow, cyclePropType } from './inspector/inspector-keys.js';
export { focusRowInput, focusNameInput, focusRowSelect } from './inspector/field-focus.js';
export {
  ARCH_BUTTONS, setMode, renderToolbar, refreshFlowPick, refreshCollapseBtn, toggleCollapse, addNodeAtCentre,
  initToolbar,
} from './panels/toolbar.js';
export {
  openSearch, clearSearch, initSearch, searchMatches, nextMatch, previousMatch, countText,
} from './panels/search.js';
export { closeContextMenu, contextMenuOpen } from './commands/context-menu.js';
export { menuEntries, openContextMenu, initContextMenu } from './commands/command-menu.js';
export { keysToCanvas } from './commands/key-scope.js';
export { toggleShortcuts, closeShortcuts, initShortcuts } from './commands/shortcuts.js';
export { downloadText, downloadBlob, initFileButtons, importStartFile } from './document/files.js';
export { initFileDrop } from './document/file-drop.js';
export { tidyLayout } from './document/auto-layout.js';
export { arrive, arriveMerged, loadDocument } from './document/open.js';
export { initFollowFile } from './document/follow-file.js';
export { exportPicture, designSvg, designPng, pngScale } from './document/picture-export.js';
export { nativeOpen, nativeSave, nativeSaveAs, openReadFile, openStartFile } from './document/native-files.js';
export {
  currentFilePath, setCurrentFile, documentOpened, documentSaved, restoreRecovery, writeRecovery,
  initDocumentStatus, replacingDocument, fileHolds,
} from './document/document-status.js';
export { commitFocusedField, onCommit } from './field-commit.js';
export { recoveryStore, KEPT_MAX } from './document/recovery-store.js';
export { offerRecovered, recoveredRows, openRecovered } from './document/recovered-view.js';
export { initShellMode } from './panels/shell-mode.js';
export { initTheme, chooseTheme, themeChoice, shownTheme, THEME_CHOICES } from './panels/theme-choice.js';
export {
  zoomToFit, zoomToSelection, zoomTo100, zoomIn, zoomOut, zoomText, initZoomControl, offerZoomToFit,
} from './canvas-input/zoom.js';
export { problemsSuffix, goToProblem, initProblems } from './panels/problems-view.js';

// The editor in one import: the element builder, toasts, selection, the
// inspector, the toolbar and modes, search, the shortcuts overlay, file
// actions and the canvas input handlers.

export { el } from './el.js';
export { toast } from './toast.js';
export { shell, isShellMode } from './bridge.js';
export { select } from './selection.js';
export { nodeAt, handleAt, bucketEyeAt, badgeAt } from './hit-test.js';
export { stepLinkDrop, tryConnect } from './gestures.js';
export { initInteraction, showNodeTip, hideNodeTip, gestureState } from './interaction.js';
export { renderInspector, setInspector, inspectorOpen } from './inspector.js';
export {
  addPropRow, addMethodRow, focusRowInput, focusNameInput, focusRowSelect, cyclePropType,
} from './inspector-entry.js';
export {
  ARCH_BUTTONS, setMode, renderToolbar, refreshFlowPick, refreshStepButton, refreshCollapseBtn,
  toggleCollapse, addNodeAtCentre, initToolbar,
} from './toolbar.js';
export { refreshHint, HINTS } from './hint.js';
export { openSearch, clearSearch, initSearch } from './search.js';
export { toggleShortcuts, closeShortcuts, initShortcuts } from './shortcuts.js';
export { downloadText, initFileButtons } from './files.js';
export { currentFilePath, setCurrentFile, nativeOpen, nativeSave, nativeSaveAs } from './native-files.js';
export { initShellMode, runMenuAction, MENU_ACTIONS } from './shell-mode.js';

// Every user command of the page, once: its id, label, keys, when it
// applies, the toolbar button that runs it, its line in the shortcuts overlay
// and the hint, and what it runs. Key dispatch, the toolbar, the browser file
// buttons, the shell's menu, the overlay and the hint all read this table.
//
// A command: {
//   id        the shell's menu ids are command ids ('new', 'save_as', ...)
//   label     what it does, as the overlay and the button tooltips say it
//   keys      [key] (see keys.js); a key may add menu: true when the shell's
//             native menu shows it (listed in the shell; the page runs it
//             there, after the keys typed before it, and never in a
//             browser), or only: 'shell' | 'browser'
//   keyText   {mac, other} spelling for the overlay, when the keys' own
//             spelling would not say it well (one line for Alt ↑ and Alt ↓)
//   gesture   for pointer gestures: the overlay's key column ("drag")
//   when      {mode: 'arch'|'flow', focus: [...], text: bool, overlay: bool,
//             selection: bool, shell: bool}; what is absent does not matter.
//             focus lists where the keyboard focus may be: 'canvas' (no
//             field, and the pointer or the last press on the canvas),
//             'search', 'inspector', 'menu' (a menu is open), 'panel' (no
//             field, the last press on a panel), 'other'; text tells
//             whether it is in a text field
//   button    id of the toolbar button that runs it; with browserButton the
//             button exists only in browser mode (the shell's menu has it)
//   tooltip   the button's tooltip (the key is added when there is one)
//   section   the overlay section it is listed in, or absent
//   menu      {card, canvas, order}: its entry in the canvas's context menu,
//             by place (card: the selection; canvas: empty canvas), and its
//             place in the menu (the tens are groups, kept apart by a
//             line); the menu lists the entries that can run, with their keys
//   why()     when it cannot run (enabled() false): the toast that says why,
//             or null
//   hint      the hint line's item, a text or {arch, flow}
//   prevent   for keys: true (default) suppresses the key's default action,
//             'ifDone' only when run answers true
//   clipboard 'copy' | 'cut' | 'paste': the key is left to the web view, and
//             run gets the clipboard event that follows it (or the one the
//             shell's Edit menu raises), whose data it reads or writes
//   enabled() whether it can run now (buttons are disabled otherwise)
//   run(event, context)   the key event (or null) and the context it ran in;
//             from the context menu the context has `at`, the world point
//             the menu was opened on
// }

import {
  ui, selected, undo, redo, undoLabel, redoLabel, removeStep, transact, findFlow, flowLabels, hooks,
} from '../../model/index.js';
import { serializeMarkdown } from '../../format/index.js';
import { setMode, addNodeAtCentre, addStepOnSelection, collapseAll, toggleExportMenu } from '../panels/toolbar.js';
import { setInspector, inspectorOpen } from '../inspector/inspector.js';
import { addPropRow, addMethodRow, inspectorEnter, inspectorEscape, cycleFocusedPropType } from '../inspector/inspector-keys.js';
import { openSearch, clearSearch, nextMatch, previousMatch } from '../panels/search.js';
import { toggleShortcuts, closeShortcuts } from './shortcuts.js';
import { holdSpace } from '../canvas-input/interaction.js';
import { exportFile, exportBrief, chooseImport } from '../document/files.js';
import { shell } from '../bridge.js';
import { nativeOpen, nativeSave, nativeSaveAs, nativeExportBrief } from '../document/native-files.js';
import { reloadPage } from '../document/document-status.js';
import { arrive } from '../document/open.js';
import { tidyLayout } from '../document/auto-layout.js';
import { compareWithSaved, chooseCompare, nativeCompare } from '../document/compare.js';
import { keepAllChanges } from '../panels/changes-view.js';
import { comparison, closeComparison } from '../../design/comparison.js';
import { exportPicture, togglePictureProblems } from '../document/picture-export.js';
import { zoomToFit, zoomToSelection, zoomTo100, zoomIn, zoomOut } from '../canvas-input/zoom.js';
import { chooseTheme, cycleTheme, shownTheme } from '../panels/theme-choice.js';
import {
  selectedCards, selectAllCards, clearSelection, nudgeSelection, arrowStep, deleteCards,
} from '../canvas-input/card-selection.js';
import { closeContextMenu } from './context-menu.js';
import { keysToCanvas } from './key-scope.js';
import { canCopyCards, copyCards, cutCards, pasteFromClipboard, duplicateCards } from './clipboard.js';

/** The overlay's sections, in order. */
export const SECTIONS = ['View', 'Create', 'Edit (block / capability selected)', 'Canvas', 'Selection', 'Document'];

const CANVAS = ['canvas'];
const INSPECTOR = ['inspector'];

/** Filled at start-up with what lives above the table (the chat panel, the context menu it fills). */
export const outside = { toggleChat: () => {}, openMenuFromKeys: () => {} };

/** Undo or redo in the text field that has the focus; true when one has it. */
function fieldEdit(command) {
  const a = document.activeElement;
  const text = a instanceof HTMLTextAreaElement
    || (a instanceof HTMLInputElement && /^(text|search|url|email|password|tel|number)$/.test(a.type));
  if (!text) return false;
  // WHY: the field keeps its own undo list; the document's must not jump in.
  document.execCommand(command);
  return true;
}

/** New: the blank document, which counts as saved (there is nothing in it to lose). */
function startNewDocument() {
  arrive(null, 'New', { said: () => 'New document' });
}

/** Delete: the selected step (flow mode) or cards, one undo step named after what went, and a toast that says it. */
function deleteSelection() {
  const sel = selected;
  if (sel?.kind === 'step') {
    const label = flowLabels(findFlow(ui.activeFlowId)).get(sel.id);
    const what = label ? `step ${label}` : 'step';
    transact(`Delete ${what}`, () => removeStep(ui.activeFlowId, sel.id));
    hooks.toast(`Deleted ${what}`);
  } else if (ui.mode !== 'flow') {
    deleteCards();
  }
}

/** Undo or redo of the document, said in a toast with the step's label ("Undid Move Order"). */
function undoStep() {
  const label = undoLabel();
  if (undo()) hooks.toast(`Undid ${label}`);
}

function redoStep() {
  const label = redoLabel();
  if (redo()) hooks.toast(`Redid ${label}`);
}

/** Exactly one block (for Add prop) or capability (Add method) selected, in architecture mode. */
const oneSelected = (kind) => () => ui.mode === 'arch' && selectedCards().length === 1 && selected?.kind === kind;

/** Why S added no step: no flow, or no block picked. */
function whyNoStep() {
  if (!ui.activeFlowId) return 'No flow to add a step to: make one with "＋ New flow" in the flow menu';
  return 'Select a block first: S adds a step on it';
}

const ARROWS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'];
const nudge = (by) => (e) => {
  const [dx, dy] = arrowStep(e?.key, by) ?? [0, 0];
  return nudgeSelection(dx, dy);
};
const hasCards = () => selectedCards().length > 0;

export const COMMANDS = [
  // ---- flow-mode gestures (the hint only) ----
  { id: 'select_step', label: 'Select a step', gesture: 'click badge', when: { mode: 'flow' }, hint: 'click badge = select' },
  {
    id: 'chain_steps', label: 'Chain steps', gesture: 'drag badge→badge', when: { mode: 'flow' },
    hint: 'drag badge→badge = chain (parent→child)',
  },

  // ---- canvas ----
  {
    id: 'move_node', label: 'Move node', gesture: 'drag', section: 'Canvas',
    hint: { arch: 'drag node = move', flow: 'drag block = move' },
  },
  {
    id: 'link_nodes', label: 'Link (extends / implements / ref)', gesture: 'drag right edge', section: 'Canvas',
    when: { mode: 'arch' }, hint: 'drag handle (right edge) = link',
  },
  { id: 'collapse_bucket', label: 'Collapse bucket / focus deps', gesture: 'click eye', section: 'Canvas', when: { mode: 'arch' } },
  {
    id: 'zoom', label: 'Zoom (a trackpad\'s two-finger scroll pans)', gesture: 'wheel / pinch', section: 'Canvas',
    hint: { arch: 'wheel = zoom' },
  },
  {
    id: 'pan', label: 'Pan', keys: [{ code: 'Space' }], keyText: { mac: 'space + drag', other: 'space + drag' },
    section: 'Canvas', when: { focus: CANVAS }, hint: { arch: 'space+drag or middle-drag = pan' }, run: holdSpace,
  },
  {
    id: 'delete_selection', label: 'Remove selected', keys: [{ key: 'Delete' }, { key: 'Backspace' }],
    keyText: { mac: 'Del', other: 'Del' }, section: 'Canvas', when: { focus: CANVAS, selection: true },
    hint: { arch: 'del = remove', flow: 'del = remove step' }, menu: { card: 'Delete', order: 14 }, run: deleteSelection,
  },
  {
    id: 'context_menu', label: 'Menu of the selection (right click: of what is under the pointer)',
    keys: [{ key: 'ContextMenu' }, { key: 'F10', shift: true }],
    keyText: { mac: 'right click / ⇧F10', other: 'right click / Shift+F10 / Menu' }, section: 'Canvas',
    when: { focus: CANVAS }, run: () => outside.openMenuFromKeys(),
  },
  {
    id: 'close_menu', label: 'Close the menu', keys: [{ key: 'Escape' }], when: { focus: ['menu'], overlay: false },
    run: () => {
      closeContextMenu();
      for (const id of ['flow-menu', 'export-menu']) document.getElementById(id)?.classList.remove('open');
    },
  },
  // WHY: after a press on a panel's background the letters do nothing; Esc
  // gives them back to the canvas.
  {
    id: 'back_to_canvas', label: 'Back to the canvas', keys: [{ key: 'Escape' }], when: { focus: ['panel'], overlay: false },
    prevent: false, run: keysToCanvas,
  },

  // ---- several cards ----
  { id: 'select_toggle', label: 'Add to or take from the selection', gesture: 'shift + click', section: 'Selection' },
  { id: 'select_band', label: 'Select the cards inside', gesture: 'drag on empty canvas', section: 'Selection' },
  {
    id: 'select_all', label: 'Select every card', keys: [{ key: 'a', mod: true, shift: false }], section: 'Selection',
    when: { focus: CANVAS }, run: (_e, ctx) => (ctx.text ? document.execCommand('selectAll') : selectAllCards()),
  },
  {
    id: 'clear_selection', label: 'Clear the selection', keys: [{ key: 'Escape' }], section: 'Selection',
    when: { focus: CANVAS, overlay: false }, prevent: false, run: clearSelection,
  },
  {
    id: 'nudge', label: 'Nudge selected cards by 10', keys: ARROWS.map((key) => ({ key, shift: false })),
    keyText: { mac: '←↑↓→', other: '←↑↓→' }, section: 'Selection', when: { focus: CANVAS }, prevent: 'ifDone', run: nudge(10),
  },
  {
    id: 'nudge_fine', label: 'Nudge selected cards by 1', keys: ARROWS.map((key) => ({ key, shift: true })),
    keyText: { mac: '⇧ ←↑↓→', other: 'Shift ←↑↓→' }, section: 'Selection', when: { focus: CANVAS }, prevent: 'ifDone', run: nudge(1),
  },
  {
    id: 'copy', label: 'Copy cards (as text)', keys: [{ key: 'c', mod: true, shift: false }], section: 'Selection',
    when: { focus: CANVAS }, clipboard: 'copy', enabled: canCopyCards, menu: { card: 'Copy', order: 10 }, run: copyCards,
  },
  {
    id: 'cut', label: 'Cut cards', keys: [{ key: 'x', mod: true, shift: false }], section: 'Selection',
    when: { focus: CANVAS, mode: 'arch' }, clipboard: 'cut', enabled: canCopyCards, menu: { card: 'Cut', order: 11 }, run: cutCards,
  },
  {
    id: 'paste', label: 'Paste cards (any text in the format)', keys: [{ key: 'v', mod: true, shift: false }],
    section: 'Selection', when: { focus: CANVAS, mode: 'arch' }, clipboard: 'paste', menu: { canvas: 'Paste', order: 12 },
    run: pasteFromClipboard,
  },
  {
    id: 'duplicate', label: 'Duplicate cards', keys: [{ key: 'd', mod: true, shift: false }], section: 'Selection',
    when: { focus: CANVAS, mode: 'arch' }, enabled: hasCards, menu: { card: 'Duplicate', order: 13 }, run: duplicateCards,
  },

  // ---- editing the selected block or capability ----
  {
    id: 'add_prop', label: 'Add a prop', keys: [{ key: 'p' }], section: 'Edit (block / capability selected)',
    when: { focus: CANVAS }, hint: { arch: 'p/m = add prop/method' }, prevent: 'ifDone', menu: { card: 'Add prop', order: 40 },
    enabled: oneSelected('block'), run: addPropRow,
  },
  {
    id: 'add_method', label: 'Add a method', keys: [{ key: 'm' }], section: 'Edit (block / capability selected)',
    when: { focus: CANVAS }, prevent: 'ifDone', menu: { card: 'Add method', order: 41 }, enabled: oneSelected('capability'),
    run: addMethodRow,
  },
  {
    id: 'inspector_enter', label: 'Name → prop, prop → type, type → next', keys: [{ key: 'Enter' }],
    section: 'Edit (block / capability selected)', when: { focus: INSPECTOR, overlay: false },
    hint: { arch: 'enter = add next' }, prevent: 'ifDone', run: inspectorEnter,
  },
  { id: 'change_type', label: 'Change type (on the type field)', gesture: '↑↓', section: 'Edit (block / capability selected)' },
  {
    id: 'cycle_type', label: 'Cycle type (from the name field)',
    keys: [{ key: 'ArrowUp', alt: true }, { key: 'ArrowDown', alt: true }], keyText: { mac: '⌥ ↑↓', other: 'Alt ↑↓' },
    section: 'Edit (block / capability selected)', when: { focus: INSPECTOR }, hint: { arch: 'alt+↑↓ = cycle type' },
    prevent: 'ifDone', run: cycleFocusedPropType,
  },
  {
    id: 'leave_field', label: 'Back to canvas', keys: [{ key: 'Escape' }], section: 'Edit (block / capability selected)',
    when: { focus: INSPECTOR, overlay: false }, prevent: false,
    run: (e) => {
      keysToCanvas();
      return inspectorEscape(e);
    },
  },

  // ---- view ----
  {
    id: 'mode_arch', label: 'Architecture mode', keys: [{ key: 'a' }], section: 'View', when: { focus: CANVAS },
    button: 'btn-mode-arch', tooltip: 'Architecture view', prevent: false, run: () => setMode('arch'),
  },
  {
    id: 'mode_flow', label: 'Flow mode', keys: [{ key: 'f' }], section: 'View', when: { focus: CANVAS },
    button: 'btn-mode-flow', tooltip: 'Flow view', prevent: false, run: () => setMode('flow'),
  },
  {
    id: 'toggle_inspector', label: 'Toggle inspector', keys: [{ key: 'b', mod: true, shift: undefined }], section: 'View',
    run: () => setInspector(!inspectorOpen()),
  },
  {
    id: 'toggle_chat', label: 'Toggle chat', keys: [{ key: 'r', mod: true, shift: false, only: 'shell' }], section: 'View',
    run: () => outside.toggleChat(),
  },
  {
    id: 'zoom_fit', label: 'Zoom to fit', keys: [{ code: 'Digit1', shift: true }], section: 'View',
    when: { focus: CANVAS }, button: 'btn-zoom-fit', tooltip: 'Zoom to fit', menu: { canvas: 'Zoom to fit', order: 31 }, run: zoomToFit,
  },
  {
    id: 'zoom_selection', label: 'Zoom to selection', keys: [{ code: 'Digit2', shift: true }], section: 'View',
    when: { focus: CANVAS }, menu: { card: 'Zoom to selection', order: 30 }, run: zoomToSelection,
  },
  {
    id: 'zoom_100', label: 'Zoom to 100%', keys: [{ code: 'Digit0', shift: true }], section: 'View',
    when: { focus: CANVAS }, button: 'btn-zoom-pct', tooltip: 'Zoom to 100%', run: zoomTo100,
  },
  {
    id: 'zoom_in', label: 'Zoom in', keys: [{ key: '+' }, { key: '=' }], section: 'View',
    when: { focus: CANVAS }, button: 'btn-zoom-in', tooltip: 'Zoom in', run: zoomIn,
  },
  {
    id: 'zoom_out', label: 'Zoom out', keys: [{ key: '-' }], section: 'View',
    when: { focus: CANVAS }, button: 'btn-zoom-out', tooltip: 'Zoom out', run: zoomOut,
  },
  {
    id: 'search', label: 'Search nodes', keys: [{ key: '/' }], section: 'View', when: { focus: CANVAS },
    hint: { arch: '/ = search' }, run: openSearch,
  },
  {
    id: 'clear_search', label: 'Clear the search', keys: [{ key: 'Escape' }], when: { focus: ['search'], overlay: false },
    prevent: false, run: clearSearch,
  },
  {
    id: 'search_next', label: 'Next match: select it and show it (in the search box)', keys: [{ key: 'Enter', shift: false }],
    section: 'View', when: { focus: ['search'] }, run: nextMatch,
  },
  {
    id: 'search_previous', label: 'Previous match (in the search box)', keys: [{ key: 'Enter', shift: true }],
    section: 'View', when: { focus: ['search'] }, run: previousMatch,
  },
  {
    id: 'shortcuts', label: 'Keyboard shortcuts', keys: [{ key: '?' }], section: 'View', when: { focus: CANVAS },
    button: 'btn-help', tooltip: 'Keyboard shortcuts', hint: '? = shortcuts', run: toggleShortcuts,
  },
  {
    id: 'close_shortcuts', label: 'Close the shortcuts', keys: [{ key: 'Escape' }], when: { overlay: true },
    prevent: false, run: closeShortcuts,
  },

  // ---- creating ----
  {
    id: 'add_block', label: 'New block', keys: [{ key: 'b' }], section: 'Create', when: { mode: 'arch', focus: CANVAS },
    button: 'btn-add-block', tooltip: 'Add a block', menu: { canvas: 'New block here', order: 20 },
    run: (_e, ctx) => addNodeAtCentre('block', ctx?.at),
  },
  {
    id: 'add_capability', label: 'New capability', keys: [{ key: 'c' }], section: 'Create',
    when: { mode: 'arch', focus: CANVAS }, button: 'btn-add-cap', tooltip: 'Add a capability',
    menu: { canvas: 'New capability here', order: 21 }, run: (_e, ctx) => addNodeAtCentre('capability', ctx?.at),
  },
  {
    id: 'add_bucket', label: 'New bucket', keys: [{ key: 'v' }], section: 'Create', when: { mode: 'arch', focus: CANVAS },
    button: 'btn-add-pkg', tooltip: 'Add a bucket', menu: { canvas: 'New bucket here', order: 22 },
    run: (_e, ctx) => addNodeAtCentre('package', ctx?.at),
  },
  {
    id: 'add_step', label: 'New step on the picked block, after the selected step', keys: [{ key: 's' }],
    section: 'Create', when: { mode: 'flow', focus: CANVAS }, button: 'btn-add-step',
    tooltip: 'Add a step (needs a selected block)', hint: { flow: 's = next step' }, menu: { card: 'Add step here', order: 42 },
    enabled: () => !!ui.activeFlowId && selected?.kind === 'block', why: whyNoStep, run: addStepOnSelection,
  },
  // WHY: S in architecture mode would otherwise do nothing without a word.
  {
    id: 'add_step_arch', label: 'Steps are added in flow mode', keys: [{ key: 's' }], when: { mode: 'arch', focus: CANVAS },
    run: () => hooks.toast('Steps belong to flows: press F for flow mode, pick a block, then S'),
  },
  { id: 'collapse_all', label: 'Collapse or open all buckets', when: { mode: 'arch' }, button: 'btn-collapse-all', run: collapseAll },
  {
    id: 'tidy_layout', label: 'Tidy layout', keys: [{ key: 'l' }], section: 'Canvas', when: { mode: 'arch', focus: CANVAS },
    button: 'btn-tidy', tooltip: 'Tidy layout: place every card, or only the selected ones',
    menu: { card: 'Tidy selection', canvas: 'Tidy layout', order: 32 }, run: tidyLayout,
  },

  // ---- the document ----
  {
    id: 'undo', label: 'Undo', keys: [{ key: 'z', mod: true, shift: false }], section: 'Document',
    when: { text: false }, button: 'btn-undo', browserButton: true, tooltip: 'Undo', enabled: () => undoLabel() !== null,
    run: () => fieldEdit('undo') || undoStep(),
  },
  {
    id: 'redo', label: 'Redo', keys: [{ key: 'z', mod: true, shift: true }, { key: 'y', mod: true, shift: false }],
    section: 'Document', when: { text: false }, button: 'btn-redo', browserButton: true, tooltip: 'Redo', enabled: () => redoLabel() !== null,
    run: () => fieldEdit('redo') || redoStep(),
  },
  // WHY: the desktop's web view gives its text fields no undo key of their own.
  {
    id: 'undo_field', label: 'Undo typing', keys: [{ key: 'z', mod: true, shift: false }], when: { text: true, shell: true },
    run: () => fieldEdit('undo'),
  },
  {
    id: 'redo_field', label: 'Redo typing', keys: [{ key: 'z', mod: true, shift: true }, { key: 'y', mod: true, shift: false }],
    when: { text: true, shell: true }, run: () => fieldEdit('redo'),
  },
  {
    id: 'new', label: 'New document', keys: [{ key: 'n', mod: true, menu: true }], section: 'Document',
    button: 'btn-new', browserButton: true, tooltip: 'New empty document', run: startNewDocument,
  },
  {
    id: 'quit', label: 'Quit', keys: [{ key: 'q', mod: true, shift: false, menu: true }], when: { shell: true },
    run: () => shell.invoke('close_window', {}).catch(() => {}),
  },
  { id: 'open', label: 'Open…', keys: [{ key: 'o', mod: true, menu: true }], section: 'Document', when: { shell: true }, run: nativeOpen },
  { id: 'save', label: 'Save', keys: [{ key: 's', mod: true, shift: false, menu: true }], section: 'Document', when: { shell: true }, run: nativeSave },
  {
    id: 'save_as', label: 'Save As…', keys: [{ key: 's', mod: true, shift: true, menu: true }], section: 'Document',
    when: { shell: true }, run: nativeSaveAs,
  },
  {
    id: 'export_menu', label: 'Export', button: 'btn-export-menu', browserButton: true,
    tooltip: 'Export the design, its brief or a picture', run: toggleExportMenu,
  },
  {
    id: 'changes_since_save', label: 'Show changes since save', keys: [{ key: 'd', mod: false }], section: 'Document',
    when: { focus: CANVAS }, run: compareWithSaved,
  },
  {
    id: 'compare', label: 'Compare With…', button: 'btn-compare', browserButton: true,
    tooltip: 'Compare the design with an earlier version of it (a design file)',
    run: (_e, ctx) => (ctx.shell ? nativeCompare() : chooseCompare()),
  },
  { id: 'keep_all_changes', label: 'Keep all changes', enabled: () => !!comparison(), run: keepAllChanges },
  { id: 'close_comparison', label: 'Close the comparison', enabled: () => !!comparison(), run: closeComparison },
  { id: 'import', label: 'Import .md', when: { shell: false }, button: 'btn-import-wrap', run: chooseImport },
  {
    id: 'export_md', label: 'Export .md', when: { shell: false }, button: 'btn-export',
    run: () => exportFile('.md', serializeMarkdown),
  },
  {
    id: 'export_brief', label: 'Export Brief', button: 'btn-export-brief', browserButton: true,
    tooltip: 'LLM-optimized: no positions, resolved views, reverse refs',
    run: (_e, ctx) => (ctx.shell ? nativeExportBrief() : exportBrief((_name, text) => exportFile('-brief.md', () => text))),
  },
  {
    id: 'export_svg', label: 'Export SVG', button: 'btn-export-svg', browserButton: true,
    tooltip: 'A picture of the design as SVG', run: () => exportPicture('svg'),
  },
  {
    id: 'export_png', label: 'Export PNG', button: 'btn-export-png', browserButton: true,
    tooltip: 'A picture of the design as PNG, at twice its size on the canvas', run: () => exportPicture('png'),
  },
  {
    id: 'picture_problems', label: 'Problem marks in pictures', button: 'btn-picture-problems', browserButton: true,
    tooltip: 'Whether exported pictures show the cards\' problem marks (for this session)', run: togglePictureProblems,
  },
  {
    id: 'export_svg_dark', label: 'Export SVG (dark)', button: 'btn-export-svg-dark', browserButton: true,
    tooltip: 'A picture of the design as SVG, in the dark look that shows now',
    enabled: () => shownTheme() === 'dark', run: () => exportPicture('svg', 'dark'),
  },
  {
    id: 'export_png_dark', label: 'Export PNG (dark)', button: 'btn-export-png-dark', browserButton: true,
    tooltip: 'A picture of the design as PNG, in the dark look that shows now',
    enabled: () => shownTheme() === 'dark', run: () => exportPicture('png', 'dark'),
  },

  // ---- the look ----
  { id: 'theme_light', label: 'Light theme', run: () => chooseTheme('light') },
  { id: 'theme_dark', label: 'Dark theme', run: () => chooseTheme('dark') },
  { id: 'theme_system', label: 'Theme of the system', run: () => chooseTheme('system') },
  { id: 'theme', label: 'Next theme (system, light, dark)', button: 'btn-theme', run: cycleTheme },

  {
    id: 'reload', label: 'Reload the page', keys: [{ key: 'r', mod: true, shift: true }], section: 'Document',
    when: { shell: true }, run: reloadPage,
  },
];

/** The command with this id, or null. */
export function command(id) {
  return COMMANDS.find((c) => c.id === id) ?? null;
}

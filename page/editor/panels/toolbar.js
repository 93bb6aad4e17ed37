// The toolbar: the title field, mode switch, flow picker and its menu, the
// Step and add buttons, the collapse-all control and the export menu; plus
// the collapse toggles that the bucket eyes use. It follows the change
// notices: what it shows is rebuilt from the document and the view state.

import {
  state, ui, selected, findFlow, findStep, transact, setViewMode, setActiveFlow, setCollapsed, setProjectText,
  addBlock, addCapability, addPackage, addFlow, addStep, setStepFrom, closeStep,
} from '../../model/index.js';
import { screenToWorld, NODE_W } from '../../canvas/index.js';
import { el } from '../el.js';
import { select, storyStep } from '../selection.js';
import { setInspector, inspectorOpen } from '../inspector/inspector.js';
import { focusNameInput } from '../inspector/field-focus.js';
import { addView } from '../views.js';
import { onCommit } from '../field-commit.js';
import { moveToFreePlace } from '../canvas-input/card-selection.js';
import { EYE_OPEN, EYE_OFF } from './icons.js';

/** Controls shown only in arch mode. */
export const ARCH_BUTTONS = ['btn-add-block', 'btn-add-cap', 'btn-add-pkg', 'btn-collapse-all', 'btn-tidy'];

const $ = (id) => document.getElementById(id);

// ---- modes ----

export function setMode(mode) {
  setViewMode(mode);
}

/** Brings the toolbar in line with the document, the mode and the selection. */
export function renderToolbar(notices = []) {
  const flow = ui.mode === 'flow';
  $('btn-mode-arch').classList.toggle('active', !flow);
  $('btn-mode-flow').classList.toggle('active', flow);
  $('flow-pick').hidden = !flow;
  if (flow) refreshFlowPick();
  refreshCollapseBtn();
  syncTitleField(notices);
}

/** The title field shows the project title, unless the change came from typing in it. */
function syncTitleField(notices) {
  const field = /** @type {HTMLInputElement} */ ($('proj-title'));
  if (!field) return;
  const fromField = notices.length > 0 && notices.every((n) => n.type !== 'document' || n.origin === field);
  const title = state.project.title ?? '';
  if (!fromField && field.value !== title) field.value = title;
}

// ---- flows ----

function closeFlowMenu() {
  $('flow-menu').classList.remove('open');
}

function activateFlow(flowId) {
  setActiveFlow(flowId);
  closeFlowMenu();
}

/** "＋ New flow": adds a flow, makes it the active one and puts the cursor into its name field. */
function addFlowFromMenu() {
  transact('Add flow', () => {
    const flow = addFlow(`Flow ${state.flows.length + 1}`);
    setActiveFlow(flow.id);
  });
  closeFlowMenu();
  // The flow's own panel shows while nothing is selected; its first field is the name.
  select(null);
  if (!inspectorOpen()) setInspector(true);
  focusNameInput();
}

const dot = (color) => el('span', { className: 'dot', style: `background: ${color}` });

/** Redraws the flow picker and its menu. */
export function refreshFlowPick() {
  const active = findFlow(ui.activeFlowId);
  $('flow-pick-dot').style.background = active ? active.color : 'transparent';
  $('flow-pick-name').textContent = active ? active.name : 'No flows';

  const items = state.flows.map((f) => el('div', {
    className: f === active ? 'fm-item active' : 'fm-item',
    on: { click: () => activateFlow(f.id) },
  }, dot(f.color), f.name));
  $('flow-menu').replaceChildren(
    ...items,
    ...(state.flows.length > 0 ? [el('div', { className: 'fm-sep' })] : []),
    el('div', { className: 'fm-item fm-new', on: { click: addFlowFromMenu } }, '＋ New flow'),
  );
}

/**
 * Adds a step on the selected block to the active flow and selects it, one
 * undo step. The new step follows the step selected before the block was
 * picked, so a story is written in order; with none it starts a new root.
 */
export function addStepOnSelection() {
  if (!ui.activeFlowId || selected?.kind !== 'block') return;
  const flowId = ui.activeFlowId;
  const after = findStep(flowId, storyStep());
  transact('Add step', () => {
    const step = addStep(flowId, selected.id);
    if (!step) return;
    if (after) setStepFrom(flowId, step.id, after.id);
    select('step', step.id);
  });
}

// ---- the export menu (browser mode) ----

export function toggleExportMenu() {
  $('export-menu').classList.toggle('open');
}

function closeExportMenu() {
  $('export-menu').classList.remove('open');
}

// ---- new nodes ----

const ADDERS = {
  block: { add: addBlock, word: 'Block', count: () => state.blocks.length },
  capability: { add: addCapability, word: 'Capability', count: () => state.capabilities.length },
  package: { add: addPackage, word: 'Bucket', count: () => state.packages.length },
};

/**
 * Adds a node of `kind` centred on the visible canvas, or on the world point
 * `at` (the context menu's), or at the nearest free place when a card is
 * there; selects it and focuses its name.
 */
export function addNodeAtCentre(kind, at = null) {
  const canvas = $('canvas');
  const centre = at ?? screenToWorld(canvas.clientWidth / 2, canvas.clientHeight / 2);
  const adder = ADDERS[kind];
  transact(`Add ${adder.word.toLowerCase()}`, () => {
    const node = adder.add(`${adder.word}${adder.count() + 1}`, centre.x - NODE_W / 2, centre.y - 30);
    // WHY: a card already there would hide the new one (or be hidden by it).
    moveToFreePlace(kind, node);
    select(kind, node.id);
  });
  if (!inspectorOpen()) setInspector(true);
  focusNameInput();
}

// ---- collapse ----

const allClosed = () => state.packages.length > 0 && state.packages.every((p) => ui.collapsed.has(p.id));

export function toggleCollapse(pkgId) {
  setCollapsed([pkgId], !ui.collapsed.has(pkgId));
}

export function collapseAll() {
  const close = !allClosed();
  setCollapsed(close ? state.packages.map((p) => p.id) : [...ui.collapsed], close);
}

export function refreshCollapseBtn() {
  const btn = $('btn-collapse-all');
  const closed = String(allClosed());
  // WHY: the icon is replaced only when it changes; a press on an icon
  // replaced before the release makes no click, and the toolbar is brought
  // in line on every selection and view change.
  if (btn.dataset.closed === closed) return;
  btn.dataset.closed = closed;
  btn.innerHTML = closed === 'true' ? EYE_OFF : EYE_OPEN;
  btn.title = closed === 'true' ? 'Show all bucket contents' : 'Collapse all buckets (focus on cross-bucket links)';
}

// ---- wiring ----

let titleTyping = 0;

export function initToolbar() {
  const title = /** @type {HTMLInputElement} */ ($('proj-title'));
  // Typing in the title is one undo step per visit of the field.
  title.addEventListener('focus', () => { titleTyping += 1; });
  title.addEventListener('blur', closeStep);
  const write = () => {
    transact('Edit title', () => setProjectText('title', title.value), { merge: `title:${titleTyping}`, origin: title });
  };
  title.addEventListener('input', write);
  onCommit(title, () => { if (title.value !== state.project.title) write(); });
  $('flow-pick-btn').addEventListener('click', () => $('flow-menu').classList.toggle('open'));
  document.addEventListener('click', (e) => {
    const target = /** @type {Node} */ (e.target);
    if (!$('flow-pick').contains(target)) closeFlowMenu();
    if (!$('export-pick').contains(target)) closeExportMenu();
  });
  // WHY: bubbles up after the item's own command has run.
  $('export-menu').addEventListener('click', closeExportMenu);
  $('inspector-collapse').addEventListener('click', () => setInspector(false));
  $('inspector-tab').addEventListener('click', () => setInspector(true));
  // WHY: a toolbar button keeps no keyboard focus after a click, so the
  // canvas shortcuts go on working right after it.
  for (const b of document.querySelectorAll('.toolbar button, .edge-tab, .inspector-collapse')) {
    b.addEventListener('mousedown', (e) => e.preventDefault());
  }
  addView('toolbar', (n) => n.type === 'document' || n.what !== 'search', renderToolbar);
}

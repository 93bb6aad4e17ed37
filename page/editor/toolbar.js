// The toolbar: mode switch, flow picker and its menu, the Step and add
// buttons, and the collapse-all control; plus the collapse toggles that the
// bucket eyes use.

import {
  state, ui, selected, markDirty, findFlow,
  addBlock, addCapability, addPackage, addFlow, addStep,
} from '../model/index.js';
import { screenToWorld, NODE_W } from '../canvas/index.js';
import { el } from './el.js';
import { select } from './selection.js';
import { renderInspector, setInspector, inspectorOpen } from './inspector.js';
import { focusNameInput } from './inspector-entry.js';
import { refreshHint } from './hint.js';
import { EYE_OPEN, EYE_OFF } from './icons.js';

/** Controls shown only in arch mode. */
export const ARCH_BUTTONS = ['btn-add-block', 'btn-add-cap', 'btn-add-pkg', 'btn-collapse-all'];

const $ = (id) => document.getElementById(id);

// ---- modes ----

export function setMode(mode) {
  if (ui.mode === mode) return;
  ui.mode = mode;
  markDirty();
  renderToolbar();
  renderInspector();
  refreshHint();
}

/** Brings the toolbar in line with the mode. */
export function renderToolbar() {
  const flow = ui.mode === 'flow';
  $('btn-mode-arch').classList.toggle('active', !flow);
  $('btn-mode-flow').classList.toggle('active', flow);
  for (const id of ARCH_BUTTONS) $(id).hidden = flow;
  $('flow-pick').hidden = !flow;
  $('btn-add-step').hidden = !flow;
  if (flow) refreshFlowPick();
  refreshStepButton();
  refreshCollapseBtn();
}

// ---- flows ----

function closeFlowMenu() {
  $('flow-menu').classList.remove('open');
}

function activateFlow(flowId) {
  ui.activeFlowId = flowId;
  markDirty();
  refreshFlowPick();
  refreshStepButton();
  renderInspector();
  closeFlowMenu();
}

const dot = (color) => el('span', { className: 'dot', style: `background: ${color}` });

/** Repairs the active flow and redraws the picker and its menu. */
export function refreshFlowPick() {
  if (!findFlow(ui.activeFlowId)) {
    const first = state.flows[0]?.id ?? null;
    if (first !== ui.activeFlowId) markDirty();
    ui.activeFlowId = first;
  }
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
    el('div', {
      className: 'fm-item fm-new',
      on: { click: () => activateFlow(addFlow(`Flow ${state.flows.length + 1}`).id) },
    }, '＋ New flow'),
  );
}

/** Step is enabled only with an active flow and a selected block. */
export function refreshStepButton() {
  $('btn-add-step').disabled = !(ui.activeFlowId && selected?.kind === 'block');
}

function addStepOnSelection() {
  if (!ui.activeFlowId || selected?.kind !== 'block') return;
  const step = addStep(ui.activeFlowId, selected.id);
  if (step) select('step', step.id);
}

// ---- new nodes ----

const ADDERS = {
  block: { add: addBlock, word: 'Block', count: () => state.blocks.length },
  capability: { add: addCapability, word: 'Capability', count: () => state.capabilities.length },
  package: { add: addPackage, word: 'Bucket', count: () => state.packages.length },
};

/** Adds a node of `kind` centred on the visible canvas, selects it and focuses its name. */
export function addNodeAtCentre(kind) {
  const canvas = $('canvas');
  const centre = screenToWorld(canvas.clientWidth / 2, canvas.clientHeight / 2);
  const adder = ADDERS[kind];
  const node = adder.add(`${adder.word}${adder.count() + 1}`, centre.x - NODE_W / 2, centre.y - 30);
  select(kind, node.id);
  if (!inspectorOpen()) setInspector(true);
  focusNameInput();
}

// ---- collapse ----

const allClosed = () => state.packages.length > 0 && state.packages.every((p) => ui.collapsed.has(p.id));

export function toggleCollapse(pkgId) {
  if (ui.collapsed.has(pkgId)) ui.collapsed.delete(pkgId);
  else ui.collapsed.add(pkgId);
  markDirty();
  refreshCollapseBtn();
}

function collapseAll() {
  if (allClosed()) ui.collapsed.clear();
  else for (const p of state.packages) ui.collapsed.add(p.id);
  markDirty();
  refreshCollapseBtn();
}

export function refreshCollapseBtn() {
  const btn = $('btn-collapse-all');
  const closed = allClosed();
  btn.innerHTML = closed ? EYE_OFF : EYE_OPEN;
  btn.title = closed ? 'Show all bucket contents' : 'Collapse all buckets (focus on cross-bucket links)';
}

// ---- wiring ----

export function initToolbar() {
  const title = $('proj-title');
  title.addEventListener('input', () => {
    state.project.title = title.value;
    // The project panel's TITLE field, when shown, follows.
    const panelTitle = !selected && ui.mode === 'arch'
      ? $('inspector-body').querySelector('input[type="text"]') : null;
    if (panelTitle) panelTitle.value = title.value;
  });
  $('btn-mode-arch').addEventListener('click', () => setMode('arch'));
  $('btn-mode-flow').addEventListener('click', () => setMode('flow'));
  $('flow-pick-btn').addEventListener('click', () => $('flow-menu').classList.toggle('open'));
  document.addEventListener('click', (e) => {
    if (!$('flow-pick').contains(e.target)) closeFlowMenu();
  });
  $('btn-add-step').addEventListener('click', addStepOnSelection);
  $('btn-add-block').addEventListener('click', () => addNodeAtCentre('block'));
  $('btn-add-cap').addEventListener('click', () => addNodeAtCentre('capability'));
  $('btn-add-pkg').addEventListener('click', () => addNodeAtCentre('package'));
  $('btn-collapse-all').addEventListener('click', collapseAll);
  $('inspector-collapse').addEventListener('click', () => setInspector(false));
  $('inspector-tab').addEventListener('click', () => setInspector(true));
  // WHY: a toolbar button keeps no keyboard focus after a click, so the
  // canvas shortcuts go on working right after it.
  for (const b of document.querySelectorAll('.toolbar button, .edge-tab, .inspector-collapse')) {
    b.addEventListener('mousedown', (e) => e.preventDefault());
  }
}

// Finding one's way in a large design: zoom to fit the whole design, zoom to
// the selection, zoom to 100 %, zoom in and out by one wheel step, the zoom
// control's percentage, and when to offer, once after a file is opened, that
// the whole design is one key away (the hint line says it).

import {
  state, ui, viewport, selection, setViewport, subscribe, findNode, findStep, setActiveFlow, setViewMode,
} from '../../model/index.js';
import { cardsBounds, fitView, screenToWorld } from '../../canvas/index.js';
import { MIN_SCALE, MAX_SCALE, WHEEL_STEP, zoomView } from './gestures.js';
import { tellViews } from '../views.js';
import { select } from '../selection.js';

/** Screen pixels kept free around what a zoom to fit shows. */
export const FIT_MARGIN = 40;

const canvasSize = () => {
  const c = document.getElementById('canvas');
  return { w: c?.clientWidth ?? 0, h: c?.clientHeight ?? 0 };
};

/** The whole design in view, with a margin; nothing happens in an empty document. */
export function zoomToFit() {
  const r = cardsBounds();
  if (!r) return;
  const { w, h } = canvasSize();
  setViewport(fitView(r, w, h, { margin: FIT_MARGIN, minScale: MIN_SCALE, maxScale: MAX_SCALE }));
}

/** The selected cards as [kind, record] (a selected step: its block). */
function selectedCardRecords() {
  const cards = [];
  for (const sel of selection) {
    if (sel.kind === 'step') {
      const step = findStep(ui.activeFlowId, sel.id);
      const block = step ? findNode('block', step.blockId) : null;
      if (block) cards.push(['block', block]);
    } else {
      const node = findNode(sel.kind, sel.id);
      if (node) cards.push([sel.kind, node]);
    }
  }
  return cards;
}

/** The selected cards (a selected step: its block) in view, no closer than 100 %. */
export function zoomToSelection() {
  const cards = selectedCardRecords();
  if (cards.length === 0) return;
  const { w, h } = canvasSize();
  setViewport(fitView(cardsBounds(cards), w, h, { margin: FIT_MARGIN, minScale: MIN_SCALE, maxScale: 1 }));
}

/** Zoom 100 %, keeping the world point at the canvas's centre where it is. */
export function zoomTo100() {
  const { w, h } = canvasSize();
  const c = screenToWorld(w / 2, h / 2);
  setViewport({ tx: w / 2 - c.x, ty: h / 2 - c.y, scale: 1 });
}

/** Zooms by `steps` wheel steps (positive: in) around the centre of the view. */
export function zoomBy(steps) {
  const { w, h } = canvasSize();
  setViewport(zoomView(viewport, w / 2, h / 2, -WHEEL_STEP * steps));
}

export const zoomIn = () => zoomBy(1);
export const zoomOut = () => zoomBy(-1);

/** The zoom as the control shows it: "100%", "1.5%" below 10 %. */
export function zoomText(scale) {
  const pct = scale * 100;
  return `${pct < 9.95 ? pct.toFixed(1) : Math.round(pct)}%`;
}

/** Keeps the zoom control's percentage in line with the viewport's notices. */
export function initZoomControl() {
  const pct = document.getElementById('btn-zoom-pct');
  if (!pct) return;
  // WHY: the control's buttons keep no keyboard focus, so the canvas's keys
  // go on working right after a click on them.
  for (const b of document.querySelectorAll('#zoom-control button')) b.addEventListener('mousedown', (e) => e.preventDefault());
  let shown = null;
  const follow = () => {
    if (viewport.scale === shown) return;
    shown = viewport.scale;
    pct.textContent = zoomText(shown);
  };
  // WHY: the viewport changes in many places (wheel, keys, fit, open); its
  // one setter's notice reaches the control from all of them.
  subscribe((n) => { if (n.type === 'view' && n.what === 'viewport') follow(); });
  follow();
}

let fitOffered = false;

/**
 * After a file is opened or imported at zoom 100 %: when the design does not
 * fit the canvas, the hint line says once (per page) that it is one key away.
 */
export function offerZoomToFit() {
  if (fitOffered || state.packages.length + state.blocks.length + state.capabilities.length === 0) return;
  const r = cardsBounds();
  const { w, h } = canvasSize();
  const tl = screenToWorld(0, 0);
  const br = screenToWorld(w, h);
  if (r.x >= tl.x && r.y >= tl.y && r.x + r.w <= br.x && r.y + r.h <= br.y) return;
  fitOffered = true;
  // WHY: the hint line composes the offer with the key the table gives zoom to fit.
  tellViews({ type: 'view', what: 'fit-offer' });
}

/**
 * Selects a card, flow or step in the mode that shows it and brings it into
 * view: a flow or step (of flow `flowId`) in flow mode, a card in the
 * architecture.
 * @param {string} kind 'package', 'block', 'capability', 'flow' or 'step'
 * @param {string} id
 * @param {string | null} [flowId] a step's flow
 */
export function goToPlace(kind, id, flowId = null) {
  if (kind === 'step' || kind === 'flow') {
    setActiveFlow(kind === 'step' ? flowId : id);
    setViewMode('flow');
    select(kind === 'step' ? 'step' : null, kind === 'step' ? id : null);
  } else {
    if (ui.mode === 'flow') setViewMode('arch');
    select(kind, id);
  }
  revealSelection();
}

/** Pans the selected cards (a selected step: its block) to the canvas's centre when they are not wholly in view. */
export function revealSelection() {
  const cards = selectedCardRecords();
  if (cards.length === 0) return;
  const r = cardsBounds(cards);
  const { w, h } = canvasSize();
  const tl = screenToWorld(0, 0);
  const br = screenToWorld(w, h);
  if (r.x >= tl.x && r.y >= tl.y && r.x + r.w <= br.x && r.y + r.h <= br.y) return;
  setViewport({ tx: w / 2 - (r.x + r.w / 2) * viewport.scale, ty: h / 2 - (r.y + r.h / 2) * viewport.scale });
}

// Pointer input on the canvas: the press–drag–release gesture machine
// (select, move, link, chain steps, pan), the wheel (zoom, or pan for a
// trackpad), the right click (select, then the context menu), the hover tip,
// and the space bar held for panning. Keys reach commands through the
// command table.
//
// Gesture states (the `drag` record's mode; null is idle):
//
//   idle ──press middle / left+space──▶ panning ('pan')
//   idle ──left press on a badge (flow)──▶ step press ('steplink', moved false)
//   idle ──left press on a bucket eye (arch)──▶ idle, collapse toggled
//   idle ──left press on a handle (arch)──▶ linking ('link'), rubber band shown
//   idle ──left press on a node──▶ moving ('move'), node selected (a node
//          of a selection of several moves them all; Shift adds or takes out)
//   idle ──left press on empty canvas──▶ selecting ('band'), selection
//          cleared (kept with Shift); the cards wholly inside the rectangle
//          are selected as it grows
//   step press ──move > 4 px──▶ step linking ('steplink', moved true)
//   any drag ──release of any button──▶ idle, after that mode's release action

import {
  ui, viewport, findNode, setStepFrom, transact, moveNode, setSelection, isSelected, setViewport, setHoverStep,
} from '../../model/index.js';
import {
  screenToWorld, setDragLink, setStepLink, setSelectBand, nodeTip, noteZooming,
} from '../../canvas/index.js';
import { selectedCards, toggleCard, cardsInRect } from './card-selection.js';
import { nodeAt, handleAt, bucketEyeAt, badgeAt } from './hit-test.js';
import {
  stepLinkDrop, tryConnect, zoomView, wheelIntent, zoomDelta, panView, tipPlacement, DRAG_THRESHOLD_SQ,
} from './gestures.js';
import { select } from '../selection.js';
import { IS_MAC } from '../commands/keys.js';
import { toggleCollapse } from '../panels/toolbar.js';

/** The gesture under way between a press and the next release, or null (idle). */
let drag = null;
/** The space bar is held: a left press pans. */
let spaceDown = false;
/** Counts drags, so that each drag's moves grow one undo step. */
let drags = 0;

const canvas = () => document.getElementById('canvas');
const tip = () => document.getElementById('node-tip');

/** The pointer's last place over the canvas in canvas pixels, or null when it is elsewhere. */
let pointer = null;

/** The gesture state by name, for reading: idle, panning, moving, linking, selecting, step-press, step-linking. */
export function gestureState() {
  if (!drag) return 'idle';
  if (drag.mode === 'steplink') return drag.moved ? 'step-linking' : 'step-press';
  return { pan: 'panning', move: 'moving', link: 'linking', band: 'selecting' }[drag.mode];
}

/** The world point under the pointer when it is over the canvas, else null. */
export function pointerWorld() {
  return pointer ? screenToWorld(pointer.px, pointer.py) : null;
}

function canvasPos(e) {
  const r = canvas().getBoundingClientRect();
  return { px: e.clientX - r.left, py: e.clientY - r.top };
}

function setCursor(cursor) {
  canvas().style.cursor = cursor;
}

// ---- hover tip ----

/** Shows the whole texts of the node `hit` beside the pointer at canvas pixel (px, py), when it cuts any. */
export function showNodeTip(hit, px, py) {
  const lines = findNode(hit.kind, hit.id) ? nodeTip(hit.kind, hit.id) : null;
  if (!lines) {
    hideNodeTip();
    return;
  }
  const box = tip();
  box.textContent = lines.join('\n');
  // The tip keeps its line breaks and never wraps.
  box.style.whiteSpace = 'pre';
  box.classList.add('show');
  const c = canvas();
  const { x, y } = tipPlacement(px, py, box.offsetWidth, box.offsetHeight, c.clientWidth, c.clientHeight);
  box.style.left = `${x}px`;
  box.style.top = `${y}px`;
}

export function hideNodeTip() {
  tip()?.classList.remove('show');
}

// ---- press ----

function onPress(e) {
  const { px, py } = canvasPos(e);
  const w = screenToWorld(px, py);
  hideNodeTip();
  setHoverStep(null);

  if (e.button === 1 || (e.button === 0 && spaceDown)) {
    drag = { mode: 'pan', sx: px, sy: py, otx: viewport.tx, oty: viewport.ty };
    setCursor('grabbing');
    e.preventDefault();
    return;
  }
  if (e.button !== 0) return;
  // WHY: on a Mac Ctrl+click is the right click; its context-menu event follows.
  if (e.ctrlKey && IS_MAC) return;

  // A left press on the canvas takes the keyboard focus from any field.
  e.preventDefault();
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  // WHY: text selected elsewhere on the page (a chat reply) would take Copy
  // from the cards.
  globalThis.getSelection?.()?.removeAllRanges();

  if (ui.mode === 'flow') {
    const stepId = badgeAt(w.x, w.y);
    if (stepId) {
      drag = { mode: 'steplink', fromStepId: stepId, sx: px, sy: py, moved: false };
      return;
    }
  } else {
    const eye = bucketEyeAt(w.x, w.y);
    if (eye) {
      toggleCollapse(eye);
      return;
    }
    const handle = handleAt(w.x, w.y);
    if (handle) {
      drag = { mode: 'link', fromKind: handle.kind, fromId: handle.id };
      setDragLink({ fromKind: handle.kind, fromId: handle.id, mx: w.x, my: w.y });
      return;
    }
  }

  const hit = nodeAt(w.x, w.y);
  if (!hit) {
    // WHY: Shift keeps what is selected, so a second rectangle adds to it.
    const base = e.shiftKey ? selectedCards() : [];
    if (!e.shiftKey) select(null);
    drag = { mode: 'band', sx: w.x, sy: w.y, base };
    return;
  }
  if (e.shiftKey) {
    toggleCard(hit.kind, hit.id);
    if (!isSelected(hit.kind, hit.id)) return;
  } else if (!isSelected(hit.kind, hit.id)) {
    select(hit.kind, hit.id);
  }
  drags += 1;
  // A selection of several cards moves together; each keeps its own grab offset.
  const group = isSelected(hit.kind, hit.id) && selectedCards().length > 1 ? selectedCards() : [hit];
  const cards = group.map(({ kind, id }) => {
    const node = findNode(kind, id);
    return { kind, id, ox: w.x - node.x, oy: w.y - node.y };
  });
  // A click (no move) on one card of several selects it alone.
  const alone = !e.shiftKey && cards.length > 1 ? hit : null;
  // The undo step says what moved ("Move Order", "Move 3 cards").
  const label = cards.length === 1 ? `Move ${findNode(hit.kind, hit.id).name || 'card'}` : `Move ${cards.length} cards`;
  drag = { mode: 'move', cards, step: `drag:${drags}`, alone, moved: false, label };
}

/** The rectangle between two world points, as {x, y, w, h}. */
function bandRect(ax, ay, bx, by) {
  return { x: Math.min(ax, bx), y: Math.min(ay, by), w: Math.abs(bx - ax), h: Math.abs(by - ay) };
}

// ---- pointer move ----

const DRAG_MOVES = {
  pan(d, px, py) {
    setViewport({ tx: d.otx + (px - d.sx), ty: d.oty + (py - d.sy) });
  },
  move(d, _px, _py, w) {
    // A whole drag is one undo step: each move grows the drag's step.
    d.moved = true;
    transact(d.label, () => {
      for (const c of d.cards) moveNode(c.kind, c.id, w.x - c.ox, w.y - c.oy);
    }, { merge: d.step });
  },
  band(d, _px, _py, w) {
    const r = bandRect(d.sx, d.sy, w.x, w.y);
    setSelectBand(r);
    setSelection([...d.base, ...cardsInRect(r)]);
  },
  link(d, _px, _py, w) {
    setDragLink({ fromKind: d.fromKind, fromId: d.fromId, mx: w.x, my: w.y });
  },
  steplink(d, px, py, w) {
    if (!d.moved) {
      const dx = px - d.sx;
      const dy = py - d.sy;
      if (dx * dx + dy * dy > DRAG_THRESHOLD_SQ) d.moved = true;
    }
    if (d.moved) setStepLink({ fromStepId: d.fromStepId, mx: w.x, my: w.y });
  },
};

function hover(e, px, py, w) {
  // WHY: over other panels the pointer is not on the canvas; no tip, no
  // hovered badge is shown for what lies hidden under them.
  if (e.target !== canvas()) {
    hideNodeTip();
    setHoverStep(null);
    return;
  }
  if (ui.mode === 'flow') {
    hideNodeTip();
    const stepId = badgeAt(w.x, w.y);
    setHoverStep(stepId);
    setCursor(stepId ? 'pointer' : nodeAt(w.x, w.y) ? 'move' : spaceDown ? 'grab' : 'default');
    return;
  }
  const hit = nodeAt(w.x, w.y);
  if (hit) showNodeTip(hit, px, py);
  else hideNodeTip();
  let cursor = 'default';
  if (bucketEyeAt(w.x, w.y)) cursor = 'pointer';
  else if (handleAt(w.x, w.y)) cursor = 'crosshair';
  else if (hit) cursor = 'move';
  else if (spaceDown) cursor = 'grab';
  setCursor(cursor);
}

function onMove(e) {
  const { px, py } = canvasPos(e);
  pointer = e.target === canvas() ? { px, py } : null;
  const w = screenToWorld(px, py);
  if (!drag) {
    hover(e, px, py, w);
    return;
  }
  hideNodeTip();
  DRAG_MOVES[drag.mode](drag, px, py, w);
}

// ---- release ----

const RELEASES = {
  link(d, w) {
    const hit = nodeAt(w.x, w.y);
    if (hit && !(hit.kind === d.fromKind && hit.id === d.fromId)) {
      tryConnect(d.fromKind, d.fromId, hit.kind, hit.id);
    }
    setDragLink(null);
  },
  steplink(d, w) {
    const outcome = stepLinkDrop(d.fromStepId, badgeAt(w.x, w.y), d.moved);
    if (outcome?.action === 'select') select('step', outcome.stepId);
    else if (outcome?.action === 'chain') setStepFrom(ui.activeFlowId, outcome.childId, outcome.parentId);
    setStepLink(null);
  },
  pan() {
    setCursor(spaceDown ? 'grab' : 'default');
  },
  move(d) {
    if (d.alone && !d.moved) select(d.alone.kind, d.alone.id);
  },
  band() {
    setSelectBand(null);
  },
};

function onRelease(e) {
  if (!drag) return;
  const { px, py } = canvasPos(e);
  const d = drag;
  RELEASES[d.mode](d, screenToWorld(px, py));
  drag = null;
}

// ---- wheel ----

/** The last wheel event's {time, intent}, so that one gesture keeps one meaning. */
let lastWheel = null;

/** A wheel turn zooms around the pointer; a trackpad's scroll and horizontal deltas pan (gestures.js tells them apart). */
function onWheel(e) {
  e.preventDefault();
  const w = { deltaX: e.deltaX, deltaY: e.deltaY, deltaMode: e.deltaMode, ctrlKey: e.ctrlKey, wheelDeltaY: e.wheelDeltaY, time: e.timeStamp };
  const intent = wheelIntent(w, lastWheel);
  lastWheel = { time: w.time, intent };
  if (intent === 'pan') {
    const c = canvas();
    setViewport(panView(viewport, w, c.clientWidth, c.clientHeight));
  } else {
    const { px, py } = canvasPos(e);
    noteZooming();
    setViewport(zoomView(viewport, px, py, zoomDelta(w)));
  }
}

// ---- keyboard ----

/** The space bar went down with the canvas focused: a left press now pans. */
export function holdSpace() {
  spaceDown = true;
  setCursor('grab');
}

function onKeyUp(e) {
  if (e.code !== 'Space') return;
  spaceDown = false;
  if (!drag) setCursor('default');
}

/** Registers every pointer, wheel and key handler once. */
export function initInteraction() {
  const c = canvas();
  c.addEventListener('mousedown', onPress);
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onRelease);
  c.addEventListener('mouseleave', () => {
    hideNodeTip();
    pointer = null;
  });
  c.addEventListener('wheel', onWheel, { passive: false });
  window.addEventListener('keyup', onKeyUp);
}

// The inspector: the side panel that shows and edits the selection (or the
// project / active flow when nothing is selected). Rebuilt from the document
// when a change notice concerns it; its fields change the document through
// the model's operations, so every edit is an undo step.

import {
  state, ui, selected, selection, selectionVersion, transact, revision, derivedImplementations, packageDepEdges,
  findBlock, findFlow, findStep, findNode, findPackage,
  PROP_TYPES, REF_TYPES, NATIVE_TYPES, FLOW_COLORS, PKG_COLORS, setPackageColor, propTypeLabel, propRefTarget,
  assignPackage, setParent, addImpl, removeImpl, removeNode, packageMembers, resolveProps,
  removeFlow, setStepCalls, setStepAction, setStepNotes, removeStep, setStepFrom, flowCallLabel,
  flowLabels, brokenCalls, renameNode, rewriteNameUses, nameUses, setNodeText, setProjectText, setFlowText,
  renameProp, setPropType, setPropTarget, removeProp, setMethod, removeMethod, nameRefusal, hooks,
  keptAsWritten, dropKept,
} from '../../model/index.js';
import { el } from '../el.js';
import { onCommit } from '../field-commit.js';
import { refPickValue, refPickTarget } from './prop-types.js';
import { stepCallGroups, entryTicked, rebuildStepCalls, brokenCallText } from './step-calls.js';
import { addPropRow, addMethodRow } from './inspector-keys.js';
import { focusRowSelect, refuseField } from './field-focus.js';
import { addView } from '../views.js';
import { select } from '../selection.js';
import { problemRows, cardProblemLines } from '../panels/problems-view.js';
import { conflictRows } from '../panels/conflicts-view.js';
import { changeRows, cardChangeParts } from '../panels/changes-view.js';
import { recoveredRows } from '../document/recovered-view.js';
import { multiPanel } from './multi-panel.js';
import { selectedCards } from '../canvas-input/card-selection.js';

export const inspectorBody = () => document.getElementById('inspector-body');

/**
 * Shows (true) or hides the panel; the canvas takes or gives back the width
 * (its resize observer sizes and draws it before the next paint).
 */
export function setInspector(open) {
  document.body.classList.toggle('inspector-collapsed', !open);
}

export function inspectorOpen() {
  return !document.body.classList.contains('inspector-collapsed');
}

// ---- small builders ----

const heading = (text, keepCase = false) => el('h3', { className: keepCase ? 'keep-case' : '' }, text);
const label = (text) => el('label', {}, text);
const note = (text) => el('div', { className: 'empty' }, text);
// Read-only lines keep their runs of spaces ("id: string  ← Base").
const line = (text) => el('div', { className: 'inherited', style: 'white-space: pre-wrap' }, text);

let typingVisits = 0;

/**
 * Listeners of a text field whose typing is one undo step per visit: each
 * input runs `write(text)` in a transaction that grows the visit's step.
 */
function typing(label, write, begin = null, leave = null) {
  let visit = null;
  let context = null;
  /** What the field last wrote into the document (or showed when entered). */
  let written = null;
  const start = (e) => {
    if (carried) {
      ({ visit, context } = carried);
      carried = null;
    } else {
      visit = `field:${++typingVisits}`;
      context = begin?.(e.target.value) ?? null;
    }
    e.target[VISIT] = { visit, context };
    written = e.target.value;
    const field = e.target;
    // WHY: a command that reads the document takes in what the field shows first.
    onCommit(field, () => { if (field.value !== written) on.input({ target: field }); });
  };
  const on = {
    focus: start,
    input: (e) => {
      if (visit === null) start(e);
      written = e.target.value;
      transact(label, () => write(e.target.value, context), { merge: visit, origin: e.target });
    },
  };
  // WHY: `leave` closes the visit's step (a refused name put back), which
  // the view then shows, hence no origin. A field taken out by a rebuild
  // (the browser blurs it as it goes) is not left: its visit goes on in the
  // field that replaces it, whose value then differs from nothing.
  if (leave) {
    on.blur = (e) => {
      if (visit !== null && !rebuilding) transact(label, () => leave(e.target, context), { merge: visit });
    };
  }
  return on;
}

/** Where a text field keeps its typing visit ({visit, context}). */
const VISIT = Symbol('typing visit');

/**
 * The visit of a focused field that a rebuild replaced, while the focus
 * goes to its replacement.
 * WHY: the checks of a design at rest rebuild the panel while a name is
 * typed (a name given twice is a problem); the typing goes on as one visit,
 * from the name the field was entered with.
 */
let carried = null;

/**
 * A text field; `key` names it within its panel, so a rebuild can give the
 * focus back. `begin(value)` makes the context of a visit, handed to
 * `write(value, context)` on every input and to `leave(field, context)` when
 * the field is left.
 */
function textField(key, value, label, write, placeholder = '', begin = null, leave = null) {
  return el('input', {
    type: 'text', value: value ?? '', placeholder, spellcheck: false, 'data-key': key, on: typing(label, write, begin, leave),
  });
}

/**
 * A name field of a bucket, block, capability or flow: `target()` says
 * which ({kind, id}) when a visit starts. The name follows the typing
 * (`rename(name, from)`, `from` being {kind, id, name, uses} of the visit);
 * leaving the field with a name that another of the name space holds, or
 * that the file cannot read back, is refused with a toast and puts the
 * name (and the uses `rename` rewrote) back as they were when the field was
 * entered.
 */
function nameField(value, label, target, rename, uses = null) {
  return textField('name', value, label, rename, '',
    (name) => ({ ...target(), name, uses: uses?.() ?? null }),
    (field, from) => {
      const now = from.kind === 'flow' ? findFlow(from.id) : findNode(from.kind, from.id);
      // WHY: a name read from a file that breaks the rules stays until changed.
      const refusal = now && now.name !== from.name ? nameRefusal(from.kind, now.name, now) : null;
      if (!refusal) return;
      refuseField(field);
      hooks.toast(refusal);
      rename(from.name, from);
      field.value = from.name;
    });
}

function textArea(key, value, label, write) {
  return el('textarea', { value: value ?? '', rows: 3, 'data-key': key, on: typing(label, write) });
}

const button = (text, className, onClick, title) =>
  el('button', { type: 'button', className, title: title ?? '', on: { click: onClick } }, text);

let checkRowTemplate = null;

/**
 * A `row impl`: a label holding a checkbox and a name; `onToggle(checked)`.
 * WHY: cloned from one template, since a block panel lists every capability
 * of the design and building each row piece by piece was the panel's main cost.
 */
function checkRow(key, text, checked, onToggle) {
  checkRowTemplate ??= el('label', { className: 'row impl' }, el('input', { type: 'checkbox' }));
  const row = checkRowTemplate.cloneNode(true);
  const box = row.firstChild;
  box.checked = checked;
  box.dataset.key = key;
  box.addEventListener('change', choice(() => onToggle(box.checked)));
  row.append(text);
  return row;
}

const removeButton = (onClick) => button('×', '', onClick, 'remove');

/** Rows built before the panel shows; the rest follow as the list scrolls into view. */
export const ROWS_AT_ONCE = 40;

/**
 * The rows of a long list, in order: the first ROWS_AT_ONCE built at once,
 * then a placeholder that builds the next ones when it comes into view.
 * WHY: a block panel lists every capability of the design; with thousands
 * of them, building every row made each rebuild of the panel slow, though
 * only a screenful shows.
 */
function lazyRows(items, rowOf) {
  const built = items.slice(0, ROWS_AT_ONCE).map(rowOf);
  if (items.length <= ROWS_AT_ONCE || typeof IntersectionObserver !== 'function') {
    built.push(...items.slice(ROWS_AT_ONCE).map(rowOf));
    return { nodes: () => built, eachBuilt: (fn) => built.forEach((row, i) => fn(row, items[i])) };
  }
  let next = ROWS_AT_ONCE;
  const more = el('div', { className: 'row-more', style: `height: ${(items.length - next) * 24}px` });
  const add = (count) => {
    const rows = items.slice(next, next + count).map(rowOf);
    next += rows.length;
    built.push(...rows);
    more.before(...rows);
    more.style.height = `${(items.length - next) * 24}px`;
    if (next >= items.length) {
      observer.disconnect();
      more.remove();
    }
  };
  const observer = new IntersectionObserver((seen) => {
    if (seen.some((e) => e.isIntersecting) && more.isConnected) add(ROWS_AT_ONCE * 5);
  }, { root: inspectorBody(), rootMargin: '400px' });
  observer.observe(more);
  more.fillAll = () => add(items.length);
  return {
    nodes: () => (next < items.length ? [...built, more] : built),
    eachBuilt: (fn) => built.forEach((row, i) => fn(row, items[i])),
  };
}

/** Builds every row still waiting in the panel (before the focus goes to one of them). */
function fillLazyRows(body) {
  for (const more of body.querySelectorAll('.row-more')) more.fillAll?.();
}

/**
 * A select's or checkbox's change handler: runs `fn(event)`, and when the
 * document did not change (a refusal), shows the document's value again.
 */
function choice(fn) {
  return (e) => {
    const before = revision;
    fn(e);
    if (revision === before) renderInspector({ fresh: true });
  };
}

function option(value, text, chosen) {
  return el('option', { value, selected: !!chosen }, text);
}

/**
 * A select that holds only its chosen entries until it is focused or
 * pressed, and then the whole list from `allOptions()`. `listKey()`, when
 * given, names that list, so that a filled select can tell whether it
 * still holds the list as it is (see opened).
 * WHY: block and reference pickers list every block; in a design of
 * thousands of blocks, building and laying out those options on every
 * rebuild made the panel take seconds.
 */
function lazySelect(key, onChange, chosenOptions, allOptions, listKey = null) {
  const sel = el('select', { 'data-key': key, on: { change: choice(onChange) } }, chosenOptions);
  let filled = false;
  const fill = () => {
    if (filled) return;
    filled = true;
    sel.replaceChildren(...allOptions());
    sel.dataset.full = listKey?.() ?? '';
    sel.listKey = listKey;
  };
  sel.addEventListener('focus', fill);
  sel.addEventListener('mousedown', fill);
  return sel;
}

/**
 * The BUCKET select: every bucket once focused or pressed, the node's chosen
 * (lazySelect). A bucket id that names no bucket shows the first entry.
 * WHY: in a design of hundreds of buckets, building, styling and laying out
 * every option made a new panel miss its frame.
 */
function reusedBucketSelect(node) {
  const chosen = findPackage(node.packageId) ?? state.packages[0];
  return reuse(`bucket\u0002${chosen?.id}\u0002${chosen?.name}`, () => lazySelect(
    'bucket',
    (e) => assignPackage(subject.kind, subject.id, e.target.value),
    chosen ? [option(chosen.id, chosen.name, true)] : [],
    () => state.packages.map((p) => option(p.id, p.name, p === chosen)),
    bucketsShown,
  ));
}

/** Names every bucket with its name, in order. */
const bucketsShown = () => state.packages.map((p) => `${p.id}\u0000${p.name}`).join('\u0001');

// ---- parts reused between rebuilds, taken again by the next panel ----

/** The panel last shown, the panels that may take its parts, and its parts by what they show, for reuse. */
let shown = { id: null, family: null, parts: new Map() };
/** Reused parts of the build in progress. */
let keeping = new Map();

/**
 * The part that shows `what` (a string naming everything it shows): the one
 * of the panel shown before when it showed the same, else `build()`.
 * `sync(part)` puts the document's values back into a part taken again.
 * WHY: a rebuild after one edit of a block of many props built, styled and
 * laid out every row again though one had changed; a row taken again keeps
 * its style and layout. Another node's panel takes them too: the rows of
 * two blocks differ mostly in values a sync puts in.
 * ASSUMES: a part's listeners act on the `subject` of the panel showing it
 * and depend on nothing else `what` does not name.
 */
function reuse(what, build, sync) {
  let part = takeReused(what);
  if (part) sync?.(part);
  else part = build();
  keeping.set(what, part);
  return part;
}

/** The part of the panel shown before that showed `what`, unless it cannot serve again. */
function takeReused(what) {
  const part = shown.parts.get(what);
  if (!part || opened(part)) return null;
  shown.parts.delete(what);
  return part;
}

/**
 * Whether a part holds a filled select whose list may have changed since.
 * WHY: a picker opened once lists every block as it was named then; a
 * select that can name its list cheaply (the buckets) stays while it holds
 * the list as it is, so a rebuild leaves an open list open.
 */
function opened(part) {
  if (!(part instanceof Element)) return false;
  // WHY: a list field carries `listKey`, the key of the list it shows now.
  const full = /** @type {(HTMLElement & {listKey?: () => string}) | null} */ (part.matches('[data-full]') ? part : part.querySelector('[data-full]'));
  return !!full && full.listKey?.() !== full.dataset.full;
}

/** What each placed part shows apart from its place (see reusedPlaced). */
const likeOf = new WeakMap();

/**
 * The parts of a list whose rows differ by their place: for each of `specs`
 * ({what, like, build, place}), in order, the part that showed `what`; else
 * a part of the panel shown before that showed `like` (everything but the
 * place) and that no `what` took; else `build()`. `place(part)` puts the
 * place and the document's values into a part taken again.
 * WHY: two blocks' props mostly share types but not places; a row built
 * anew (its type select and options) was most of a new panel's cost.
 * ASSUMES: a placed part's listeners read its place from what `place` put in.
 */
function reusedPlaced(specs) {
  const taken = specs.map((spec) => takeReused(spec.what));
  let spares = null;
  return specs.map((spec, i) => {
    let part = taken[i];
    if (!part) {
      spares ??= spareParts();
      const what = spares.get(spec.like)?.pop();
      if (what !== undefined) part = takeReused(what);
    }
    if (part) spec.place(part);
    else part = spec.build();
    likeOf.set(part, spec.like);
    keeping.set(spec.what, part);
    return part;
  });
}

/** The placed parts of the panel shown before that no part took yet, as `like` -> [what]. */
function spareParts() {
  const spares = new Map();
  for (const [what, part] of shown.parts) {
    const like = likeOf.get(part);
    if (like === undefined || opened(part)) continue;
    if (spares.has(like)) spares.get(like).push(what);
    else spares.set(like, [what]);
  }
  return spares;
}

/** Placed parts set aside for a later panel while the one shown does not show them. */
const SPARE_PARTS = 60;

/**
 * Keeps the placed parts of the panel shown before that no part took, the
 * most recent first, up to SPARE_PARTS, for the next panel to take.
 * WHY: going from a block to one whose props share no type with its own,
 * and back, built the first block's rows again.
 */
function keepSpares() {
  let room = SPARE_PARTS;
  for (const [what, part] of shown.parts) {
    if (room === 0) return;
    if (!likeOf.has(part) || opened(part) || keeping.has(what)) continue;
    keeping.set(what, part);
    room -= 1;
  }
}

/**
 * Makes `body`'s children the `parts`, moving only what moved.
 * WHY: removing and inserting again every child made the browser style and
 * lay out the whole panel anew, reused rows too.
 */
function patchChildren(body, parts) {
  const staying = new Set(parts);
  for (const node of [...body.childNodes]) if (!staying.has(node)) node.remove();
  let at = body.firstChild;
  for (const node of parts) {
    if (node === at) at = at.nextSibling;
    else body.insertBefore(node, at);
  }
}

let scrollRequest = 0;

/** Sets `body`'s scroll position before the next paint, unless a rebuild comes first. */
function scrollBeforePaint(body, scroll) {
  const request = ++scrollRequest;
  requestAnimationFrame(() => {
    if (request === scrollRequest && body.scrollTop !== scroll) body.scrollTop = scroll;
  });
}

// ---- choosing the panel ----

/** Which panel shows: the selection in its mode, or the project or flow. */
const panelId = () => (selection.length > 1 ? `${ui.mode}:several:${selectionVersion}`
  : `${ui.mode}:${selected ? `${selected.kind}:${selected.id}` : ui.activeFlowId ?? ''}`);

const NODES = 'nodes';

/** Panels that take each other's parts: a node's panels in arch mode, else the same panel. */
const panelFamily = () => (ui.mode !== 'flow' && selection.length <= 1 && selected && selected.kind !== 'step'
  ? NODES : panelId());

/**
 * The parts of the last node panel while another panel shows.
 * WHY: a click on the empty canvas between two blocks would otherwise make
 * the second block's panel build every row anew.
 */
let parked = new Map();

/**
 * Rebuilds the body for the current selection and mode. The keyboard focus,
 * its text selection and the scroll position stay where they were when the
 * same panel is shown again; its unchanged rows are taken again unless
 * `fresh` (after a refused change, whose field shows what the user chose).
 */
export function renderInspector(options = {}) {
  rebuilding = true;
  try {
    rebuild(options);
  } finally {
    rebuilding = false;
  }
}

/** True while the panel is rebuilt. */
let rebuilding = false;

function rebuild({ fresh = false }) {
  const body = inspectorBody();
  if (!body) return;
  const before = panelId();
  const active = /** @type {HTMLInputElement | null} */ (document.activeElement);
  const key = active instanceof HTMLElement && body.contains(active) ? active.dataset.key : undefined;
  /** @type {[number, number, 'forward' | 'backward' | 'none'] | null} */
  const range = key !== undefined && typeof active.selectionStart === 'number'
    ? [active.selectionStart, active.selectionEnd, active.selectionDirection] : null;
  const same = shown.id === before && !fresh;
  const family = panelFamily();
  const taking = !fresh && shown.family === family;
  scrollRequest++;
  if (!taking) {
    if (!fresh && shown.family === NODES) parked = shown.parts;
    shown.parts = !fresh && family === NODES ? parked : new Map();
    if (shown.parts === parked) parked = new Map();
  } else if (!same && key !== undefined) {
    // WHY: a focused field of another node's panel carries that node's typing visit.
    for (const [what, part] of shown.parts) if (part instanceof Element && part.contains(active)) shown.parts.delete(what);
  }
  keeping = new Map();
  const parts = panelParts();
  keepSpares();
  shown = { id: panelId(), family: panelFamily(), parts: keeping };
  if (panelId() !== before) {
    body.replaceChildren(...parts);
    return;
  }
  // WHY: an empty panel (the first build) has nothing scrolled, and asking
  // would lay the whole page out before it is complete.
  const scroll = body.firstChild ? body.scrollTop : 0;
  if (taking) patchChildren(body, parts);
  else body.replaceChildren(...parts);
  // WHY: setting the scroll position lays the new panel out at once; with
  // no focus to give back, the next frame does it before it paints, when
  // the layout is due anyway. With one, the focus lays it out regardless.
  if (key === undefined) {
    scrollBeforePaint(body, scroll);
    return;
  }
  body.scrollTop = scroll;
  const selector = `[data-key="${CSS.escape(key)}"]`;
  if (!body.querySelector(selector)) fillLazyRows(body);
  const again = /** @type {HTMLInputElement | null} */ (body.querySelector(selector));
  if (!again) return;
  carried = again !== active ? active[VISIT] ?? null : null;
  again.focus();
  carried = null;
  if (range) again.setSelectionRange(...range);
}

/** Fields of the document the panels never show. */
const UNSHOWN = new Set(['x', 'y']);

/**
 * Whether the notices need a rebuild: not when they are only typing in one
 * of the panel's own text fields, or moves (the panels show no positions).
 */
function concernsInspector(notices) {
  return notices.some((n) => n.type !== 'document'
    || (!isOwnTextField(n.origin) && ![...n.fields ?? ['?']].every((f) => UNSHOWN.has(f))));
}

function isOwnTextField(node) {
  return (node instanceof HTMLInputElement || node instanceof HTMLTextAreaElement)
    && node.type !== 'checkbox' && !!inspectorBody()?.contains(node);
}

// ASSUMES: the selection names only what exists (the model settles it after
// every change), so the panel reads it and never writes it.
function panelParts() {
  const cards = selection.length > 1 ? selectedCards() : null;
  if (cards && cards.length > 1) return multiPanel(cards, ui.mode === 'flow');
  const sel = cards ? cards[0] ?? null : selected;
  if (sel?.kind === 'step') {
    const step = findStep(ui.activeFlowId, sel.id);
    if (step) return stepPanel(findFlow(ui.activeFlowId), step);
  } else if (sel) {
    const node = findNode(sel.kind, sel.id);
    if (node) return ui.mode === 'flow' ? readOnlyPanel(node) : nodePanel(sel.kind, node);
  }
  return ui.mode === 'flow' ? flowPanel() : projectPanel();
}

// ---- nothing selected ----

function projectPanel() {
  const project = state.project;
  return [
    heading('Project'),
    label('TITLE'),
    textField('title', project.title, 'Edit title', (v) => setProjectText('title', v), 'Untitled project'),
    label('DESCRIPTION'),
    textArea('description', project.description, 'Edit description', (v) => setProjectText('description', v)),
    label('NOTES'),
    textArea('notes', project.notes, 'Edit notes', (v) => setProjectText('notes', v)),
    ...recoveredRows(),
    ...conflictRows(),
    ...changeRows(),
    ...problemRows(),
    note('Click a node to edit it, or use the toolbar to add one.'),
  ];
}

/** One disc button per palette colour, the chosen one marked `active`; a press picks it. */
function swatchRow(palette, chosen, pick) {
  return el('div', { className: 'swatches' }, palette.map((color) => el('button', {
    type: 'button',
    className: color === chosen ? 'swatch active' : 'swatch',
    style: `background: ${color}`,
    'aria-label': color,
    'data-key': `color:${color}`,
    on: { click: () => pick(color) },
  })));
}

function flowPanel() {
  const flow = findFlow(ui.activeFlowId);
  if (!flow) return [heading('Flow'), note('No flow selected. Create one from the toolbar.')];
  const swatches = swatchRow(FLOW_COLORS, flow.color, (color) => setFlowText(flow.id, 'color', color));
  return [
    heading('Flow'),
    ...cardChangeParts(flow),
    label('NAME'),
    nameField(flow.name, 'Rename flow', () => ({ kind: 'flow', id: flow.id }), (v, from) => setFlowText(from.id, 'name', v)),
    label('COLOR'),
    swatches,
    label('DESCRIPTION'),
    textArea('description', flow.description, 'Edit flow', (v) => setFlowText(flow.id, 'description', v)),
    label('STEPS'),
    ...storyRows(flow),
    button('Delete flow', 'delete', () => removeFlow(flow.id)),
  ];
}

/**
 * The flow's story at a glance: one row per step in label order (label,
 * block, calls, action, note); a click selects the step.
 */
function storyRows(flow) {
  const labels = flowLabels(flow);
  if (labels.size === 0) return [note('No steps yet. Click a block, then press Step (S); each next step follows the selected one.')];
  const byId = new Map(flow.steps.map((s) => [s.id, s]));
  return [...labels].map(([id, stepLabel]) => {
    const step = byId.get(id);
    const calls = step.calls.map((c) => flowCallLabel(c) ?? '?').join(', ');
    return el('div', {
      className: 'story', 'data-key': `story:${id}`, title: 'Select this step',
      on: { click: () => select('step', id) },
    },
    el('span', { className: 'story-label', style: `background: ${flow.color}` }, stepLabel),
    el('div', { className: 'story-text' },
      el('div', { className: 'story-head' }, findBlock(step.blockId)?.name ?? '?', calls ? el('span', { className: 'story-calls' }, ` ${calls}`) : null),
      step.action ? el('div', {}, step.action) : null,
      step.notes ? el('div', { className: 'story-note' }, step.notes) : null));
  });
}

/** The AFTER choice of a step: none, or any other step of its flow in label order. */
function afterSelect(flow, step, labels) {
  const byId = new Map(flow.steps.map((s) => [s.id, s]));
  const options = [option('', '— none: starts the flow —', !step.fromId || !byId.has(step.fromId))];
  for (const [id, stepLabel] of labels) {
    if (id === step.id) continue;
    options.push(option(id, `${stepLabel} · ${findBlock(byId.get(id).blockId)?.name ?? '?'}`, id === step.fromId));
  }
  return el('select', {
    'data-key': 'after', on: { change: choice((e) => setStepFrom(flow.id, step.id, e.target.value || null)) },
  }, options);
}

// ---- a step of the active flow ----

function stepPanel(flow, step) {
  const labels = flowLabels(flow);
  const stepLabel = labels.get(step.id) ?? '?';
  const block = findBlock(step.blockId);
  const parts = [heading(`Step ${stepLabel} — ${block?.name ?? '?'}`, true), label('AFTER'), afterSelect(flow, step, labels), label('CALLS')];

  const groups = stepCallGroups(step, step.blockId);
  if (groups.length === 0) parts.push(note('This block implements no capabilities.'));
  for (const { cap, entries } of groups) {
    parts.push(line(cap.name));
    for (const entry of entries) {
      parts.push(checkRow(`call:${entry.capabilityId}:${entry.method ?? ''}`, entry.label, entryTicked(step, entry), (on) => {
        setStepCalls(flow.id, step.id, rebuildStepCalls(step, groups, entry, on));
      }));
    }
  }

  const broken = brokenCalls(step);
  if (broken.length > 0) {
    parts.push(label('BROKEN CALLS'));
    for (const call of broken) {
      parts.push(el('div', { className: 'row broken' },
        el('span', { style: 'flex: 1 1 auto' }, brokenCallText(call)),
        removeButton(() => {
          setStepCalls(flow.id, step.id, step.calls.filter((c) => c !== call));
        })));
    }
  }

  parts.push(
    label('ACTION'),
    textField('action', step.action, 'Edit action', (v) => setStepAction(flow.id, step.id, v)),
    label('NOTES'),
    textArea('notes', step.notes, 'Edit notes', (v) => setStepNotes(flow.id, step.id, v)),
    button('Delete step', 'delete', () => removeStep(flow.id, step.id)),
  );
  return parts;
}

function readOnlyPanel(node) {
  return [heading(node.name, true), note('Architecture is read-only in Flow mode. Switch to Arch to edit.')];
}

// ---- bucket, block, capability (arch mode) ----

const NAME_LABEL = { package: 'BUCKET NAME', block: 'BLOCK NAME', capability: 'CAPABILITY NAME' };
const MIDDLE = { package: bucketParts, block: blockParts, capability: capabilityParts };

/**
 * The node whose panel shows: {kind, id}. The listeners of a node panel's
 * parts act on it, since a part is taken again by the next node's panel
 * when it shows the same (see reuse).
 */
let subject = { kind: null, id: null };

const reusedLabel = (text) => reuse(`label\u0002${text}`, () => label(text));
const reusedLine = (text, i) => reuse(`line\u0002${i}\u0002${text}`, () => line(text));
/** A reused text field or area: `build()` when none shows `value`; the typing it holds goes back to `value`. */
const reusedText = (key, value, build) => reuse(`${key}\u0002${value}`, build, (field) => syncValue(field, value ?? ''));

function syncValue(field, value) {
  if (field.value !== value) field.value = value;
}

const nodeSubject = () => ({ ...subject });

function nodePanel(kind, node) {
  subject = { kind, id: node.id };
  return [
    reuse('heading', () => heading('Inspector')),
    ...cardProblemLines(node),
    ...cardChangeParts(node),
    reusedLabel(NAME_LABEL[kind]),
    kind === 'package'
      ? reusedText('bucket-name', node.name, () => nameField(node.name, 'Rename', nodeSubject, (v, from) => renameNode(from.kind, from.id, v)))
      // WHY: each keystroke rewrites the uses from the texts as they were when
      // the field was entered, so half-typed names leave no trace in them
      // (nor does a name another node holds: see rewriteNameUses).
      : reusedText('name', node.name, () => nameField(node.name, 'Rename', nodeSubject, (v, from) => {
        renameNode(from.kind, from.id, v);
        rewriteNameUses(from.name, v, from.uses);
      }, nameUses)),
    ...MIDDLE[kind](node),
    reusedLabel('DESCRIPTION'),
    reusedText('description', node.description,
      () => textArea('description', node.description, 'Edit description', (v) => setNodeText(subject.kind, subject.id, 'description', v))),
    reusedLabel('NOTES'),
    reusedText('notes', node.notes,
      () => textArea('notes', node.notes, 'Edit notes', (v) => setNodeText(subject.kind, subject.id, 'notes', v))),
    ...extraParts(node),
    ...keptAsWrittenParts(node),
    reuse('delete', () => button('Delete', 'delete', () => removeNode(subject.kind, subject.id))),
  ];
}

// The keys of the file the editor does not use: shown as the file has them
// (written back unchanged), so that they are not invisible.
function extraParts(node) {
  const extras = node.extras instanceof Map ? [...node.extras] : [];
  if (!extras.length) return [];
  return [reusedLabel('OTHER KEYS'), ...extras.map(([key, value], i) => reusedLine(`${key}: ${value}`, `extra${i}`))];
}

// What the file said that the reader could not use, or names that named
// nothing: kept and written back as written until mended or removed here.
function keptAsWrittenParts(node) {
  const lines = keptAsWritten(node);
  if (!lines.length) return [];
  return [
    reusedLabel('KEPT AS WRITTEN'),
    ...lines.map((text, i) => reusedLine(text, `kept${i}`)),
    reuse(`drop-kept\u0002${lines.join('\n')}`, () => button('Remove kept lines', 'drop-kept', () => dropKept(subject.kind, subject.id),
      'Remove these lines from the design; the next save writes the file without them')),
  ];
}

function bucketParts(pkg) {
  const parts = [label('COLOR'), swatchRow(PKG_COLORS, pkg.color, (color) => setPackageColor(pkg.id, color)), label('MEMBERS')];
  const members = packageMembers(pkg.id);
  if (members.length === 0) parts.push(note('No members. New nodes join the selected bucket.'));
  for (const m of members) parts.push(line(`${m.kind === 'block' ? '▪' : '◇'} ${m.record.name}`));

  const deps = packageDepEdges().filter((d) => d.from === pkg.id);
  if (deps.length > 0) {
    parts.push(label('DEPENDS ON'));
    for (const d of deps) {
      const text = `→ ${findPackage(d.to)?.name ?? '?'}${d.circular ? '  ⚠ circular' : ''}`;
      const dep = line(text);
      dep.title = d.reasons.join('\n');
      if (d.circular) dep.style.color = 'var(--error)';
      parts.push(dep);
    }
  }
  return parts;
}

const subjectBlock = () => findBlock(subject.id);

function blockParts(block) {
  const parent = parentOf(block);
  const parts = [
    reusedLabel('BUCKET'),
    reusedBucketSelect(block),
    reusedLabel('EXTENDS'),
    reuse(`extends\u0002${parent?.id}\u0002${parent?.name}`, () => lazySelect(
      'extends',
      (e) => setParent(subject.id, e.target.value || null),
      extendsOptions(block, parent, true),
      () => extendsOptions(subjectBlock(), parentOf(subjectBlock()), false),
    )),
    reusedLabel('IMPLEMENTS'),
  ];

  if (state.capabilities.length === 0) parts.push(reuse('no-caps', () => note('No capabilities yet.')));
  const ownCaps = new Set(derivedImplementations().get(block.id) ?? []);
  const capsShown = state.capabilities.map((c) => `${c.id}\u0000${c.name}`).join('\u0001');
  // WHY: the ticks are put in, not named: every block's list shows the same rows.
  const tick = (row, cap) => { row.firstChild.checked = ownCaps.has(cap.id); };
  // Rows built later, as the list scrolls into view, tick for the block shown then.
  const implemented = (capId) => (derivedImplementations().get(subject.id) ?? []).includes(capId);
  parts.push(...reuse(`impl\u0002${capsShown}`, () => lazyRows(state.capabilities, (cap) => checkRow(`impl:${cap.id}`, cap.name,
    implemented(cap.id), (on) => {
      if (on) addImpl(subject.id, cap.id);
      else removeImpl(subject.id, cap.id);
    })), (rows) => rows.eachBuilt(tick)).nodes());

  parts.push(reusedLabel('OWN PROPS'));
  const rows = [];
  block.props.forEach((prop, i) => {
    const like = `prop\u0002${prop.type}`;
    rows.push({ what: `${like}\u0002${i}`, like, build: () => propRow(prop, i), place: (row) => row.place(i, prop) });
    if (REF_TYPES.has(prop.type)) {
      const target = propRefTarget(prop);
      const refLike = `prop-ref\u0002${prop.type}\u0002${prop.elem}\u0002${refPickValue(prop)}\u0002${target?.name}\u0002${target === block}`;
      rows.push({ what: `${refLike}\u0002${i}`, like: refLike, build: () => refPickerRow(block, prop, i), place: (row) => row.place(i) });
    }
  });
  parts.push(...reusedPlaced(rows));
  parts.push(reuse('add-prop', () => button('+ prop', 'add-btn', () => addPropRow())));

  const inherited = resolveProps(block.id).filter((r) => r.owner !== block.id);
  if (inherited.length > 0) {
    parts.push(reusedLabel('INHERITED'));
    inherited.forEach((r, i) => {
      parts.push(reusedLine(`${r.name}: ${propTypeLabel(r)}  ← ${findBlock(r.owner)?.name ?? '?'}`, i));
    });
  }
  return parts;
}

/** The block `block` extends, or null (when it names none or itself). */
function parentOf(block) {
  const parent = findBlock(block.parentId);
  return parent && parent !== block ? parent : null;
}

/** "— none —" and every other block; with `chosenOnly`, just the entry `parent` that is chosen. */
function extendsOptions(block, parent, chosenOnly) {
  const others = chosenOnly ? (parent ? [parent] : []) : state.blocks.filter((b) => b !== block);
  return [option('', '— none —', !parent), ...others.map((b) => option(b.id, b.name, b === parent))];
}

let propRowTemplate = null;

/**
 * A prop row: name field, type select and remove button.
 * WHY: cloned from one template, as the check rows are; building each
 * field, select and option piece by piece was most of a block panel's
 * script time.
 */
function propRow(prop, index) {
  propRowTemplate ??= el('div', { className: 'row' },
    el('input', { type: 'text', placeholder: 'name', spellcheck: false }),
    el('select', {}, PROP_TYPES.map((t) => option(t, t, false))),
    el('button', { type: 'button', className: '', title: 'remove' }, '×'));
  const row = propRowTemplate.cloneNode(true);
  const [name, type, remove] = row.children;
  // WHY: a prop name the file cannot read back (one holding ":") is
  // refused when the field is left, as a node's name is (see nameField).
  const on = typing('Rename prop', (v, from) => renameProp(from.blockId, from.index, v),
    (was) => ({ blockId: subject.id, index, name: was }),
    (field, from) => {
      const refusal = field.value !== from.name ? nameRefusal('prop', field.value) : null;
      if (!refusal) return;
      refuseField(field);
      hooks.toast(refusal);
      renameProp(from.blockId, from.index, from.name);
      field.value = from.name;
    });
  name.addEventListener('focus', on.focus);
  name.addEventListener('input', on.input);
  name.addEventListener('blur', on.blur);
  // WHY: a type read from a file that is none of the six (list<int>) is
  // shown as itself rather than as "string", which it is not.
  if (!PROP_TYPES.includes(prop.type)) type.append(option(prop.type, prop.type, true));
  type.addEventListener('change', choice((e) => {
    setPropType(subject.id, index, e.target.value);
    focusRowSelect(index);
  }));
  remove.addEventListener('click', () => removeProp(subject.id, index));
  /** Makes the row the one of the prop at `at`, showing `shownProp`'s name and type. */
  row.place = (at, shownProp) => {
    index = at;
    name.dataset.key = `prop-name:${at}`;
    type.dataset.key = `prop-type:${at}`;
    syncValue(name, shownProp.name ?? '');
    syncValue(type, shownProp.type);
  };
  row.place(index, prop);
  return row;
}

function refPickerRow(block, prop, index) {
  const value = refPickValue(prop);
  const emptyText = prop.type === 'struct' ? '— pick block —' : '— plain —';
  const allOptions = () => {
    const list = [option('', emptyText, value === '')];
    if (prop.type !== 'struct') {
      for (const t of ['string', 'number', 'bool']) list.push(option(`native:${t}`, t, value === `native:${t}`));
    }
    const shownBlock = subjectBlock();
    for (const b of state.blocks) if (b !== shownBlock) list.push(option(b.id, b.name, value === b.id));
    for (const c of state.capabilities) list.push(option(`cap:${c.id}`, `◇ ${c.name}`, value === `cap:${c.id}`));
    return list;
  };
  // Until opened, the picker holds the empty entry and the chosen one.
  const chosen = [option('', emptyText, value === '')];
  if (NATIVE_TYPES.has(prop.elem) && prop.type !== 'struct') chosen.push(option(value, prop.elem, true));
  else if (value) {
    const target = propRefTarget(prop);
    if (target && target !== block) chosen.push(option(value, prop.refKind === 'capability' ? `◇ ${target.name}` : target.name, true));
  }
  const picker = lazySelect(
    `prop-ref:${index}`,
    (e) => setPropTarget(subject.id, index, refPickTarget(e.target.value)),
    chosen,
    allOptions,
  );
  const row = el('div', { className: 'row sub' }, el('span', {}, '↳ of'), picker);
  /** Makes the row the picker of the prop at `at`. */
  row.place = (at) => {
    index = at;
    picker.dataset.key = `prop-ref:${at}`;
  };
  return row;
}

function capabilityParts(cap) {
  const parts = [reusedLabel('BUCKET'), reusedBucketSelect(cap), reusedLabel('METHODS')];
  cap.methods.forEach((sig, i) => {
    parts.push(el('div', { className: 'row' },
      textField(`method:${i}`, sig, 'Edit method', (v) => setMethod(cap.id, i, v), 'draw(): void'),
      removeButton(() => removeMethod(cap.id, i))));
  });
  parts.push(button('+ method', 'add-btn', () => addMethodRow()));
  return parts;
}

/** Starts following the notices that change what the panel shows. */
/** The field a heading label names: the first field after it, before the next label; or null. */
function fieldOfLabel(label) {
  for (let next = label.nextElementSibling; next && next.tagName !== 'LABEL'; next = next.nextElementSibling) {
    const field = next.matches('input, textarea, select') ? next : next.querySelector('input, textarea, select');
    if (field) return field;
  }
  return null;
}

/**
 * A click on a panel's label (NAME, DESCRIPTION, …) gives its field the focus.
 * WHY: with the focus left on the page, the word typed next ran the letter
 * commands ("Circle" made a capability "ircle").
 */
function onLabelClick(e) {
  const label = e.target instanceof Element ? e.target.closest('label') : null;
  if (!label || label.querySelector('input, textarea, select')) return;
  const field = fieldOfLabel(label);
  if (!field) return;
  field.focus();
}

export function initInspector() {
  inspectorBody()?.addEventListener('click', onLabelClick);
  addView('inspector', (n) => n.type === 'document' || n.what !== 'search' && n.what !== 'collapsed',
    (notices) => { if (concernsInspector(notices)) renderInspector(); });
}

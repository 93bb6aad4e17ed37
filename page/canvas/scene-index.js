// Where each thing of the scene lies: the box of every card and edge, in
// drawing order, kept across edits so that cached tiles ask only about what can
// reach them; and what each edit damaged: the world rectangles whose pixels
// may differ since (the boxes of changed cards and of edges that came, went
// or moved with their cards), so that cached tiles redraw only those.
// WHY: drawing a tile tested every card and edge of the design against it,
// working out both ends' rectangles and border points each time; and after
// an edit every tile was drawn again, though the edit changed one card.

import {
  state, ui, derivedEdgeLists, derivedStamp, derivedChangesSince, derivedCollapseView,
} from '../model/index.js';
import { recordRect, cardRecord } from './geometry.js';
import { edgeEnds } from './edges.js';
import { CONFLICT_BADGE_R } from './conflict-marks.js';

// How far outside its rectangle a card draws: the search ring (3 out, 2.5
// wide) all round, the connect handle (a disc of 6 on the right edge), the
// conflict badge (a disc with a border of 1.5 on the top right corner). It
// cuts its name, bucket tag and rows to its own width.
const BADGE_REACH = CONFLICT_BADGE_R + 1;
const TOP_REACH = Math.max(6, BADGE_REACH);
const SIDE_REACH = 6;
const RIGHT_REACH = Math.max(8, BADGE_REACH);
/** How far an edge's head or its "⚠ circular" label reaches past its ends. */
const EDGE_MARGIN = 90;
// What an edge damages: a band along its line (half the widest line), its
// head around its end, and a circular dependency's label beside its middle.
/** How far from its line an edge's stroke reaches, in world units. */
export const LINE_REACH = 2;
const HEAD_REACH = 12;
const LABEL_BOX = { left: 4, top: -16, right: 100, bottom: 2 };

/** Fields per item: cards {left, top, right, bottom, x, y, h}, edges {left, top, right, bottom, ax, ay, bx, by}. */
const CARD_STRIDE = 7;
const EDGE_STRIDE = 8;
/** Updates whose damage is kept for tiles that catch up later. */
const LOG_LENGTH = 16;

let scene = null;

/** @type {[string, string, () => object[]][]} */
const CARD_GROUPS = [['buckets', 'package', () => state.packages], ['blocks', 'block', () => state.blocks],
  ['capabilities', 'capability', () => state.capabilities]];

/**
 * The boxes of the current scene (call inside withFrameRects):
 * {packageDeps, buckets, arch, blocks, capabilities}, each {items, box,
 * stride}: items as the frame draws them, box a Float64Array whose first
 * four fields per item are left, top, right, bottom, or NaN for an item that
 * is not drawn at all.
 */
export function sceneIndex() {
  sync();
  return scene.index;
}

/** A number that changes with every update of the index (call inside withFrameRects). */
export function sceneVersion() {
  sync();
  return scene.version;
}

/** Damage with nothing in it. */
export const noDamage = () => ({ under: [], cards: [], lines: [] });

/**
 * Where pixels may have changed since the index's `version`, in world units:
 * {under, cards, lines}, flat lists; `cards` the boxes [left, top, right,
 * bottom, …] of block and capability cards; `under` the boxes of what is
 * drawn beneath them (buckets, edge heads and labels); `lines` the edges'
 * lines [ax, ay, bx, by, …], each reaching LINE_REACH to either side. Null
 * when everything may have (or that is too long ago). Call inside
 * withFrameRects.
 */
export function sceneDamageSince(version) {
  sync();
  const out = noDamage();
  if (version === scene.version) return out;
  const first = scene.version - scene.log.length + 1;
  if (!(version >= first - 1 && version < scene.version)) return null;
  for (let i = version - first + 1; i < scene.log.length; i++) {
    const d = scene.log[i];
    if (!d) return null;
    for (const key of ['under', 'cards', 'lines']) for (const v of d[key]) out[key].push(v);
  }
  return out;
}

/** Whether a damage holds anything. */
export const isDamaged = (d) => d.under.length + d.cards.length + d.lines.length > 0;

/** The box [left, top, right, bottom] of a card in the index now, or null (call inside withFrameRects). */
export function cardBoxNow(kind, rec) {
  sync();
  const group = CARD_GROUPS.find((g) => g[1] === kind);
  const g = group && scene.index[group[0]];
  const i = g?.pos.get(rec);
  if (i === undefined) return null;
  const b = g.box;
  return [b[i * CARD_STRIDE], b[i * CARD_STRIDE + 1], b[i * CARD_STRIDE + 2], b[i * CARD_STRIDE + 3]];
}

/** Calls fn(item, i) for each item of the group whose box meets the world rectangle vis, in order. */
export function eachMeeting(g, vis, fn) {
  const { items, box, stride } = g;
  const { left, top, right, bottom } = vis;
  for (let i = 0, k = 0; i < items.length; i++, k += stride) {
    // WHY: written so that a NaN box (an item not drawn) fails every test.
    if (!(box[k] <= right && box[k + 2] >= left && box[k + 1] <= bottom && box[k + 3] >= top)) continue;
    fn(items[i], i);
  }
}

// ---- keeping the index ----

function viewKey() {
  return `${ui.mode}|${[...ui.collapsed].join(',')}`;
}

function sync() {
  const stamp = derivedStamp();
  const key = viewKey();
  if (scene && scene.stamp === stamp && scene.viewKey === key) return;
  const changes = scene && scene.viewKey === key ? derivedChangesSince(scene.stamp) : null;
  // WHY: in the focus view what an edit changes may ghost or hide cards far
  // from it; everything is drawn again then.
  const damage = changes && !(changes.derived && derivedCollapseView().active) ? update(changes) : null;
  if (!damage) rebuild();
  scene.stamp = stamp;
  scene.viewKey = key;
  if (damage === null || isDamaged(damage)) {
    scene.version += 1;
    scene.log.push(damage);
    if (scene.log.length > LOG_LENGTH) scene.log.shift();
  }
}

function rebuild() {
  if (scene) for (const g of Object.values(scene.index)) spareBoxes.push(g.box);
  const lists = derivedEdgeLists();
  scene = { ...(scene ?? { version: 0, log: [] }), lists, index: buildIndex(lists, boxArray) };
}

/** The index of the scene built afresh, beside the current one (call inside withFrameRects; for tests). */
export function sceneIndexAfresh() {
  return buildIndex(derivedEdgeLists(), (n) => new Float64Array(n));
}

function buildIndex(lists, array) {
  const index = {};
  for (const [name, kind, list] of CARD_GROUPS) index[name] = cardGroup(kind, list().slice(), array);
  index.packageDeps = edgeGroup(lists.packageDeps, null, array);
  index.arch = edgeGroup(lists.arch, lists.archEnds, array);
  return index;
}

/** The group of the cards `items`, its boxes in `array(n)`. */
function cardGroup(kind, items, array) {
  const box = array(items.length * CARD_STRIDE);
  const pos = new Map();
  for (let i = 0; i < items.length; i++) {
    cardBox(kind, items[i], box, i * CARD_STRIDE);
    pos.set(items[i], i);
  }
  return { kind, items, box, stride: CARD_STRIDE, pos };
}

/** Writes the box and rectangle of card `node` into `out` at `at`. */
function cardBox(kind, node, out, at) {
  const r = recordRect(kind, node);
  out[at] = r.x - SIDE_REACH;
  out[at + 1] = r.y - TOP_REACH;
  out[at + 2] = r.x + r.w + RIGHT_REACH;
  out[at + 3] = r.y + r.h + SIDE_REACH;
  out[at + 4] = r.x;
  out[at + 5] = r.y;
  out[at + 6] = r.h;
}

/** Bucket dependencies (`ends` null: their ends are buckets by id) or architecture edges, their boxes in `array(n)`. */
function edgeGroup(items, ends, array) {
  const box = array(items.length * EDGE_STRIDE);
  for (let i = 0; i < items.length; i++) edgeBox(items[i], ends, i, box, i * EDGE_STRIDE);
  return { items, ends, box, stride: EDGE_STRIDE };
}

function edgeBox(e, ends, i, out, at) {
  let ra;
  let rb;
  if (ends) {
    ra = recordRect(e.aKind, ends[2 * i]);
    rb = recordRect(e.bKind, ends[2 * i + 1]);
  } else {
    const a = cardRecord('package', e.from);
    const b = cardRecord('package', e.to);
    if (!a || !b) {
      out.fill(NaN, at, at + EDGE_STRIDE);
      return;
    }
    ra = recordRect('package', a);
    rb = recordRect('package', b);
  }
  const { a, b } = edgeEnds(ra, rb);
  const m = EDGE_MARGIN;
  out[at] = Math.min(a.x, b.x) - m;
  out[at + 1] = Math.min(a.y, b.y) - m;
  out[at + 2] = Math.max(a.x, b.x) + m;
  out[at + 3] = Math.max(a.y, b.y) + m;
  out[at + 4] = a.x;
  out[at + 5] = a.y;
  out[at + 6] = b.x;
  out[at + 7] = b.y;
}

// ---- one update ----

/**
 * Brings the index in line with the derived results after `changes` (see
 * derivedChangesSince) and answers the damage, as sceneDamageSince gives it.
 */
function update(changes) {
  const damage = noDamage();
  const { index } = scene;
  const looks = new Set(changes.cards);
  for (const rec of changes.added) looks.add(rec);
  for (const rec of changes.removed) looks.add(rec);
  // Cards whose rectangle changed: the edges at them move.
  const moved = new Set();
  const recs = [...new Set([...looks, ...changes.moved])];

  for (const [name, kind, list] of CARD_GROUPS) {
    const old = index[name];
    const now = list();
    // The boxes of the touched cards before, read before the group changes.
    const before = recs.map((rec) => {
      const was = old.pos.get(rec);
      return was === undefined ? null : old.box.slice(was * CARD_STRIDE, (was + 1) * CARD_STRIDE);
    });
    const g = reshapeCards(old, now);
    index[name] = g;
    const layer = kind === 'package' ? damage.under : damage.cards;
    recs.forEach((rec, k) => {
      const was = before[k];
      const at = g.pos.get(rec);
      if (!was && at === undefined) return;
      if (at !== undefined) cardBox(kind, rec, g.box, at * CARD_STRIDE);
      if (was) pushBox(layer, was, 0);
      if (at !== undefined) pushBox(layer, g.box, at * CARD_STRIDE);
      if (!was || at === undefined || [4, 5, 6].some((f) => was[f] !== g.box[at * CARD_STRIDE + f])) moved.add(rec);
    });
  }

  const lists = derivedEdgeLists();
  index.arch = updateEdges(index.arch, lists.arch, lists.archEnds, among([...changes.edgesRemoved]), among([...changes.edgesAdded]), moved, damage);
  const depEnds = new Set();
  for (const rec of moved) if (rec.id !== undefined && index.buckets.pos.has(rec)) depEnds.add(rec);
  index.packageDeps = updateEdges(index.packageDeps, lists.packageDeps, null, undefined, undefined, depEnds, damage);
  scene.lists = lists;
  return damage;
}

/**
 * The part of a list that changed: old.slice(start, oldEnd) became
 * now.slice(start, newEnd); before and after it both lists hold the same
 * items.
 * WHY: an edit adds or takes away a few cards or edges at one place of lists
 * of tens of thousands; everything outside that place is kept as it is.
 */
function changedPart(old, now) {
  const n = Math.min(old.length, now.length);
  let start = 0;
  while (start < n && old[start] === now[start]) start++;
  let oldEnd = old.length;
  let newEnd = now.length;
  while (oldEnd > start && newEnd > start && old[oldEnd - 1] === now[newEnd - 1]) {
    oldEnd--;
    newEnd--;
  }
  return { start, oldEnd, newEnd };
}

/**
 * The box array of a group whose `oldLength` items became `newLength`
 * around the changed part `part`: the fields of the items before it stay,
 * those after it move along; the changed part's fields are left to fill.
 * Takes over the memory of `box` where it has room.
 */
function reshapeBoxes(box, stride, part, oldLength, newLength) {
  const tail = (oldLength - part.oldEnd) * stride;
  const need = newLength * stride;
  if (box.buffer.byteLength >= need * 8) {
    new Float64Array(box.buffer).copyWithin(part.newEnd * stride, part.oldEnd * stride, part.oldEnd * stride + tail);
    return new Float64Array(box.buffer, 0, need);
  }
  const out = boxArray(need);
  out.set(box.subarray(0, part.start * stride));
  out.set(box.subarray(part.oldEnd * stride, part.oldEnd * stride + tail), part.newEnd * stride);
  spareBoxes.push(box);
  return out;
}

/**
 * The card group `g` brought to the list `now`; cards that stay keep their
 * boxes (the caller works out again those that changed).
 */
function reshapeCards(g, now) {
  const part = changedPart(g.items, now);
  if (part.start === now.length && part.start === g.items.length) return g;
  const S = CARD_STRIDE;
  const was = g.box.slice(part.start * S, part.oldEnd * S);
  const wasAt = new Map();
  for (let j = part.start; j < part.oldEnd; j++) wasAt.set(g.items[j], j - part.start);
  const box = reshapeBoxes(g.box, S, part, g.items.length, now.length);
  const { pos } = g;
  for (let j = part.start; j < part.oldEnd; j++) pos.delete(g.items[j]);
  const shift = part.newEnd - part.oldEnd;
  for (let i = part.start; i < (shift === 0 ? part.newEnd : now.length); i++) pos.set(now[i], i);
  for (let i = part.start; i < part.newEnd; i++) {
    const j = wasAt.get(now[i]);
    if (j !== undefined) copyItem(was, j * S, box, i * S, S);
    else cardBox(g.kind, now[i], box, i * S);
  }
  return { kind: g.kind, items: now.slice(), box, stride: S, pos };
}

/**
 * The edge group for `items` (with `ends`, or buckets by id when null), from
 * the old group `old`: edges kept take their old boxes unless an end card is
 * in `moved`; `removed` and `added` test whether an edge went or came
 * (undefined: found by comparing the lists); every edge that came, went or
 * changed goes into `damage`.
 */
function updateEdges(old, items, ends, removed, added, moved, damage) {
  // Bucket dependencies name their ends by id.
  const isMoved = among(ends ? [...moved] : [...moved].map((rec) => rec.id));
  const touches = (group, i) => {
    if (moved.size === 0) return false;
    if (group.ends) return isMoved(group.ends[2 * i]) || isMoved(group.ends[2 * i + 1]);
    const e = group.items[i];
    return isMoved(e.from) || isMoved(e.to);
  };
  const S = EDGE_STRIDE;
  if (items === old.items && ends === old.ends) {
    if (moved.size === 0) return old;
    for (let i = 0; i < items.length; i++) {
      if (!touches(old, i)) continue;
      edgeDamage(damage, old.box, i * S, isCircular(items[i]));
      edgeBox(items[i], ends, i, old.box, i * S);
      edgeDamage(damage, old.box, i * S, isCircular(items[i]));
    }
    return old;
  }
  if (!removed) ({ removed, added } = comingAndGoing(old.items, items));
  // The edges that went or move, at their old places.
  for (let j = 0; j < old.items.length; j++) {
    if (removed(old.items[j]) || touches(old, j)) edgeDamage(damage, old.box, j * S, isCircular(old.items[j]));
  }
  const g = { items, ends, box: boxArray(items.length * S), stride: S };
  // Kept edges keep their order, so the old list is walked alongside.
  let j = 0;
  for (let i = 0; i < items.length; i++) {
    const e = items[i];
    while (j < old.items.length && old.items[j] !== e && removed(old.items[j])) j++;
    const at = i * S;
    if (j < old.items.length && old.items[j] === e && !added(e)) {
      j++;
      if (!touches(g, i)) {
        copyItem(old.box, (j - 1) * S, g.box, at, S);
        continue;
      }
    }
    // Came, moved with a card, or out of step with the old list: drawn again where it is now.
    edgeBox(e, ends, i, g.box, at);
    edgeDamage(damage, g.box, at, isCircular(e));
  }
  spareBoxes.push(old.box);
  return g;
}

/** Tests of which items of `old` went and which of `now` came, from the part of the lists that changed. */
function comingAndGoing(old, now) {
  const { start, oldEnd, newEnd } = changedPart(old, now);
  const was = old.slice(start, oldEnd);
  const is = now.slice(start, newEnd);
  const wasSet = new Set(was);
  const isSet = new Set(is);
  return { removed: among(was.filter((x) => !isSet.has(x))), added: among(is.filter((x) => !wasSet.has(x))) };
}

const isCircular = (e) => e.circular === true;

/**
 * A test of whether a value is one of `values`.
 * WHY: asked for each of tens of thousands of edges after an edit that moved
 * a card or two, comparing with those few beats a lookup in a set.
 */
function among(values) {
  if (values.length === 0) return () => false;
  if (values.length === 1) {
    const [a] = values;
    return (v) => v === a;
  }
  if (values.length <= 4) return (v) => values.includes(v);
  const set = new Set(values);
  return (v) => set.has(v);
}

// Box arrays of groups that were replaced, to hold the next ones.
// WHY: a new array of a few megabytes after every edit of a large design
// costs its first writes page by page, measured at tens of milliseconds;
// memory written before is reused at no such cost.
let spareBoxes = [];
const SPARE_BOXES = 8;

/** A box array of n fields (their values unset), on spare memory where some is large enough. */
function boxArray(n) {
  const at = spareBoxes.findIndex((b) => b.buffer.byteLength >= n * 8);
  if (at >= 0) {
    const [b] = spareBoxes.splice(at, 1);
    return new Float64Array(b.buffer, 0, n);
  }
  if (spareBoxes.length > SPARE_BOXES) spareBoxes = spareBoxes.slice(-SPARE_BOXES);
  // Room to grow by a tenth before a larger array is needed.
  return new Float64Array(new ArrayBuffer(Math.ceil(n * 1.1) * 8), 0, n);
}

/**
 * Copies one item's fields of a box array into another.
 * WHY: a subarray per item, over tens of thousands of edges, cost more than
 * the update's real work.
 */
function copyItem(from, at, to, toAt, stride) {
  for (let f = 0; f < stride; f++) to[toAt + f] = from[at + f];
}

function pushBox(out, box, at) {
  if (Number.isNaN(box[at])) return;
  out.push(box[at], box[at + 1], box[at + 2], box[at + 3]);
}

/** The damage (see sceneDamageSince) of the edge whose ends are stored at `at`: its line, its head, its label. */
function edgeDamage(damage, box, at, circular) {
  const ax = box[at + 4];
  const ay = box[at + 5];
  const bx = box[at + 6];
  const by = box[at + 7];
  if (Number.isNaN(ax)) return;
  damage.lines.push(ax, ay, bx, by);
  damage.under.push(bx - HEAD_REACH, by - HEAD_REACH, bx + HEAD_REACH, by + HEAD_REACH);
  if (circular) {
    const mx = (ax + bx) / 2;
    const my = (ay + by) / 2;
    damage.under.push(mx + LABEL_BOX.left, my + LABEL_BOX.top, mx + LABEL_BOX.right, my + LABEL_BOX.bottom);
  }
}

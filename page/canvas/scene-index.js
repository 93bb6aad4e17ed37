// Where each thing of the scene lies: the box of every card and edge, in
// drawing order, kept across edits so that kept tiles ask only about what can
// reach them; and what each edit damaged: the world rectangles whose pixels
// may differ since (the boxes of changed cards and of edges that came, went
// or moved with their cards), so that kept tiles redraw only those.
// WHY: drawing a tile tested every card and edge of the design against it,
// working out both ends' rectangles and border points each time; and after
// an edit every tile was drawn again, though the edit changed one card.

import {
  state, ui, keptEdgeLists, keptStamp, keptChangesSince, keptCollapseView,
} from '../model/index.js';
import { recordRect, cardRecord } from './geometry.js';
import { edgeEnds } from './edges.js';

// How far outside its rectangle a card draws: the search ring (3 out, 2.5
// wide) all round, the connect handle (a disc of 6 on the right edge). It
// cuts its name, bucket tag and rows to its own width.
const RING_REACH = 6;
const HANDLE_REACH = 8;
/** How far an edge's head or its "⚠ circular" label reaches past its ends. */
const EDGE_MARGIN = 90;
// What an edge damages: a band along its line (half the widest line: the
// damage's `reach`), its head around its end, and a circular dependency's
// label beside its middle.
/** How far from its line an edge's stroke reaches, in world units. */
export const LINE_REACH = 2;
const HEAD_REACH = 12;
const LABEL_BOX = { left: 4, top: -16, right: 100, bottom: 2 };

/** Fields per item: cards {left, top, right, bottom, x, y, h}, edges {left, top, right, bottom, ax, ay, bx, by}. */
const CARD_STRIDE = 7;
const EDGE_STRIDE = 8;
/** Updates whose damage is kept for tiles that catch up later. */
const LOG_LENGTH = 16;

let kept = null;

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
  return kept.index;
}

/** A number that changes with every update of the index (call inside withFrameRects). */
export function sceneVersion() {
  sync();
  return kept.version;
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
  if (version === kept.version) return out;
  const first = kept.version - kept.log.length + 1;
  if (!(version >= first - 1 && version < kept.version)) return null;
  for (let i = version - first + 1; i < kept.log.length; i++) {
    const d = kept.log[i];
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
  const g = group && kept.index[group[0]];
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
  const stamp = keptStamp();
  const key = viewKey();
  if (kept && kept.stamp === stamp && kept.viewKey === key) return;
  const changes = kept && kept.viewKey === key ? keptChangesSince(kept.stamp) : null;
  // WHY: in the focus view what an edit changes may ghost or hide cards far
  // from it; everything is drawn again then.
  const damage = changes && !(changes.derived && keptCollapseView().active) ? update(changes) : null;
  if (!damage) rebuild();
  kept.stamp = stamp;
  kept.viewKey = key;
  if (damage === null || isDamaged(damage)) {
    kept.version += 1;
    kept.log.push(damage);
    if (kept.log.length > LOG_LENGTH) kept.log.shift();
  }
}

function rebuild() {
  if (kept) for (const g of Object.values(kept.index)) spareBoxes.push(g.box);
  const lists = keptEdgeLists();
  const index = {};
  for (const [name, kind, list] of CARD_GROUPS) index[name] = cardGroup(kind, list().slice());
  index.packageDeps = edgeGroup(lists.packageDeps, null);
  index.arch = edgeGroup(lists.arch, lists.archEnds);
  kept = { ...(kept ?? { version: 0, log: [] }), lists, index };
}

/** The group of the cards `items`; `reuse(rec, box, at)`, when given, may fill a box and answer true. */
function cardGroup(kind, items, reuse = null) {
  const box = boxArray(items.length * CARD_STRIDE);
  const pos = new Map();
  for (let i = 0; i < items.length; i++) {
    if (!reuse?.(items[i], box, i * CARD_STRIDE)) cardBox(kind, items[i], box, i * CARD_STRIDE);
    pos.set(items[i], i);
  }
  return { kind, items, box, stride: CARD_STRIDE, pos };
}

/** Writes the box and rectangle of card `node` into `out` at `at`. */
function cardBox(kind, node, out, at) {
  const r = recordRect(kind, node);
  out[at] = r.x - RING_REACH;
  out[at + 1] = r.y - RING_REACH;
  out[at + 2] = r.x + r.w + HANDLE_REACH;
  out[at + 3] = r.y + r.h + RING_REACH;
  out[at + 4] = r.x;
  out[at + 5] = r.y;
  out[at + 6] = r.h;
}

/** Bucket dependencies (`ends` null: their ends are buckets by id) or architecture edges. */
function edgeGroup(items, ends) {
  const box = boxArray(items.length * EDGE_STRIDE);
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
 * Brings the index in line with the kept results after `changes` (see
 * keptChangesSince) and answers the damage, {under, cards} as
 * sceneDamageSince gives it.
 */
function update(changes) {
  const damage = noDamage();
  const { index } = kept;
  const looks = new Set(changes.cards);
  for (const rec of changes.added) looks.add(rec);
  for (const rec of changes.removed) looks.add(rec);
  // Cards whose rectangle changed: the edges at them move.
  const moved = new Set();

  for (const [name, kind, list] of CARD_GROUPS) {
    const old = index[name];
    const now = list();
    let g = old;
    if (now.length !== old.items.length || now.some((rec, i) => rec !== old.items[i])) {
      // The list changed: a new group, taking over the boxes of cards left alone.
      g = cardGroup(kind, now.slice(), (rec, out, at) => {
        const was = old.pos.get(rec);
        if (was === undefined || looks.has(rec) || changes.moved.has(rec)) return false;
        copyItem(old.box, was * CARD_STRIDE, out, at, CARD_STRIDE);
        return true;
      });
      index[name] = g;
    }
    const touched = [...new Set([...looks, ...changes.moved])].filter((rec) => old.pos.has(rec) || g.pos.has(rec));
    for (const rec of touched) {
      const was = old.pos.get(rec);
      const before = was === undefined ? null : old.box.slice(was * CARD_STRIDE, (was + 1) * CARD_STRIDE);
      const at = g.pos.get(rec);
      if (at !== undefined) cardBox(kind, rec, g.box, at * CARD_STRIDE);
      const layer = kind === 'package' ? damage.under : damage.cards;
      if (before) pushBox(layer, before, 0);
      if (at !== undefined) pushBox(layer, g.box, at * CARD_STRIDE);
      if (!before || at === undefined || [4, 5, 6].some((f) => before[f] !== g.box[at * CARD_STRIDE + f])) moved.add(rec);
    }
    if (g !== old) spareBoxes.push(old.box);
  }

  const lists = keptEdgeLists();
  index.arch = updateEdges(index.arch, lists.arch, lists.archEnds, changes.edgesRemoved, changes.edgesAdded, moved, damage);
  const depEnds = new Set();
  for (const rec of moved) if (rec.id !== undefined && index.buckets.pos.has(rec)) depEnds.add(rec);
  const oldDeps = index.packageDeps;
  let removedDeps = EMPTY;
  let addedDeps = EMPTY;
  if (lists.packageDeps !== oldDeps.items) {
    const was = new Set(oldDeps.items);
    const now = new Set(lists.packageDeps);
    removedDeps = new Set(oldDeps.items.filter((d) => !now.has(d)));
    addedDeps = new Set(lists.packageDeps.filter((d) => !was.has(d)));
  }
  index.packageDeps = updateEdges(oldDeps, lists.packageDeps, null, removedDeps, addedDeps, depEnds, damage);
  kept.lists = lists;
  return damage;
}

const EMPTY = new Set();

/**
 * The edge group for `items` (with `ends`, or buckets by id when null), from
 * the old group `old`: edges kept take their old boxes unless an end card is
 * in `moved`; every box that came, went or changed goes into `damage`.
 */
function updateEdges(old, items, ends, removed, added, moved, damage) {
  // Bucket dependencies name their ends by id.
  const movedIds = ends ? null : new Set([...moved].map((rec) => rec.id));
  const touches = (group, i) => {
    if (moved.size === 0) return false;
    if (group.ends) return moved.has(group.ends[2 * i]) || moved.has(group.ends[2 * i + 1]);
    const e = group.items[i];
    return movedIds.has(e.from) || movedIds.has(e.to);
  };
  if (items === old.items && ends === old.ends) {
    if (moved.size === 0) return old;
    for (let i = 0; i < items.length; i++) {
      if (!touches(old, i)) continue;
      const at = i * EDGE_STRIDE;
      edgeDamage(damage, old.box, at, isCircular(items[i]));
      edgeBox(items[i], ends, i, old.box, at);
      edgeDamage(damage, old.box, at, isCircular(items[i]));
    }
    return old;
  }
  // The edges that went, at their old places.
  for (let j = 0; j < old.items.length; j++) {
    if (removed.has(old.items[j]) || touches(old, j)) edgeDamage(damage, old.box, j * EDGE_STRIDE, isCircular(old.items[j]));
  }
  const g = { items, ends, box: boxArray(items.length * EDGE_STRIDE), stride: EDGE_STRIDE };
  // Kept edges keep their order, so the old list is walked alongside.
  let j = 0;
  for (let i = 0; i < items.length; i++) {
    const e = items[i];
    while (j < old.items.length && old.items[j] !== e && removed.has(old.items[j])) j++;
    const at = i * EDGE_STRIDE;
    if (j < old.items.length && old.items[j] === e && !added.has(e)) {
      const reuse = !touches(g, i);
      if (reuse) copyItem(old.box, j * EDGE_STRIDE, g.box, at, EDGE_STRIDE);
      j++;
      if (reuse) continue;
    } else if (!added.has(e)) {
      // Out of step with the old list: drawn again where it is now, to be safe.
      edgeBox(e, ends, i, g.box, at);
      edgeDamage(damage, g.box, at, isCircular(e));
      continue;
    }
    edgeBox(e, ends, i, g.box, at);
    edgeDamage(damage, g.box, at, isCircular(e));
  }
  spareBoxes.push(old.box);
  return g;
}

const isCircular = (e) => e.circular === true;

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

/** Copies one item's fields of a box array into another.
 * WHY: a subarray per item, over tens of thousands of edges, cost more than the update's real work. */
function copyItem(from, at, to, to_at, stride) {
  for (let f = 0; f < stride; f++) to[to_at + f] = from[at + f];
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

// Card geometry in world units, the view transform between screen and world,
// and where a straight line from a card's centre leaves its border.

import {
  state, ui, viewport, findBlock, findCap, findPackage,
  resolveProps, resolveMethods, packageMembers, isCollapsed,
  derivedEdgeLists, derivedStamp, derivedChangesSince, derivedPackagesById, derivedRows, derivedRowCounts, derivedMembers,
} from '../model/index.js';

export const NODE_W = 210;
export const HEADER_H = 34;
export const ROW_H = 18;
export const PAD_Y = 10;
export const HANDLE_R = 6;
export const TEXT_MAX = NODE_W - 20;
export const BUCKET_EYE_R = 15;
/** Extra space between a block's prop rows and its method rows. */
export const METHOD_GAP = 8;

/** Height of a card with `rows` content rows. */
function rowsHeight(rows) {
  return HEADER_H + 2 * PAD_Y + rows * ROW_H;
}

// WHY: a repaint asks for the same card's rectangle and rows many times (its
// card, every edge at it, its badges), and sizes resolve inheritance. Inside
// `withFrameRects` (a repaint, a hit test) records by id, rows, members and
// card heights come from the model's derived results, which last until the
// document changes, and heights also until the mode or the collapsed buckets
// change. Positions are always read from the records themselves. Outside it,
// everything is computed afresh from the document.
let frame = null;

/**
 * Card heights kept across frames: record -> height, for the mode and
 * collapsed buckets of `key`, up to date with the derived results of `stamp`;
 * `version` counts the times any height was dropped.
 */
let heights = { key: null, stamp: -1, version: 0, byRecord: new Map() };

/** Drops the kept heights that the document's changes since they were worked out may have changed. */
function syncHeights() {
  const key = `${ui.mode}|${[...ui.collapsed].join(',')}`;
  const stamp = derivedStamp();
  if (heights.key === key && heights.stamp === stamp) return;
  const changes = heights.key === key ? derivedChangesSince(heights.stamp) : null;
  if (!changes) heights.byRecord = new Map();
  else {
    for (const rec of changes.cards) heights.byRecord.delete(rec);
    for (const rec of changes.removed) heights.byRecord.delete(rec);
  }
  if (!changes || changes.cards.size + changes.removed.size > 0) heights.version += 1;
  heights.key = key;
  heights.stamp = stamp;
}

/**
 * Runs `draw` with card records, rectangles and rows taken from the kept
 * results until it returns.
 */
export function withFrameRects(draw) {
  if (frame) return draw();
  const lists = derivedEdgeLists();
  syncHeights();
  frame = {
    records: { package: derivedPackagesById(), block: lists.blocksById, capability: lists.capsById },
  };
  try {
    return draw();
  } finally {
    frame = null;
  }
}

/** A text that changes whenever kept card heights may have changed (the document, the mode, the collapsed buckets). */
export function heightsKey() {
  return `${heights.key}|${heights.version}`;
}

/** Whether derived results serve the drawing now (inside withFrameRects). */
export function inFrame() {
  return frame !== null;
}

/** A block's content rows: its resolved props and methods. */
export function blockRows(b) {
  if (!frame) return { props: resolveProps(b.id), methods: resolveMethods(b.id) };
  return derivedRows(b);
}

/** A bucket's members (blocks, then capabilities), as packageMembers gives them. */
export function bucketMembers(p) {
  if (!frame) return packageMembers(p.id);
  return derivedMembers(p.id);
}

/** Card size of a block record (props and methods through inheritance). */
export function blockSize(b) {
  const { p, m } = frame ? rowCounts(b) : { p: resolveProps(b.id).length, m: resolveMethods(b.id).length };
  return { w: NODE_W, h: rowsHeight(p + m) + (p > 0 && m > 0 ? METHOD_GAP : 0) };
}

/**
 * How many rows resolveProps and resolveMethods give a block, from the kept
 * resolution, without building its method rows.
 * WHY: after an edit a frame sizes every card that an edge in view ends at,
 * most of them far outside the canvas; each is resolved from its parent's
 * kept result, so a deep chain costs one step per link.
 */
function rowCounts(b) {
  const block = findRecord('block', b.id);
  if (!block) return { p: 0, m: 0 };
  return derivedRowCounts(block);
}

export function capabilitySize(c) {
  return { w: NODE_W, h: rowsHeight((c.methods || []).length) };
}

export function packageSize(p) {
  if (isCollapsed(p.id)) return { w: NODE_W, h: HEADER_H + 10 };
  return openBucketSize(p);
}

/** Size of a bucket's card when open, whether or not the focus view collapses it. */
export function openBucketSize(p) {
  return { w: NODE_W, h: rowsHeight(bucketMembers(p).length) };
}

/** Size of a card from its record, without a lookup by id. */
export function recordSize(kind, node) {
  if (kind === 'block') return blockSize(node);
  if (kind === 'capability') return capabilitySize(node);
  return packageSize(node);
}

function findRecord(kind, id) {
  if (frame) return frame.records[kind]?.get(id) ?? null;
  return kind === 'block' ? findBlock(id) : kind === 'capability' ? findCap(id) : findPackage(id);
}

/** Size of an existing node's card; any kind but block and capability is sized as a bucket. */
export function nodeSize(kind, id) {
  const k = kind === 'block' || kind === 'capability' ? kind : 'package';
  return recordSize(k, findRecord(k, id));
}

/** The rectangle of a card from its record. */
export function recordRect(kind, node) {
  return { x: node.x, y: node.y, w: NODE_W, h: recordHeight(kind, node) };
}

/** Height of a card from its record; kept across frames inside one. */
export function recordHeight(kind, node) {
  if (!frame) return recordSize(kind, node).h;
  let h = heights.byRecord.get(node);
  if (h === undefined) {
    h = recordSize(kind, node).h;
    heights.byRecord.set(node, h);
  }
  return h;
}

/** The node's stored position with its card size. */
export function nodeRect(kind, id) {
  const k = kind === 'block' || kind === 'capability' ? kind : 'package';
  return recordRect(k, findRecord(k, id));
}

/** The stored record of a card (looked up once per frame while drawing), or null. */
export function cardRecord(kind, id) {
  return findRecord(kind, id);
}

export function screenToWorld(x, y) {
  return { x: (x - viewport.tx) / viewport.scale, y: (y - viewport.ty) / viewport.scale };
}

/** Centre of a bucket card's eye toggle. */
export function bucketEyeCenter(p) {
  return { x: p.x + NODE_W - 18, y: p.y + HEADER_H / 2 };
}

export function rectCenter(r) {
  return { x: r.x + r.w / 2, y: r.y + r.h / 2 };
}

/**
 * Where the line from the rectangle's centre toward (tx, ty) crosses its
 * border; the centre itself when the point is the centre.
 */
export function rectEdgePoint(r, tx, ty) {
  const cx = r.x + r.w / 2;
  const cy = r.y + r.h / 2;
  const dx = tx - cx;
  const dy = ty - cy;
  if (dx === 0 && dy === 0) return { x: cx, y: cy };
  const hw = r.w / 2;
  const hh = r.h / 2;
  const t = Math.abs(dx) / hw > Math.abs(dy) / hh ? hw / Math.abs(dx) : hh / Math.abs(dy);
  return { x: cx + dx * t, y: cy + dy * t };
}

export function edgePoint(kind, id, towardX, towardY) {
  return rectEdgePoint(nodeRect(kind, id), towardX, towardY);
}

/**
 * The world rectangle {x, y, w, h} around the given cards ([kind, record]
 * pairs; every card of the document when absent), or null when there are none.
 */
export function cardsBounds(cards = null) {
  return withFrameRects(() => {
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    const take = (kind, node) => {
      const r = recordRect(kind, node);
      if (r.x < left) left = r.x;
      if (r.y < top) top = r.y;
      if (r.x + r.w > right) right = r.x + r.w;
      if (r.y + r.h > bottom) bottom = r.y + r.h;
    };
    if (cards) for (const [kind, node] of cards) take(kind, node);
    else {
      for (const p of state.packages) take('package', p);
      for (const b of state.blocks) take('block', b);
      for (const c of state.capabilities) take('capability', c);
    }
    return left <= right ? { x: left, y: top, w: right - left, h: bottom - top } : null;
  });
}

/**
 * The view that shows the world rectangle `r` whole and centred in a canvas
 * of w × h CSS pixels with `margin` pixels around it, its zoom kept between
 * minScale and maxScale.
 */
export function fitView(r, w, h, { margin = 40, minScale, maxScale }) {
  const sx = Math.max(1, w - 2 * margin) / Math.max(1, r.w);
  const sy = Math.max(1, h - 2 * margin) / Math.max(1, r.h);
  const scale = Math.min(maxScale, Math.max(minScale, Math.min(sx, sy)));
  return {
    tx: w / 2 - (r.x + r.w / 2) * scale,
    ty: h / 2 - (r.y + r.h / 2) * scale,
    scale,
  };
}

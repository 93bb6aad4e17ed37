// Card geometry in world units, the view transform between screen and world,
// and where a straight line from a card's centre leaves its border.

import {
  state, view, findBlock, findCap, findPackage,
  resolveProps, resolveMethods, packageMembers, isCollapsed, implementationsByBlock, ancestorChain,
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

// WHY: one repaint asks for the same card's rectangle and rows many times
// (its card, every edge at it, its badges), and sizes resolve inheritance.
// While a frame draws, `frame` remembers records by id, rectangles, rows,
// bucket members and whatever else the frame's drawing asks to keep
// (`frameMemo`); it is dropped when the frame is done, so nothing derived
// outlives a repaint and every repaint follows the latest edits.
let frame = null;

/**
 * Runs `draw` with card records, rectangles and rows remembered until it
 * returns. `byId`, when given, holds {blocks, caps}: id -> first record maps
 * of the current document that the caller built already.
 */
export function withFrameRects(draw, byId = null) {
  if (frame) return draw();
  frame = {
    records: {
      package: indexById(state.packages),
      block: byId?.blocks ?? indexById(state.blocks),
      capability: byId?.caps ?? indexById(state.capabilities),
    },
    rects: new Map(),
    rows: new Map(),
    members: null,
    impls: null,
    names: null,
    taken: null,
    memos: new Map(),
  };
  try {
    return draw();
  } finally {
    frame = null;
  }
}

/** id → record, the first record with an id winning as with the lookups. */
function indexById(list) {
  const byId = new Map();
  for (const n of list) if (!byId.has(n.id)) byId.set(n.id, n);
  return byId;
}

/** A map kept by name until the current frame is done; null outside a frame. */
export function frameMemo(name) {
  if (!frame) return null;
  let memo = frame.memos.get(name);
  if (!memo) frame.memos.set(name, (memo = new Map()));
  return memo;
}

/** Memo of `compute()` for one record in one of the frame's maps. */
function remember(map, node, compute) {
  if (!frame) return compute();
  const memo = frame[map];
  let value = memo.get(node);
  if (value === undefined) {
    value = compute();
    memo.set(node, value);
  }
  return value;
}

/** A block's content rows: its resolved props and methods. */
export function blockRows(b) {
  return remember('rows', b, () => {
    if (!frame) return { props: resolveProps(b.id), methods: resolveMethods(b.id) };
    frame.impls ??= implementationsByBlock();
    return { props: resolveProps(b.id), methods: resolveMethods(b.id, frame.impls) };
  });
}

/** A bucket's members (blocks, then capabilities), as packageMembers gives them. */
export function bucketMembers(p) {
  if (!frame) return packageMembers(p.id);
  // WHY: one pass groups the members of every bucket, where a scan of the
  // whole document per bucket would be quadratic.
  frame.members ??= membersByBucket();
  return frame.members.get(p.id) ?? [];
}

function membersByBucket() {
  const byBucket = new Map();
  const add = (kind, record) => {
    const list = byBucket.get(record.packageId);
    if (list) list.push({ kind, record }); else byBucket.set(record.packageId, [{ kind, record }]);
  };
  for (const b of state.blocks) add('block', b);
  for (const c of state.capabilities) add('capability', c);
  return byBucket;
}

/** Card size of a block record (props and methods through inheritance). */
export function blockSize(b) {
  const { p, m } = frame ? rowCounts(b) : { p: resolveProps(b.id).length, m: resolveMethods(b.id).length };
  return { w: NODE_W, h: rowsHeight(p + m) + (p > 0 && m > 0 ? METHOD_GAP : 0) };
}

/**
 * How many rows resolveProps and resolveMethods give a block, counted
 * without building them: distinct prop names along its resolution chain, and
 * the signatures of each existing capability that the chain implements, once
 * per capability.
 * WHY: a frame sizes every card that an edge in view ends at, most of them
 * far outside the canvas; only the cards drawn need their rows.
 */
function rowCounts(b) {
  const block = findRecord('block', b.id);
  if (!block) return { p: 0, m: 0 };
  const chain = block.parentId ? ancestorChain(block.id) : [];
  chain.push(block);
  frame.impls ??= implementationsByBlock();
  // WHY: two sets for the whole frame, emptied per block, spare an
  // allocation for every card sized.
  const names = (frame.names ??= new Set());
  const taken = (frame.taken ??= new Set());
  names.clear();
  taken.clear();
  let m = 0;
  for (const link of chain) {
    for (const p of link.props) names.add(p.name);
    for (const capId of frame.impls.get(link.id) ?? []) {
      if (taken.has(capId)) continue;
      taken.add(capId);
      const cap = findRecord('capability', capId);
      if (cap) m += cap.methods.length;
    }
  }
  return { p: names.size, m };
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
  return remember('rects', node, () => {
    const { w, h } = recordSize(kind, node);
    return { x: node.x, y: node.y, w, h };
  });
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
  return { x: (x - view.tx) / view.scale, y: (y - view.ty) / view.scale };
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

export function nodeCenter(kind, id) {
  return rectCenter(nodeRect(kind, id));
}

export function edgePoint(kind, id, towardX, towardY) {
  return rectEdgePoint(nodeRect(kind, id), towardX, towardY);
}

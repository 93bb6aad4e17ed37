// The current design as a graph for the layered layout engine: each bucket a
// group whose members lie below the bucket's own card, every card at its
// drawn size, and the architecture's relations as edges from what depends to
// what it depends on; and the card positions read back from the engine's answer.

import { state, archEdges, nodeKey } from '../model/index.js';
import { recordSize, openBucketSize } from '../canvas/index.js';

/** Room between a bucket's card and its members. */
export const BUCKET_GAP = 30;

/**
 * The engine's options for the members of one bucket. WHY each one:
 * - layered, left to right: references and inheritance read as arrows
 *   running right, and screens are wider than tall;
 * - the document's order breaks ties, so the same design always gives the
 *   same picture and a small edit moves little;
 * - one pass of crossing reduction (thoroughness 1): further randomised
 *   passes cost the most time and gain little on designs of this kind;
 * - spacing leaves room for a card's name drawn past its right edge and for
 *   the arrow heads between layers.
 */
export const BUCKET_OPTIONS = Object.freeze({
  'elk.algorithm': 'layered',
  'elk.direction': 'RIGHT',
  'elk.layered.considerModelOrder.strategy': 'NODES_AND_EDGES',
  'elk.layered.thoroughness': '1',
  'elk.edgeRouting': 'POLYLINE',
  'elk.spacing.nodeNode': '30',
  'elk.layered.spacing.nodeNodeBetweenLayers': '80',
  'elk.spacing.componentComponent': '60',
  'elk.aspectRatio': '1.6',
  'elk.randomSeed': '1',
});

/**
 * The options for the buckets among themselves: packed in rows, in the order
 * given (what depends before what it depends on), to a screen's proportions.
 * WHY packing and not layers: across buckets nearly everything may relate to
 * everything; layers of such a graph take the engine minutes and come out
 * many times wider than a screen.
 */
export const DESIGN_OPTIONS = Object.freeze({
  'elk.algorithm': 'rectpacking',
  'elk.hierarchyHandling': 'SEPARATE_CHILDREN',
  'elk.aspectRatio': '1.6',
  'elk.spacing.nodeNode': '80',
  'elk.padding': '[top=0,left=0,bottom=0,right=0]',
});

/** Key of a card, as the focus view names it (block:b_3). */
export const cardKey = nodeKey;

/** Every card of the design: {key, kind, record}, buckets first, in document order. */
export function designCards() {
  return [
    ...state.packages.map((record) => ({ key: cardKey('package', record.id), kind: 'package', record })),
    ...state.blocks.map((record) => ({ key: cardKey('block', record.id), kind: 'block', record })),
    ...state.capabilities.map((record) => ({ key: cardKey('capability', record.id), kind: 'capability', record })),
  ];
}

/** The size a card gets in the layout: a bucket as if open (collapsing is a view, not the design). */
export function layoutSize(kind, record) {
  return kind === 'package' ? openBucketSize(record) : recordSize(kind, record);
}

/**
 * The relations of the design as [from, to] card keys, from what depends to
 * what it depends on: a block to its parent, to what its props reference and
 * to the capabilities it implements; a capability to what its signatures
 * name. Self relations and repeats are left out.
 */
export function designLinks() {
  const seen = new Set();
  const links = [];
  for (const e of archEdges()) {
    let from = cardKey(e.aKind, e.aId);
    let to = cardKey(e.bKind, e.bId);
    // WHY: the drawn implements arrow runs from the capability to the block,
    // but the block is what depends on the capability.
    if (e.kind === 'impl') [from, to] = [to, from];
    if (from === to) continue;
    const pair = `${from}\u0000${to}`;
    if (seen.has(pair)) continue;
    seen.add(pair);
    links.push([from, to]);
  }
  return links;
}

const groupKey = (pkgId) => `group:${pkgId}`;

/**
 * `keys` ordered so that what depends comes before what it depends on
 * (`pairs`: [from, to]), as far as cycles allow: each time the first key in
 * `keys` order that nothing left depends on, or, inside a cycle, the first
 * of those that the fewest left depend on.
 */
export function dependencyOrder(keys, pairs) {
  const index = new Map(keys.map((k, i) => [k, i]));
  const into = keys.map(() => new Set());
  const outOf = keys.map(() => new Set());
  for (const [a, b] of pairs) {
    const i = index.get(a);
    const j = index.get(b);
    if (i === undefined || j === undefined || i === j) continue;
    outOf[i].add(j);
    into[j].add(i);
  }
  const left = new Set(keys.map((_, i) => i));
  const order = [];
  while (left.size > 0) {
    let pick = -1;
    for (const i of left) {
      if (pick < 0 || into[i].size < into[pick].size) pick = i;
      if (into[pick].size === 0) break;
    }
    left.delete(pick);
    order.push(keys[pick]);
    for (const j of outOf[pick]) into[j].delete(pick);
    for (const i of into[pick]) outOf[i].delete(pick);
  }
  return order;
}

/**
 * The engine's input graph of the whole design. Buckets with members are
 * groups: the bucket card stands in the group's top padding and its members
 * below it, laid out in layers with the relations inside the bucket. The
 * groups, empty buckets and cards whose bucket does not exist are packed
 * among themselves in dependency order.
 * WHY two levels: relations across buckets reach through the whole design;
 * laid out card by card they turn into long chains of bends that take the
 * engine minutes on a large design and spread it far wider than a screen.
 */
export function layoutGraph() {
  const buckets = new Map(state.packages.map((p) => [p.id, p]));
  // Card key -> the key of the node that stands for it among the groups.
  const outer = new Map();
  const members = new Map();
  const loose = [];
  const leaf = (kind, record) => {
    const { w, h } = layoutSize(kind, record);
    return { id: cardKey(kind, record.id), width: w, height: h };
  };
  for (const [kind, list] of /** @type {[string, (import('../model/records.js').Block | import('../model/records.js').Capability)[]][]} */ ([['block', state.blocks], ['capability', state.capabilities]])) {
    for (const record of list) {
      const node = leaf(kind, record);
      if (buckets.has(record.packageId)) {
        if (!members.has(record.packageId)) members.set(record.packageId, []);
        members.get(record.packageId).push(node);
        outer.set(node.id, groupKey(record.packageId));
      } else {
        loose.push(node);
        outer.set(node.id, node.id);
      }
    }
  }
  const children = [];
  const done = new Set();
  for (const p of state.packages) {
    // WHY: a bucket listed twice under one id is laid out once.
    if (done.has(p.id)) continue;
    done.add(p.id);
    const own = members.get(p.id);
    if (!own) {
      children.push(leaf('package', p));
      continue;
    }
    const card = layoutSize('package', p);
    children.push({
      id: groupKey(p.id),
      layoutOptions: { ...BUCKET_OPTIONS, 'elk.padding': `[top=${card.h + BUCKET_GAP},left=0,bottom=0,right=0]` },
      children: own,
      edges: [],
    });
  }
  // WHY: a loop, not push(...loose): an engine takes only so many arguments to one call.
  for (const card of loose) children.push(card);
  const byId = new Map(children.map((c) => [c.id, c]));

  const across = [];
  let n = 0;
  for (const [from, to] of designLinks()) {
    const a = outer.get(from);
    const b = outer.get(to);
    if (a === undefined || b === undefined) continue;
    if (a === b && a !== from) byId.get(a).edges.push({ id: `e${n++}`, sources: [from], targets: [to] });
    else across.push([a, b]);
  }
  const order = dependencyOrder(children.map((c) => c.id), across);
  return { id: 'root', layoutOptions: { ...DESIGN_OPTIONS }, children: order.map((id) => byId.get(id)), edges: [] };
}

/**
 * Card key -> {x, y} from the engine's answer to layoutGraph(): a group's
 * bucket card at the group's top-left corner, members at their place inside.
 */
export function laidPositions(result) {
  const out = new Map();
  const walk = (node, ox, oy) => {
    for (const child of node.children ?? []) {
      const x = ox + (child.x ?? 0);
      const y = oy + (child.y ?? 0);
      if (child.id.startsWith('group:')) {
        out.set(cardKey('package', child.id.slice('group:'.length)), { x, y });
        walk(child, x, y);
      } else {
        out.set(child.id, { x, y });
      }
    }
  };
  walk(result, 0, 0);
  return out;
}

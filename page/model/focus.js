// The focus view: which cards and buckets stay shown, ghosted or hidden while
// some buckets are collapsed.

import { state, ui } from './state.js';
import { eachArchLink, nodeKey } from './dependencies.js';

/** Opacity factor of ghosted cards and buckets. */
export const GHOST_ALPHA = 0.4;

/** Breadth-first distances from seeds over undirected links, recorded up to limit. */
function distances(seeds, neighbours, limit) {
  const dist = new Map();
  let frontier = [];
  for (const s of seeds) if (!dist.has(s)) { dist.set(s, 0); frontier.push(s); }
  for (let d = 1; d <= limit && frontier.length > 0; d++) {
    const next = [];
    for (const n of frontier) {
      for (const m of neighbours.get(n) ?? []) {
        if (!dist.has(m)) { dist.set(m, d); next.push(m); }
      }
    }
    frontier = next;
  }
  return dist;
}

function linkBoth(adj, a, b) {
  let set = adj.get(a);
  if (!set) adj.set(a, (set = new Set()));
  set.add(b);
  set = adj.get(b);
  if (!set) adj.set(b, (set = new Set()));
  set.add(a);
}

/** {node: Map nodeKey->factor, bucket: Map bucketId->factor, active}; absent means hidden. */
export function collapseView() {
  const node = new Map();
  const bucket = new Map();
  if (ui.mode === 'flow' || ui.collapsed.size === 0) return { node, bucket, active: false };

  // Cards: members of open buckets are the seeds (factor 1); depth limit 1, so
  // a card one architecture edge away from a seed is ghosted.
  // Outside flow mode (checked above) isCollapsed is membership of the set.
  const collapsed = ui.collapsed;
  for (const b of state.blocks) if (!collapsed.has(b.packageId)) node.set(nodeKey('block', b.id), 1);
  for (const c of state.capabilities) if (!collapsed.has(c.packageId)) node.set(nodeKey('capability', c.id), 1);
  const bucketLinks = new Map();
  eachArchLink((a, aKind, b, bKind) => {
    const aOpen = !collapsed.has(a.packageId);
    const bOpen = !collapsed.has(b.packageId);
    if (aOpen !== bOpen) {
      const key = aOpen ? nodeKey(bKind, b.id) : nodeKey(aKind, a.id);
      if (!node.has(key)) node.set(key, GHOST_ALPHA);
    }
    // WHY: every architecture edge between two buckets is one of the member
    // relations that make a bucket dependency (and every dependency has such
    // an edge), so with directions ignored these links are the dependency graph.
    if (a.packageId && b.packageId && a.packageId !== b.packageId) linkBoth(bucketLinks, a.packageId, b.packageId);
  });

  // Buckets: reach one ring further (limit 2) over dependencies, directions ignored.
  const openBuckets = state.packages.filter((p) => !collapsed.has(p.id)).map((p) => p.id);
  if (openBuckets.length === 0) {
    for (const p of state.packages) bucket.set(p.id, 1);
  } else {
    for (const [id, d] of distances(openBuckets, bucketLinks, 2)) bucket.set(id, d <= 1 ? 1 : GHOST_ALPHA);
  }
  return { node, bucket, active: true };
}

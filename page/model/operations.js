// Edits of buckets, blocks, capabilities and implementation pairs, with the
// cascades they imply, plus the current bucket and bucket membership.

import { hooks } from './hooks.js';
import { refuse } from './refusals.js';
import {
  state, selected, deselect, newId, findBlock, findNode, findPackage, nextPackageColor,
} from './state.js';
import { transact, touch } from './history.js';
import { wouldCycle } from './inheritance.js';
import { removeStep } from './flows.js';
import { countText } from './words.js';

/** @import { AnyNode, Implementation } from './records.js' */

/** Appends a new block to the current bucket and returns it. */
export function addBlock(name = 'NewBlock', x = 0, y = 0) {
  return transact('Add block', () => {
    const block = {
      id: newId('b'), name, x, y, parentId: null, packageId: currentPackage()?.id ?? null,
      props: [], description: '', notes: '', extras: new Map(),
    };
    state.blocks.push(block);
    return block;
  });
}

/** Appends a new capability to the current bucket and returns it. */
export function addCapability(name = 'NewCapability', x = 0, y = 0) {
  return transact('Add capability', () => {
    const cap = {
      id: newId('c'), name, x, y, packageId: currentPackage()?.id ?? null,
      methods: [], description: '', notes: '', extras: new Map(),
    };
    state.capabilities.push(cap);
    return cap;
  });
}

/** Appends a new bucket (never the home bucket unless there was none). */
export function addPackage(name = 'NewBucket', x = 0, y = 0) {
  return transact('Add bucket', () => {
    const pkg = {
      id: newId('p'), name, x, y, color: nextPackageColor(), description: '', notes: '', extras: new Map(),
    };
    state.packages.push(pkg);
    return pkg;
  });
}

/** The bucket new nodes join: the selected bucket, the selected node's bucket, else home. */
export function currentPackage() {
  if (selected) {
    if (selected.kind === 'package') {
      const pkg = findPackage(selected.id);
      if (pkg) return pkg;
    } else if (selected.kind === 'block' || selected.kind === 'capability') {
      const pkg = findPackage(findNode(selected.kind, selected.id)?.packageId);
      if (pkg) return pkg;
    }
  }
  return state.packages[0] ?? null;
}

/**
 * Blocks then capabilities of a bucket, each as {kind, record}, in list order.
 * @param {string} pkgId
 */
export function packageMembers(pkgId) {
  const members = [];
  for (const b of state.blocks) if (b.packageId === pkgId) members.push({ kind: 'block', record: b });
  for (const c of state.capabilities) if (c.packageId === pkgId) members.push({ kind: 'capability', record: c });
  return members;
}

/**
 * Removes a bucket, moving its members to the home bucket; the last bucket is kept.
 * @param {string} id
 */
export function removePackage(id) {
  return transact('Remove bucket', () => {
    if (state.packages.length <= 1) {
      refuse('Refused: nodes cannot live outside a bucket');
      return;
    }
    const at = state.packages.findIndex((p) => p.id === id);
    if (at >= 0) {
      state.packages.splice(at, 1);
      const home = state.packages[0];
      let moved = 0;
      for (const b of state.blocks) if (b.packageId === id) { touch(b); b.packageId = home.id; moved++; }
      for (const c of state.capabilities) if (c.packageId === id) { touch(c); c.packageId = home.id; moved++; }
      if (moved > 0) hooks.toast(`${countText(moved, 'member')} moved to ${home.name}`);
    }
    deselect('package', id);
  });
}

/**
 * Moves a block or capability into an existing bucket; missing ends change nothing.
 * @param {string} kind
 * @param {string} id
 * @param {string} packageId
 */
export function assignPackage(kind, id, packageId) {
  return transact('Move to bucket', () => {
    const node = findNode(kind, id);
    if (!node || !findPackage(packageId)) return;
    touch(node);
    node.packageId = packageId;
    // WHY: a bucket name kept as written (it named no bucket) is replaced by the choice.
    delete node.keptBucket;
  });
}

/**
 * Removes a node with its cascades (children, pairs, steps); props keep dangling refs.
 * @param {string} kind
 * @param {string} id
 */
export function removeNode(kind, id) {
  return transact('Remove', () => {
    if (kind === 'package') {
      removePackage(id);
      return;
    }
    if (kind === 'block') {
      const at = state.blocks.findIndex((b) => b.id === id);
      if (at >= 0) state.blocks.splice(at, 1);
      for (const b of state.blocks) if (b.parentId === id) { touch(b); b.parentId = null; }
      dropPairs((p) => p.blockId === id);
      for (const flow of state.flows) {
        // WHY: collect first, then remove: removing re-links the chain around each step.
        const doomed = flow.steps.filter((s) => s.blockId === id).map((s) => s.id);
        for (const stepId of doomed) removeStep(flow.id, stepId);
      }
    } else if (kind === 'capability') {
      const at = state.capabilities.findIndex((c) => c.id === id);
      if (at >= 0) state.capabilities.splice(at, 1);
      dropPairs((p) => p.capabilityId === id);
    }
    deselect(kind, id);
  });
}

/**
 * Links child to parent (or unlinks with none); refuses loops.
 * @param {string} childId
 * @param {string | null} parentId
 */
export function setParent(childId, parentId) {
  return transact('Set parent', () => {
    if (parentId && wouldCycle(childId, parentId)) {
      refuse('Refused: would create inheritance cycle');
      return false;
    }
    const child = findBlock(childId);
    if (!child) return false;
    touch(child);
    child.parentId = parentId || null;
    // WHY: a name kept as written (it named no block) is replaced by the choice.
    delete child.keptExtends;
    return true;
  });
}

/**
 * Records that a block implements a capability directly; an existing pair is left alone.
 * @param {string} blockId
 * @param {string} capabilityId
 */
export function addImpl(blockId, capabilityId) {
  return transact('Add implementation', () => {
    if (state.implementations.some((p) => p.blockId === blockId && p.capabilityId === capabilityId)) return;
    state.implementations.push({ blockId, capabilityId });
  });
}

/**
 * Removes every copy of the pair.
 * @param {string} blockId
 * @param {string} capabilityId
 */
export function removeImpl(blockId, capabilityId) {
  return transact('Remove implementation', () => {
    dropPairs((p) => p.blockId === blockId && p.capabilityId === capabilityId);
  });
}

// WHY: filter in place, so anyone holding state.implementations sees the change.
/** @param {(pair: Implementation) => boolean} doomed */
function dropPairs(doomed) {
  const list = state.implementations;
  let kept = 0;
  for (const pair of list) if (!doomed(pair)) list[kept++] = pair;
  list.length = kept;
}

// ---- texts and positions of nodes and the project ----

/** @type {Set<string>} */
const NODE_TEXTS = new Set(['description', 'notes']);
/** @type {Set<string>} */
const PROJECT_TEXTS = new Set(['title', 'description', 'notes']);
/**
 * @param {string} field
 * @returns {field is 'description' | 'notes'}
 */
const isNodeText = (field) => NODE_TEXTS.has(field);
/**
 * @param {string} field
 * @returns {field is 'title' | 'description' | 'notes'}
 */
const isProjectText = (field) => PROJECT_TEXTS.has(field);

/**
 * Renames a block, capability or bucket; a missing node changes nothing.
 * @param {string} kind
 * @param {string} id
 * @param {string} name
 */
export function renameNode(kind, id, name) {
  return transact('Rename', () => {
    const node = findNode(kind, id);
    if (!node || node.name === name) return;
    touch(node);
    node.name = String(name);
  });
}

/**
 * Sets a bucket's colour (a colour text such as "#9fc9a2"); other buckets keep theirs.
 * @param {string} id
 * @param {unknown} color anything but a non-empty text changes nothing
 */
export function setPackageColor(id, color) {
  return transact('Bucket colour', () => {
    const pkg = findPackage(id);
    if (!pkg || typeof color !== 'string' || color === '' || pkg.color === color) return;
    touch(pkg);
    pkg.color = color;
  });
}

/**
 * Sets a node's `description` or `notes`.
 * @param {string} kind
 * @param {string} id
 * @param {string} field any other field changes nothing
 * @param {string} text
 */
export function setNodeText(kind, id, field, text) {
  return transact('Edit text', () => {
    const node = findNode(kind, id);
    if (!node || !isNodeText(field) || node[field] === text) return;
    touch(node);
    node[field] = String(text);
  });
}

/**
 * Puts a node's top-left corner at (x, y).
 * @param {string} kind
 * @param {string} id
 * @param {number} x
 * @param {number} y
 */
export function moveNode(kind, id, x, y) {
  return transact('Move', () => {
    const node = findNode(kind, id);
    if (!node || !Number.isFinite(x) || !Number.isFinite(y)) return;
    if (node.x === x && node.y === y) return;
    touch(node);
    node.x = x;
    node.y = y;
  });
}

/**
 * Sets the project's `title`, `description` or `notes`.
 * @param {string} field any other field changes nothing
 * @param {string} text
 */
export function setProjectText(field, text) {
  return transact('Edit project', () => {
    if (!isProjectText(field) || state.project[field] === text) return;
    touch(state.project);
    state.project[field] = String(text);
  });
}

/**
 * What a node keeps as written: the lines of its section the reader could
 * not use, then its names that named nothing, each as its line reads.
 * @param {AnyNode | null | undefined} node
 */
export function keptAsWritten(node) {
  if (!node) return [];
  const out = (node.kept ?? []).filter((line) => line !== '');
  if (node.keptBucket != null) out.push(`bucket: ${node.keptBucket}`);
  if (!node.parentId && node.keptExtends != null) out.push(`extends: ${node.keptExtends}`);
  for (const name of node.keptImplements ?? []) out.push(`implements: ${name}`);
  for (const p of node.props ?? []) if (p.refName && !p.refId) out.push(`- ${p.name}: ${p.type}(${p.refName})`);
  return out;
}

/**
 * Forgets what a node keeps as written (its names that named nothing go too; props stay, bare).
 * @param {string} kind
 * @param {string} id
 */
export function dropKept(kind, id) {
  return transact('Remove kept lines', () => {
    const node = findNode(kind, id);
    if (!node) return;
    touch(node);
    for (const key of /** @type {const} */ (['kept', 'keptBucket', 'keptExtends', 'keptImplements'])) delete node[key];
    for (const p of node.props ?? []) delete p.refName;
  });
}

// The design diff: what changed between two documents, node by node and flow
// by flow. Pure: reads the two documents, writes nothing, needs no DOM.
//
// Nodes and flows are matched by what the file names them (kind and name),
// never by id: every read hands out fresh ids.
//
// Pairing, in this order (each step sees only what the earlier left over):
//   1. By name: the k-th node of a kind named N before pairs with the k-th
//      node of that kind named N after (document order; names repeat only in
//      files the reader complains about).
//   2. Renames by content: a node gone and a node come of the same kind pair
//      when their content — everything but name and position — is equal.
//      Within a group of equal content, pairs at the same position go first
//      (in name order); then, if exactly one node of the group is left on
//      each side, those two pair. More than one left on a side is ambiguous:
//      they stay removed and added.
//   3. Renames in place: a block or capability gone and one come of the same
//      kind at the very same position and in the same bucket pair (renamed
//      and changed), when exactly one of each is at that place.
// Flows pair the same way (2. on colour, description and steps; no 3.).
// Steps of a paired flow pair first by content (block, calls, action, note;
// the k-th of equal content before and after), then by label (1, 2a …), and
// the rest are added or removed.
//
// References (bucket, extends, implements, prop targets, a step's block and
// calls) are compared through the pairing: a prop that pointed at Client and
// now points at Customer is unchanged when Client was renamed Customer.

import { methodNameOf, propTypeText, REF_TYPES } from './types.js';
import { flowLabels } from './flows.js';

/** @import { AnyNode, Call, Capability, Doc, Extras, Flow, Project, Prop, Step } from './records.js' */
/** @typedef {ReturnType<typeof indexDoc>} DocIndex */

/**
 * One change about one node, one flow or the project.
 * @typedef {object} Change
 * @property {'added'|'removed'|'changed'} change
 * @property {'project'|'package'|'capability'|'block'|'flow'} kind  the model's kind ('package' is a bucket)
 * @property {string} name      the name after (before, when removed); the title for the project
 * @property {string|null} oldName  the name before (null when added)
 * @property {boolean} renamed  whether the name changed
 * @property {{from: {x: number, y: number}, to: {x: number, y: number}}|null} moved  old and new position of a node that moved
 * @property {string|null} bucket  the bucket of a block or capability (after; before when
 *   removed); null for other kinds
 * @property {string|null} oldBucket  its bucket before (null when added)
 * @property {FieldChange[]} fields  what changed inside a changed node or flow ([] for added and removed)
 * @property {{props: string[], methods: string[], steps: string[]}} rows
 *   names of the rows a card marks: props and methods (by name) and steps
 *   (by label) added or changed in the after version; for a removed node
 *   or flow, all of its rows
 * @property {AnyNode|Flow|Partial<Project>|null} before  the record in the earlier document (null when added)
 * @property {AnyNode|Flow|Partial<Project>|null} after   the record in the later document (null when removed)
 * @property {Reference[]} references  for a removed node: what in the earlier document,
 *   itself not removed, referenced it (and lost the reference with it); for an
 *   added node: what in the later document, not added, references it; else []
 */

/**
 * One changed field or row of a node or flow.
 * @typedef {object} FieldChange
 * @property {'title'|'description'|'notes'|'bucket'|'extends'|'implements'|'prop'|'props'|'method'|'methods'|'extra'|'color'|'step'} field
 *   'props' and 'methods' are their order; 'extra' a key the format does not know
 * @property {'added'|'removed'|'changed'} change
 * @property {string|null} name  the row: prop name, method name, implemented
 *   capability, extra key, step label after (before when removed); null for
 *   plain fields
 * @property {*} before  the value before (null when added): text, a list of
 *   names for an order, a StepView for a step
 * @property {*} after   the value after (null when removed)
 * @property {string[]} [parts]  for a changed step: which of 'block', 'calls',
 *   'action', 'notes', 'follows', 'label' changed
 */

/**
 * A step as the diff shows it.
 * @typedef {object} StepView
 * @property {string} label    its label in its flow (1, 2a …)
 * @property {string|null} follows  the label of the step it follows
 * @property {string} block    the name of its block
 * @property {string[]} calls  its calls as written (Cap.method, Cap or raw text)
 * @property {string} action
 * @property {string} notes
 * @property {string} id       the step's id in its document
 */

/**
 * A reference from one node or flow to another.
 * @typedef {object} Reference
 * @property {'capability'|'block'|'flow'} kind  the kind of what holds the reference
 * @property {string} name   its name
 * @property {'bucket'|'extends'|'implements'|'prop'|'step'|'call'} field
 * @property {string|null} row  the prop name or step label; null for extends/implements/bucket
 */

/** @type {string[]} */
const KIND_ORDER = ['project', 'package', 'capability', 'block', 'flow'];
/** @type {string[]} */
const FIELD_ORDER = [
  'title', 'color', 'bucket', 'extends', 'implements', 'description', 'notes',
  'prop', 'props', 'method', 'methods', 'extra', 'step',
];
// What a reference's text gets when the name it gives names no node.
const NAMES_NOTHING = ' (names nothing)';
/** @type {Record<'package' | 'capability' | 'block', 'packages' | 'capabilities' | 'blocks'>} */
const NODE_LISTS = { package: 'packages', capability: 'capabilities', block: 'blocks' };

/**
 * The changes that turn `before` into `after`, sorted by kind (project,
 * buckets, capabilities, blocks, flows), then name. Documents are the
 * model's plain documents (as the reader gives them); neither is touched.
 * @param {Doc} before
 * @param {Doc} after
 * @returns {Change[]}
 */
export function diffDocuments(before, after) {
  const ctx = new DiffContext(before, after);
  ctx.pairNodes();
  /** @type {Change[]} */
  const changes = [];
  const project = projectChange(before.project ?? {}, after.project ?? {});
  if (project) changes.push(project);
  for (const kind of /** @type {const} */ (['package', 'capability', 'block'])) ctx.nodeChanges(kind, changes);
  ctx.flowChanges(changes);
  return sortChanges(changes);
}

/**
 * The changes that turn `after` back into `before`: the list
 * diffDocuments(after, before) gives for the list diffDocuments(before, after).
 * @param {Change[]} changes
 * @returns {Change[]}
 */
export function invertChanges(changes) {
  return sortChanges(changes.map(invertChange));
}

/** @type {Record<Change['change'], Change['change']>} */
const SWAP = { added: 'removed', removed: 'added', changed: 'changed' };

/** @param {Change} c */
function invertChange(c) {
  const fields = sortFields(c.fields.map(invertField));
  let name = c.name;
  /** @type {string | null} */
  let oldName = null;
  if (c.change === 'changed') {
    name = c.oldName ?? '';
    oldName = c.name;
  } else if (c.change === 'added') oldName = c.name;
  return {
    change: SWAP[c.change],
    kind: c.kind,
    name,
    oldName,
    renamed: c.renamed,
    moved: c.moved ? { from: c.moved.to, to: c.moved.from } : null,
    bucket: c.change === 'changed' ? c.oldBucket : c.bucket,
    oldBucket: c.change === 'removed' ? null : c.bucket,
    fields,
    rows: c.change === 'changed' ? rowsOfFields(fields) : c.rows,
    before: c.after,
    after: c.before,
    references: c.references,
  };
}

/** @param {FieldChange} f */
function invertField(f) {
  /** @type {FieldChange} */
  const out = {
    field: f.field,
    change: SWAP[f.change],
    name: f.field === 'step' ? stepRowName(f.before, f.after) : f.name,
    before: f.after,
    after: f.before,
  };
  if (f.parts) out.parts = f.parts;
  return out;
}

// ---- order ----

/**
 * @param {string} a
 * @param {string} b
 */
function compareText(a, b) {
  if (a === b) return 0;
  return a < b ? -1 : 1;
}

/** @param {Change[]} changes */
function sortChanges(changes) {
  return changes.sort((a, b) => KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind)
    || compareText(a.name, b.name)
    || compareText(a.oldName ?? '', b.oldName ?? '')
    // WHY: names repeat only in damaged files; the ids then give one order
    // whichever document came first.
    || compareText(idOf(a.after), idOf(b.after))
    || compareText(idOf(a.before), idOf(b.before)));
}

/** @param {FieldChange[]} fields */
/** @param {Change['before']} rec */
const idOf = (rec) => (rec && 'id' in rec ? rec.id ?? '' : '');

/** @param {FieldChange[]} fields */
function sortFields(fields) {
  return fields.sort((a, b) => FIELD_ORDER.indexOf(a.field) - FIELD_ORDER.indexOf(b.field)
    || compareText(a.name ?? '', b.name ?? '')
    || compareText(a.change, b.change)
    || compareText(stepId(a.after), stepId(b.after))
    || compareText(stepId(a.before), stepId(b.before)));
}

/** @param {*} v */
const stepId = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v.id : '');

// ---- the project ----

/**
 * @param {Partial<Project>} b
 * @param {Partial<Project>} a
 * @returns {Change | null}
 */
function projectChange(b, a) {
  /** @type {FieldChange[]} */
  /** @type {FieldChange[]} */
  const fields = [];
  for (const key of /** @type {const} */ (['title', 'description', 'notes'])) textField(fields, key, b[key], a[key]);
  if (!fields.length) return null;
  return {
    change: 'changed', kind: 'project', name: a.title ?? '', oldName: b.title ?? '',
    renamed: false, moved: null, bucket: null, oldBucket: null, fields: sortFields(fields), rows: emptyRows(), before: b, after: a, references: [],
  };
}

/**
 * @param {FieldChange[]} fields
 * @param {FieldChange['field']} field
 * @param {string | null | undefined} b
 * @param {string | null | undefined} a
 */
function textField(fields, field, b, a, name = null) {
  const x = b ?? '';
  const y = a ?? '';
  if (x === y) return;
  fields.push({ field, change: !x ? 'added' : (!y ? 'removed' : 'changed'), name, before: x || null, after: y || null });
}

/** @returns {Change['rows']} */
const emptyRows = () => ({ props: [], methods: [], steps: [] });

// ---- pairing and comparing ----

/**
 * A record the diff pairs: a node, a flow or a step.
 * @typedef {AnyNode | Flow | Step} Paired
 */

class DiffContext {
  /**
   * @param {Doc} before
   * @param {Doc} after
   */
  constructor(before, after) {
    this.b = before;
    this.a = after;
    /** @type {Map<object, number>} record → its pair's number: the token a reference to it compares by */
    this.token = new Map();
    /** @type {object[]} the records of pair k at 2k (earlier) and 2k + 1 (later) */
    this.sides = [];
    /** record → its partner in the other document (has, get) */
    this.partner = {
      has: (/** @type {object} */ rec) => this.token.has(rec),
      /**
       * @template {object} T
       * @param {T} rec
       * @returns {T | undefined}
       */
      get: (rec) => {
        const t = this.token.get(rec);
        if (t === undefined) return undefined;
        return /** @type {T} */ (this.sides[2 * t] === rec ? this.sides[2 * t + 1] : this.sides[2 * t]);
      },
    };
    this.bIndex = indexDoc(before);
    this.aIndex = indexDoc(after);
    /** @type {Record<string, [AnyNode, AnyNode][]>} kind → [before, after] of paired nodes, and the unpaired */
    this.pairs = {};
    /** @type {Record<string, AnyNode[]>} */
    this.gone = {};
    /** @type {Record<string, AnyNode[]>} */
    this.come = {};
    /** @type {Map<string, string>} renamed blocks and capabilities: name before → name after, and back */
    this.renameForward = new Map();
    /** @type {Map<string, string>} */
    this.renameBack = new Map();
    /** @type {Set<object>} the nodes removed and added as a whole */
    this.goneSet = new Set();
    /** @type {Set<object>} */
    this.comeSet = new Set();
    /** @type {Map<Doc, ReturnType<typeof referenceIndex>>} document → id → what references it */
    this.refIndex = new Map();
  }

  /**
   * @param {object} x
   * @param {object} y
   */
  pair(x, y) {
    // WHY: a number: a pair's token never meets a name's, which starts with "=".
    const t = this.sides.length / 2;
    this.sides.push(x, y);
    this.token.set(x, t);
    this.token.set(y, t);
  }

  /**
   * The token a reference to rec compares by: equal for the two records of a
   * pair; for a record without partner, its name.
   * WHY: a name the reader could not resolve is kept and written as read; a
   * reference to a removed node that the file still names is the same text,
   * and so the same token.
   * @param {{name?: string | null}} rec
   */
  tokenOf(rec) {
    return this.token.get(rec) ?? `=${rec.name ?? ''}`;
  }

  pairNodes() {
    // WHY: buckets first, then capabilities, then blocks: the content a
    // rename is recognised by names buckets (and capabilities), compared
    // through the pairs made so far.
    for (const kind of /** @type {const} */ (['package', 'capability', 'block'])) {
      const list = NODE_LISTS[kind];
      const { pairs, gone, come } = pairByName(/** @type {AnyNode[]} */ (this.b[list] ?? []), /** @type {AnyNode[]} */ (this.a[list] ?? []));
      for (const [x, y] of pairs) this.pair(x, y);
      this.pairByContent(kind, gone, come, pairs);
      if (kind !== 'package') this.pairInPlace(kind, gone, come, pairs);
      this.pairs[kind] = pairs;
      this.gone[kind] = gone.filter((r) => !this.partner.has(r));
      this.come[kind] = come.filter((r) => !this.partner.has(r));
      for (const r of this.gone[kind]) this.goneSet.add(r);
      for (const r of this.come[kind]) this.comeSet.add(r);
      if (kind !== 'package') {
        for (const [x, y] of pairs) {
          if ((x.name ?? '') !== (y.name ?? '')) {
            this.renameForward.set(x.name ?? '', y.name ?? '');
            this.renameBack.set(y.name ?? '', x.name ?? '');
          }
        }
      }
    }
  }

  /**
   * @param {string} kind
   * @param {AnyNode[]} gone
   * @param {AnyNode[]} come
   * @param {[AnyNode, AnyNode][]} pairs
   */
  pairByContent(kind, gone, come, pairs) {
    if (!gone.length || !come.length) return;
    const groups = new Map();
    const add = (/** @type {AnyNode} */ rec, /** @type {0 | 1} */ side) => {
      const key = this.contentKey(kind, rec, side === 0 ? this.bIndex : this.aIndex);
      let g = groups.get(key);
      if (!g) groups.set(key, (g = [[], []]));
      g[side].push(rec);
    };
    for (const r of gone) add(r, 0);
    for (const r of come) add(r, 1);
    for (const [xs, ys] of groups.values()) {
      if (!xs.length || !ys.length) continue;
      const left = this.pairSamePlace(xs, ys, pairs);
      if (left[0].length === 1 && left[1].length === 1) this.pushPair(left[0][0], left[1][0], pairs);
    }
  }

  /**
   * @param {string} kind
   * @param {AnyNode[]} gone
   * @param {AnyNode[]} come
   * @param {[AnyNode, AnyNode][]} pairs
   */
  pairInPlace(kind, gone, come, pairs) {
    const places = new Map();
    const add = (/** @type {AnyNode} */ rec, /** @type {0 | 1} */ side, /** @type {DocIndex} */ idx) => {
      if (this.partner.has(rec)) return;
      const key = `${rec.x},${rec.y},${this.refToken('package', idx.packages.get(rec.packageId), rec.keptBucket)}`;
      let g = places.get(key);
      if (!g) places.set(key, (g = [[], []]));
      g[side].push(rec);
    };
    for (const r of gone) add(r, 0, this.bIndex);
    for (const r of come) add(r, 1, this.aIndex);
    for (const [xs, ys] of places.values()) {
      if (xs.length === 1 && ys.length === 1) this.pushPair(xs[0], ys[0], pairs);
    }
  }

  // Pairs the records of xs and ys that stand at one position, in name order;
  // answers those left on each side.
  /**
   * @param {AnyNode[]} xs
   * @param {AnyNode[]} ys
   * @param {[AnyNode, AnyNode][]} pairs
   */
  pairSamePlace(xs, ys, pairs) {
    const at = new Map();
    for (const y of ys) {
      const key = `${y.x},${y.y}`;
      const list = at.get(key);
      if (list) list.push(y);
      else at.set(key, [y]);
    }
    const byName = (/** @type {AnyNode} */ p, /** @type {AnyNode} */ q) => compareText(p.name ?? '', q.name ?? '') || compareText(p.id ?? '', q.id ?? '');
    for (const list of at.values()) list.sort(byName);
    const restX = [];
    for (const x of xs.slice().sort(byName)) {
      const list = at.get(`${x.x},${x.y}`);
      if (list?.length) this.pushPair(x, list.shift(), pairs);
      else restX.push(x);
    }
    return [restX, ys.filter((y) => !this.partner.has(y))];
  }

  /**
   * @param {AnyNode} x
   * @param {AnyNode} y
   * @param {[AnyNode, AnyNode][]} pairs
   */
  pushPair(x, y, pairs) {
    this.pair(x, y);
    pairs.push([x, y]);
  }

  /**
   * @param {string} kind
   * @param {{name?: string | null} | undefined} rec
   * @param {string | undefined} keptName
   */
  refToken(kind, rec, keptName) {
    if (rec) return this.tokenOf(rec);
    return keptName != null ? `=${keptName}` : '';
  }

  // Everything of a node but its name and position, references as tokens.
  /**
   * @param {string} kind
   * @param {AnyNode} rec
   * @param {DocIndex} idx
   */
  contentKey(kind, rec, idx) {
    /** @type {(string | number)[]} */
    const parts = [rec.description ?? '', rec.notes ?? '', extrasKey(rec.extras)];
    if (kind === 'package') parts.push(rec.color ?? '');
    else parts.push(this.refToken('package', idx.packages.get(rec.packageId), rec.keptBucket));
    if (kind === 'capability') parts.push(...(rec.methods ?? []));
    if (kind === 'block') {
      parts.push(this.refToken('block', idx.blocks.get(rec.parentId), rec.keptExtends));
      parts.push(this.implementsOf(rec, idx).map((i) => i.token).sort().join(','));
      for (const p of rec.props ?? []) parts.push(`${p.name}:${this.propToken(p, idx)}`);
    }
    return parts.join('\u0000');
  }

  /**
   * @param {AnyNode} rec
   * @param {DocIndex} idx
   */
  implementsOf(rec, idx) {
    /** @type {{token: string | number, name: string}[]} */
    const out = [];
    for (const c of idx.impls.get(rec.id) ?? []) out.push({ token: this.tokenOf(c), name: c.name ?? '' });
    for (const n of rec.keptImplements ?? []) out.push({ token: `=${n}`, name: n });
    return out;
  }

  /**
   * Whether prop p (earlier) and q (later) have one type, targets compared through the pairs.
   * @param {Prop} p
   * @param {Prop} q
   */
  sameProp(p, q) {
    if (p.type === q.type && (p.elem ?? null) === (q.elem ?? null)) {
      if (p.refId && q.refId && (p.refKind === 'capability') === (q.refKind === 'capability')) {
        const cap = p.refKind === 'capability';
        const t = cap ? this.bIndex.caps.get(p.refId) : this.bIndex.blocks.get(p.refId);
        const u = cap ? this.aIndex.caps.get(q.refId) : this.aIndex.blocks.get(q.refId);
        if (t && u && this.partner.get(t) === u) return true;
      } else if (!p.refId && !q.refId && (p.refName ?? null) === (q.refName ?? null)) return true;
    }
    return this.propToken(p, this.bIndex) === this.propToken(q, this.aIndex);
  }

  /**
   * @param {Prop} p
   * @param {DocIndex} idx
   */
  propToken(p, idx) {
    if (REF_TYPES.has(p.type) && p.refId) {
      const target = p.refKind === 'capability' ? idx.caps.get(p.refId) : idx.blocks.get(p.refId);
      return `${p.type}(${target ? this.tokenOf(target) : 'unknown'})`;
    }
    if (REF_TYPES.has(p.type) && p.refName && !p.elem) return `${p.type}(=${p.refName})`;
    return propTypeText(p, idx);
  }

  // ---- node changes ----

  /**
   * @param {'package' | 'capability' | 'block'} kind
   * @param {Change[]} out
   */
  nodeChanges(kind, out) {
    for (const rec of this.gone[kind]) out.push(this.wholeNode('removed', kind, rec, this.b, this.bIndex));
    for (const rec of this.come[kind]) out.push(this.wholeNode('added', kind, rec, this.a, this.aIndex));
    for (const [x, y] of this.pairs[kind]) {
      const fields = this.nodeFields(kind, x, y);
      const renamed = (x.name ?? '') !== (y.name ?? '');
      const moved = x.x !== y.x || x.y !== y.y ? { from: { x: x.x, y: x.y }, to: { x: y.x, y: y.y } } : null;
      if (!fields.length && !renamed && !moved) continue;
      sortFields(fields);
      out.push({
        change: 'changed', kind, name: y.name ?? '', oldName: x.name ?? '', renamed, moved,
        bucket: bucketOf(kind, y, this.aIndex), oldBucket: bucketOf(kind, x, this.bIndex), fields, rows: rowsOfFields(fields), before: x, after: y, references: [],
      });
    }
  }

  /**
   * @param {Doc} doc
   * @param {'added' | 'removed'} change
   * @param {'package' | 'capability' | 'block'} kind
   * @param {AnyNode} rec
   * @param {DocIndex} idx
   */
  wholeNode(change, kind, rec, doc, idx) {
    const rows = emptyRows();
    if (kind === 'block') rows.props = (rec.props ?? []).map((p) => p.name ?? '');
    if (kind === 'capability') rows.methods = (rec.methods ?? []).map(methodNameOf);
    return {
      change, kind, name: rec.name ?? '', oldName: change === 'removed' ? rec.name ?? '' : null,
      renamed: false, moved: null, bucket: bucketOf(kind, rec, idx),
      oldBucket: change === 'removed' ? bucketOf(kind, rec, idx) : null, fields: [], rows,
      before: change === 'removed' ? rec : null, after: change === 'added' ? rec : null,
      references: this.referencesTo(kind, rec, doc, change === 'removed' ? this.goneSet : this.comeSet),
    };
  }

  // What in doc, itself not in `whole` (the nodes removed or added as a
  // whole), references rec.
  /**
   * @param {Doc} doc
   * @param {string} kind
   * @param {AnyNode} rec
   * @param {Set<object>} whole
   */
  referencesTo(kind, rec, doc, whole) {
    let index = this.refIndex.get(doc);
    if (!index) {
      const wanted = new Set();
      for (const r of /** @type {Set<AnyNode>} */ (whole)) if (r.id) wanted.add(r.id);
      this.refIndex.set(doc, (index = referenceIndex(doc, doc === this.b ? this.bIndex : this.aIndex, wanted)));
    }
    const refs = [];
    for (const { holder, holderKind, ref } of index.get(rec.id ?? '') ?? []) {
      if (holderKind !== 'flow' && whole.has(holder)) continue;
      // WHY: a prop names its target's kind; ids of different kinds never
      // meet, but a damaged file may give one id twice.
      if (ref.field === 'prop' && ref.targetKind !== kind) continue;
      refs.push({ kind: holderKind, name: holder.name ?? '', field: ref.field, row: ref.row });
    }
    return refs.sort((p, q) => KIND_ORDER.indexOf(p.kind) - KIND_ORDER.indexOf(q.kind) || compareText(p.name, q.name)
      || compareText(p.field, q.field) || compareText(p.row ?? '', q.row ?? ''));
  }

  /**
   * @param {string} kind
   * @param {AnyNode} x
   * @param {AnyNode} y
   */
  nodeFields(kind, x, y) {
    const bi = this.bIndex;
    const ai = this.aIndex;
    /** @type {FieldChange[]} */
    const fields = [];
    if (kind === 'package') textField(fields, 'color', x.color, y.color);
    else {
      this.refField(fields, 'bucket', 'package', bi.packages.get(x.packageId), x.keptBucket, ai.packages.get(y.packageId), y.keptBucket);
    }
    if (kind === 'block') {
      this.refField(fields, 'extends', 'block', bi.blocks.get(x.parentId), x.keptExtends, ai.blocks.get(y.parentId), y.keptExtends);
      this.implementsFields(fields, x, y);
    }
    textField(fields, 'description', x.description, y.description);
    textField(fields, 'notes', x.notes, y.notes);
    if (kind === 'block') this.propFields(fields, x, y);
    if (kind === 'capability') this.methodFields(fields, x, y);
    extrasFields(fields, x.extras, y.extras);
    return fields;
  }

  /**
   * @param {FieldChange[]} fields
   * @param {FieldChange['field']} field
   * @param {string} kind
   * @param {{name?: string | null} | undefined} xRec
   * @param {string | undefined} xKept
   * @param {{name?: string | null} | undefined} yRec
   * @param {string | undefined} yKept
   */
  refField(fields, field, kind, xRec, xKept, yRec, yKept) {
    if (this.refToken(kind, xRec, xKept) === this.refToken(kind, yRec, yKept)) return;
    let xName = xRec ? xRec.name ?? '' : xKept ?? null;
    let yName = yRec ? yRec.name ?? '' : yKept ?? null;
    // WHY: one name on both sides that points elsewhere: the node it named
    // was renamed (or another took its name) and this name now names nothing.
    if (xName != null && xName === yName) {
      if (!xRec) xName += NAMES_NOTHING;
      if (!yRec) yName += NAMES_NOTHING;
    }
    fields.push({
      field, change: xName == null ? 'added' : (yName == null ? 'removed' : 'changed'), name: null, before: xName, after: yName,
    });
  }

  /**
   * @param {FieldChange[]} fields
   * @param {AnyNode} x
   * @param {AnyNode} y
   */
  implementsFields(fields, x, y) {
    const xi = this.bIndex.impls.get(x.id);
    const yi = this.aIndex.impls.get(y.id);
    if (!x.keptImplements?.length && !y.keptImplements?.length && (xi?.length ?? 0) === (yi?.length ?? 0)
      && (!xi || xi.every((/** @type {Capability} */ c, /** @type {number} */ i) => this.partner.get(c) === yi?.[i]))) return;
    const xs = this.implementsOf(x, this.bIndex);
    const ys = this.implementsOf(y, this.aIndex);
    const yTokens = new Set(ys.map((i) => i.token));
    const xTokens = new Set(xs.map((i) => i.token));
    for (const i of xs) {
      if (!yTokens.has(i.token)) fields.push({ field: 'implements', change: 'removed', name: i.name, before: i.name, after: null });
    }
    for (const i of ys) {
      if (!xTokens.has(i.token)) fields.push({ field: 'implements', change: 'added', name: i.name, before: null, after: i.name });
    }
  }

  /**
   * @param {FieldChange[]} fields
   * @param {AnyNode} x
   * @param {AnyNode} y
   */
  propFields(fields, x, y) {
    const xp = x.props ?? [];
    const yp = y.props ?? [];
    if (xp.length === yp.length) {
      let same = true;
      for (let i = 0; i < xp.length && same; i++) same = xp[i].name === yp[i].name && this.sameProp(xp[i], yp[i]);
      if (same) return;
    }
    const { pairs, gone, come } = pairByName(x.props ?? [], y.props ?? []);
    for (const p of gone) fields.push({ field: 'prop', change: 'removed', name: p.name ?? '', before: propTypeText(p, this.bIndex), after: null });
    for (const p of come) fields.push({ field: 'prop', change: 'added', name: p.name ?? '', before: null, after: propTypeText(p, this.aIndex) });
    for (const [p, q] of pairs) {
      if (!this.sameProp(p, q)) {
        let before = propTypeText(p, this.bIndex);
        let after = propTypeText(q, this.aIndex);
        if (before === after) {
          if (!p.refId) before += NAMES_NOTHING;
          if (!q.refId) after += NAMES_NOTHING;
        }
        fields.push({ field: 'prop', change: 'changed', name: q.name ?? '', before, after });
      }
    }
    orderField(fields, 'props', pairs, (p) => p.name ?? '', x.props ?? [], y.props ?? []);
  }

  /**
   * @param {FieldChange[]} fields
   * @param {AnyNode} x
   * @param {AnyNode} y
   */
  methodFields(fields, x, y) {
    const xm = x.methods ?? [];
    const ym = y.methods ?? [];
    if (xm.length === ym.length && xm.every((sig, i) => sig === ym[i])) return;
    const named = (/** @type {string[]} */ list) => list.map((sig) => ({ name: methodNameOf(sig), sig: sig ?? '' }));
    const xs = named(x.methods ?? []);
    const ys = named(y.methods ?? []);
    const { pairs, gone, come } = pairByName(xs, ys);
    for (const m of gone) fields.push({ field: 'method', change: 'removed', name: m.name, before: m.sig, after: null });
    for (const m of come) fields.push({ field: 'method', change: 'added', name: m.name, before: null, after: m.sig });
    for (const [m, n] of pairs) {
      // WHY: renaming a block or capability rewrites the signatures that
      // name it; that follows from the rename and is no change of the method.
      if (m.sig !== n.sig && renameWords(m.sig, this.renameForward) !== n.sig && renameWords(n.sig, this.renameBack) !== m.sig) {
        fields.push({ field: 'method', change: 'changed', name: n.name, before: m.sig, after: n.sig });
      }
    }
    orderField(fields, 'methods', pairs, (m) => m.name, xs, ys);
  }

  // ---- flows ----

  /** @param {Change[]} out */
  flowChanges(out) {
    const { pairs, gone, come } = pairByName(this.b.flows ?? [], this.a.flows ?? []);
    for (const [x, y] of pairs) this.pair(x, y);
    if (gone.length && come.length) {
      const groups = new Map();
      const add = (/** @type {Flow} */ f, /** @type {0 | 1} */ side, /** @type {DocIndex} */ idx) => {
        const key = this.flowKey(f, idx);
        let g = groups.get(key);
        if (!g) groups.set(key, (g = [[], []]));
        g[side].push(f);
      };
      for (const f of gone) add(f, 0, this.bIndex);
      for (const f of come) add(f, 1, this.aIndex);
      for (const [xs, ys] of groups.values()) {
        if (xs.length === 1 && ys.length === 1) {
          this.pair(xs[0], ys[0]);
          pairs.push([xs[0], ys[0]]);
        }
      }
    }
    for (const f of gone) if (!this.partner.has(f)) out.push(this.wholeFlow('removed', f));
    for (const f of come) if (!this.partner.has(f)) out.push(this.wholeFlow('added', f));
    for (const [x, y] of pairs) {
      /** @type {FieldChange[]} */
      const fields = [];
      textField(fields, 'color', x.color, y.color);
      textField(fields, 'description', x.description, y.description);
      this.stepFields(fields, x, y);
      const renamed = (x.name ?? '') !== (y.name ?? '');
      if (!fields.length && !renamed) continue;
      sortFields(fields);
      out.push({
        change: 'changed', kind: 'flow', name: y.name ?? '', oldName: x.name ?? '', renamed, moved: null,
        bucket: null, oldBucket: null, fields, rows: rowsOfFields(fields), before: x, after: y, references: [],
      });
    }
  }

  /**
   * @param {'added' | 'removed'} change
   * @param {Flow} f
   * @returns {Change}
   */
  wholeFlow(change, f) {
    const rows = emptyRows();
    const labels = flowLabels(f);
    rows.steps = (f.steps ?? []).map((s) => labels.get(s.id) ?? '');
    return {
      change, kind: 'flow', name: f.name ?? '', oldName: change === 'removed' ? f.name ?? '' : null,
      renamed: false, moved: null, bucket: null, oldBucket: null, fields: [], rows,
      before: change === 'removed' ? f : null, after: change === 'added' ? f : null, references: [],
    };
  }

  /**
   * @param {Flow} f
   * @param {DocIndex} idx
   */
  flowKey(f, idx) {
    const labels = flowLabels(f);
    const steps = (f.steps ?? []).map((s) => `${this.stepKey(s, idx)}<${s.fromId ? labels.get(s.fromId) ?? '' : ''}`);
    return [f.color ?? '', f.description ?? '', ...steps].join('\u0000');
  }

  // A step's content with references as tokens.
  /**
   * @param {Step} s
   * @param {DocIndex} idx
   */
  stepKey(s, idx) {
    const block = idx.blocks.get(s.blockId);
    const calls = (s.calls ?? []).map((c) => this.callToken(c, idx)).join(',');
    return [block ? this.tokenOf(block) : '', calls, s.action ?? '', s.notes ?? ''].join('\u0001');
  }

  /**
   * @param {Call} c
   * @param {DocIndex} idx
   */
  callToken(c, idx) {
    if (c.raw != null && !c.capabilityId) {
      // WHY: a call the model cannot hold (a method the capability lacks) is
      // kept as its text; that text names the same capability as before.
      const dot = c.raw.indexOf('.');
      const cap = idx.capNamed(dot < 0 ? c.raw : c.raw.slice(0, dot));
      return cap ? this.tokenOf(cap) + (dot < 0 ? '' : c.raw.slice(dot)) : `=${c.raw}`;
    }
    const cap = idx.caps.get(c.capabilityId);
    if (!cap) return '';
    return c.method ? `${this.tokenOf(cap)}.${c.method}` : this.tokenOf(cap);
  }

  // Whether two flows' steps are the same, step for step in their order.
  /**
   * @param {Step[]} xSteps
   * @param {Step[]} ySteps
   */
  sameSteps(xSteps, ySteps) {
    if (xSteps.length !== ySteps.length) return false;
    const bi = this.bIndex;
    const ai = this.aIndex;
    const xAt = new Map();
    const yAt = new Map();
    for (let i = 0; i < xSteps.length; i++) {
      xAt.set(xSteps[i].id, i);
      yAt.set(ySteps[i].id, i);
    }
    for (let i = 0; i < xSteps.length; i++) {
      const t = xSteps[i];
      const u = ySteps[i];
      if ((t.action ?? '') !== (u.action ?? '') || (t.notes ?? '') !== (u.notes ?? '')) return false;
      if ((t.fromId ? xAt.get(t.fromId) ?? -2 : -1) !== (u.fromId ? yAt.get(u.fromId) ?? -2 : -1)) return false;
      const tb = bi.blocks.get(t.blockId);
      const ub = ai.blocks.get(u.blockId);
      if (!tb || !ub || this.partner.get(tb) !== ub) return false;
      const tc = t.calls ?? [];
      const uc = u.calls ?? [];
      if (tc.length !== uc.length) return false;
      for (let k = 0; k < tc.length; k++) {
        const c = tc[k];
        const d = uc[k];
        if (c.capabilityId && d.capabilityId) {
          if (c.method !== d.method || this.partner.get(bi.caps.get(c.capabilityId)) !== ai.caps.get(d.capabilityId)) return false;
        } else if (c.capabilityId || d.capabilityId || c.raw !== d.raw) return false;
      }
    }
    return true;
  }

  /**
   * @param {FieldChange[]} fields
   * @param {Flow} x
   * @param {Flow} y
   */
  stepFields(fields, x, y) {
    const bi = this.bIndex;
    const ai = this.aIndex;
    const xSteps = x.steps ?? [];
    const ySteps = y.steps ?? [];
    // WHY: most flows are unchanged; saying so step by step is much cheaper
    // than pairing their steps by content.
    if (this.sameSteps(xSteps, ySteps)) return;
    const xLabels = flowLabels(x);
    const yLabels = flowLabels(y);
    const partner = new Map();
    // 1. by content, the k-th of equal content before and after
    const byKey = new Map();
    for (const s of xSteps) {
      const key = this.stepKey(s, bi);
      const list = byKey.get(key);
      if (list) list.push(s);
      else byKey.set(key, [s]);
    }
    for (const s of ySteps) {
      const list = byKey.get(this.stepKey(s, ai));
      if (list?.length) {
        const t = list.shift();
        partner.set(t, s);
        partner.set(s, t);
      }
    }
    // 2. by label
    const xByLabel = new Map();
    for (const s of xSteps) if (!partner.has(s) && xLabels.has(s.id) && !xByLabel.has(xLabels.get(s.id))) xByLabel.set(xLabels.get(s.id), s);
    for (const s of ySteps) {
      if (partner.has(s) || !yLabels.has(s.id)) continue;
      const t = xByLabel.get(yLabels.get(s.id));
      if (t && !partner.has(t)) {
        partner.set(t, s);
        partner.set(s, t);
      }
    }
    const xById = stepIndex(xSteps);
    const yById = stepIndex(ySteps);
    for (const s of xSteps) {
      if (!partner.has(s)) {
        const v = stepView(s, xLabels, xById, bi);
        fields.push({ field: 'step', change: 'removed', name: v.label, before: v, after: null });
      }
    }
    for (const s of ySteps) {
      const t = partner.get(s);
      if (!t) {
        const v = stepView(s, yLabels, yById, ai);
        fields.push({ field: 'step', change: 'added', name: v.label, before: null, after: v });
        continue;
      }
      /** @type {StepView['label'][]} */
      const parts = [];
      const tb = bi.blocks.get(t.blockId);
      const sb = ai.blocks.get(s.blockId);
      if ((tb ? this.tokenOf(tb) : '') !== (sb ? this.tokenOf(sb) : '')) parts.push('block');
      const tc = (t.calls ?? []).map((/** @type {Call} */ c) => this.callToken(c, bi)).join(',');
      const sc = (s.calls ?? []).map((c) => this.callToken(c, ai)).join(',');
      if (tc !== sc) parts.push('calls');
      if ((t.action ?? '') !== (s.action ?? '')) parts.push('action');
      if ((t.notes ?? '') !== (s.notes ?? '')) parts.push('notes');
      const tFrom = t.fromId ? xById.get(t.fromId) : null;
      const sFrom = s.fromId ? yById.get(s.fromId) : null;
      if ((tFrom ? partner.get(tFrom) ?? 'gone' : null) !== (sFrom ?? null)) parts.push('follows');
      if ((xLabels.get(t.id) ?? '') !== (yLabels.get(s.id) ?? '')) parts.push('label');
      if (parts.length) {
        const v = stepView(s, yLabels, yById, ai);
        fields.push({ field: 'step', change: 'changed', name: v.label, before: stepView(t, xLabels, xById, bi), after: v, parts });
      }
    }
  }
}

// ---- helpers ----

/**
 * Maps from id to record, and block id → implemented capabilities, of one document.
 * @param {Doc} doc
 */
function indexDoc(doc) {
  const blocks = new Map();
  const caps = new Map();
  const packages = new Map();
  // WHY: the first record with an id wins, as the model's lookups find it:
  // filled from the end, a later record's entry is set over. One hash a
  // record, where asking first costs two; nothing walks these maps in order.
  /**
   * @template {{id: string}} T
   * @param {Map<string, T>} map
   * @param {readonly T[]} list
   */
  const fill = (map, list) => {
    for (let i = list.length - 1; i >= 0; i--) map.set(list[i].id, list[i]);
  };
  fill(blocks, doc.blocks ?? []);
  fill(caps, doc.capabilities ?? []);
  fill(packages, doc.packages ?? []);
  const impls = new Map();
  for (const pair of doc.implementations ?? []) {
    const cap = caps.get(pair.capabilityId);
    if (!cap) continue;
    const list = impls.get(pair.blockId);
    if (!list) impls.set(pair.blockId, [cap]);
    else if (!list.includes(cap)) list.push(cap);
  }
  /** @type {Map<string, Capability> | null} */
  let capsByName = null;
  return {
    blocks, caps, packages, impls,
    /**
     * The capability a call kept as text names (made when first asked).
     * @param {string} name
     */
    capNamed(name) {
      if (!capsByName) {
        capsByName = new Map();
        // WHY: references by name go to the last node of a name, as the reader resolves them.
        for (const c of doc.capabilities ?? []) capsByName.set(c.name ?? '', c);
      }
      return capsByName.get(name);
    },
  };
}

// The references of a document to the ids `wanted`, by the id they point to:
// id → [{holder, holderKind, ref: {field, row, targetKind}}].
/**
 * @param {Doc} doc
 * @param {DocIndex} idx
 * @param {Set<string>} wanted
 */
function referenceIndex(doc, idx, wanted) {
  /** @type {Map<string, {holder: AnyNode | Flow, holderKind: Reference['kind'], ref: {field: Reference['field'], row: string | null, targetKind: string | null}}[]>} */
  const index = new Map();
  /**
   * @param {string | null | undefined} id
   * @param {AnyNode | Flow} holder
   * @param {Reference['kind']} holderKind
   * @param {Reference['field']} field
   * @param {string | null} row
   * @param {string | null} [targetKind]
   */
  const add = (id, holder, holderKind, field, row, targetKind = null) => {
    if (!id || !wanted.has(id)) return;
    const entry = { holder, holderKind, ref: { field, row, targetKind } };
    const list = index.get(id);
    if (list) list.push(entry);
    else index.set(id, [entry]);
  };
  for (const c of doc.capabilities ?? []) add(c.packageId, c, 'capability', 'bucket', null);
  for (const b of doc.blocks ?? []) {
    add(b.packageId, b, 'block', 'bucket', null);
    add(b.parentId, b, 'block', 'extends', null);
    for (const p of b.props ?? []) {
      // WHY: the id test first: most props reference nothing, and of those
      // that do, nearly none a node wanted.
      if (p.refId && wanted.has(p.refId) && REF_TYPES.has(p.type)) add(p.refId, b, 'block', 'prop', p.name ?? '', p.refKind === 'capability' ? 'capability' : 'block');
    }
  }
  for (const pair of doc.implementations ?? []) {
    if (!wanted.has(pair.capabilityId)) continue;
    const b = idx.blocks.get(pair.blockId);
    if (b) add(pair.capabilityId, b, 'block', 'implements', null);
  }
  for (const f of doc.flows ?? []) {
    /** @type {Map<string, string> | null} */
    let labels = null;
    const label = (/** @type {Step} */ s) => (labels ??= flowLabels(f)).get(s.id) ?? '';
    for (const s of f.steps ?? []) {
      if (wanted.has(s.blockId)) add(s.blockId, f, 'flow', 'step', label(s));
      /** @type {Set<string> | null} */
      let seen = null;
      for (const c of s.calls ?? []) {
        if (c.capabilityId && wanted.has(c.capabilityId) && !seen?.has(c.capabilityId)) {
          (seen ??= new Set()).add(c.capabilityId);
          add(c.capabilityId, f, 'flow', 'call', label(s));
        }
      }
    }
  }
  return index;
}

/** @param {Step[]} steps */
function stepIndex(steps) {
  const byId = new Map();
  for (const s of steps) if (!byId.has(s.id)) byId.set(s.id, s);
  return byId;
}

/**
 * Pairs the k-th item named N in xs with the k-th named N in ys.
 * @template {{name?: string | null}} T
 * @param {T[]} xs
 * @param {T[]} ys
 * @returns {{pairs: Array<[T, T]>, gone: T[], come: T[]}}
 */
function pairByName(xs, ys) {
  // WHY: names repeat only in damaged files; a name maps to its one record,
  // and to a list only when it repeats, so a large design makes no list
  // per name.
  /** @type {Map<string, T | Repeated<T> | undefined>} */
  const byName = new Map();
  for (const x of xs) {
    const name = x.name ?? '';
    const had = byName.get(name);
    if (had === undefined) byName.set(name, x);
    else if (had instanceof Repeated) had.list.push(x);
    else byName.set(name, new Repeated([had, x]));
  }
  /** @type {[T, T][]} */
  const pairs = [];
  /** @type {T[]} */
  const come = [];
  let taken = 0;
  for (const y of ys) {
    const name = y.name ?? '';
    const had = byName.get(name);
    let x;
    if (had instanceof Repeated) x = had.list[had.next++];
    else if (had !== undefined) {
      x = had;
      byName.set(name, undefined);
    }
    if (x === undefined) come.push(y);
    else {
      taken += 1;
      pairs.push([x, y]);
    }
  }
  if (taken === xs.length) return { pairs, gone: [], come };
  // WHY: what was not taken is still in byName (a repeated name's records
  // from `next` on); no set of the thousands paired is needed.
  const gone = [];
  for (const x of xs) {
    const had = byName.get(x.name ?? '');
    if (had === x || (had instanceof Repeated && had.list.indexOf(x, had.next) >= 0)) gone.push(x);
  }
  return { pairs, gone, come };
}

// The records of one name in a list that holds it more than once.
/** @template T */
class Repeated {
  /** @param {T[]} list */
  constructor(list) {
    this.list = list;
    this.next = 0;
  }
}

/**
 * @param {Call} c
 * @param {DocIndex} idx
 */
function callText(c, idx) {
  if (c.raw != null && !c.capabilityId) return c.raw;
  const cap = idx.caps.get(c.capabilityId);
  if (!cap) return '?';
  return c.method ? `${cap.name}.${c.method}` : cap.name ?? '';
}

/**
 * @param {Step} s
 * @param {Map<string, string>} labels
 * @param {Map<string, Step>} byId
 * @param {DocIndex} idx
 */
function stepView(s, labels, byId, idx) {
  const from = s.fromId ? byId.get(s.fromId) : null;
  return {
    label: labels.get(s.id) ?? '',
    follows: from ? labels.get(from.id) ?? '' : null,
    block: idx.blocks.get(s.blockId)?.name ?? '',
    calls: (s.calls ?? []).map((c) => callText(c, idx)),
    action: s.action ?? '',
    notes: s.notes ?? '',
    id: s.id,
  };
}

// The row a step change is listed under: its label after, else before.
/**
 * @param {StepView | null} after
 * @param {StepView | null} before
 */
function stepRowName(after, before) {
  return (after ?? before)?.label ?? '';
}

// The bucket name of a block or capability as its document gives it.
/**
 * @param {string} kind
 * @param {AnyNode} rec
 * @param {DocIndex} idx
 */
function bucketOf(kind, rec, idx) {
  if (kind !== 'block' && kind !== 'capability') return null;
  const pkg = idx.packages.get(rec.packageId);
  return pkg ? pkg.name ?? '' : rec.keptBucket ?? null;
}

/** @param {Extras | Record<string, string> | null | undefined} extras */
function extrasKey(extras) {
  if (!extras) return '';
  const entries = extras instanceof Map ? [...extras] : Object.entries(extras);
  return entries.map(([k, v]) => `${k}=${v ?? ''}`).join('\u0001');
}

/**
 * @param {FieldChange[]} fields
 * @param {Extras | Record<string, string> | null | undefined} x
 * @param {Extras | Record<string, string> | null | undefined} y
 */
function extrasFields(fields, x, y) {
  // WHY: nearly every node has no extra keys; two empty sets need no maps.
  if (noExtras(x) && noExtras(y)) return;
  const xs = toMap(x);
  const ys = toMap(y);
  for (const [key, value] of xs) {
    if (!ys.has(key)) fields.push({ field: 'extra', change: 'removed', name: key, before: value ?? '', after: null });
    else if ((ys.get(key) ?? '') !== (value ?? '')) fields.push({ field: 'extra', change: 'changed', name: key, before: value ?? '', after: ys.get(key) ?? '' });
  }
  for (const [key, value] of ys) {
    if (!xs.has(key)) fields.push({ field: 'extra', change: 'added', name: key, before: null, after: value ?? '' });
  }
}

/** @param {Extras | Record<string, string> | null | undefined} extras */
function noExtras(extras) {
  if (!extras) return true;
  if (extras instanceof Map) return extras.size === 0;
  for (const _key in extras) return false;
  return true;
}

/** @param {Extras | Record<string, string> | null | undefined} extras */
function toMap(extras) {
  if (extras instanceof Map) return extras;
  return new Map(extras ? Object.entries(extras) : []);
}

// An order change of the rows both versions hold, when their order differs.
/**
 * @template T
 * @param {FieldChange[]} fields
 * @param {'props' | 'methods'} field
 * @param {[T, T][]} pairs
 * @param {(row: T) => string} nameOf
 * @param {T[]} xs
 * @param {T[]} ys
 */
function orderField(fields, field, pairs, nameOf, xs, ys) {
  if (pairs.length < 2) return;
  const inX = new Set(pairs.map(([p]) => p));
  const inY = new Set(pairs.map(([, q]) => q));
  const xNames = xs.filter((p) => inX.has(p)).map(nameOf);
  const yNames = ys.filter((q) => inY.has(q)).map(nameOf);
  if (xNames.join('\u0000') !== yNames.join('\u0000')) fields.push({ field, change: 'changed', name: null, before: xNames, after: yNames });
}

// Replaces every identifier that `names` maps with what it maps to.
/**
 * @param {string} text
 * @param {Map<string, string>} names
 */
function renameWords(text, names) {
  if (!names.size) return text;
  return text.replace(/[A-Za-z_][A-Za-z0-9_]*/g, (w) => names.get(w) ?? w);
}

/**
 * Names of the rows the fields of a changed node or flow add or change (in the later version).
 * @param {FieldChange[]} fields
 */
function rowsOfFields(fields) {
  const rows = emptyRows();
  for (const f of fields) {
    if (f.change === 'removed') continue;
    // ASSUMES: a row's change names its row.
    if (f.field === 'prop') rows.props.push(f.name ?? '');
    else if (f.field === 'method') rows.methods.push(f.name ?? '');
    else if (f.field === 'step') rows.steps.push(f.name ?? '');
  }
  return rows;
}

/**
 * The pairing the diff compares by: a Map from each bucket, capability,
 * block and flow of `after` to the record of `before` it is (same name or
 * renamed, by the rules above); records added in `after` are absent.
 * @param {Doc} before
 * @param {Doc} after
 * @returns {Map<AnyNode | Flow, AnyNode | Flow>}
 */
export function pairDocuments(before, after) {
  const ctx = new DiffContext(before, after);
  ctx.pairNodes();
  const pairs = new Map();
  // Flows as flowChanges pairs them, without comparing their steps.
  const flows = pairByName(before.flows ?? [], after.flows ?? []);
  for (const [x, y] of flows.pairs) ctx.pair(x, y);
  if (flows.gone.length && flows.come.length) {
    const groups = new Map();
    const add = (/** @type {Flow} */ f, /** @type {0 | 1} */ side, /** @type {DocIndex} */ idx) => {
      const key = ctx.flowKey(f, idx);
      let g = groups.get(key);
      if (!g) groups.set(key, (g = [[], []]));
      g[side].push(f);
    };
    for (const f of flows.gone) add(f, 0, ctx.bIndex);
    for (const f of flows.come) add(f, 1, ctx.aIndex);
    for (const [xs, ys] of groups.values()) if (xs.length === 1 && ys.length === 1) ctx.pair(xs[0], ys[0]);
  }
  for (const list of /** @type {const} */ (['packages', 'capabilities', 'blocks', 'flows'])) {
    for (const rec of /** @type {(AnyNode | Flow)[]} */ (after[list] ?? [])) {
      const partner = ctx.partner.get(rec);
      if (partner) pairs.set(rec, partner);
    }
  }
  return pairs;
}

// Cards that arrive as text (a paste, a duplicate): names made free, names
// the text could not resolve looked up in the current document, and the
// cards added as one step, at a place the caller chooses.
//
// The text was read by the page's reader into a detached document with
// fresh ids; inside it, every reference by name already points at the
// pasted record itself. What the reader could not resolve it lists as
// missing names, and those are the references to the design that receives
// the paste.

import {
  state, findPackage, setSelection, newId,
} from './state.js';
import { transact, touch } from './history.js';

/** @import { AnyNode, Block, Capability, Card, Doc, Implementation, Package, Prop } from './records.js' */

/**
 * A name the reader could not resolve: where it stood (a bucket, extends,
 * implements or a prop's reference), the card that holds it and, for a
 * prop's reference, the prop.
 * @typedef {object} MissingName
 * @property {'bucket' | 'extends' | 'implements' | 'prop'} kind
 * @property {AnyNode} rec
 * @property {string} name
 * @property {Prop | null} prop
 */

/**
 * Cards ready to add (pasteCards): the records, and once worked out how many
 * of their names name nothing, the names of the buckets made for them and
 * those buckets' records.
 * @typedef {object} PastedCards
 * @property {Package[]} packages
 * @property {Block[]} blocks
 * @property {Capability[]} capabilities
 * @property {Implementation[]} implementations
 * @property {number} [unresolved]
 * @property {string[]} [madeBuckets]
 * @property {Set<object>} [madeRecords]
 */

/**
 * A card of a paste with its kind ('package', 'capability' or 'block').
 * @typedef {{kind: string, rec: Card}} CardEntry
 */

/**
 * The names in use, by space.
 * @typedef {{node: Set<string>, bucket: Set<string>}} TakenNames
 */

/**
 * Blocks and capabilities share one space of names (a prop may name either); buckets have their own.
 * @type {Record<'block' | 'capability' | 'package', keyof TakenNames>}
 */
const SPACE = { block: 'node', capability: 'node', package: 'bucket' };

/**
 * The name itself when it is free, else the lowest free number suffix on the
 * name without the number it already ends in: Order → Order2, Order2 → Order3.
 * @param {string} name
 * @param {ReadonlySet<string>} taken
 */
export function freeName(name, taken) {
  if (!taken.has(name)) return name;
  const base = String(name).replace(/[0-9]+$/, '') || String(name);
  for (let n = 2; ; n++) {
    const candidate = `${base}${n}`;
    if (!taken.has(candidate)) return candidate;
  }
}

/**
 * The names in use: {node: Set, bucket: Set}.
 * @returns {TakenNames}
 */
function takenNames() {
  /** @type {Set<string>} */
  const node = new Set();
  /** @type {Set<string>} */
  const bucket = new Set();
  for (const b of state.blocks) node.add(b.name);
  for (const c of state.capabilities) node.add(c.name);
  for (const p of state.packages) bucket.add(p.name);
  return { node, bucket };
}

/**
 * The last record of a list with the name (a lookup by name finds the last one).
 * @template {{name: string}} T
 * @param {readonly T[]} list
 * @param {string} name
 * @returns {T | null}
 */
function lastNamed(list, name) {
  for (let i = list.length - 1; i >= 0; i--) if (list[i].name === name) return list[i];
  return null;
}

/**
 * The cards a read text gives, ready to add to the current document:
 * {packages, blocks, capabilities, implementations}, or null when it holds
 * no card. `parsed` is the reader's document, `missing` the names it could
 * not resolve ([{kind: 'bucket'|'extends'|'implements'|'prop', rec, name,
 * prop}]) and `homeAdded` whether it added a home bucket of its own (the
 * text had no bucket section). Cards without a bucket of their own go into
 * the bucket `intoId`. Changes nothing in the document.
 * @param {Doc} parsed
 * @param {MissingName[]} [missing]
 * @param {boolean} [homeAdded]
 * @param {string | null} [intoId]
 */
export function pasteCards(parsed, missing = [], homeAdded = false, intoId = null) {
  const home = homeAdded ? parsed.packages[0] : null;
  const packages = parsed.packages.filter((p) => p !== home);
  /** @type {PastedCards} */
  const cards = {
    packages,
    blocks: parsed.blocks.slice(),
    capabilities: parsed.capabilities.slice(),
    implementations: parsed.implementations.slice(),
  };
  if (!packages.length && !cards.blocks.length && !cards.capabilities.length) return null;

  // Names: each pasted card in text order takes the first name free of the
  // design and of the cards pasted before it. References inside the paste
  // hold ids, so they follow.
  const taken = takenNames();
  /** @type {[keyof typeof SPACE, Card[]][]} */
  const named = [['package', packages], ['capability', cards.capabilities], ['block', cards.blocks]];
  for (const [kind, list] of named) {
    const space = taken[SPACE[kind]];
    for (const rec of list) {
      rec.name = freeName(rec.name, space);
      space.add(rec.name);
    }
  }

  // Names the text left open: the design's own cards of that name. A name
  // the design lacks too stays as the text wrote it (the reader kept it on
  // the record), and the check shows it as a problem; a bucket the design
  // lacks is made, beside the pasted cards.
  const into = findPackage(intoId)?.id ?? state.packages[0]?.id ?? null;
  /** @type {Set<AnyNode>} */
  const movedOut = new Set();
  /** @type {Map<string, Package>} */
  const made = new Map();
  for (const m of missing) {
    if (m.kind === 'bucket') {
      const pkg = lastNamed(state.packages, m.name) ?? made.get(m.name) ?? newBucket(m.name, cards, made, taken);
      m.rec.packageId = pkg.id;
      delete m.rec.keptBucket;
      movedOut.add(m.rec);
    } else if (m.kind === 'extends') {
      const parent = lastNamed(state.blocks, m.name);
      if (parent) {
        m.rec.parentId = parent.id;
        delete m.rec.keptExtends;
      }
    } else if (m.kind === 'implements') {
      const cap = lastNamed(state.capabilities, m.name);
      if (cap) {
        cards.implementations.push({ blockId: m.rec.id, capabilityId: cap.id });
        dropName(m.rec, m.name);
      }
    } else if (m.kind === 'prop') {
      // ASSUMES: the reader lists a prop's reference with its prop.
      const prop = /** @type {Prop} */ (m.prop);
      const block = lastNamed(state.blocks, m.name);
      const cap = block ? null : lastNamed(state.capabilities, m.name);
      if (block) prop.refId = block.id;
      else if (cap) {
        prop.refId = cap.id;
        prop.refKind = 'capability';
      }
      if (block || cap) delete prop.refName;
    }
  }
  // WHY: the reader's home bucket stands for "no bucket named"; such cards
  // join the bucket the user is working in.
  if (home) {
    for (const rec of [...cards.blocks, ...cards.capabilities]) {
      if (rec.packageId === home.id && !movedOut.has(rec)) rec.packageId = into;
    }
  }
  cards.unresolved = unresolvedNames(cards);
  cards.madeBuckets = [...made.keys()];
  cards.madeRecords = new Set(made.values());
  return cards;
}

// A bucket of the name, made for pasted cards: left of the cards, level with
// the highest of them, as one of the cards.
/**
 * @param {string} name
 * @param {PastedCards} cards
 * @param {Map<string, Package>} made
 * @param {TakenNames} taken
 */
function newBucket(name, cards, made, taken) {
  let x = Infinity;
  let y = Infinity;
  for (const { rec } of cardList(cards)) {
    x = Math.min(x, rec.x);
    y = Math.min(y, rec.y);
  }
  /** @type {Package} */
  const pkg = {
    id: newId('p'), name, x: (Number.isFinite(x) ? x : 0) - BESIDE, y: Number.isFinite(y) ? y : 0,
    description: '', notes: '', extras: new Map(),
  };
  cards.packages.push(pkg);
  made.set(name, pkg);
  taken.bucket.add(name);
  return pkg;
}

/** How far left of the pasted cards a bucket made for them goes: a card's width and a gap. */
const BESIDE = 240;

// Takes one name out of a block's names kept because they named no capability.
/**
 * @param {AnyNode} rec
 * @param {string} name
 */
function dropName(rec, name) {
  const kept = rec.keptImplements;
  if (!kept) return;
  const at = kept.indexOf(name);
  if (at >= 0) kept.splice(at, 1);
  if (kept.length === 0) delete rec.keptImplements;
}

/**
 * How many names of the cards name nothing (kept as written).
 * @param {Pick<PastedCards, 'blocks' | 'capabilities'>} cards
 */
export function unresolvedNames(cards) {
  let n = 0;
  for (const b of cards.blocks) {
    if (!b.parentId && b.keptExtends != null) n += 1;
    n += b.keptImplements?.length ?? 0;
    for (const p of b.props) if (p.refName && !p.refId) n += 1;
  }
  for (const node of [...cards.blocks, ...cards.capabilities]) if (node.keptBucket != null) n += 1;
  return n;
}

/**
 * The cards as [{kind, rec}], buckets first.
 * @param {Pick<PastedCards, 'packages' | 'capabilities' | 'blocks'>} cards
 * @returns {CardEntry[]}
 */
export function cardList(cards) {
  return [
    ...cards.packages.map((rec) => ({ kind: 'package', rec })),
    ...cards.capabilities.map((rec) => ({ kind: 'capability', rec })),
    ...cards.blocks.map((rec) => ({ kind: 'block', rec })),
  ];
}

/**
 * The top-left corner of the cards' positions (without buckets made for them): {x, y}.
 * @param {PastedCards} cards
 */
export function cardsCorner(cards) {
  let x = Infinity;
  let y = Infinity;
  for (const { rec } of cardList(cards)) {
    if (cards.madeRecords?.has(rec)) continue;
    x = Math.min(x, rec.x);
    y = Math.min(y, rec.y);
  }
  return { x, y };
}

/**
 * Adds the cards with their top-left corner at `at`, then lets `place(list)`
 * (with the added [{kind, rec}]) answer a further shift {dx, dy} or null;
 * selects the new cards. One undo step; answers the added list.
 * @param {PastedCards} cards
 * @param {{x: number, y: number}} at
 * @param {string} [label]
 * @param {((added: CardEntry[]) => ({dx: number, dy: number} | null)) | null} [place]
 */
export function addCards(cards, at, label = 'Paste', place = null) {
  return transact(label, () => {
    const list = cardList(cards);
    const corner = cardsCorner(cards);
    for (const { rec } of list) {
      rec.x = rec.x - corner.x + at.x;
      rec.y = rec.y - corner.y + at.y;
    }
    // WHY: loops, not push(...list): an engine takes only so many arguments to one call.
    appendAll(state.packages, cards.packages);
    appendAll(state.capabilities, cards.capabilities);
    appendAll(state.blocks, cards.blocks);
    appendAll(state.implementations, cards.implementations);
    const shift = place?.(list);
    if (shift && (shift.dx || shift.dy)) {
      for (const { rec } of list) {
        touch(rec);
        rec.x += shift.dx;
        rec.y += shift.dy;
      }
    }
    setSelection(list.map(({ kind, rec }) => ({ kind, id: rec.id })));
    return list;
  });
}


/**
 * Appends the records to the list, one by one.
 * @template T
 * @param {T[]} list
 * @param {readonly T[]} records
 */
function appendAll(list, records) {
  for (const rec of records) list.push(rec);
}

// The records the reader makes by the thousand: nodes, props, steps, calls
// and implementation pairs. Each is a plain object, the same as the object
// literal with the same fields in the same order (its prototype is
// Object.prototype, its fields are ordinary data fields).
// WHY: made with `new` instead of as object literals. V8 learns from a
// literal whose objects outlive their first collections to make them in the
// old generation from then on; for a reader of large designs that makes
// every later read slower (each old record pointing at new texts has to be
// remembered, and records read and thrown away wait for a full collection).
// Objects made with `new` start young, as every read's texts do.
// ASSUMES: nothing tells these records from literals by their constructor
// function (instanceof one of these is true of every object).

/** @import { Block, Call, Capability, Extras, Implementation, Package, Prop, Step } from '../model/records.js' */

/**
 * A field the reader fills in once every section is read (a node's bucket,
 * a step's block and calls): null until then.
 * WHY: typed as the value it will hold, so that a record is one of the
 * document's from the start and goes into its lists as it is made.
 * ASSUMES: the reader fills every such field before it hands the document out.
 */
const UNSET = /** @type {never} */ (null);

/**
 * The constructor that makes records with `init`, whose prototype is
 * Object.prototype.
 * WHY: the checker takes no plain function for a constructor; the one cast
 * here names what `new` makes from the type of `init`'s `this`.
 * @template {unknown[]} A
 * @template R
 * @param {(this: R, ...args: A) => void} init
 * @returns {new (...args: A) => R}
 */
function recordMaker(init) {
  init.prototype = Object.prototype;
  return /** @type {new (...args: A) => R} */ (/** @type {unknown} */ (init));
}

/** A bucket record. */
export const PackageRecord = recordMaker(
  /**
   * @this {Package}
   * @param {string} id
   * @param {string} name
   * @param {number} x
   * @param {number} y
   * @param {string | null} color
   * @param {string | null} description
   * @param {string | null} notes
   * @param {Extras} extras
   */
  function PackageRecord(id, name, x, y, color, description, notes, extras) {
    this.id = id;
    this.name = name;
    this.x = x;
    this.y = y;
    this.color = color;
    this.description = description;
    this.notes = notes;
    this.extras = extras;
  },
);

/** A capability record, in no bucket yet. */
export const CapabilityRecord = recordMaker(
  /**
   * @this {Capability}
   * @param {string} id
   * @param {string} name
   * @param {number} x
   * @param {number} y
   * @param {string[]} methods
   * @param {string | null} description
   * @param {string | null} notes
   * @param {Extras} extras
   */
  function CapabilityRecord(id, name, x, y, methods, description, notes, extras) {
    this.id = id;
    this.name = name;
    this.x = x;
    this.y = y;
    this.packageId = UNSET;
    this.methods = methods;
    this.description = description;
    this.notes = notes;
    this.extras = extras;
  },
);

/** A block record, with no parent and in no bucket yet. */
export const BlockRecord = recordMaker(
  /**
   * @this {Block}
   * @param {string} id
   * @param {string} name
   * @param {number} x
   * @param {number} y
   * @param {Prop[]} props
   * @param {string | null} description
   * @param {string | null} notes
   * @param {Extras} extras
   */
  function BlockRecord(id, name, x, y, props, description, notes, extras) {
    this.id = id;
    this.name = name;
    this.x = x;
    this.y = y;
    this.parentId = null;
    this.packageId = UNSET;
    this.props = props;
    this.description = description;
    this.notes = notes;
    this.extras = extras;
  },
);

/** A prop record with no reference or element type yet. */
export const PropRecord = recordMaker(
  /**
   * @this {Prop}
   * @param {string} name
   * @param {string} type
   */
  function PropRecord(name, type) {
    this.name = name;
    this.type = type;
    this.refId = null;
    this.refKind = null;
    this.elem = null;
  },
);

/** A step record with its action; its id, block, parent, calls and note come later. */
export const StepRecord = recordMaker(
  /**
   * @this {Step}
   * @param {string | null} action
   */
  function StepRecord(action) {
    this.id = '';
    this.blockId = UNSET;
    this.fromId = null;
    this.calls = UNSET;
    this.action = action;
    this.notes = '';
  },
);

/** A call resolved to a capability, and to one of its methods or none (null). */
export const CallRecord = recordMaker(
  /**
   * @this {Call}
   * @param {string} capabilityId
   * @param {string | null} method
   */
  function CallRecord(capabilityId, method) {
    this.capabilityId = capabilityId;
    this.method = method;
  },
);

/** A block implementing a capability. */
export const ImplementationRecord = recordMaker(
  /**
   * @this {Implementation}
   * @param {string} blockId
   * @param {string} capabilityId
   */
  function ImplementationRecord(blockId, capabilityId) {
    this.blockId = blockId;
    this.capabilityId = capabilityId;
  },
);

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

/** A bucket record.
 * @this {Record<string, unknown>}
 */
export function PackageRecord(id, name, x, y, color, description, notes, extras) {
  this.id = id;
  this.name = name;
  this.x = x;
  this.y = y;
  this.color = color;
  this.description = description;
  this.notes = notes;
  this.extras = extras;
}

/** A capability record, in no bucket yet.
 * @this {Record<string, unknown>}
 */
export function CapabilityRecord(id, name, x, y, methods, description, notes, extras) {
  this.id = id;
  this.name = name;
  this.x = x;
  this.y = y;
  this.packageId = null;
  this.methods = methods;
  this.description = description;
  this.notes = notes;
  this.extras = extras;
}

/** A block record, with no parent and in no bucket yet.
 * @this {Record<string, unknown>}
 */
export function BlockRecord(id, name, x, y, props, description, notes, extras) {
  this.id = id;
  this.name = name;
  this.x = x;
  this.y = y;
  this.parentId = null;
  this.packageId = null;
  this.props = props;
  this.description = description;
  this.notes = notes;
  this.extras = extras;
}

/** A prop record with no reference or element type yet.
 * @this {Record<string, unknown>}
 */
export function PropRecord(name, type) {
  this.name = name;
  this.type = type;
  this.refId = null;
  this.refKind = null;
  this.elem = null;
}

/** A step record with its action; its id, block, parent, calls and note come later.
 * @this {Record<string, unknown>}
 */
export function StepRecord(action) {
  this.id = '';
  this.blockId = null;
  this.fromId = null;
  this.calls = null;
  this.action = action;
  this.notes = '';
}

/** A call resolved to a capability, and to one of its methods or none (null).
 * @this {Record<string, unknown>}
 * @param {string} capabilityId
 */
export function CallRecord(capabilityId, method) {
  this.capabilityId = capabilityId;
  this.method = method;
}

/** A block implementing a capability.
 * @this {Record<string, unknown>}
 * @param {string} blockId
 * @param {string} capabilityId
 */
export function ImplementationRecord(blockId, capabilityId) {
  this.blockId = blockId;
  this.capabilityId = capabilityId;
}

for (const record of [
  PackageRecord, CapabilityRecord, BlockRecord, PropRecord, StepRecord, CallRecord, ImplementationRecord,
]) {
  record.prototype = Object.prototype;
}

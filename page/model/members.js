// Edits of what a node holds: a block's own props (name, type, reference)
// and a capability's method signatures. Rows are addressed by position.

import { findBlock, findCap } from './state.js';
import { REF_TYPES, NATIVE_TYPES } from './types.js';
import { transact, touch } from './history.js';

/** @import { Prop } from './records.js' */

const blankProp = () => ({ name: '', type: 'string', refId: null, refKind: null, elem: null });

/**
 * A prop record made from loose fields; missing fields take the blank prop's.
 * @param {Partial<Prop>} fields
 */
function propOf(fields) {
  const p = { ...blankProp(), ...fields };
  return {
    name: String(p.name ?? ''), type: String(p.type ?? 'string'), refId: p.refId ?? null,
    refKind: p.refId ? (p.refKind === 'capability' ? 'capability' : 'block') : null, elem: p.elem ?? null,
    // WHY: a target name kept as written (it named nothing) stays with its prop.
    ...(p.refName && !p.refId ? { refName: String(p.refName) } : {}),
  };
}

/**
 * @param {string} blockId
 * @param {number} index
 */
function propAt(blockId, index) {
  return findBlock(blockId)?.props[index] ?? null;
}

/**
 * Appends a prop (a string prop with no name by default); its index, or -1.
 * @param {string} blockId
 */
export function addProp(blockId, fields = {}) {
  return transact('Add prop', () => {
    const block = findBlock(blockId);
    if (!block) return -1;
    touch(block);
    block.props.push(propOf(fields));
    return block.props.length - 1;
  });
}

/**
 * @param {string} blockId
 * @param {number} index
 */
export function removeProp(blockId, index) {
  return transact('Remove prop', () => {
    const block = findBlock(blockId);
    if (!block || !(index >= 0 && index < block.props.length)) return;
    touch(block);
    block.props.splice(index, 1);
  });
}

/**
 * @param {string} blockId
 * @param {number} index
 * @param {string} name
 */
export function renameProp(blockId, index, name) {
  return transact('Rename prop', () => {
    const prop = propAt(blockId, index);
    if (!prop || prop.name === name) return;
    touch(findBlock(blockId));
    prop.name = String(name);
  });
}

/**
 * Sets the type and drops a reference or element type that it cannot carry.
 * @param {string} blockId
 * @param {number} index
 * @param {string} type
 */
export function setPropType(blockId, index, type) {
  return transact('Change type', () => {
    const prop = propAt(blockId, index);
    if (!prop) return;
    touch(findBlock(blockId));
    // WHY: a target name kept as written (it named nothing) goes with a new type.
    if (prop.type !== String(type)) delete prop.refName;
    prop.type = String(type);
    if (!REF_TYPES.has(prop.type)) {
      prop.refId = null;
      prop.refKind = null;
    }
    if (!REF_TYPES.has(prop.type) || prop.type === 'struct') prop.elem = null;
  });
}

/**
 * Points a reference prop at a block or capability ({refId, refKind}), gives
 * it a native element type ({elem}), or clears both ({}).
 * @param {string} blockId
 * @param {number} index
 */
export function setPropTarget(blockId, index, { refId = null, refKind = null, elem = null } = {}) {
  return transact('Change reference', () => {
    const prop = propAt(blockId, index);
    if (!prop || !REF_TYPES.has(prop.type)) return;
    touch(findBlock(blockId));
    delete prop.refName;
    if (elem && NATIVE_TYPES.has(elem) && prop.type !== 'struct') {
      Object.assign(prop, { elem, refId: null, refKind: null });
    } else {
      Object.assign(prop, { elem: null, refId: refId || null, refKind: refId ? (refKind === 'capability' ? 'capability' : 'block') : null });
    }
  });
}

/**
 * Replaces a block's own props with copies of the given ones.
 * @param {string} blockId
 * @param {Partial<Prop>[]} props
 */
export function setProps(blockId, props) {
  return transact('Set props', () => {
    const block = findBlock(blockId);
    if (!block) return;
    touch(block);
    block.props = props.map(propOf);
  });
}

/**
 * Appends a signature (empty by default); its index, or -1.
 * @param {string} capId
 */
export function addMethod(capId, signature = '') {
  return transact('Add method', () => {
    const cap = findCap(capId);
    if (!cap) return -1;
    touch(cap);
    cap.methods.push(String(signature));
    return cap.methods.length - 1;
  });
}

/**
 * @param {string} capId
 * @param {number} index
 */
export function removeMethod(capId, index) {
  return transact('Remove method', () => {
    const cap = findCap(capId);
    if (!cap || !(index >= 0 && index < cap.methods.length)) return;
    touch(cap);
    cap.methods.splice(index, 1);
  });
}

/**
 * @param {string} capId
 * @param {number} index
 * @param {string} signature
 */
export function setMethod(capId, index, signature) {
  return transact('Edit method', () => {
    const cap = findCap(capId);
    if (!cap || !(index >= 0 && index < cap.methods.length) || cap.methods[index] === signature) return;
    touch(cap);
    cap.methods[index] = String(signature);
  });
}

/**
 * Replaces a capability's signatures with the given texts.
 * @param {string} capId
 * @param {string[]} signatures
 */
export function setMethods(capId, signatures) {
  return transact('Set methods', () => {
    const cap = findCap(capId);
    if (!cap) return;
    touch(cap);
    cap.methods = signatures.map(String);
  });
}

// Rules for editing a prop's type and reference in the inspector: the type
// cycle, clearing what a new type cannot carry, and the reference picker's
// values. No DOM here.

import { PROP_TYPES, REF_TYPES } from '../model/index.js';

/** The type `dir` (+1 or -1) steps from `type`; an unknown type steps like map. */
export function nextPropType(type, dir) {
  const at = PROP_TYPES.indexOf(type);
  return PROP_TYPES[(at + dir + PROP_TYPES.length) % PROP_TYPES.length];
}

/** Sets the type and drops a reference or element type that it cannot carry. */
export function setPropType(prop, type) {
  prop.type = type;
  if (!REF_TYPES.has(type)) {
    prop.refId = null;
    prop.refKind = null;
  }
  if (!REF_TYPES.has(type) || type === 'struct') prop.elem = null;
}

/** The reference picker's value for a prop: '', 'native:<type>', 'cap:<id>' or a block id. */
export function refPickValue(prop) {
  if (prop.elem) return `native:${prop.elem}`;
  if (!prop.refId) return '';
  return prop.refKind === 'capability' ? `cap:${prop.refId}` : prop.refId;
}

/** Applies a reference picker choice: a native element type, a capability, a block, or nothing. */
export function applyRefPick(prop, value) {
  if (value.startsWith('native:')) {
    prop.elem = value.slice('native:'.length);
    prop.refId = null;
    prop.refKind = null;
  } else if (value.startsWith('cap:')) {
    prop.refId = value.slice('cap:'.length);
    prop.refKind = 'capability';
    prop.elem = null;
  } else {
    prop.refId = value || null;
    prop.refKind = 'block';
    prop.elem = null;
  }
}

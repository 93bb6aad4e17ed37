// The inspector's words for a prop's type and reference: the type cycle and
// the reference picker's values. No DOM here.

import { PROP_TYPES } from '../../model/index.js';

/** The type `dir` (+1 or -1) steps from `type`; an unknown type steps like map. */
export function nextPropType(type, dir) {
  const at = PROP_TYPES.indexOf(type);
  return PROP_TYPES[(at + dir + PROP_TYPES.length) % PROP_TYPES.length];
}

/** The reference picker's value for a prop: '', 'native:<type>', 'cap:<id>' or a block id. */
export function refPickValue(prop) {
  if (prop.elem) return `native:${prop.elem}`;
  if (!prop.refId) return '';
  return prop.refKind === 'capability' ? `cap:${prop.refId}` : prop.refId;
}

/** What a picker value points the prop at, as setPropTarget takes it. */
export function refPickTarget(value) {
  if (value.startsWith('native:')) return { elem: value.slice('native:'.length) };
  if (value.startsWith('cap:')) return { refId: value.slice('cap:'.length), refKind: 'capability' };
  return { refId: value || null, refKind: 'block' };
}

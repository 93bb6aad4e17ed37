// The prop type system (base types, reference and native element types, the
// displayed type label) and the method-name rule for capability signatures.

import { findBlock, findCap } from './state.js';

/** @import { Prop } from './records.js' */

/** The six base types, in the order the editor offers and cycles them. */
export const PROP_TYPES = Object.freeze(['string', 'number', 'bool', 'struct', 'array', 'map']);
/** Types that can carry a reference (a "uses" edge) to a block or capability. */
export const REF_TYPES = new Set(['struct', 'array', 'map']);
/** Element types allowed inside array(...) and map(...). */
export const NATIVE_TYPES = new Set(['string', 'number', 'bool']);

/**
 * The node a prop references: a capability when refKind says so, else a block; null if gone.
 * @param {Prop | null | undefined} p
 */
export function propRefTarget(p) {
  if (!p?.refId) return null;
  return p.refKind === 'capability' ? findCap(p.refId) : findBlock(p.refId);
}

/**
 * Type text shown for a prop: array(string), struct(Layer), or the bare type.
 * @param {Prop} p
 */
export function propTypeLabel(p) {
  if (p.elem) return `${p.type}(${p.elem})`;
  if (REF_TYPES.has(p.type) && p.refId) {
    const target = propRefTarget(p);
    if (target) return `${p.type}(${target.name})`;
  }
  return p.type;
}

const METHOD_NAME = /^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(/;

/**
 * Identifier opening a signature when "(" follows it, else "method".
 * @param {string | null | undefined} sig
 */
export function methodNameOf(sig) {
  const m = METHOD_NAME.exec(sig ?? '');
  return m ? m[1] : 'method';
}

/**
 * A prop's type as the file writes it, the target named as `idx` has it: a
 * target of a name that named nothing when read is written as read.
 * @param {Prop} p
 * @param {{caps: Map<string, {name: string}>, blocks: Map<string, {name: string}>}} idx
 */
export function propTypeText(p, idx) {
  if (REF_TYPES.has(p.type) && p.refId) {
    const target = p.refKind === 'capability' ? idx.caps.get(p.refId) : idx.blocks.get(p.refId);
    return `${p.type}(${target?.name ?? 'unknown'})`;
  }
  if (p.elem) return `${p.type}(${p.elem})`;
  if (REF_TYPES.has(p.type) && p.refName) return `${p.type}(${p.refName})`;
  return p.type ?? '';
}

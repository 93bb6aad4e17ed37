// The one rule for names: whether the file can read a name back as that one
// name, and whether another node already holds it. The inspector, renames
// that follow and the agents' tools all ask here.
//
// Everything in a file refers to everything else by name (the last of a
// name wins), so a name that reads back as something else, or that another
// node of its name space holds, would change what the references mean the
// next time the file is read.

import { state } from './state.js';
import { NATIVE_TYPES } from './types.js';

/** The file's word for each kind of named thing. */
/** @type {Record<string, string>} */
const WORDS = { package: 'bucket', block: 'block', capability: 'capability', flow: 'flow', prop: 'prop' };

// WHY: a block or capability is named inside prop types (`struct(Name)`),
// signatures and step lines, which the reader takes apart at every
// character that is not a letter, digit or "_".
const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const LINE_BREAK = /[\r\n\u2028\u2029]/;

/**
 * Why the file cannot read `name` back as the name of a thing of `kind`
 * (package, block, capability, flow, prop), or null when it can.
 * @param {string} kind
 * @param {string} name
 */
export function unreadableName(kind, name) {
  const text = String(name ?? '');
  if (kind === 'block' || kind === 'capability') {
    if (text === '') return 'a name cannot be empty';
    if (!IDENTIFIER.test(text)) {
      return `a ${WORDS[kind]}'s name is one word of ASCII letters, digits and _, not starting with a digit`;
    }
    if (NATIVE_TYPES.has(text)) return `${text} is a type: array(${text}) would not name the ${WORDS[kind]}`;
    return null;
  }
  // A bucket or flow heads its section, a bucket is named after "bucket:",
  // a prop starts its line up to the first ":".
  if (kind !== 'prop' && text.trim() === '') return 'a name cannot be empty';
  if (LINE_BREAK.test(text)) return 'a name is one line';
  if (text !== text.trim()) return 'a name cannot start or end with a blank';
  if (kind === 'prop' && text.includes(':')) return 'a prop name cannot hold ":"';
  return null;
}

/**
 * The record of the name space of `kind` other than `except` that holds
 * `name`, as {kind, record}, or null. Blocks and capabilities share one name
 * space (a prop's type names either, a block first); buckets and flows have
 * one each.
 * @param {string} kind
 * @param {string} name
 * @param {object | null} [except]
 */
export function nameHolder(kind, name, except = null) {
  /** @type {[string, {name: string}[]][]} */
  const lists = kind === 'package' ? [['package', state.packages]]
    : kind === 'flow' ? [['flow', state.flows]]
      : [['block', state.blocks], ['capability', state.capabilities]];
  for (const [k, list] of lists) {
    for (const record of list) if (record !== except && record.name === name) return { kind: k, record };
  }
  return null;
}

/**
 * A printable form of a name: quoted when it is not one plain word.
 * @param {string | null | undefined} name
 */
export function shownName(name) {
  const text = String(name ?? '');
  return /^[\p{L}\p{N}_]+$/u.test(text) ? text : JSON.stringify(text);
}

/**
 * The refusal of naming `record` (of `kind`, or a new one when null)
 * `name`: "Refused: a block named Circle exists", or why the file could not
 * read the name back; null when the name is free and reads back.
 * @param {string} kind
 * @param {string} name
 * @param {object | null} [record]
 */
export function nameRefusal(kind, name, record = null) {
  const unreadable = unreadableName(kind, name);
  if (unreadable) return `Refused: ${shownName(name)} cannot be read back as one name (${unreadable})`;
  if (kind === 'prop') return null;
  const holder = nameHolder(kind, name, record);
  return holder ? `Refused: a ${WORDS[holder.kind]} named ${shownName(name)} exists` : null;
}

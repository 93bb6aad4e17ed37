// The model's refusals: an operation that would break the design (a loop of
// inheritance or of steps, a node outside every bucket, a name taken or
// unreadable) changes nothing and says why in the user's words ("Refused: …").
// The page shows that as a toast; the agents' tools ask for it as an error
// (refusalsThrown) and answer it as their tool's error.

import { hooks } from './hooks.js';

/** A refused operation; its message is the text the user reads ("Refused: …"). */
export class RefusalError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'RefusalError';
  }
}

// WHY a count, not a flag: calls of refusalsThrown may nest, and the inner
// one's end must not end the outer one's.
let throwing = 0;

/**
 * Runs `fn`; a refusal inside it throws a RefusalError out of it instead of
 * being shown as a toast. Inside a transaction, the throw undoes what the
 * transaction did before it.
 * @template T
 * @param {() => T} fn
 * @returns {T}
 */
export function refusalsThrown(fn) {
  throwing += 1;
  try {
    return fn();
  } finally {
    throwing -= 1;
  }
}

/**
 * Reports a refusal: thrown as a RefusalError inside refusalsThrown, else
 * shown as a toast. The refused operation then returns as it would having
 * done nothing.
 * @param {string} message
 */
export function refuse(message) {
  const refusal = new RefusalError(message);
  if (throwing > 0) throw refusal;
  hooks.toast(refusal.message);
}

// The model's only way to reach the page besides its change notices: small
// callbacks the page installs at start-up. In Node (tests, benchmarks) they
// do nothing unless a test installs its own.

const noop = () => {};

export const hooks = {
  /**
   * Show a short transient message (errors, refusals, confirmations).
   * @type {(text: string) => void}
   */
  toast: noop,
  /**
   * The current file changed (path text or null): the page retitles itself.
   * @type {(path: string | null) => void}
   */
  setCurrentFile: noop,
};

/**
 * Installs page callbacks; keys not given keep their current hook.
 * @param {Partial<typeof hooks>} partial
 */
export function installHooks(partial) {
  // WHY: one hook at a time; the checker cannot pair a key with its own function type.
  const table = /** @type {Record<string, Function>} */ (hooks);
  for (const [key, fn] of Object.entries(partial)) {
    if (!(key in hooks)) throw new Error(`unknown hook: ${key}`);
    table[key] = typeof fn === 'function' ? fn : noop;
  }
}

/** Puts every hook back to doing nothing (for tests). */
export function resetHooks() {
  for (const key of Object.keys(hooks)) /** @type {Record<string, Function>} */ (hooks)[key] = noop;
}

// What the layout engine's script looks for in its global scope before it
// runs, where the command line's JavaScript engine has no window: an object
// standing for one. Imported first, so it is in place when the engine loads.
// WHY timers that never fire: the engine only sets one to report a failure
// later or to watch its own re-entry, neither of which a one-shot command
// waits for; its result comes from the call itself.

if (typeof globalThis.self === 'undefined' && typeof globalThis.window === 'undefined') {
  // The engine reaches the language's globals (Map, Math …) through it.
  globalThis.self = Object.assign(Object.create(globalThis), { setTimeout: () => 0, clearTimeout: () => {} });
}

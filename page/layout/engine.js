// Runs the layout engine (ELK, from the page's vendor assets) off the page's
// thread, in a Web Worker, so the window keeps answering while it works.
// Tests and benchmarks outside a browser hand in a worker of their own.

/** Where the page serves the engine's worker script (mapped from the npm package at build time). */
export function engineUrl() {
  // WHY a function: the command line's engine has no URL and no module
  // address; it runs the engine in place and never asks for this.
  return new URL('../vendor/elkjs/elk-worker.min.js', import.meta.url);
}

/** The engine's layout algorithms that the graphs use. */
export const ALGORITHMS = ['layered', 'rectpacking'];

let makeWorker = () => new Worker(engineUrl());
let worker = null;
let nextId = 1;
/** Request id -> {resolve, reject}. */
const waiting = new Map();

/**
 * Uses `factory()` for the engine's worker from now on: any object with
 * postMessage(message) and an onmessage property, as a Web Worker has (the
 * engine's own in-process worker in Node). Drops the current worker.
 */
export function useEngineWorker(factory) {
  stopEngine();
  makeWorker = factory;
}

/** Ends the worker; the next layout starts a new one. Layouts under way fail. */
export function stopEngine() {
  if (!worker) return;
  const w = worker;
  worker = null;
  w.terminate?.();
  failAll(w, 'the layout engine was stopped');
}

/** Fails every request made to the worker `w`. */
function failAll(w, reason) {
  for (const [id, call] of waiting) {
    if (call.worker !== w) continue;
    waiting.delete(id);
    call.reject(new Error(reason));
  }
}

/** The engine's error, which arrives as whatever its code threw, as a message. */
function errorText(error) {
  if (typeof error === 'string') return error;
  return error?.message ?? error?.g ?? String(error);
}

function started() {
  if (worker) return worker;
  const w = makeWorker();
  w.onmessage = ({ data }) => {
    const call = waiting.get(data?.id);
    if (!call) return;
    waiting.delete(data.id);
    if (data.error !== undefined) call.reject(new Error(errorText(data.error)));
    else call.resolve(data.data);
  };
  // WHY: a script that cannot load (a missing asset) or a crash in the
  // worker answers no request; every caller must hear of it.
  w.onerror = (event) => {
    event?.preventDefault?.();
    if (worker === w) worker = null;
    w.terminate?.();
    failAll(w, `the layout engine failed${event?.message ? `: ${event.message}` : ''}`);
  };
  worker = w;
  post({ cmd: 'register', algorithms: ALGORITHMS }).catch(() => {});
  return w;
}

function post(message) {
  const id = nextId++;
  const w = worker;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, worker: w });
    w.postMessage({ ...message, id });
  });
}

/**
 * Lays out an engine graph (see graph.js); resolves to the same graph with
 * positions filled in. Requests are answered in the order made.
 */
export function runLayout(graph) {
  try {
    started();
  } catch (err) {
    return Promise.reject(new Error(`the layout engine could not start: ${err?.message ?? err}`));
  }
  return post({ cmd: 'layout', graph });
}

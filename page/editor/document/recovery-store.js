// Where the recovery copies live: the shell's store in the user's state
// folder (one copy per window, locked while the window lives), or the
// browser's storage for this page, with one copy per tab. Besides its own
// copy, a window or tab keeps the unsaved designs that New, Open, Import or
// an assistant's edit replaced, the last KEPT_MAX of them, and offers at
// start those of windows and tabs that are gone.
//
// Both stores answer the same calls, each returning a promise:
//   save({text, path}) / load() -> {text, path} | null / clear()
//   keep({text, path}) / list() -> [{id, path, time, title}] (newest first)
//   read(id) -> {text, path} | null / drop(id)
// and hasKept() -> bool at once (the browser's leave-page question).

import { shell, isShellMode } from '../bridge.js';

/** How many replaced designs are kept at most; the oldest go first. */
export const KEPT_MAX = 10;

const shellStore = {
  save: (copy) => shell.invoke('save_recovery', copy),
  load: () => shell.invoke('load_recovery', {}),
  clear: () => shell.invoke('clear_recovery', {}),
  keep: (copy) => shell.invoke('keep_recovery', copy),
  list: async () => (await shell.invoke('list_recovered', {})) ?? [],
  read: (id) => shell.invoke('read_recovered', { id }),
  drop: (id) => shell.invoke('drop_recovered', { id }),
  // WHY: the desktop asks nothing before it closes; it writes the copy.
  hasKept: () => false,
};

// ---- the browser's storage ----

const PREFIX = 'tarvio.recovery.';
const OWN = `${PREFIX}tab.`;
const KEPT = `${PREFIX}kept.`;
const ALIVE = `${PREFIX}alive.`;
/** The single copy of the editor before tabs had copies of their own. */
const LEGACY = 'tarvio.recovery';
/** The tab's id, in the tab's own session storage (it survives a reload). */
const TAB_KEY = 'tarvio.tab';
const LOCK = 'tarvio-tab:';
/** Without locks, a tab says every HEARTBEAT_MS that it lives. */
const HEARTBEAT_MS = 2000;

const ID = /^[a-z0-9]{1,32}$/;
const freshId = () => Math.random().toString(36).slice(2, 12) || 'tab';

function keys(prefix) {
  const out = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key?.startsWith(prefix)) out.push(key);
  }
  return out;
}

function readJson(key) {
  try {
    const value = JSON.parse(localStorage.getItem(key) ?? 'null');
    return value && typeof value.text === 'string' ? value : null;
  } catch {
    return null;
  }
}

const titleOf = (text) => /^# (.+)/.exec(text)?.[1].trim().slice(0, 200) ?? '';
const copyOf = (value) => (value ? { text: value.text, path: typeof value.path === 'string' ? value.path : null } : null);

/**
 * Holds the tab's lock for the page's life; false when another tab holds it.
 * WHY: a lock is given back when its page goes, closed or crashed, so a
 * lock nobody holds names a gone tab; `waitMs` lets a page reloaded in this
 * tab wait for its predecessor's lock.
 */
function holdLock(id, waitMs) {
  return new Promise((resolve) => {
    const options = waitMs > 0 ? { signal: AbortSignal.timeout(waitMs) } : { ifAvailable: true };
    navigator.locks.request(LOCK + id, options, (lock) => {
      resolve(lock !== null);
      return lock === null ? undefined : new Promise(() => {});
    }).catch(() => resolve(false));
  });
}

let tab = null;

/** The tab's id, its lock held (or its heartbeat going); once per page. */
function claimTab() {
  tab ??= (async () => {
    let id = sessionStorage.getItem(TAB_KEY);
    if (!navigator.locks) {
      // ASSUMES: pages served from a plain http address other than the
      // loopback have no locks; a heartbeat stands in for them.
      if (!id || !ID.test(id) || aliveByHeartbeat(id)) id = freshId();
      const beat = () => localStorage.setItem(ALIVE + id, String(Date.now()));
      beat();
      setInterval(beat, HEARTBEAT_MS);
      addEventListener('pagehide', () => localStorage.removeItem(ALIVE + id));
    } else {
      // WHY: a duplicated tab carries the same session storage as its
      // original, which still lives; it takes an id of its own.
      if (!id || !ID.test(id) || !(await holdLock(id, 1000))) {
        do id = freshId(); while (!(await holdLock(id, 0)));
      }
    }
    sessionStorage.setItem(TAB_KEY, id);
    return id;
  })();
  return tab;
}

function aliveByHeartbeat(id) {
  const at = Number(localStorage.getItem(ALIVE + id));
  return Number.isFinite(at) && Date.now() - at < HEARTBEAT_MS * 3;
}

/** Whether the tab `id` still lives (this one does). */
async function aliveTabs() {
  if (!navigator.locks) return { has: aliveByHeartbeat };
  const { held = [] } = await navigator.locks.query();
  const names = new Set(held.map((l) => l.name));
  return { has: (id) => names.has(LOCK + id) };
}

/** The copies of gone tabs: [{key, owner, value}], newest first. */
async function goneTabCopies(own) {
  const alive = await aliveTabs();
  const out = [];
  for (const key of keys(OWN)) {
    const owner = key.slice(OWN.length);
    if (owner === own || alive.has(owner)) continue;
    const value = readJson(key);
    if (value) out.push({ key, owner, value });
    else localStorage.removeItem(key);
  }
  const legacy = readJson(LEGACY);
  if (legacy) out.push({ key: LEGACY, owner: 'legacy', value: { ...legacy, time: legacy.time ?? 0 } });
  return out.sort((a, b) => (b.value.time ?? 0) - (a.value.time ?? 0));
}

/** The kept copies, newest first: [{key, id, time, owner}]. */
function keptEntries() {
  return keys(KEPT).map((key) => {
    const id = key.slice(KEPT.length);
    const [time, seq, owner] = id.split('-');
    return { key, id, time: Number(time), seq: Number(seq), owner };
  }).filter((e) => Number.isFinite(e.time) && e.owner)
    .sort((a, b) => b.time - a.time || b.seq - a.seq || (a.id < b.id ? 1 : -1));
}

function pruneKept() {
  for (const e of keptEntries().slice(KEPT_MAX)) localStorage.removeItem(e.key);
}

let keptSeq = 0;

/** Stores a kept copy; when the storage is full the oldest kept copies make room. */
function putKept(id, value) {
  for (;;) {
    try {
      localStorage.setItem(KEPT + id, JSON.stringify(value));
      return;
    } catch (err) {
      const oldest = keptEntries().filter((e) => e.id !== id).at(-1);
      if (!oldest) throw err;
      localStorage.removeItem(oldest.key);
    }
  }
}

const browserStore = {
  async save(copy) {
    const id = await claimTab();
    localStorage.setItem(OWN + id, JSON.stringify({ ...copy, time: Date.now() }));
  },
  async load() {
    const id = await claimTab();
    const own = readJson(OWN + id);
    if (own) return copyOf(own);
    // The newest copy of a gone tab becomes this tab's.
    const [newest] = await goneTabCopies(id);
    if (!newest) return null;
    localStorage.setItem(OWN + id, JSON.stringify(newest.value));
    localStorage.removeItem(newest.key);
    return copyOf(newest.value);
  },
  async clear() {
    localStorage.removeItem(OWN + await claimTab());
  },
  async keep(copy) {
    const id = await claimTab();
    const time = Date.now();
    putKept(`${time}-${++keptSeq}-${id}`, { ...copy, time });
    pruneKept();
  },
  async list() {
    const id = await claimTab();
    // The copies of gone tabs join the kept ones.
    for (const gone of await goneTabCopies(id)) {
      const time = gone.value.time ?? 0;
      putKept(`${time}-0-${gone.owner}`, gone.value);
      localStorage.removeItem(gone.key);
    }
    pruneKept();
    const alive = await aliveTabs();
    const out = [];
    for (const e of keptEntries()) {
      // WHY: this tab's own kept copies come from before a reload; the page
      // lists only when it starts.
      if (e.owner !== id && alive.has(e.owner)) continue;
      const value = readJson(e.key);
      if (!value) continue;
      out.push({ id: e.id, path: copyOf(value).path, time: e.time, title: titleOf(value.text) });
    }
    return out;
  },
  async read(id) {
    return copyOf(readJson(KEPT + id));
  },
  async drop(id) {
    localStorage.removeItem(KEPT + id);
  },
  hasKept: () => keys(KEPT).length > 0,
};

/** The store of this page: the shell's, or the browser's. */
export const recoveryStore = isShellMode ? shellStore : browserStore;

// Keys as data: how a command's key is written ({key, mod, shift, alt} or
// {code, ...}), whether a key-down event presses it, whether two keys can be
// pressed alike, and how a key is spelled for the user on a Mac or elsewhere.
// No DOM here beyond reading the platform once.
//
// A key: {key: 'b'} (the event's key, letters in either case) or
//        {code: 'Space'} (the physical key); mod: ⌘ or Ctrl held; alt: Alt
//        held; shift: true or false when it matters, absent when it does not.

/** True on a Mac (⌘ spellings), false elsewhere (Ctrl+ spellings). */
export const IS_MAC = /Mac|iPhone|iPad/.test(globalThis.navigator?.platform ?? '');

/** Whether the key-down event {key, code, meta, ctrl, alt, shift} presses the key. */
export function pressed(k, e) {
  if (k.key !== undefined) {
    if (typeof e.key !== 'string' || e.key.toLowerCase() !== k.key.toLowerCase()) return false;
  } else if (e.code !== k.code) {
    return false;
  }
  if (!!(e.meta || e.ctrl) !== !!k.mod) return false;
  if (!!e.alt !== !!k.alt) return false;
  return k.shift === undefined || !!e.shift === k.shift;
}

/** Whether one key press could press both keys. */
export function overlaps(a, b) {
  const sameKey = a.key !== undefined && b.key !== undefined
    ? a.key.toLowerCase() === b.key.toLowerCase()
    : a.code !== undefined && a.code === b.code;
  if (!sameKey || !!a.mod !== !!b.mod || !!a.alt !== !!b.alt) return false;
  return a.shift === undefined || b.shift === undefined || a.shift === b.shift;
}

const NAMES = {
  escape: 'Esc', delete: 'Del', backspace: '⌫', enter: 'Enter', arrowup: '↑', arrowdown: '↓',
  arrowleft: '←', arrowright: '→', ' ': 'Space',
};
const CODES = { Space: 'Space' };

function keyName(k) {
  if (k.code !== undefined) return CODES[k.code] ?? k.code.replace(/^(Digit|Key)/, '');
  return NAMES[k.key.toLowerCase()] ?? (k.key.length === 1 ? k.key.toUpperCase() : k.key);
}

/** How the key is written for the user: ⌘⇧Z on a Mac, Ctrl+Shift+Z elsewhere. */
export function keyText(k, mac = IS_MAC) {
  const name = keyName(k);
  if (mac) return `${k.mod ? '⌘' : ''}${k.alt ? '⌥' : ''}${k.shift ? '⇧' : ''}${name}`;
  const mods = [k.mod && 'Ctrl', k.alt && 'Alt', k.shift && 'Shift'].filter(Boolean);
  return [...mods, name].join('+');
}

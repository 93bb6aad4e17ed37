// The page's keyboard shortcuts as data: one ordered table of {test, action,
// prevent}. The first rule whose test holds wins. No DOM here: the key event
// and the page's situation come in as plain values.
//
// key:  {key, code, meta, ctrl, alt, shift}  (fields of a key-down event)
// ctx:  {focus, overlayOpen, mode, hasSelection}
//   focus: 'canvas'    no element has the keyboard focus
//          'search'    the search box
//          'inspector' an element inside the inspector body
//          'other'     any other element (toolbar field, chat panel, ...)
// prevent: true (suppress the default), false (keep it), or 'ifDone' (suppress
// only when the action reports that it did something).

const cmdOrCtrl = (k) => k.meta || k.ctrl;
/** Canvas focus and no ⌘/Ctrl/Alt (Shift allowed: "?" needs it). */
const plain = (k, c) => c.focus === 'canvas' && !cmdOrCtrl(k) && !k.alt;
const letter = (k, ch) => k.key.length === 1 && k.key.toLowerCase() === ch;

export const KEY_RULES = [
  { test: (k, c) => k.key === 'Escape' && c.overlayOpen, action: 'closeShortcuts', prevent: false },
  { test: (k, c) => k.key === 'Escape' && c.focus === 'search', action: 'clearSearch', prevent: false },
  { test: (k) => cmdOrCtrl(k) && !k.alt && letter(k, 'b'), action: 'toggleInspector', prevent: true },
  { test: (k, c) => plain(k, c) && k.key === '?', action: 'toggleShortcuts', prevent: true },
  { test: (k, c) => plain(k, c) && k.key === '/', action: 'openSearch', prevent: true },
  { test: (k, c) => plain(k, c) && letter(k, 'a'), action: 'modeArch', prevent: false },
  { test: (k, c) => plain(k, c) && letter(k, 'f'), action: 'modeFlow', prevent: false },
  { test: (k, c) => plain(k, c) && c.mode === 'arch' && letter(k, 'b'), action: 'addBlock', prevent: true },
  { test: (k, c) => plain(k, c) && c.mode === 'arch' && letter(k, 'c'), action: 'addCapability', prevent: true },
  { test: (k, c) => plain(k, c) && c.mode === 'arch' && letter(k, 'v'), action: 'addBucket', prevent: true },
  { test: (k, c) => plain(k, c) && letter(k, 'p'), action: 'addPropRow', prevent: 'ifDone' },
  { test: (k, c) => plain(k, c) && letter(k, 'm'), action: 'addMethodRow', prevent: 'ifDone' },
  {
    test: (k, c) => c.focus === 'inspector' && (k.key === 'Enter' || k.key === 'Escape'
      || (k.alt && (k.key === 'ArrowUp' || k.key === 'ArrowDown'))),
    action: 'inspectorKey',
    prevent: 'ifDone',
  },
  { test: (k, c) => c.focus === 'canvas' && k.code === 'Space', action: 'spaceDown', prevent: true },
  {
    test: (k, c) => c.focus === 'canvas' && c.hasSelection && (k.key === 'Delete' || k.key === 'Backspace'),
    action: 'deleteSelection',
    prevent: true,
  },
];

/** The first rule that applies to the key in this situation, or null. */
export function matchKey(key, ctx) {
  return KEY_RULES.find((r) => r.test(key, ctx)) ?? null;
}

// The key dispatch table: which rule a key press meets in which situation.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { matchKey } from '../../page/editor/keymap.js';

const key = (k, mods = {}) => ({
  key: k, code: k === ' ' ? 'Space' : `Key${k.toUpperCase()}`, meta: false, ctrl: false, alt: false, shift: false, ...mods,
});
const ctx = (over = {}) => ({ focus: 'canvas', overlayOpen: false, mode: 'arch', hasSelection: false, ...over });

test('each key meets the first rule that applies to it, or none', () => {
  const cases = [
    // Esc: overlay first, then the search box, then the inspector's own handling.
    [key('Escape'), ctx({ overlayOpen: true, focus: 'search' }), 'closeShortcuts', false],
    [key('Escape'), ctx({ focus: 'search' }), 'clearSearch', false],
    [key('Escape'), ctx({ focus: 'inspector' }), 'inspectorKey', 'ifDone'],
    [key('Escape'), ctx(), null],
    // ⌘B / Ctrl+B toggle the inspector with any focus, either case, not with Alt.
    [key('b', { meta: true }), ctx({ focus: 'other' }), 'toggleInspector', true],
    [key('B', { ctrl: true, shift: true }), ctx({ focus: 'inspector' }), 'toggleInspector', true],
    [key('b', { ctrl: true, alt: true }), ctx(), null],
    // Canvas letters, only with canvas focus and no ⌘/Ctrl/Alt.
    [key('?', { shift: true }), ctx(), 'toggleShortcuts', true],
    [key('/'), ctx(), 'openSearch', true],
    [key('A', { shift: true }), ctx({ mode: 'flow' }), 'modeArch', false],
    [key('f'), ctx(), 'modeFlow', false],
    [key('b'), ctx(), 'addBlock', true],
    [key('c'), ctx(), 'addCapability', true],
    [key('v'), ctx(), 'addBucket', true],
    [key('b'), ctx({ mode: 'flow' }), null],
    [key('v'), ctx({ mode: 'flow' }), null],
    [key('p'), ctx(), 'addPropRow', 'ifDone'],
    [key('M'), ctx({ mode: 'flow' }), 'addMethodRow', 'ifDone'],
    [key('p'), ctx({ focus: 'inspector' }), null],
    [key('c', { meta: true }), ctx(), null],
    [key('f', { alt: true }), ctx(), null],
    [key('/'), ctx({ focus: 'search' }), null],
    // Inspector entry keys.
    [key('Enter'), ctx({ focus: 'inspector' }), 'inspectorKey', 'ifDone'],
    [key('ArrowDown', { alt: true }), ctx({ focus: 'inspector' }), 'inspectorKey', 'ifDone'],
    [key('ArrowDown'), ctx({ focus: 'inspector' }), null],
    [key('Enter'), ctx({ focus: 'other' }), null],
    // Space by physical key, modifiers ignored; Delete needs a selection.
    [key(' ', { shift: true }), ctx(), 'spaceDown', true],
    [key(' '), ctx({ focus: 'inspector' }), null],
    [key('Delete'), ctx({ hasSelection: true }), 'deleteSelection', true],
    [key('Backspace', { meta: true }), ctx({ hasSelection: true, mode: 'flow' }), 'deleteSelection', true],
    [key('Delete'), ctx(), null],
    [key('Backspace'), ctx({ hasSelection: true, focus: 'search' }), null],
  ];
  for (const [k, c, action, prevent] of cases) {
    const rule = matchKey(k, c);
    const label = `${k.key} mods=${['meta', 'ctrl', 'alt', 'shift'].filter((m) => k[m])} ${JSON.stringify(c)}`;
    assert.equal(rule?.action ?? null, action, label);
    if (rule) assert.equal(rule.prevent, prevent, label);
  }
});

test('with the shortcuts overlay open the other canvas keys still work', () => {
  assert.equal(matchKey(key('b'), ctx({ overlayOpen: true })).action, 'addBlock');
  assert.equal(matchKey(key('f'), ctx({ overlayOpen: true })).action, 'modeFlow');
});

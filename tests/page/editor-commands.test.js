// The command table: which command a key runs in which situation, that no
// two commands answer one key in one situation, that the shell's menu ids
// all have commands, and the overlay and hint it produces in each setting.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { COMMANDS, command } from '../../page/editor/commands/commands.js';
import { commandForKey, applies, keyLive } from '../../page/editor/commands/command-input.js';
import { overlaySections, hintText } from '../../page/editor/commands/command-help.js';
import { overlaps, keyText } from '../../page/editor/commands/keys.js';

const key = (k, mods = {}) => ({
  key: k, code: k === ' ' ? 'Space' : `Key${k.toUpperCase()}`, meta: false, ctrl: false, alt: false, shift: false, ...mods,
});
const ctx = (over = {}) => ({
  mode: 'arch', focus: 'canvas', text: false, overlay: false, selection: false, shell: false, ...over,
});
const field = { focus: 'inspector', text: true };

test('each key runs the command meant for the situation, or none', () => {
  const cases = [
    // Esc: the overlay first, then the search box, then back to the canvas from the inspector.
    [key('Escape'), ctx({ overlay: true, focus: 'search', text: true }), 'close_shortcuts'],
    [key('Escape'), ctx({ focus: 'search', text: true }), 'clear_search'],
    [key('Escape'), ctx(field), 'leave_field'],
    [key('Escape'), ctx(), 'clear_selection'],
    // ⌘B / Ctrl+B toggle the inspector with any focus, either case, not with Alt.
    [key('b', { meta: true }), ctx({ focus: 'other', text: true }), 'toggle_inspector'],
    [key('B', { ctrl: true, shift: true }), ctx(field), 'toggle_inspector'],
    [key('b', { ctrl: true, alt: true }), ctx(), null],
    // Canvas letters, only with canvas focus and no ⌘/Ctrl/Alt.
    [key('?', { shift: true }), ctx(), 'shortcuts'],
    [key('/'), ctx(), 'search'],
    [key('A', { shift: true }), ctx({ mode: 'flow' }), 'mode_arch'],
    [key('b'), ctx(), 'add_block'],
    [key('b'), ctx({ mode: 'flow' }), null],
    [key('p'), ctx(field), null],
    [key('M'), ctx({ mode: 'flow' }), 'add_method'],
    [key('c', { meta: true }), ctx(), 'copy'],
    // Several cards: select all, nudge, the clipboard and duplicate, from the canvas only.
    [key('a', { ctrl: true }), ctx(), 'select_all'],
    [key('a', { ctrl: true }), ctx(field), null],
    [key('ArrowLeft'), ctx({ selection: true }), 'nudge'],
    [key('ArrowDown', { shift: true }), ctx({ mode: 'flow' }), 'nudge_fine'],
    [key('ArrowUp'), ctx(field), null],
    [key('x', { ctrl: true }), ctx(), 'cut'],
    [key('x', { ctrl: true }), ctx({ mode: 'flow' }), null],
    [key('v', { meta: true }), ctx({ shell: true }), 'paste'],
    [key('v', { ctrl: true }), ctx({ focus: 'other', text: true }), null],
    [key('d', { ctrl: true }), ctx(), 'duplicate'],
    // Delete needs a selection and the canvas.
    [key('Delete'), ctx({ selection: true }), 'delete_selection'],
    [key('Backspace'), ctx({ selection: true, ...field }), null],
    [key('Delete'), ctx(), null],
    // Undo and redo act on the document only away from text fields.
    [key('z', { ctrl: true }), ctx(), 'undo'],
    [key('z', { meta: true }), ctx({ focus: 'inspector', text: false }), 'undo'],
    [key('Z', { ctrl: true, shift: true }), ctx(), 'redo'],
    [key('y', { ctrl: true }), ctx({ mode: 'flow' }), 'redo'],
    [key('z', { ctrl: true }), ctx(field), null],
    [key('z', { ctrl: true }), ctx({ focus: 'other', text: true }), null],
    // The desktop's fields have no undo key of their own: the page gives them one.
    [key('z', { ctrl: true }), ctx({ ...field, shell: true }), 'undo_field'],
    [key('y', { ctrl: true }), ctx({ focus: 'other', text: true, shell: true }), 'redo_field'],
    // Ctrl+R is the chat in the shell and the browser's reload elsewhere.
    [key('r', { ctrl: true }), ctx({ shell: true, ...field }), 'toggle_chat'],
    [key('r', { ctrl: true }), ctx(), null],
    [key('R', { ctrl: true, shift: true }), ctx({ shell: true }), 'reload'],
    [key('R', { ctrl: true, shift: true }), ctx(), null],
    // The menu's keys: in the shell the window hands them to the page, which
    // runs them (from a text field too); a browser keeps them.
    [key('s', { ctrl: true }), ctx({ shell: true }), 'save'],
    [key('S', { ctrl: true, shift: true }), ctx({ shell: true, ...field }), 'save_as'],
    [key('q', { ctrl: true }), ctx({ shell: true, ...field }), 'quit'],
    [key('s', { ctrl: true }), ctx(), null],
    [key('n', { ctrl: true }), ctx(), null],
    // Inspector entry keys.
    [key('Enter'), ctx(field), 'inspector_enter'],
    [key('ArrowUp', { alt: true }), ctx(field), 'cycle_type'],
    [{ key: ' ', code: 'Space', meta: false, ctrl: false, alt: false, shift: false }, ctx(), 'pan'],
    // Zoom keys on the canvas; Enter and Shift+Enter in the search box go through the matches.
    [key('+', { shift: true }), ctx(), 'zoom_in'],
    [key('='), ctx(), 'zoom_in'],
    [key('-'), ctx(), 'zoom_out'],
    [key('-'), ctx(field), null],
    [key('Enter'), ctx({ focus: 'search', text: true }), 'search_next'],
    [key('Enter', { shift: true }), ctx({ focus: 'search', text: true }), 'search_previous'],
    // The context menu: its keys open it, Esc closes it, and while it is open no letter acts.
    [{ ...key('F10'), code: 'F10', shift: true }, ctx({ selection: true }), 'context_menu'],
    [{ ...key('ContextMenu'), code: 'ContextMenu' }, ctx(), 'context_menu'],
    [key('Escape'), ctx({ focus: 'menu' }), 'close_menu'],
    [key('l'), ctx({ focus: 'menu' }), null],
    // After a press on a panel's background: no letter acts, Esc gives them back.
    [key('l'), ctx({ focus: 'panel' }), null],
    [key('Delete'), ctx({ focus: 'panel', selection: true }), null],
    [key('Escape'), ctx({ focus: 'panel' }), 'back_to_canvas'],
    [key('z', { ctrl: true }), ctx({ focus: 'panel' }), 'undo'],
    // S says why in architecture mode.
    [key('s'), ctx(), 'add_step_arch'],
    [key('s'), ctx({ mode: 'flow' }), 'add_step'],
  ];
  for (const [k, c, want] of cases) {
    assert.equal(commandForKey(k, c)?.id ?? null, want, `${JSON.stringify(k)} in ${JSON.stringify(c)}`);
  }
});

test('no two commands answer one key in one situation', () => {
  const situations = [];
  for (const mode of ['arch', 'flow']) {
    for (const [focus, text] of [['canvas', false], ['search', true], ['inspector', true], ['inspector', false], ['other', true], ['other', false],
      ['menu', false], ['panel', false]]) {
      for (const overlay of [false, true]) {
        for (const selection of [false, true]) {
          for (const shell of [false, true]) situations.push({ mode, focus, text, overlay, selection, shell });
        }
      }
    }
  }
  const clashes = [];
  for (const c of situations) {
    const live = COMMANDS.filter((cmd) => cmd.run && applies(cmd, c))
      .flatMap((cmd) => (cmd.keys ?? []).filter((k) => keyLive(k, c.shell)).map((k) => ({ id: cmd.id, k })));
    for (let i = 0; i < live.length; i++) {
      for (let j = i + 1; j < live.length; j++) {
        if (live[i].id !== live[j].id && overlaps(live[i].k, live[j].k)) clashes.push(`${live[i].id}/${live[j].id} ${JSON.stringify(c)}`);
      }
    }
  }
  assert.deepEqual(clashes, []);
});

test('every id of the shell menu has a command, and every command id is unique', () => {
  const table = readFileSync(new URL('../../shell/core/menu.cpp', import.meta.url), 'utf8');
  const ids = [...table.matchAll(/\{K::own, "([a-z_]+)"/g)].map((m) => m[1]);
  assert.ok(ids.length >= 5, `menu ids found: ${ids}`);
  for (const id of ids) assert.ok(command(id)?.run, `menu id ${id} has no command`);
  assert.equal(new Set(COMMANDS.map((c) => c.id)).size, COMMANDS.length);
});

test('the keys the shell menu binds are the keys the page marks as the menu\'s, on the same commands', () => {
  // WHY: with the focus in the web view the window hands a menu key to the
  // page, which must run the item's command for it.
  const table = readFileSync(new URL('../../shell/core/menu.cpp', import.meta.url), 'utf8');
  const spell = (id, k) => `${id} ${k.shift ? 'Shift+' : ''}${k.mod ? 'CmdOrCtrl+' : ''}${k.key.toUpperCase()}`;
  const menu = [...table.matchAll(/\{K::(own|standard), "([a-z_]*)", "([^"]*)", "([^"]+)", S::(\w+), true\}/g)]
    .map(([, kind, id, , accel, standard]) => `${kind === 'own' ? id : standard} ${accel}`);
  assert.ok(menu.length >= 4, `menu keys found: ${menu}`);
  const page = COMMANDS.flatMap((c) => (c.keys ?? []).filter((k) => k.menu).map((k) => spell(c.id, k)));
  assert.deepEqual(page.sort(), menu.sort());
});

test('the overlay lists only the keys that work in each setting, spelled for the platform', () => {
  const rows = (shell, mac) => overlaySections(shell, mac).flatMap((s) => s.rows.map((r) => `${s.title}: ${r.keys} ${r.label}`));
  const browser = rows(false, false);
  const desktop = rows(true, false);
  const mac = rows(true, true);
  assert.ok(browser.includes('View: Ctrl+B Toggle inspector'));
  assert.ok(mac.includes('View: ⌘B Toggle inspector'));
  assert.ok(!browser.some((r) => r.includes('Toggle chat')), 'no chat key in a browser');
  assert.ok(desktop.includes('View: Ctrl+R Toggle chat'));
  assert.ok(browser.includes('Document: Ctrl+Z Undo') && browser.includes('Document: Ctrl+Shift+Z / Ctrl+Y Redo'));
  assert.ok(mac.includes('Document: ⌘⇧Z / ⌘Y Redo'));
  assert.ok(!browser.some((r) => r.includes('Save')) && desktop.includes('Document: Ctrl+Shift+S Save As…'));
  assert.deepEqual(overlaySections(false, false).map((s) => s.title),
    ['View', 'Create', 'Edit (block / capability selected)', 'Canvas', 'Selection', 'Document']);
  assert.ok(browser.includes('Selection: Ctrl+C Copy cards (as text)') && mac.includes('Selection: ⌘D Duplicate cards'));
  assert.ok(browser.includes('Selection: Shift ←↑↓→ Nudge selected cards by 1'));
  assert.equal(keyText({ key: 'Delete' }, false), 'Del');
});

test('the hint of each mode', () => {
  const nb = '\u00a0·\u00a0';
  assert.equal(hintText('arch', false), ['drag node = move', nb, 'drag handle (right edge) = link', nb, 'wheel = zoom', nb,
    'space+drag or middle-drag = pan', nb, 'del = remove · p/m = add prop/method · enter = add next · alt+↑↓ = cycle type',
    ' · / = search · ? = shortcuts'].join(''));
  assert.equal(hintText('flow', false), ['click badge = select', nb, 'drag badge→badge = chain (parent→child)', nb,
    'drag block = move', nb, 'del = remove step · ? = shortcuts · s = next step'].join(''));
});

test('the README lists the keys as the command table does', async () => {
  const { keysTable } = await import('../../scripts/keys-table.mjs');
  const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
  const block = readme.match(/<!-- keys[^\n]*-->\n([\s\S]*?)\n<!-- \/keys -->/);
  assert.ok(block, 'the README has the keys block');
  assert.equal(block[1], keysTable(), 'run node scripts/keys-table.mjs and put its table into the README');
});

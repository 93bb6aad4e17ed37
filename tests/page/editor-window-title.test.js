// The window's title: project, file and program, most specific first, with
// the unsaved mark.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { windowTitle } from '../../page/editor/document/document-status.js';

test('the title names what there is, most specific first', () => {
  const cases = [
    [['Sketch Pad', '/home/u/sketch.md', true], '• Sketch Pad — sketch.md — Tarvio'],
    [['Sketch Pad', '/home/u/sketch.md', false], 'Sketch Pad — sketch.md — Tarvio'],
    [['', '/home/u/sketch.md', false], 'sketch.md — Tarvio'],
    [['  ', null, true], '• Tarvio'],
    [['Sketch Pad', null, false], 'Sketch Pad — Tarvio'],
    [[undefined, 'C:\\designs\\win.md', false], 'win.md — Tarvio'],
  ];
  for (const [args, want] of cases) assert.equal(windowTitle(...args), want, JSON.stringify(args));
});

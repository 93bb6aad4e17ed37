// The page's views in real Chromium only read the model while they are
// built: whatever the view state, rebuilding every view sends no notice and
// changes neither the document nor the view state, so the order in which
// views are built cannot matter.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startEditor } from './editor-harness.js';

let editor;
before(async () => { editor = await startEditor(); });
after(async () => { await editor.close(); });

const SKETCH = new URL('../page/fixtures/sketch-pad.md', import.meta.url);

test('rebuilding every view sends no notice and writes nothing, whatever the view state', async () => {
  const ed = await editor.open();
  await ed.load(await readFile(SKETCH, 'utf8'));
  // Each case sets the view state; the last ones leave it naming what does
  // not exist, as a view building from it must not repair.
  const cases = {
    'arch, nothing selected': (m) => { m.setViewMode('arch'); m.setSelected(null); },
    'arch, one block': (m) => { m.setViewMode('arch'); m.setSelected({ kind: 'block', id: m.state.blocks[0].id }); },
    'arch, several cards': (m) => {
      m.setViewMode('arch');
      m.setSelection(m.state.blocks.map((b) => ({ kind: 'block', id: b.id })));
    },
    'flow, a step': (m) => {
      m.setViewMode('flow');
      m.setSelected({ kind: 'step', id: m.state.flows[0].steps[0].id });
    },
    'flow, no flow chosen': (m) => { m.setSelected(null); m.setViewMode('flow'); m.ui.activeFlowId = null; },
    'flow, a flow that is gone': (m) => { m.setViewMode('flow'); m.ui.activeFlowId = 'f_gone'; },
    'a card that is gone': (m) => { m.setViewMode('arch'); m.setSelected({ kind: 'block', id: 'b_gone' }); },
    'several, one card left': (m) => {
      m.setViewMode('arch');
      m.setSelection([{ kind: 'block', id: m.state.blocks[0].id }, { kind: 'block', id: 'b_gone' }]);
    },
  };
  for (const [name, setUp] of Object.entries(cases)) {
    const out = await ed.run((m, f, e, src) => {
      new Function('m', `return (${src})(m);`)(m);
      e.flushViews();
      const look = () => JSON.stringify({
        doc: f.serializeMarkdown(), revision: m.revision, selection: m.selection,
        ui: { ...m.ui, collapsed: [...m.ui.collapsed] }, viewport: m.viewport,
      });
      const was = look();
      const notices = [];
      const stop = m.subscribe((n) => notices.push(n.type === 'document' ? n.label : n.what));
      try {
        e.refreshViews();
        e.flushViews();
      } finally {
        stop();
      }
      return { notices, same: look() === was, inspector: document.querySelector('#inspector-body h3')?.textContent ?? '' };
    }, setUp.toString());
    assert.deepEqual(out.notices, [], `${name}: notices while the views were built`);
    assert.ok(out.same, `${name}: the model changed while the views were built`);
    assert.notEqual(out.inspector, '', `${name}: the inspector shows a panel`);
  }
  assert.deepEqual(ed.errors, []);
});

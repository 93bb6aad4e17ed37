// Helpers for the document format tests: records as the page makes them, a
// way to make a hand-built document current, and the example texts.

import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import { state, newId, replaceDocument, emptyDocument } from '../../page/model/index.js';

export const fixture = (name) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');

/** The worked example's text with each [from, to] replaced (every occurrence when from is a RegExp with g). */
export function sketchPadEdited(...edits) {
  let text = fixture('sketch-pad.md');
  for (const [from, to] of edits) {
    const next = text.replace(from, to);
    assert.notEqual(next, text, `the example holds ${from}`);
    text = next;
  }
  return text;
}

export const prop = (name, type = 'string', extra = {}) => ({
  name, type, refId: null, refKind: null, elem: null, ...extra,
});

/** Makes a document current from a few record lists; fills in defaults. */
export function useDocument({ project = {}, packages = [], blocks = [], capabilities = [], implementations = [], flows = [] }) {
  const doc = emptyDocument();
  Object.assign(doc.project, project);
  const node = (prefix, r) => ({
    id: newId(prefix), x: 0, y: 0, description: '', notes: '', extras: new Map(), ...r,
  });
  doc.packages = packages.map((r) => node('p', r));
  const home = doc.packages[0]?.id ?? null;
  doc.capabilities = capabilities.map((r) => node('c', { packageId: home, methods: [], ...r }));
  doc.blocks = blocks.map((r) => node('b', { packageId: home, parentId: null, props: [], ...r }));
  doc.implementations = implementations;
  doc.flows = flows.map((f) => ({ id: newId('f'), color: '', description: '', steps: [], ...f }));
  replaceDocument(doc);
  return state;
}

export const step = (blockId, extra = {}) => ({
  id: newId('s'), blockId, fromId: null, calls: [], action: '', notes: '', ...extra,
});

/** The design of the format's worked example, built from records. */
export function sketchPad() {
  const core = { name: 'Core', x: 40, y: 40, color: '#dfa88f' };
  const render = { name: 'Render', x: 560, y: 40, color: '#9fc9a2', description: 'Everything that paints.' };
  const doc = useDocument({
    project: { title: 'Sketch Pad', description: 'A drawing tool.' },
    packages: [core, render],
  });
  const [pCore, pRender] = doc.packages;
  const cap = (name, pkg, x, y, methods) => ({
    id: newId('c'), name, x, y, packageId: pkg.id, methods, description: '', notes: '', extras: new Map(),
  });
  const store = cap('Store', pCore, 40, 520, ['save(d: Drawing): bool']);
  const drawable = cap('Drawable', pRender, 560, 260, ['draw(ctx: Canvas): void', 'bounds(): Rect']);
  doc.capabilities.push(store, drawable);
  const block = (name, x, y, props, extra = {}) => ({
    id: newId('b'), name, x, y, parentId: null, packageId: pCore.id, props,
    description: '', notes: '', extras: new Map(), ...extra,
  });
  const shape = block('Shape', 300, 260, [prop('id'), prop('tags', 'array', { elem: 'string' })]);
  const drawing = block('Drawing', 40, 260.5, [
    prop('shapes', 'array', { refId: shape.id }),
    prop('meta', 'map', { elem: 'string' }),
    prop('backend', 'struct', { refId: store.id, refKind: 'capability' }),
  ]);
  const circle = block('Circle', 300, 480, [prop('radius', 'number')], {
    parentId: shape.id, extras: new Map([['status', 'stable']]),
  });
  doc.blocks.push(drawing, shape, circle);
  doc.implementations.push(
    { blockId: drawing.id, capabilityId: store.id },
    { blockId: shape.id, capabilityId: drawable.id },
  );
  const root = step(drawing.id, {
    calls: [{ capabilityId: store.id, method: 'save' }],
    action: 'persist the drawing', notes: 'runs on every save',
  });
  doc.flows.push({
    id: newId('f'), name: 'Persist', color: '#9fc9a2', description: '',
    steps: [
      root,
      step(shape.id, { fromId: root.id, calls: [{ capabilityId: drawable.id, method: 'bounds' }], action: 'measure each shape' }),
      step(shape.id, { fromId: root.id, calls: [{ capabilityId: null, method: null, raw: 'Cache.flush' }] }),
    ],
  });
  return doc;
}

// Random edits a user can make, for tests that follow a document through
// long sequences of them: a seeded random source and the edits, each taking
// the source.

import * as m from '../../page/model/index.js';

/** A seeded random source: rand(n) gives 0 … n-1. */
export function randomSource(seed) {
  let s = seed;
  return (n) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return Math.floor((s / 2147483648) * n);
  };
}

const pick = (rand, list) => (list.length ? list[rand(list.length)] : null);

/** The edits a user can make, each answering nothing; `r` is the random source. */
export const EDITS = [
  (r) => m.addBlock(`B${r(50)}`, r(900), r(900)),
  (r) => m.addCapability(`C${r(20)}`, r(900), r(900)),
  (r) => { if (r(4) === 0) m.addPackage(`P${r(9)}`, r(900), r(900)); },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.moveNode('block', b.id, r(900), r(900)); },
  (r) => { const p = pick(r, m.state.packages); if (p) m.moveNode('package', p.id, r(900), r(900)); },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.addProp(b.id, { name: `f${r(5)}` }); },
  (r) => {
    const b = pick(r, m.state.blocks);
    if (b?.props.length) m.setPropType(b.id, r(b.props.length), pick(r, [...m.PROP_TYPES]));
  },
  (r) => {
    const b = pick(r, m.state.blocks);
    const t = r(2) ? pick(r, m.state.blocks) : pick(r, m.state.capabilities);
    if (b?.props.length && t) {
      m.setPropType(b.id, 0, 'struct');
      m.setPropTarget(b.id, 0, { refId: t.id, refKind: t.id.startsWith('c_') ? 'capability' : 'block' });
    }
  },
  (r) => { const b = pick(r, m.state.blocks); if (b?.props.length) m.removeProp(b.id, r(b.props.length)); },
  (r) => { const b = pick(r, m.state.blocks); if (b?.props.length) m.renameProp(b.id, 0, `g${r(4)}`); },
  (r) => { const b = pick(r, m.state.blocks); const p = pick(r, m.state.blocks); if (b && p) m.setParent(b.id, r(3) ? p.id : null); },
  (r) => { const b = pick(r, m.state.blocks); const c = pick(r, m.state.capabilities); if (b && c) m.addImpl(b.id, c.id); },
  (r) => { const pair = pick(r, m.state.implementations); if (pair) m.removeImpl(pair.blockId, pair.capabilityId); },
  (r) => {
    const c = pick(r, m.state.capabilities);
    const b = pick(r, m.state.blocks);
    if (c) m.addMethod(c.id, `op${r(3)}(x: ${b?.name ?? 'number'}): void`);
  },
  (r) => { const c = pick(r, m.state.capabilities); if (c?.methods.length) m.removeMethod(c.id, 0); },
  (r) => {
    const c = pick(r, m.state.capabilities);
    const n = r(2) ? pick(r, m.state.blocks) : pick(r, m.state.capabilities);
    if (c?.methods.length && n) m.setMethod(c.id, 0, `get(): ${n.name}`);
  },
  (r) => {
    // A name another node has: references by name go to the last of them.
    const kind = r(2) ? 'block' : 'capability';
    const n = pick(r, kind === 'block' ? m.state.blocks : m.state.capabilities);
    const other = r(2) ? pick(r, m.state.blocks) : pick(r, m.state.capabilities);
    if (n && other) m.renameNode(kind, n.id, other.name);
  },
  (r) => {
    const kind = pick(r, ['block', 'capability', 'package']);
    const n = pick(r, kind === 'block' ? m.state.blocks : kind === 'capability' ? m.state.capabilities : m.state.packages);
    if (n) m.renameNode(kind, n.id, `${kind[0].toUpperCase()}${r(50)}`);
  },
  (r) => {
    const kind = r(2) ? 'block' : 'capability';
    const n = pick(r, kind === 'block' ? m.state.blocks : m.state.capabilities);
    const p = pick(r, m.state.packages);
    if (n && p) m.assignPackage(kind, n.id, p.id);
  },
  (r) => { const b = pick(r, m.state.blocks); if (b) m.setNodeText('block', b.id, 'description', `d${r(9)}`); },
  (r) => {
    const kind = pick(r, ['block', 'block', 'capability', 'package']);
    const n = pick(r, kind === 'block' ? m.state.blocks : kind === 'capability' ? m.state.capabilities : m.state.packages);
    if (n) m.removeNode(kind, n.id);
  },
  (r) => { if (m.state.flows.length < 2) m.addFlow(`Flow ${r(9)}`); },
  (r) => {
    const f = pick(r, m.state.flows);
    const b = pick(r, m.state.blocks);
    if (f && b) {
      const s = m.addStep(f.id, b.id);
      const parent = pick(r, f.steps);
      if (s && parent) m.setStepFrom(f.id, s.id, parent.id);
    }
  },
  (r) => { const f = pick(r, m.state.flows); const s = f && pick(r, f.steps); if (s) m.removeStep(f.id, s.id); },
  (r) => { const p = pick(r, m.state.packages); if (p) m.setCollapsed([p.id], !m.ui.collapsed.has(p.id)); },
  (r) => m.setViewMode(r(4) ? 'arch' : 'flow'),
  () => m.undo(),
  () => m.undo(),
  () => m.redo(),
];


// Small designs for the model tests, described by name, plus a fresh start
// (empty document, cleared view state, toasts recorded) for every test.

import {
  state, ui, viewport, emptyDocument, replaceDocument, setSelected, installHooks, resetHooks,
  addPackage, addBlock, addCapability, resetHistory,
} from '../../page/model/index.js';

/** Empties the document and view state; returns the list that collects toasts. */
export function fresh() {
  replaceDocument(emptyDocument());
  Object.assign(ui, { mode: 'arch', activeFlowId: null, hoverStepId: null });
  ui.collapsed.clear();
  Object.assign(viewport, { tx: 0, ty: 0, scale: 1 });
  setSelected(null);
  resetHooks();
  const toasts = [];
  installHooks({ toast: (msg) => toasts.push(msg) });
  resetHistory();
  return toasts;
}

/**
 * Builds a design through the model's own operations and answers its records
 * by name: {buckets, blocks, caps}. Example:
 *   design({
 *     buckets: ['A', 'B'],
 *     caps: { Finder: { in: 'A', methods: ['find(id: string): Order'] } },
 *     blocks: { Order: { in: 'B', extends: 'Entity', props: ['id:string', 'c:struct>Customer', 'd:map>@Finder'] } },
 *     impls: [['Order', 'Finder']],
 *   })
 * A prop text is name:type, then ">Target" for a block or ">@Target" for a
 * capability, or "(elem)" for a native element type. The first bucket listed
 * is home; blocks and capabilities default to it. Parents are linked after all
 * blocks exist, in the order given, without loop checks.
 */
export function design({ buckets = ['Zero'], caps = {}, blocks = {}, impls = [] } = {}) {
  const out = { buckets: {}, blocks: {}, caps: {} };
  for (const name of buckets) out.buckets[name] = addPackage(name);
  const home = state.packages[0];
  const bucketOf = (spec) => (spec?.in ? out.buckets[spec.in].id : home.id);
  for (const [name, spec] of Object.entries(caps)) {
    const c = addCapability(name);
    c.packageId = bucketOf(spec);
    c.methods = [...(spec?.methods ?? [])];
    out.caps[name] = c;
  }
  for (const [name, spec] of Object.entries(blocks)) {
    const b = addBlock(name);
    b.packageId = bucketOf(spec);
    out.blocks[name] = b;
  }
  for (const [name, spec] of Object.entries(blocks)) {
    const b = out.blocks[name];
    if (spec?.extends) b.parentId = out.blocks[spec.extends].id;
    b.props = (spec?.props ?? []).map((text) => prop(text, out));
  }
  for (const [b, c] of impls) state.implementations.push({ blockId: out.blocks[b].id, capabilityId: out.caps[c].id });
  return out;
}

function prop(text, out) {
  const m = /^([^:]*):(\w+)(?:\((\w+)\)|>(@?)(\w+))?$/.exec(text);
  if (!m) throw new Error(`bad prop text ${text}`);
  const [, name, type, elem, capMark, target] = m;
  const p = { name, type, refId: null, refKind: null, elem: elem ?? null };
  if (target) {
    p.refId = capMark ? out.caps[target].id : out.blocks[target].id;
    p.refKind = capMark ? 'capability' : null;
  }
  return p;
}

/** A seeded design with chains, loops, self and missing references, repeated pairs and named signatures. */
export function mixedDesign(seed) {
  fresh();
  let s = seed;
  const pick = (n) => { s = (s * 48271) % 2147483647; return s % n; };
  for (let i = 0; i < 6; i++) addPackage(`P${i}`);
  const bucket = () => (pick(8) === 0 ? null : state.packages[pick(6)].id);
  for (let i = 0; i < 8; i++) addCapability(`C${pick(5)}`).packageId = bucket();
  for (let i = 0; i < 16; i++) {
    const b = addBlock(`B${i}`);
    b.packageId = bucket();
    if (pick(3) !== 0) b.parentId = pick(6) === 0 ? 'b_404' : state.blocks[pick(i + 1)].id;
    for (let k = pick(4); k > 0; k--) {
      const toCap = pick(3) === 0;
      const list = toCap ? state.capabilities : state.blocks;
      b.props.push({
        name: `r${pick(3)}`, type: ['struct', 'array', 'map', 'string'][pick(4)], refId: list[pick(list.length)].id,
        refKind: toCap ? 'capability' : null, elem: null,
      });
    }
    for (let k = pick(3); k > 0; k--) {
      state.implementations.push({ blockId: b.id, capabilityId: pick(7) === 0 ? 'c_404' : state.capabilities[pick(8)].id });
    }
  }
  for (const c of state.capabilities) {
    for (let k = pick(3); k > 0; k--) c.methods.push(`m${k}(x: B${pick(20)}, y: C${pick(6)}): ${pick(2) ? `B${pick(16)}` : 'void'}`);
  }
  for (const p of state.packages) if (pick(3) === 0) ui.collapsed.add(p.id);
}

// The derivations a repaint shares (both edge lists from one pass, the focus
// view from given edges, capabilities from a pair grouping) answer exactly
// what the plain functions answer, on mixed random designs.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, ui, archEdges, packageDepEdges, edgeLists, collapseView, implementationsByBlock,
  resolveCapabilities, resolveMethods, addPackage, addBlock, addCapability,
} from '../../page/model/index.js';
import { fresh } from './model-fixture.js';

/** A seeded design with chains, loops, self and missing references, repeated pairs and named signatures. */
function mixedDesign(seed) {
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

test('one pass gives both edge lists; the dependencies without their reasons', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]) {
    mixedDesign(seed);
    const { arch, packageDeps } = edgeLists();
    assert.deepEqual(arch, archEdges(), `seed ${seed}`);
    assert.deepEqual(packageDeps, packageDepEdges().map(({ reasons, ...rest }) => rest), `seed ${seed}`);
    assert.ok(packageDeps.length > 0 && arch.length > 0);
  }
});

test('the focus view from given edges equals the one it derives itself', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]) {
    mixedDesign(seed);
    assert.deepEqual(collapseView(archEdges()), collapseView(), `seed ${seed}`);
  }
});

test('capabilities and methods through a pair grouping equal those from the pair list', () => {
  for (const seed of [1, 2, 3, 4, 5, 6]) {
    mixedDesign(seed);
    const byBlock = implementationsByBlock();
    for (const b of [...state.blocks, { id: 'b_404' }]) {
      assert.deepEqual(resolveCapabilities(b.id, byBlock), resolveCapabilities(b.id), `seed ${seed} ${b.id}`);
      assert.deepEqual(resolveMethods(b.id, byBlock), resolveMethods(b.id), `seed ${seed} ${b.id}`);
    }
  }
});

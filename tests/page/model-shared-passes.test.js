// The derivations a repaint shares (both edge lists from one pass, the focus
// view from given edges, capabilities from a pair grouping) answer exactly
// what the plain functions answer, on mixed random designs.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  state, archEdges, packageDepEdges, edgeLists, collapseView, implementationsByBlock,
  resolveCapabilities, resolveMethods,
} from '../../page/model/index.js';
import { mixedDesign } from './model-fixture.js';

test('one pass gives both edge lists with the end records; the dependencies without their reasons', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]) {
    mixedDesign(seed);
    const { arch, archEnds, packageDeps, blocksById, capsById } = edgeLists();
    assert.deepEqual(arch, archEdges(), `seed ${seed}`);
    const first = (kind, id) => (kind === 'block' ? state.blocks : state.capabilities).find((n) => n.id === id);
    arch.forEach((e, i) => {
      assert.equal(archEnds[2 * i], first(e.aKind, e.aId));
      assert.equal(archEnds[2 * i + 1], first(e.bKind, e.bId));
    });
    assert.equal(archEnds.length, 2 * arch.length);
    for (const b of state.blocks) assert.equal(blocksById.get(b.id), first('block', b.id));
    for (const c of state.capabilities) assert.equal(capsById.get(c.id), first('capability', c.id));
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

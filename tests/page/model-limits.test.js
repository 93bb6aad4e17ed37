// The bounds on what a design may ask for: the brief's and the picture's
// size, the inheritance resolution's lists and walks, met with small designs
// under lowered limits; and the shapes that must stay within them (a long
// loop with nothing to inherit, a picture of more elements than an engine
// takes arguments).

import test from 'node:test';
import assert from 'node:assert/strict';
import { LIMITS, LimitError, inheritanceResolver, resolveProps, state } from '../../page/model/index.js';
import { applyDocument, serializeBrief } from '../../page/format/index.js';
import { svgPicture } from '../../page/canvas/picture.js';
import { DesignSession } from '../../page/design/tools.js';
import { SvgContext } from '../../page/canvas/svg-context.js';
import { fresh, design } from './model-fixture.js';

/** Runs `fn` with some limits lowered, then puts them back. */
function withLimits(lowered, fn) {
  const saved = { ...LIMITS };
  Object.assign(LIMITS, lowered);
  try {
    return fn();
  } finally {
    Object.assign(LIMITS, saved);
  }
}

/** A design text of `n` blocks, each extending the one before (or, with `loop`, the last one first). */
function chainText(n, { loop = false, props = true } = {}) {
  const lines = ['# Chain', ''];
  for (let i = 0; i < n; i++) {
    const parent = i > 0 ? `B${i - 1}` : loop ? `B${n - 1}` : null;
    lines.push(`## Block: B${i}`, ...(parent ? [`extends: ${parent}`] : []), `position: ${i * 10}, 0`);
    if (props) lines.push('props:', `- p${i}: string`);
    lines.push('');
  }
  return lines.join('\n');
}

test('past a limit the work stops with a LimitError naming the limit', () => {
  const cases = [
    ['brief', { briefChars: 2000 }, () => serializeBrief(), /^the brief is larger than 2,000 characters \(the brief's size limit\)$/],
    ['picture', { pictureChars: 2000 }, () => svgPicture(), /^the picture is larger than 2,000 characters \(the picture's size limit\)$/],
    ['inheritance', { resolvedRows: 1000 }, () => serializeBrief(), /^the inheritance resolves to more than 1,000 inherited props and capabilities \(the inheritance limit\)$/],
  ];
  applyDocument(chainText(60));
  for (const [what, lowered, run, message] of cases) {
    assert.doesNotThrow(run, `${what} within the usual limits`);
    withLimits(lowered, () => {
      assert.throws(run, (err) => err instanceof LimitError && message.test(err.message), what);
    });
  }
  assert.equal(LIMITS.briefChars, 64 * 2 ** 20, 'the limits are back');
});

test('the resolver counts each list once, and a loop\'s lists once, however often they are asked for', () => {
  fresh();
  const { blocks } = design({ blocks: { P: { extends: 'Q', props: ['p:string'] }, Q: { extends: 'P', props: ['q:string'] } } });
  const resolver = inheritanceResolver(undefined, { maxRows: 20 });
  for (let i = 0; i < 100; i++) {
    assert.deepEqual(resolver.props(blocks.P.id), resolveProps(blocks.P.id));
    resolver.capabilities(blocks.Q.id);
  }
});

test('a loop of 50,000 blocks with nothing to inherit resolves at once; with props it meets the limit', () => {
  applyDocument(chainText(50000, { loop: true, props: false }));
  const resolver = inheritanceResolver();
  for (const b of state.blocks) assert.deepEqual(resolver.props(b.id), []);
  assert.match(serializeBrief(), /### B49999 — extends B49998\n/);

  applyDocument(chainText(5000, { loop: true }));
  assert.throws(() => serializeBrief(), LimitError);
});

test('a picture of more elements than an engine takes arguments in one call', () => {
  const rec = new SvgContext();
  for (let i = 0; i < 200000; i++) rec.fillRect(i, 0, 1, 1);
  const svg = rec.toSvg({ x: 0, y: 0, w: 200000, h: 1 });
  assert.ok(svg.endsWith('L 199999 1 Z M 199999 0" fill="#000000"/>\n</g>\n</svg>\n'));
});

test('the agents\' brief past its limit is the tool\'s refusal', () => {
  const session = new DesignSession();
  session.open(chainText(3));
  withLimits({ briefChars: 10 }, () => {
    assert.deepEqual(session.call('get_brief', {}), {
      isError: true, text: 'the brief is larger than 10 characters (the brief\'s size limit)', structured: null, changed: false,
    });
  });
});

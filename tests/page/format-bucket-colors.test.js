// Bucket colours: each bucket keeps the colour it got when it was made or
// first read, the file carries it as "color:", and a file without it reads
// with the colours the buckets' places give.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  state, PKG_COLORS, addPackage, removePackage, setPackageColor, nextPackageColor, undo, resetHistory,
} from '../../page/model/index.js';
import { parseMarkdown, serializeMarkdown, applyDocument } from '../../page/format/index.js';
import { pkgColor } from '../../page/canvas/theme.js';
import { useDocument } from './format-support.js';

const buckets = (names) => names.map((n, i) => `## Bucket: ${n}\nposition: ${i * 300}, 0\n`).join('\n');
const colorsOf = (doc) => doc.packages.map((p) => [p.name, p.color]);

test('reading: a colour given is kept, a missing one comes from the bucket\'s place, "color:" on a block stays an extra', () => {
  const cases = [
    { text: buckets(['A', 'B', 'C']), want: [['A', PKG_COLORS[0]], ['B', PKG_COLORS[1]], ['C', PKG_COLORS[2]]] },
    {
      text: `## Bucket: A\ncolor: #123456\n\n## Bucket: B\n\n## Bucket: C\ncolor: plum\n`,
      want: [['A', '#123456'], ['B', PKG_COLORS[1]], ['C', 'plum']],
    },
    { text: buckets(['A', 'B', 'C', 'D', 'E', 'F', 'G']).split('\n\n').slice(6).join(''), want: [['G', PKG_COLORS[0]]] },
    { text: '## Block: Lone\ncolor: red\n', want: [['Zero', PKG_COLORS[0]]] },
  ];
  for (const { text, want } of cases) assert.deepEqual(colorsOf(parseMarkdown(text)), want, text);
  const block = parseMarkdown('## Bucket: A\n\n## Block: X\nbucket: A\ncolor: red\n').blocks[0];
  assert.deepEqual([...block.extras], [['color', 'red']]);
});

test('writing: every bucket has its "color:" line after its position, and the text reads back to the same colours', () => {
  useDocument({
    packages: [{ name: 'A', x: 1, y: 2, color: '#c0a8dd', description: 'd' }, { name: 'B', color: '' }],
  });
  const text = serializeMarkdown();
  assert.match(text, /## Bucket: A\nposition: 1, 2\ncolor: #c0a8dd\ndescription: d\n/);
  assert.match(text, /## Bucket: B\nposition: 0, 0\n\n|## Bucket: B\nposition: 0, 0\n$/);
  const again = parseMarkdown(text);
  assert.equal(again.packages[0].color, '#c0a8dd');
  assert.equal(serializeMarkdown(again).split('color:').length, 3, 'B got a colour from its place on reading');
});

test('colours stay when buckets come and go, through a save and a read', () => {
  applyDocument(buckets(['A', 'B', 'C', 'D']));
  resetHistory();
  const before = new Map(colorsOf(state));
  removePackage(state.packages[1].id);
  const added = addPackage('E');
  for (const p of state.packages) if (p !== added) assert.equal(p.color, before.get(p.name), p.name);
  assert.equal(added.color, PKG_COLORS[4], 'the next colour in turn that no bucket uses');
  for (const p of state.packages) assert.equal(pkgColor(p.id), p.color);
  const reread = parseMarkdown(serializeMarkdown());
  assert.deepEqual(colorsOf(reread), colorsOf(state));
});

test('a new bucket takes the least used colour, in turn from its place', () => {
  const cases = [
    { colors: [], want: PKG_COLORS[0] },
    { colors: PKG_COLORS.slice(0, 3), want: PKG_COLORS[3] },
    { colors: PKG_COLORS, want: PKG_COLORS[0] },
    { colors: [...PKG_COLORS, PKG_COLORS[0], PKG_COLORS[1]], want: PKG_COLORS[2] },
    { colors: [PKG_COLORS[0], PKG_COLORS[2], PKG_COLORS[3]], want: PKG_COLORS[4] },
    { colors: ['#000000', PKG_COLORS[1]], want: PKG_COLORS[2] },
  ];
  for (const { colors, want } of cases) {
    assert.equal(nextPackageColor(colors.map((color) => ({ color }))), want, colors.join(' '));
  }
});

test('setPackageColor is one undo step and changes only that bucket', () => {
  applyDocument(buckets(['A', 'B']));
  resetHistory();
  const [a, b] = state.packages;
  setPackageColor(a.id, PKG_COLORS[5]);
  assert.deepEqual([a.color, b.color], [PKG_COLORS[5], PKG_COLORS[1]]);
  setPackageColor(a.id, '');
  assert.equal(a.color, PKG_COLORS[5], 'an empty colour is no colour');
  undo();
  assert.equal(state.packages[0].color, PKG_COLORS[0]);
});

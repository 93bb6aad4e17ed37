// The browser-mode chat reads the bridge's event stream in whatever chunks
// the network delivers: events and characters may be split anywhere.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EventStreamBuffer, readEventStream } from '../../page/chat/event-stream.js';

const STREAM = 'data: {"type":"text","text":"Grüße 😀"}\n\n'
  + ': a comment line\n\n'
  + 'data: {"type":"tool","name":"Read"}\n\n'
  + 'data: {"type":"done","sessionId":null,"reply":"","doc":"","changed":false}\n\n';
const EXPECTED = [
  { type: 'text', text: 'Grüße 😀' },
  { type: 'tool', name: 'Read' },
  { type: 'done', sessionId: null, reply: '', doc: '', changed: false },
];

/** A body that delivers `bytes` cut at the given offsets. */
function bodyOf(bytes, cuts) {
  const bounds = [0, ...cuts, bytes.length];
  return new ReadableStream({
    start(controller) {
      for (let i = 0; i + 1 < bounds.length; i++) controller.enqueue(bytes.slice(bounds[i], bounds[i + 1]));
      controller.close();
    },
  });
}

test('every way of cutting the stream gives the same events', async () => {
  const bytes = new TextEncoder().encode(STREAM);
  // Every single cut point: inside "data: ", inside the JSON, inside the
  // multi-byte characters and between the two newlines of a separator.
  for (let cut = 1; cut < bytes.length; cut++) {
    const got = [];
    await readEventStream(bodyOf(bytes, [cut]), (p) => got.push(p));
    assert.deepEqual(got, EXPECTED, `cut at byte ${cut}`);
  }
  const oneByteChunks = [];
  await readEventStream(bodyOf(bytes, [...bytes.keys()].slice(1)), (p) => oneByteChunks.push(p));
  assert.deepEqual(oneByteChunks, EXPECTED);
});

test('an event is handed over once, when its blank line arrives', () => {
  const buf = new EventStreamBuffer();
  const got = [];
  const push = (text) => buf.push(text, (p) => got.push(p));
  assert.equal(push('data: {"type":"text",'), 0);
  assert.equal(push('"text":"a"}\n'), 0);
  assert.equal(push('\ndata: {"type"'), 1);
  assert.deepEqual(got, [{ type: 'text', text: 'a' }]);
  assert.equal(buf.pending, 'data: {"type"');
});

test('a payload that is not JSON fails the stream; text without an end is ignored', async () => {
  const bad = new TextEncoder().encode('data: {"type":"text"}\n\ndata: {oops}\n\n');
  const got = [];
  await assert.rejects(readEventStream(bodyOf(bad, []), (p) => got.push(p)), SyntaxError);
  assert.deepEqual(got, [{ type: 'text' }]);

  const tail = [];
  await readEventStream(bodyOf(new TextEncoder().encode('data: {"type":"text"}\n\ndata: {"cut'), []), (p) => tail.push(p));
  assert.deepEqual(tail, [{ type: 'text' }]);
});

// Reading the bridge's event stream: "data: <JSON>" events separated by a
// blank line, arriving in chunks that may split an event (or a character).

/**
 * Collects text and hands back every complete event's payload. Events that
 * do not begin with "data: " are skipped; a payload that is not JSON throws.
 */
export class EventStreamBuffer {
  #text = '';

  /**
   * Adds decoded text and hands each event it completed to `onPayload`, in
   * order; returns how many it handed over.
   */
  push(text, onPayload) {
    this.#text += text;
    let count = 0;
    let end;
    while ((end = this.#text.indexOf('\n\n')) >= 0) {
      const event = this.#text.slice(0, end);
      this.#text = this.#text.slice(end + 2);
      if (event.startsWith('data: ')) {
        onPayload(JSON.parse(event.slice(6)));
        count += 1;
      }
    }
    return count;
  }

  /** Text not yet ended by a blank line (ignored when the stream ends). */
  get pending() {
    return this.#text;
  }
}

/**
 * Reads a streamed body of bytes to its end, calling `onPayload` for each
 * event as soon as its blank line arrives.
 * WHY: one decoder in streaming mode keeps a character whose bytes are split
 * across two chunks whole.
 */
export async function readEventStream(body, onPayload) {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const buffer = new EventStreamBuffer();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      buffer.push(decoder.decode(value, { stream: true }), onPayload);
    }
  } catch (err) {
    // WHY: stop the download; the turn is over for the page either way.
    await reader.cancel().catch(() => {});
    throw err;
  }
}

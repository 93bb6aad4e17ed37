// The chat's two ways to the assistant: the desktop shell's `chat` command
// with its `chat-event` events, or the local HTTP bridge of browser mode.
// Both deliver the same event payloads to one handler.

import { shell, isShellMode, currentFilePath } from '../editor/index.js';
import { readEventStream } from './event-stream.js';

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * Base of the bridge's addresses in browser mode. WHY: the bridge serves the
 * page itself and answers only its own origin, so a page loaded from a
 * loopback address (any port, `tarvio serve --port N` included) talks to its
 * own origin; any other page tries the default port on the loopback address.
 */
export const BRIDGE_URL = (() => {
  const loc = globalThis.location;
  if (!loc) return 'http://127.0.0.1:8787';
  const sameOrigin = loc.port === '8787' || (/^https?:$/.test(loc.protocol) && LOOPBACK_HOSTS.has(loc.hostname));
  return sameOrigin ? '' : 'http://127.0.0.1:8787';
})();

/** Whether the assistant can be used now (never throws). */
export async function probeAssistant() {
  try {
    if (isShellMode) return (await shell.invoke('claude_available', {})) === true;
    const res = await fetch(`${BRIDGE_URL}/health`, { cache: 'no-store' });
    return res.ok;
  } catch {
    return false;
  }
}

/**
 * Shell transport: listens to `chat-event` first, calls `chat` with the
 * payload plus the current file, and returns when "done" arrives. Fails with
 * the command's error text when the call is refused.
 */
export async function sendViaShell(payload, onEvent) {
  let finish;
  const finished = new Promise((resolve) => { finish = resolve; });
  const stop = await shell.listen('chat-event', (event) => {
    try {
      onEvent(event);
    } finally {
      // WHY: the wait ends on "done" even if showing the event failed.
      if (event?.type === 'done') finish();
    }
  });
  try {
    await shell.invoke('chat', { req: { ...payload, path: currentFilePath ?? null } });
    await finished;
  } finally {
    if (typeof stop === 'function') stop();
  }
}

/**
 * Bridge transport: POSTs the payload to /chat and hands each streamed event
 * to the handler as it arrives; returns when the stream ends.
 */
export async function sendViaBridge(payload, onEvent) {
  const res = await fetch(`${BRIDGE_URL}/chat`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(payload),
  });
  if (!res.ok) throw new Error(`bridge responded ${res.status}`);
  await readEventStream(res.body, onEvent);
}

// Page-side probe shared by the chat benchmarks (browser bridge and desktop
// shell): the fake assistant stamps each piece "<send time>", and this times
// each stamp the moment it reaches the chat log, into window.delays.
// It runs inside the page, so it must not close over anything.

export function watchChatDelays() {
  window.delays = [];
  const seen = new Set();
  const log = document.getElementById('chat-log');
  new MutationObserver(() => {
    const now = performance.timeOrigin + performance.now();
    for (const m of log.textContent.matchAll(/<(\d+\.\d+)>/g)) {
      if (seen.has(m[1])) continue;
      seen.add(m[1]);
      window.delays.push(now - Number(m[1]));
    }
  }).observe(log, { childList: true, subtree: true, characterData: true });
}

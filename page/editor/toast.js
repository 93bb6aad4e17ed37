// The page's one channel for errors, refusals and confirmations: a short
// message at the bottom centre of the canvas area for 2 seconds.

const SHOW_MS = 2000;
let timer = null;

/** Shows `msg`; a newer toast replaces the text and starts the 2 s again. */
export function toast(msg) {
  const box = document.getElementById('toast');
  if (!box) return;
  box.textContent = msg;
  box.classList.add('show');
  clearTimeout(timer);
  timer = setTimeout(() => box.classList.remove('show'), SHOW_MS);
}

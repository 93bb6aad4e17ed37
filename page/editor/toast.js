// The page's one channel for errors, refusals and confirmations: a short
// message at the bottom centre of the canvas area for 2 seconds; and the
// same place for the progress of long work, with a Cancel button.

const SHOW_MS = 2000;
let timer = null;

/** Shows `msg`; a newer toast replaces the text and starts the 2 s again. */
export function toast(msg) {
  const box = document.getElementById('toast');
  if (!box) return;
  box.textContent = msg;
  box.classList.remove('busy');
  box.classList.add('show');
  clearTimeout(timer);
  timer = setTimeout(() => box.classList.remove('show'), SHOW_MS);
}

/**
 * Shows `msg` until the work is over, with a Cancel button that calls
 * `onCancel`. Answers {update(msg), close()}: a new text, and hiding it
 * (a toast shown after it replaces it as well).
 */
export function progressToast(msg, onCancel) {
  const box = document.getElementById('toast');
  const text = document.createElement('span');
  const cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.className = 'toast-cancel';
  cancel.textContent = 'Cancel';
  cancel.addEventListener('click', () => onCancel());
  const shown = () => box && box.contains(text);
  if (box) {
    clearTimeout(timer);
    text.textContent = msg;
    box.replaceChildren(text, cancel);
    box.classList.add('show', 'busy');
  }
  return {
    update(next) { if (shown()) text.textContent = next; },
    close() {
      if (!shown()) return;
      box.classList.remove('show', 'busy');
      box.replaceChildren();
    },
  };
}

// The keyboard-shortcuts overlay: opened by "?" or the help button, closed by
// Esc, its × button or a press on the backdrop. Its content comes from the
// command table (command-help.js).

const overlay = () => document.getElementById('shortcuts');

export function toggleShortcuts() {
  overlay().classList.toggle('open');
}

export function closeShortcuts() {
  overlay().classList.remove('open');
}

export function shortcutsOpen() {
  return overlay().classList.contains('open');
}

export function initShortcuts() {
  document.getElementById('shortcuts-close').addEventListener('click', closeShortcuts);
  overlay().addEventListener('mousedown', (e) => {
    if (e.target === overlay()) closeShortcuts();
  });
}

// The hint line at the bottom left of the canvas: the main gestures of the
// current mode.

import { ui } from '../model/index.js';

const NBSP_GAP = '\u00a0·\u00a0';

/** Items joined by " · "; the first `keepTogether` gaps use no-break spaces. */
function hintText(items, keepTogether) {
  return items.reduce((text, item, i) => (i === 0 ? item : text + (i <= keepTogether ? NBSP_GAP : ' · ') + item), '');
}

export const HINTS = {
  arch: hintText([
    'drag node = move', 'drag handle (right edge) = link', 'wheel = zoom',
    'space+drag or middle-drag = pan', 'del = remove', 'p/m = add prop/method',
    'enter = add next', 'alt+↑↓ = cycle type', '/ = search', '? = shortcuts',
  ], 4),
  flow: hintText([
    'click badge = select', 'drag badge→badge = chain (parent→child)', 'drag block = move',
    'del = remove step', '? = shortcuts',
  ], 3),
};

/** Puts the current mode's hint into the hint line. */
export function refreshHint() {
  const hint = document.getElementById('hint');
  if (hint) hint.textContent = HINTS[ui.mode] ?? HINTS.arch;
}

// Level of detail: what a drawing leaves out or simplifies when the view is
// zoomed out so far that the eye cannot read it. At zoom 0.5 and above, and
// whenever full detail is asked for (an export), everything is drawn.

/** Below this zoom the drawing may be simplified. */
export const DETAIL_SCALE = 0.5;
/** Below this zoom cards are plain shapes and only bucket dependencies are drawn as edges. */
export const SEMANTIC_SCALE = 0.1;
/** Text smaller than this many screen pixels is drawn as a bar, or left out. */
const READABLE_PX = 4;
/** Arrow heads shorter than this many screen pixels are left out. */
const HEAD_MIN_PX = 1.5;

/**
 * The simplifications at zoom `scale`, or null for full detail:
 * {scale, solidDashes, semantic, text(sizePx) -> 'text' | 'bar' | 'none', head(lenWorld) -> bool}.
 */
export function detailFor(scale, full = false) {
  if (full || !(scale < DETAIL_SCALE)) return null;
  const semantic = scale < SEMANTIC_SCALE;
  return {
    scale,
    solidDashes: true,
    semantic,
    /** How a text of `sizePx` CSS pixels at zoom 1 is drawn. */
    text(sizePx) {
      if (sizePx * scale >= READABLE_PX) return 'text';
      return semantic ? 'none' : 'bar';
    },
    head(len) {
      return len * scale >= HEAD_MIN_PX;
    },
  };
}

/** The detail the current drawing uses (set for the duration of one scene drawing). */
export let detail = null;

export function setDetail(d) {
  detail = d ?? null;
}

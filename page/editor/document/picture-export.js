// Pictures of the design for the user: Export SVG and Export PNG of the
// whole design as the canvas draws it now, named after the design's title,
// saved through the desktop's save dialog or downloaded in a browser; the
// session's choice of problem marks in pictures; a PNG made strip by strip
// between frames and encoded in a worker, with progress and Cancel.

import { state, revision, LimitError, hooks } from '../../model/index.js';
import { slugify } from '../../format/index.js';
import {
  svgPicture, pictureLayoutInBands, paintPicture, contextMeasure, withCanvasTheme,
} from '../../canvas/index.js';
import { shell, isShellMode } from '../bridge.js';
import { downloadBlob } from './files.js';
import { progressToast } from '../toast.js';
import { settleNow } from '../panels/problems-view.js';
import { commitFocusedField } from '../field-commit.js';
import { errorText, lastComponent } from '../texts.js';

/** A PNG has this many pixels for each world unit of the design (the canvas's units at zoom 100%). */
export const PNG_SCALE = 2;
// WHY: a PNG of a large design at 2× (a 2,000-card design is about 800
// million pixels) would weigh hundreds of megabytes and take a minute to
// encode; past this many pixels it is scaled down to them, which keeps such
// a picture under 20 MB and a few seconds' work. No side passes what
// browsers make canvases of.
export const PNG_MAX_PIXELS = 24_000_000;
export const PNG_MAX_SIDE = 16384;
/** Pixels painted between two frames of the page while a PNG is made. */
const STRIP_PIXELS = 500_000;
/** The worker that assembles and encodes a PNG, at the page's top (see its own note). */
export const PNG_WORKER_URL = new URL('../png-worker.js', import.meta.url);

// ---- the session's choices: which marks pictures show ----

/**
 * A yes/no choice kept for the browser session under `key`, `initial` until
 * the user turns it; its menu item `buttonId` shows it checked, and each
 * turn is said (`said[0]` on, `said[1]` off).
 * @param {string} key
 * @param {boolean} initial
 * @param {string} buttonId
 * @param {[string, string]} said
 */
function sessionChoice(key, initial, buttonId, said) {
  let on = initial;
  try {
    const stored = globalThis.sessionStorage?.getItem(key);
    if (stored === '1' || stored === '0') on = stored === '1';
  } catch {
    // WHY: storage may be refused (private mode); the choice starts as it starts.
  }
  return {
    get: () => on,
    toggle() {
      on = !on;
      try {
        globalThis.sessionStorage?.setItem(key, on ? '1' : '0');
      } catch {
        // WHY: storage may be refused (private mode); the choice still holds for this page.
      }
      document.getElementById(buttonId)?.setAttribute('aria-checked', String(on));
      hooks.toast(on ? said[0] : said[1]);
      return on;
    },
  };
}

const problemsChoice = sessionChoice('tarvio.pictureProblems', false, 'btn-picture-problems',
  ['Pictures show problem marks', 'Pictures leave out problem marks']);
// WHY on at first: the marks show only while a comparison is shown, and a
// reviewer exports then to put what changed into a review.
const changesChoice = sessionChoice('tarvio.pictureChanges', true, 'btn-picture-changes',
  ['Pictures show change marks', 'Pictures leave out change marks']);

/** Whether pictures show the cards' problem marks (the session's choice; off at first). */
export const pictureProblems = () => problemsChoice.get();
/** Turns the problem marks in pictures on or off for the rest of the session. */
export const togglePictureProblems = () => problemsChoice.toggle();
/** Whether pictures show the marks of the comparison shown (the session's choice; on at first). */
export const pictureChanges = () => changesChoice.get();
/** Turns the change marks in pictures on or off for the rest of the session. */
export const togglePictureChanges = () => changesChoice.toggle();

// ---- the pictures ----

let measuring = null;

/**
 * The canvas's text measure for one picture, each font, baseline and text
 * measured once.
 * WHY: a large design repeats the same rows, labels and names thousands of
 * times, and setting a canvas's font anew for each costs more than the
 * measuring.
 */
function measure() {
  measuring ??= document.createElement('canvas').getContext('2d');
  const measured = contextMeasure(measuring);
  const known = new Map();
  return (font, text, baseline) => {
    const key = `${font}\u0000${baseline}\u0000${text}`;
    let m = known.get(key);
    if (m === undefined) {
      m = measured(font, text, baseline);
      known.set(key, m);
    }
    return m;
  };
}

/**
 * The design as SVG in the look `look` ('light' or 'dark'): {svg, box,
 * legend}; text laid out by the page's own canvas text measure.
 */
export function designSvg(look = 'light') {
  settleNow();
  return withCanvasTheme(look, () => svgPicture({
    measure: measure(), title: state.project.title || 'Tarvio', problems: pictureProblems(), changes: pictureChanges(),
  }));
}

/** Pixels per world unit of a PNG of area `box`: PNG_SCALE, less past the limits. */
export function pngScale(box) {
  return Math.min(
    PNG_SCALE,
    PNG_MAX_SIDE / box.w,
    PNG_MAX_SIDE / box.h,
    Math.sqrt(PNG_MAX_PIXELS / (box.w * box.h)),
  );
}

/** Waits for the page's next frame (or a moment, where frames stop, as in a hidden tab). */
function nextFrame() {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    requestAnimationFrame(() => { clearTimeout(timer); setTimeout(resolve, 0); });
  });
}

const cancelled = () => Object.assign(new Error('cancelled'), { name: 'AbortError' });

/**
 * Where the strips of a PNG go and how it is encoded: in a worker's
 * OffscreenCanvas where the browser has one, else in a canvas of the page
 * (whose encoding the browser does asynchronously). Answers {strip(source,
 * y), encode(), close()}.
 */
async function pngSink(width, height) {
  if (typeof Worker === 'function' && typeof OffscreenCanvas === 'function') {
    const worker = new Worker(PNG_WORKER_URL);
    let answer = null;
    const next = () => new Promise((resolve, reject) => {
      answer = { resolve, reject };
    });
    worker.onmessage = ({ data }) => {
      const a = answer;
      answer = null;
      if (!a) return;
      if (data.error) a.reject(new Error(data.error));
      else a.resolve(data);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      answer?.reject(new Error(event.message || 'the picture\'s worker failed'));
      answer = null;
    };
    const started = next();
    worker.postMessage({ start: true, width, height });
    try {
      await started;
      return {
        strip(source, y) {
          const bitmap = source.transferToImageBitmap();
          worker.postMessage({ strip: true, y, bitmap }, [bitmap]);
        },
        async encode() {
          const done = next();
          worker.postMessage({ encode: true });
          return (await done).blob;
        },
        close() { worker.terminate(); answer?.reject(cancelled()); answer = null; },
      };
    } catch (err) {
      worker.terminate();
      console.warn(`PNG worker unavailable, encoding on the page: ${errorText(err)}`);
    }
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const c = canvas.getContext('2d');
  return {
    strip(source, y) { c.drawImage(source, 0, y); },
    encode: () => new Promise((resolve, reject) => {
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('the picture could not be made'))), 'image/png');
    }),
    close() { canvas.width = 0; canvas.height = 0; },
  };
}

/** A surface for one strip of `width` × `height` pixels, and its 2D context. */
function stripSurface(width, height) {
  const surface = typeof OffscreenCanvas === 'function'
    ? new OffscreenCanvas(width, height)
    : Object.assign(document.createElement('canvas'), { width, height });
  return { surface, context: surface.getContext('2d') };
}

/**
 * The design as PNG: {blob, width, height, reduced}; reduced when the scale
 * had to give way to the limits. The picture is painted in strips, one
 * between two frames of the page, and assembled and encoded in a worker, so
 * the page keeps answering. `onProgress({done, total, width, height,
 * reduced})` hears of each strip (done === total: encoding); `signal` (an
 * AbortSignal) cancels, rejecting with an AbortError.
 * @param {{
 *   onProgress?: (p: {done: number, total: number, width: number, height: number, reduced: boolean}) => void,
 *   signal?: AbortSignal | null, look?: string,
 * }} [options]
 */
export async function designPng({ onProgress = () => {}, signal = null, look = 'light' } = {}) {
  settleNow();
  const asked = revision;
  const picture = await pictureLayoutInBands({
    measure: measure(), problems: pictureProblems(), changes: pictureChanges(), indexed: true, pause: nextFrame,
  });
  if (signal?.aborted) throw cancelled();
  const scale = pngScale(picture.box);
  // WHY floor: a scaled-down picture must not pass the limit by a rounding.
  const width = Math.max(1, Math.floor(picture.box.w * scale + 1e-6));
  const height = Math.max(1, Math.floor(picture.box.h * scale + 1e-6));
  const reduced = scale < PNG_SCALE;
  const stripH = Math.max(16, Math.min(height, Math.floor(STRIP_PIXELS / width)));
  const sink = await pngSink(width, height);
  try {
    const { surface, context } = stripSurface(width, stripH);
    for (let y = 0; y < height; y += stripH) {
      if (signal?.aborted) throw cancelled();
      // WHY: the strips must all show one design; an edit meanwhile would
      // join two different pictures.
      if (revision !== asked) throw new Error('the design changed meanwhile');
      const h = Math.min(stripH, height - y);
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, width, stripH);
      // WHY: the look is set for each strip alone; the canvas draws frames
      // of the page in its own look between two strips.
      withCanvasTheme(look, () => paintPicture(context, picture, scale, { y, h }, { indexed: true }));
      sink.strip(surface, y);
      onProgress({ done: y + h, total: height, width, height, reduced });
      await nextFrame();
    }
    if (signal?.aborted) throw cancelled();
    const blob = await Promise.race([
      sink.encode(),
      new Promise((_, reject) => signal?.addEventListener('abort', () => reject(cancelled()), { once: true })),
    ]);
    return { blob, width, height, reduced };
  } finally {
    sink.close();
  }
}

/** The data of a blob as base64 text. */
function base64Of(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).slice(String(reader.result).indexOf(',') + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

let exporting = null;

/** The PNG for Export PNG, with its progress toast and Cancel; null when cancelled or failed (the toast says). */
async function pngWithProgress(look) {
  if (exporting) {
    hooks.toast('A PNG export is already under way');
    return null;
  }
  const controller = new AbortController();
  exporting = controller;
  const progress = progressToast('Exporting PNG…', () => controller.abort());
  try {
    return await designPng({
      look,
      signal: controller.signal,
      onProgress: ({ done, total, width, height, reduced }) => {
        const note = reduced ? ` (scaled down to ${width} × ${height})` : '';
        progress.update(done < total
          ? `Exporting PNG… ${Math.floor((100 * done) / total)}%${note}`
          : `Encoding PNG…${note}`);
      },
    });
  } catch (err) {
    progress.close();
    if (err?.name === 'AbortError') hooks.toast('PNG export cancelled');
    else {
      if (!(err instanceof LimitError)) console.error(err);
      hooks.toast(`Export failed: ${errorText(err)}`);
    }
    return null;
  } finally {
    progress.close();
    exporting = null;
  }
}

/**
 * Export SVG (`kind` 'svg') or Export PNG ('png'): the picture under the
 * title's file name, through the save dialog in the desktop app, as a
 * download in a browser. Pictures are light whatever the page shows, unless
 * `look` asks for the dark one.
 */
export async function exportPicture(kind, look = 'light') {
  commitFocusedField();
  const name = `${slugify(state.project.title)}${look === 'dark' ? '-dark' : ''}.${kind}`;
  let picture;
  if (kind === 'png') {
    picture = await pngWithProgress(look);
    if (!picture) return;
  } else {
    try {
      picture = { text: designSvg(look).svg };
    } catch (err) {
      // WHY: a picture past its limit is a refusal the toast explains, not a fault.
      if (!(err instanceof LimitError)) console.error(err);
      hooks.toast(`Export failed: ${errorText(err)}`);
      return;
    }
  }
  const note = picture.reduced ? ` (scaled down to ${picture.width} × ${picture.height})` : '';
  if (!isShellMode) {
    downloadBlob(name, picture.blob ?? new Blob([picture.text], { type: 'image/svg+xml' }));
    hooks.toast(`Exported ${name}${note}`);
    return;
  }
  try {
    const data = picture.text ?? await base64Of(picture.blob);
    const path = await shell.invoke('save_picture', { kind, data, suggest: name });
    if (path) hooks.toast(`Saved ${lastComponent(path)}${note}`);
  } catch (err) {
    hooks.toast(`Save failed: ${errorText(err)}`);
  }
}

// WHY: the choice outlives a reload of the page within the session; its tick shows from the start.
if (typeof document !== 'undefined') {
  document.getElementById('btn-picture-problems')?.setAttribute('aria-checked', String(pictureProblems()));
  document.getElementById('btn-picture-changes')?.setAttribute('aria-checked', String(pictureChanges()));
}

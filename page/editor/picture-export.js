// Pictures of the design for the user: Export SVG and Export PNG of the
// whole design as the canvas draws it now, named after the design's title,
// saved through the desktop's save dialog or downloaded in a browser.

import { state, LimitError } from '../model/index.js';
import { slugify } from '../format/index.js';
import { svgPicture, paintPicture, contextMeasure, pixelRatio } from '../canvas/index.js';
import { shell, isShellMode } from './bridge.js';
import { downloadBlob } from './files.js';
import { toast } from './toast.js';
import { settleNow } from './problems-view.js';

/** A PNG has this many pixels for each device pixel of the canvas at zoom 1. */
export const PNG_SCALE = 2;
// WHY: browsers refuse to make canvases larger than about this; a very
// large design is exported at a smaller scale rather than not at all.
export const PNG_MAX_SIDE = 16384;
export const PNG_MAX_PIXELS = 120_000_000;

const lastComponent = (path) => String(path).split(/[\\/]/).pop();
const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

let measuring = null;

/** The design as SVG: {svg, box}; text laid out by the page's own canvas text measure. */
export function designSvg() {
  measuring ??= document.createElement('canvas').getContext('2d');
  settleNow();
  return svgPicture({ measure: contextMeasure(measuring), title: state.project.title || 'Tarvio' });
}

/** Pixels per world unit of a PNG of area `box`: PNG_SCALE times the device's, less if too large. */
export function pngScale(box, ratio = pixelRatio()) {
  return Math.min(
    PNG_SCALE * ratio,
    PNG_MAX_SIDE / box.w,
    PNG_MAX_SIDE / box.h,
    Math.sqrt(PNG_MAX_PIXELS / (box.w * box.h)),
  );
}

/** The design as PNG: {blob, width, height, reduced}; reduced when the scale had to give way. */
export async function designPng() {
  const { box } = designSvg();
  const scale = pngScale(box);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(box.w * scale));
  canvas.height = Math.max(1, Math.round(box.h * scale));
  paintPicture(canvas.getContext('2d'), box, scale);
  const blob = await new Promise((resolve, reject) => {
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('the picture could not be made'))), 'image/png');
  });
  return { blob, width: canvas.width, height: canvas.height, reduced: scale < PNG_SCALE * pixelRatio() };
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

/**
 * Export SVG (`kind` 'svg') or Export PNG ('png'): the picture under the
 * title's file name, through the save dialog in the desktop app, as a
 * download in a browser.
 */
export async function exportPicture(kind) {
  const name = `${slugify(state.project.title)}.${kind}`;
  let picture;
  try {
    picture = kind === 'svg' ? { text: designSvg().svg } : await designPng();
  } catch (err) {
    // WHY: a picture past its limit is a refusal the toast explains, not a fault.
    if (!(err instanceof LimitError)) console.error(err);
    toast(`Export failed: ${errorText(err)}`);
    return;
  }
  const note = picture.reduced ? ` (scaled down to ${picture.width} × ${picture.height})` : '';
  if (!isShellMode) {
    downloadBlob(name, picture.blob ?? new Blob([picture.text], { type: 'image/svg+xml' }));
    toast(`Exported ${name}${note}`);
    return;
  }
  try {
    const data = picture.text ?? await base64Of(picture.blob);
    const path = await shell.invoke('save_picture', { kind, data, suggest: name });
    if (path) toast(`Saved ${lastComponent(path)}${note}`);
  } catch (err) {
    toast(`Save failed: ${errorText(err)}`);
  }
}

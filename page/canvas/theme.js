// The canvas palette in its two looks, light and dark (kept equal to the
// style sheet's tokens), the bucket colours as the look draws them, and the
// font strings of the canvas's text styles.

import { findPackage, PKG_COLORS } from '../model/index.js';

export { PKG_COLORS };

/** The light look: white cards on a cream ground. */
export const LIGHT = Object.freeze({
  canvas: '#fef9f2',
  grid: '#f5ecdc',
  card: '#ffffff',
  pane: '#fdefd6',
  capPane: '#f0e9f8',
  hairlineStrong: '#d8c8a9',
  surfaceStrong: '#f0e4cd',
  ink: '#26251e',
  body: '#5a5852',
  muted: '#807d72',
  mutedSoft: '#a09c92',
  accent: '#daa35a',
  primary: '#8d5b2b',
  inherit: '#6f8fc9',
  impl: '#9a7fc4',
  uses: '#a09c92',
  pkgdep: '#c08532',
  circular: '#cf2d56',
  method: '#4f6fa5',
  added: '#2e8540',
  changed: '#2f6fb3',
  removed: '#cf2d56',
});

/**
 * The dark look: warm charcoal cards on a darker ground, light text. Every
 * text colour keeps 4.5:1 against the grounds it is written on (a test
 * computes the ratios from these tokens).
 */
export const DARK = Object.freeze({
  canvas: '#1b1a16',
  grid: '#25231e',
  card: '#2a2823',
  pane: '#3a3124',
  capPane: '#342d41',
  hairlineStrong: '#524b3e',
  surfaceStrong: '#463e31',
  ink: '#f2ede3',
  body: '#d6d0c4',
  muted: '#b5ae9f',
  mutedSoft: '#a7a091',
  accent: '#daa35a',
  primary: '#e8b77a',
  inherit: '#8fabe0',
  impl: '#b9a1e6',
  uses: '#a7a091',
  pkgdep: '#d49a48',
  circular: '#ff7a96',
  method: '#a9c2ee',
  added: '#6cc47e',
  changed: '#7fb2ee',
  removed: '#ff7a96',
});

/** How much of a bucket's or flow's own colour shows in a dark fill behind text (the rest is the card). */
export const DARK_TINT = 0.42;

/** The palette the canvas draws with now: the light or the dark look's tokens. */
export const THEME = { ...LIGHT };

let themeName = 'light';

/** The look the canvas draws now: 'light' or 'dark'. */
export function canvasTheme() {
  return themeName;
}

/** Makes the canvas draw in the light or the dark look; answers whether it changed. */
export function setCanvasTheme(name) {
  const next = name === 'dark' ? 'dark' : 'light';
  if (next === themeName) return false;
  themeName = next;
  Object.assign(THEME, next === 'dark' ? DARK : LIGHT);
  return true;
}

/** Runs `draw` with the canvas in the look `name`, and puts the look back after. */
export function withCanvasTheme(name, draw) {
  const before = themeName;
  setCanvasTheme(name);
  try {
    return draw();
  } finally {
    setCanvasTheme(before);
  }
}

function rgbOf(color) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(String(color ?? '').trim());
  if (!m) return null;
  const hex = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1];
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

const hex2 = (n) => Math.round(n).toString(16).padStart(2, '0');

/** `color` mixed with `ground`: share `t` of the colour; texts that are no "#" colour are kept. */
export function mixColors(color, ground, t) {
  const a = rgbOf(color);
  const b = rgbOf(ground);
  if (!a || !b) return color;
  return `#${a.map((v, i) => hex2(v * t + b[i] * (1 - t))).join('')}`;
}

/**
 * A bucket's or flow's colour as a fill behind text in the current look: the
 * colour itself in the light look, a dark tint of it in the dark look (so
 * the look's own text colour stays readable on it).
 */
export function fillColor(color) {
  return themeName === 'dark' ? mixColors(color, DARK.card, DARK_TINT) : color;
}

/** A bucket's own colour; a bucket that is not in the document (or has none) is muted. */
export function pkgColor(pkgId) {
  return findPackage(pkgId)?.color || THEME.mutedSoft;
}

// WHY: system-ui first. A family the system lacks costs the desktop web view
// a font search of about 6 ms for every new size and weight; -apple-system
// (older Safari's name for the same font) missed on every other platform.
export const UI_FAMILIES = 'system-ui, -apple-system, sans-serif';

export const FONTS = Object.freeze({
  kind: `600 9px ${UI_FAMILIES}`,
  name: `600 13px ${UI_FAMILIES}`,
  row: '12px ui-monospace, "SF Mono", Menlo, monospace',
  edge: `600 10px ${UI_FAMILIES}`,
  badge: `700 11px ${UI_FAMILIES}`,
  pill: `10px ${UI_FAMILIES}`,
});

// The canvas palette (kept equal to the style sheet's tokens), the bucket
// colours and the font strings of the canvas's text styles.

import { state } from '../model/index.js';

export const THEME = Object.freeze({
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
});

/** The five action pastels (thinking, grep, read, edit, done), then the ochre accent. */
export const PKG_COLORS = Object.freeze(['#dfa88f', '#9fc9a2', '#9fbbe0', '#c0a8dd', '#c08532', '#daa35a']);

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

/** A bucket's colour follows its place in the bucket list; unknown ids are muted. */
export function pkgColor(pkgId) {
  const i = state.packages.findIndex((p) => p.id === pkgId);
  return i < 0 ? THEME.mutedSoft : PKG_COLORS[i % PKG_COLORS.length];
}

// Line-drawn eye icons of the collapse-all button (16 × 16 on a 24 × 24 grid,
// stroked in the current text colour).

const svg = (paths) =>
  '<svg class="icon" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" '
  + 'stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">'
  + `${paths}</svg>`;

// An almond from (2, 12) to (22, 12) reaching 7 above and below the middle
// line: a quadratic's apex lies halfway to its control point, hence ±14.
const UPPER_LID = 'M2 12 Q12 -2 22 12';

/** Open eye: the almond with a pupil of radius 3. */
export const EYE_OPEN = svg(`<path d="${UPPER_LID} Q12 26 2 12 Z"/><circle cx="12" cy="12" r="3"/>`);
/** Closed eye: the upper lid alone, struck through. */
export const EYE_OFF = svg(`<path d="${UPPER_LID}"/><path d="M3 3 L21 21"/>`);

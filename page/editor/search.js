// The node search box: typing rings the nodes whose names contain the text;
// Esc clears it.

import { markDirty, setSearchQuery } from '../model/index.js';

const box = () => document.getElementById('search');

/** Shows the box, focuses it and selects its text. */
export function openSearch() {
  const b = box();
  b.classList.add('open');
  b.focus();
  b.select();
}

/** Empties and hides the box, drops the query and gives the focus back to the canvas. */
export function clearSearch() {
  const b = box();
  b.value = '';
  setSearchQuery('');
  b.classList.remove('open');
  b.blur();
  markDirty();
}

export function initSearch() {
  box().addEventListener('input', (e) => {
    setSearchQuery(e.target.value.trim().toLowerCase());
    markDirty();
  });
}

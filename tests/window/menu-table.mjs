// The menu bar's items as the program builds them, read from its own menu
// table, so a test reaches an item by its label wherever the item moves.
import { readFileSync } from 'node:fs';

/** The labels of submenu `title`'s items, top to bottom; separators take no key and are left out. */
export function menuLabels(title) {
  const table = readFileSync(new URL('../../shell/core/menu.cpp', import.meta.url), 'utf8');
  // ASSUMES: each submenu opens with {"Title", { and closes with }}, as the table is written.
  const parts = table.split(/\{"([^"]+)",\s*\{/);
  const at = parts.indexOf(title);
  if (at < 0) throw new Error(`no menu ${title} in the menu table`);
  return [...parts[at + 1].split(/\}\},/)[0].matchAll(/\{K::(\w+), "[^"]*", "([^"]*)"/g)]
    .filter(([, kind]) => kind !== 'separator')
    .map(([, , text]) => JSON.parse(`"${text}"`));
}

/** The Down keys that reach `label` in submenu `title` just opened (the first Down lands on its first item). */
export function downsTo(title, label) {
  const at = menuLabels(title).indexOf(label);
  if (at < 0) throw new Error(`no item ${label} in ${title}: ${menuLabels(title).join(', ')}`);
  return Array(at + 1).fill('Down');
}

/** The Up keys that reach `label` in submenu `title` just opened (the first Up lands on its last item). */
export function upsTo(title, label) {
  const labels = menuLabels(title);
  const at = labels.indexOf(label);
  if (at < 0) throw new Error(`no item ${label} in ${title}: ${labels.join(', ')}`);
  return Array(labels.length - at).fill('Up');
}

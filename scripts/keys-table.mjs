#!/usr/bin/env node
// Prints the README's table of keys from the page's command table, so the
// README says what the overlay says. Usage: node scripts/keys-table.mjs

import { overlaySections } from '../page/editor/commands/command-help.js';
import { SECTIONS } from '../page/editor/commands/commands.js';

/** The table as markdown: one row per overlay line, in the overlay's order. */
export function keysTable() {
  const rows = [];
  const seen = new Map();
  for (const [setting, shell] of [['browser', false], ['desktop', true]]) {
    for (const section of overlaySections(shell, false)) {
      for (const row of section.rows) {
        const mac = overlaySections(shell, true).find((s) => s.title === section.title)
          .rows.find((r) => r.label === row.label).keys;
        const keys = mac === row.keys ? row.keys : `${row.keys} (${mac})`;
        const id = `${section.title}|${keys}|${row.label}`;
        if (seen.has(id)) {
          seen.get(id).where.add(setting);
          continue;
        }
        const entry = { section: section.title, keys, label: row.label, where: new Set([setting]) };
        seen.set(id, entry);
        rows.push(entry);
      }
    }
  }
  rows.sort((a, b) => SECTIONS.indexOf(a.section) - SECTIONS.indexOf(b.section));
  const where = (w) => (w.size === 2 ? '' : ` (${[...w][0]} only)`);
  const escape = (t) => t.replaceAll('|', '\\|');
  return ['| Key | Does | Section |', '|---|---|---|',
    ...rows.map((r) => `| ${escape(r.keys)} | ${escape(r.label)}${where(r.where)} | ${r.section} |`)].join('\n');
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(keysTable());

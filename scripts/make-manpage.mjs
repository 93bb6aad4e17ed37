#!/usr/bin/env node
// Writes the manual page tarvio(1) from the program's own `--help` texts, so
// the page says what the built program says.
// Usage: node scripts/make-manpage.mjs TARVIO OUT
//   TARVIO  the built `tarvio` (its siblings beside it), OUT  the roff file
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const [tarvio, out] = process.argv.slice(2);
if (!tarvio || !out) {
  console.error('usage: node scripts/make-manpage.mjs TARVIO OUT');
  process.exit(2);
}

const run = (...args) => execFileSync(tarvio, args, { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } });

/**
 * Roff text: backslashes, hyphens and a leading dot or quote escaped, and
 * characters past ASCII (such as the arrow of `tarvio diff`) named by their
 * code point, which groff reads whatever the page's encoding.
 */
const esc = (text) => text.replaceAll('\\', '\\e').replaceAll('-', '\\-').replace(/^([.'])/, '\\&$1')
  .replace(/[^\x00-\x7f]/gu, (c) => `\\[u${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}]`);

/** The lines of a help text after its usage line, as roff: paragraphs, options, literal lines. */
export function helpBody(lines) {
  const roff = [];
  let paragraph = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === '') {
      paragraph = false;
      continue;
    }
    // An option line: "  --check   what it does", its text maybe continued on
    // lines indented to the same column.
    const option = /^ {2}(-\S+(?: \S+)?) {2,}(.*)$/.exec(line);
    if (option) {
      const column = line.length - option[2].length;
      let text = option[2];
      while (i + 1 < lines.length && /^ +\S/.test(lines[i + 1]) && lines[i + 1].search(/\S/) === column) {
        text += ' ' + lines[++i].trim();
      }
      roff.push('.TP', `.B ${esc(option[1])}`, esc(text));
      paragraph = false;
    } else if (/^ {2}/.test(line)) {
      // An indented example line: kept as it is.
      roff.push('.RS', '.nf', esc(line.trim()), '.fi', '.RE');
      paragraph = false;
    } else {
      if (!paragraph) roff.push('.PP');
      roff.push(esc(line));
      paragraph = true;
    }
  }
  return roff;
}

/**
 * A synopsis line "tarvio [COMMAND] ARGS… what it does" as its form and its
 * what (empty when none). The arguments are options, capitals and anything
 * in brackets; the first other word starts the what.
 * WHY: the help aligns its columns by eye, sometimes one space apart.
 */
export function splitForm(line) {
  const words = line.trim().split(/ +/);
  let n = 1;                                    // "tarvio"
  if (/^[a-z]+$/.test(words[1] ?? '')) n = 2;   // the command
  let depth = 0;
  for (; n < words.length; n++) {
    const w = words[n];
    if (depth === 0 && !/^[-[A-Z]/.test(w)) break;
    depth += (w.match(/\[/g) ?? []).length - (w.match(/]/g) ?? []).length;
  }
  return [words.slice(0, n).join(' '), words.slice(n).join(' ')];
}

const version = run('--version').trim();                 // "Tarvio 0.0.1"
const help = run('--help').trimEnd().split('\n');
// "usage: tarvio …" and "       tarvio …" lines make the synopsis; the rest is prose.
const synopsis = help.filter((l) => /^(usage:)? +tarvio\b/.test(l)).map((l) => l.replace(/^(usage:)? +/, ''));
const prose = help.filter((l) => !/^(usage:)? +tarvio\b/.test(l));
const commands = [...new Set(synopsis.map((l) => /^tarvio ([a-z]+)\b/.exec(l)?.[1]).filter(Boolean))];

const page = [
  `.TH TARVIO 1 "" "${esc(version)}" "User Commands"`,
  '.SH NAME',
  'tarvio \\- edit software\\-architecture designs, and check, format and export design files',
  '.SH SYNOPSIS',
  '.nf',
  // WHY: each synopsis line is "tarvio ARGS   what it does"; the page puts
  // the what in DESCRIPTION's list, so the synopsis keeps the forms only.
  ...synopsis.map((l) => esc(splitForm(l)[0])),
  '.fi',
  '.SH DESCRIPTION',
  '\\fBtarvio\\fR opens the editor\'s desktop window, serves the editor to a browser, or',
  'works on design files from a shell, a CI job or an agent, without a display:',
  ...synopsis.map(splitForm).filter(([, what]) => what).flatMap(([form, what]) =>
    ['.TP', `.B ${esc(form)}`, esc(what)]),
  ...helpBody(prose),
  '.SH COMMANDS',
];
for (const command of commands) {
  const text = run(command, '--help').trimEnd().split('\n');
  const usage = text[0].replace(/^usage: +/, '');
  page.push(`.SS ${esc(usage)}`, ...helpBody(text.slice(1)));
}
page.push('.SH SEE ALSO',
  '\\fBREADME.md\\fR in tarvio\'s documentation folder (\\fIshare/doc/tarvio\\fR under the',
  'install prefix), for the editor\'s keys, the design format and its worked example.');

writeFileSync(out, page.join('\n') + '\n');

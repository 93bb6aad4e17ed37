// `--help` of the program and of every command it lists, and the manual page
// the build writes from those texts.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { TARVIO_BIN, tarvio } from './support.js';

/** The commands `tarvio --help` lists ("tarvio check …" lines). */
function listedCommands() {
  const help = tarvio(['--help']);
  assert.deepEqual([help.status, help.stderr], [0, '']);
  return [...new Set([...help.stdout.matchAll(/^(?:usage:)? +tarvio ([a-z]+)\b/gm)].map((m) => m[1]))];
}

test('every command the help lists answers --help with its usage, on standard output', () => {
  const commands = listedCommands();
  assert.ok(commands.includes('serve') && commands.includes('check'), commands.join());
  for (const command of commands) {
    for (const flag of ['--help', '-h']) {
      const r = tarvio([command, flag]);
      assert.deepEqual([r.status, r.stderr], [0, ''], `${command} ${flag}`);
      assert.match(r.stdout, new RegExp(`^usage: tarvio ${command}\\b`), `${command} ${flag}`);
      assert.match(r.stdout, /\nExit status: /, `${command} ${flag} names its exit status`);
    }
  }
});

test('--version prints the name and the version the build and the npm package give', () => {
  const root = new URL('../../', import.meta.url);
  const { version } = JSON.parse(fs.readFileSync(new URL('package.json', root), 'utf8'));
  const cmake = fs.readFileSync(new URL('CMakeLists.txt', root), 'utf8').match(/project\(tarvio VERSION ([0-9.]+)/)[1];
  const r = tarvio(['--version']);
  assert.deepEqual([r.status, r.stdout, r.stderr], [0, `Tarvio ${version}\n`, '']);
  assert.equal(cmake, version);
});

test('the manual page has every command\'s help and reads without a warning', () => {
  const manpage = path.join(path.dirname(TARVIO_BIN), 'man', 'tarvio.1');
  const roff = fs.readFileSync(manpage, 'utf8');
  const version = tarvio(['--version']).stdout.trim();
  assert.match(roff, new RegExp(`^\\.TH TARVIO 1 "" "${version}" `));
  for (const command of listedCommands()) {
    const usage = tarvio([command, '--help']).stdout.split('\n')[0].replace(/^usage: +/, '');
    assert.ok(roff.includes(`\n.SS ${usage.replaceAll('-', '\\-')}\n`), `a section headed ${usage}`);
  }
  // WHY: groff's warnings (-ww) catch roff the generator got wrong, such as
  // a help line starting with a dot.
  const groff = spawnSync('groff', ['-man', '-Tutf8', '-ww', manpage],
    { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  assert.deepEqual([groff.status, groff.stderr], [0, '']);
  assert.match(groff.stdout, /tarvio mcp FILE/);
  assert.ok(fs.existsSync(`${manpage}.gz`), 'the compressed page the install takes');
});

// Shared helpers of the design command tests: the program under test (the
// desktop build's or, with TARVIO_BIN, another build's), running it, and a
// temporary folder of design files.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
export const TARVIO_BIN = path.resolve(ROOT, process.env.TARVIO_BIN || 'build/shell/tarvio');
export const fixture = (name) => fs.readFileSync(path.join(ROOT, 'tests/page/fixtures', name), 'utf8');

/** Runs `tarvio args…`; {status, stdout, stderr}. */
export function tarvio(args, { input, cwd } = {}) {
  const r = spawnSync(TARVIO_BIN, args, { input, cwd, encoding: 'utf8' });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

/** A temporary folder removed when the test ends: write(name, text) answers the path. */
export function tempFolder(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvio-cli-test-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return {
    dir,
    write(name, text, mode) {
      const file = path.join(dir, name);
      fs.writeFileSync(file, text);
      if (mode !== undefined) fs.chmodSync(file, mode);
      return file;
    },
    read: (name) => fs.readFileSync(path.join(dir, name), 'utf8'),
  };
}

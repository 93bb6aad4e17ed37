// Desktop shell benchmark: time from starting tarvio to the page's first
// paint, and memory after load (PSS of the program and WebKit's helper
// processes), each beside a bare window that loads an empty page in the same
// web view, measured in the same run. Goals: first paint within 1.2x of the
// bare window's, memory within 1.3x.
// Runs itself under Xvfb. Usage: node bench/shell.bench.js [build folder]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const RUNS = 9;
const GOAL = { painted: 1.2, mem: 1.3 };
const build = resolve(process.argv[2] || process.env.BUILD || 'build');
const tarvio = join(build, 'shell/tarvio');
const bare = join(build, 'shell/tarvio_bare_window');

if (!process.env.TARVIO_BENCH_INNER) {
  if (!existsSync(tarvio)) {
    console.log(`shell bench: skipped, ${tarvio} is not built`);
    process.exit(0);
  }
  execFileSync('cmake', ['--build', build, '--target', 'tarvio_bare_window'], { stdio: 'ignore' });
  const home = mkdtempSync(join(tmpdir(), 'tarvio-bench-'));
  const env = {
    ...process.env, TARVIO_BENCH_INNER: '1', HOME: home, XDG_RUNTIME_DIR: home,
    // WHY: Xvfb has no GPU; WebKit's DMA-BUF renderer would paint nothing there.
    WEBKIT_DISABLE_DMABUF_RENDERER: '1', GSETTINGS_BACKEND: 'memory',
  };
  try {
    execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, process.argv[1], build],
      { env, stdio: 'inherit' });
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
  process.exit(0);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** The process and all its descendants, from /proc. */
function tree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) for (const [pid, ppid] of parent) if (ppid === all[i]) all.push(pid);
  return all;
}

function pssKiB(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) sum += Number(m[1]);
    } catch { /* gone or kernel thread */ }
  }
  return sum;
}

async function measure(binary) {
  const start = performance.now();
  const child = spawn(binary, ['--report-first-paint'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const painted = await new Promise((resolveMs, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('first-paint')) resolveMs(performance.now() - start);
    });
    child.on('exit', () => reject(new Error(`${binary} ended before its first paint`)));
    setTimeout(() => reject(new Error(`${binary}: no first paint within 30 s`)), 30000);
  });
  // WHY: memory is read once the page has settled after its first frame.
  await sleep(1000);
  const pids = tree(child.pid);
  const mem = pssKiB(pids);
  child.kill('SIGTERM');
  await new Promise((r) => child.on('close', r));
  // Let the helper processes go before the next start.
  for (let i = 0; i < 50 && pids.some((p) => existsSync(`/proc/${p}`)); i++) await sleep(100);
  return { painted, mem };
}

const results = { tarvio: [], bare: [] };
// One warm-up of each, so both start with the libraries in the page cache.
await measure(bare);
await measure(tarvio);
for (let i = 0; i < RUNS; i++) {
  results.bare.push(await measure(bare));
  results.tarvio.push(await measure(tarvio));
}
const row = (name, key, unit, scale) => {
  const t = median(results.tarvio.map((r) => r[key])) / scale;
  const b = median(results.bare.map((r) => r[key])) / scale;
  const ratio = t / b;
  console.log(`shell ${name}: tarvio ${t.toFixed(1)} ${unit}, bare window ${b.toFixed(1)} ${unit}, `
    + `ratio ${ratio.toFixed(2)} (goal ≤ ${GOAL[key]}) ${ratio <= GOAL[key] ? 'ok' : 'OVER'}`);
};
console.log(`shell bench: medians of ${RUNS} runs`);
row('start to first paint', 'painted', 'ms', 1);
row('memory after load (PSS)', 'mem', 'MiB', 1024);

// Timing of a function in Node for the benches: the medians of its wall time
// and of the process's CPU time (user and system) over a number of runs.
// WHY: on a machine shared with other work the wall time grows with the
// load; the CPU time tells what the work itself costs.

/**
 * Runs fn `warmup` times, then `runs` times measured.
 * @param {() => unknown} fn
 * @param {{runs: number, warmup: number}} counts
 * @returns {{wall: number, cpu: number}} medians in ms
 */
export function medians(fn, { runs, warmup }) {
  for (let i = 0; i < warmup; i++) fn();
  const walls = [];
  const cpus = [];
  for (let i = 0; i < runs; i++) {
    const c0 = process.cpuUsage();
    const t0 = performance.now();
    fn();
    walls.push(performance.now() - t0);
    const c = process.cpuUsage(c0);
    cpus.push((c.user + c.system) / 1000);
  }
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  return { wall: median(walls), cpu: median(cpus) };
}

/** "12.34 ms (CPU 11.90 ms)": a median pair as a bench line shows it. */
export function timeText({ wall, cpu }) {
  return `${wall.toFixed(2)} ms (CPU ${cpu.toFixed(2)} ms)`;
}

// A tiny check runner for the window suites: each check prints "ok" or
// "not ok" with the error, and `finish` prints the closing "N passed, N failed"
// line that run.sh adds up, then exits with the outcome.

const counts = { passed: 0, failed: 0 };

/** Runs one named check; a thrown error fails it without stopping the suite. */
export async function check(name, fn) {
  try {
    await fn();
    counts.passed++;
    console.log(`ok - ${name}`);
  } catch (err) {
    counts.failed++;
    console.log(`not ok - ${name}\n  ${String(err?.stack ?? err).replaceAll('\n', '\n  ')}`);
  }
}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

/** Prints the closing line and exits; `extraFailure` names a failure outside any check. */
export function finish(extraFailure = null) {
  if (extraFailure) {
    counts.failed++;
    console.log(`not ok - ${extraFailure}`);
  }
  console.log(`${counts.passed} passed, ${counts.failed} failed`);
  process.exit(counts.failed === 0 ? 0 : 1);
}

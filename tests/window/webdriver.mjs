// A small WebDriver client for the windowed tests: starts WebKitWebDriver,
// opens a session on the tarvio binary (with page automation switched on for
// this run only) and runs scripts in the page.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const freePort = () => new Promise((resolve) => {
  const srv = createServer().listen(0, '127.0.0.1', () => {
    const { port } = srv.address();
    srv.close(() => resolve(port));
  });
});

/** `args` follow --automation on the program's command line; `env` is added to the program's environment. */
export async function startSession(binary, { args = [], env = {} } = {}) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, ...env },
  });
  const base = `http://127.0.0.1:${port}`;
  const request = async (method, path, body) => {
    const res = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      // WHY: a program that dies at start leaves the driver waiting for ever.
      signal: AbortSignal.timeout(60000),
    });
    const json = await res.json();
    if (json.value?.error) throw new Error(`${path}: ${json.value.error} ${json.value.message}`);
    return json.value;
  };
  for (let i = 0; ; i++) {
    try {
      await fetch(`${base}/status`);
      break;
    } catch (err) {
      if (i > 100) throw err;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  let session;
  try {
    session = await request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } },
    });
  } catch (err) {
    driver.kill();
    throw err;
  }
  const sid = session.sessionId;
  return {
    /** Runs `fn(...args)` in the page (its source, so no closures) and returns its value. */
    run(fn, ...args) {
      return request('POST', `/session/${sid}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          Promise.resolve((${fn})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ thrown: String(e) }));`,
        args,
      });
    },
    /** Polls `fn` in the page until it returns a truthy value. */
    async until(fn, what, ...args) {
      for (let i = 0; i < 100; i++) {
        const v = await this.run(fn, ...args).catch(() => null);
        if (v) return v;
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error(`timed out waiting for ${what}`);
    },
    async close() {
      await request('DELETE', `/session/${sid}`).catch(() => {});
      driver.kill();
    },
  };
}

// What the suites that run the real app need: the bench host and the bare
// window built from the current sources, a display of their own (Xvfb) with a
// private session bus, and a way to run a host there and read its figures.
//
// The hosts are built in bench/build/ (Release, no tests), apart from the
// build/ folder of the test run, so that a benchmark never races a build
// going on there and always measures what is checked out now.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

/** Where the benchmark builds its hosts. */
export const buildDir = join(repoRoot, 'bench', 'build');
/** The bench host: the real GTK shell, driven for timing. */
export const benchHost = join(buildDir, 'bench', 'host', 'quorvane_bench_host');
/** The bare GTK 4 + WebKitGTK window. */
export const bareWindow = join(buildDir, 'bench', 'host', 'quorvane_bench_bare');
/** The timing script both engines run in the page. */
export const pageTiming = fileURLToPath(new URL('./page-timing.js', import.meta.url));

/** @type {Promise<string | null> | null} */
let built = null;

/**
 * Builds the hosts once per run (a quick no-op when nothing changed).
 * @param {(message: string) => void} progress
 * @returns {Promise<string | null>} why they cannot be used, or null
 */
export function buildHosts(progress) {
  built ??= (async () => {
    for (const tool of ['cmake', 'Xvfb', 'dbus-daemon']) {
      if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return `${tool} is not installed (run scripts/setup)`;
    }
    /** @param {string[]} args */
    const cmake = (args) => spawnSync('cmake', args, { cwd: repoRoot, encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    if (!existsSync(join(buildDir, 'CMakeCache.txt'))) {
      progress('hosts: configuring bench/build (once)');
      const configured = cmake(['-S', '.', '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DQUORVANE_BUILD_TESTS=OFF',
        '-DQUORVANE_BUILD_BENCH=ON']);
      if (configured.status !== 0) return `configuring bench/build failed:\n${tail(configured.stdout + configured.stderr)}`;
    }
    progress('hosts: building the bench host and the bare window');
    const made = cmake(['--build', buildDir, '-j2', '--target', 'quorvane_bench_host', 'quorvane_bench_bare']);
    if (made.status !== 0) return `building the hosts failed:\n${tail(made.stdout + made.stderr)}`;
    return null;
  })();
  return built;
}

/**
 * The GTK and WebKitGTK the hosts are built against, for the figures' notes.
 * @returns {string}
 */
export function engineText() {
  const found = spawnSync('pkg-config', ['--modversion', 'gtk4', 'webkitgtk-6.0'], { encoding: 'utf8' });
  const [gtk, webkit] = found.status === 0 ? found.stdout.trim().split('\n') : ['?', '?'];
  return `GTK ${gtk}, WebKitGTK ${webkit}, Release build in bench/build`;
}

/** @param {string} text */
function tail(text) {
  return text.trim().split('\n').slice(-15).join('\n');
}

/**
 * @typedef {object} Display
 * @property {NodeJS.ProcessEnv} env what a GTK program needs to run on it
 * @property {string} name e.g. ":99"
 * @property {() => Promise<void>} close stops the display and the bus
 */

/**
 * Reads the first line a child writes on one of its pipes.
 * @param {import('node:stream').Readable} stream
 * @param {string} what
 * @returns {Promise<string>}
 */
function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start within 20 s`)), 20_000);
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end !== -1) {
        clearTimeout(timer);
        resolve(text.slice(0, end).trim());
      }
    });
    stream.on('end', () => {
      clearTimeout(timer);
      reject(new Error(`${what} ended before it said where it is`));
    });
  });
}

/**
 * Stops a child we started and waits for it.
 * @param {import('node:child_process').ChildProcess} child
 */
function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve(undefined);
    child.once('exit', () => resolve(undefined));
    child.kill('SIGTERM');
  });
}

/**
 * A home folder and XDG folders of the suite's own, so that whatever GTK and
 * the web engine write there stays out of the home of whoever runs the
 * benchmark.
 * @returns {{env: Record<string, string>, remove: () => void}}
 */
function scratchHome() {
  const root = mkdtempSync(join(tmpdir(), 'quorvane-bench-home-'));
  const home = join(root, 'home');
  /** @type {Record<string, string>} */
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_STATE_HOME: join(home, '.local', 'state'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
  };
  for (const [name, folder] of Object.entries(env)) mkdirSync(folder, { recursive: true, mode: name === 'XDG_RUNTIME_DIR' ? 0o700 : 0o755 });
  return { env, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/**
 * Starts Xvfb on a free display number and a private session bus, as the GTK
 * tests have them, with a home folder of its own, for the length of a suite.
 * @returns {Promise<Display>}
 */
export async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  /** @type {import('node:child_process').ChildProcess | null} */
  let bus = null;
  const scratch = scratchHome();
  try {
    const number = await firstLine(/** @type {import('node:stream').Readable} */ (xvfb.stdio[3]), 'Xvfb');
    // The bus starts the settings service, which writes into the home folder too.
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
      env: { ...process.env, ...scratch.env },
    });
    const address = await firstLine(/** @type {import('node:stream').Readable} */ (bus.stdout), 'the session bus');
    const env = {
      ...process.env,
      ...scratch.env,
      DISPLAY: `:${number}`,
      DBUS_SESSION_BUS_ADDRESS: address,
      GTK_A11Y: 'none',
      NO_AT_BRIDGE: '1',
    };
    const started = bus;
    return {
      env,
      name: `:${number}`,
      close: async () => {
        await stop(started);
        await stop(xvfb);
        scratch.remove();
      },
    };
  } catch (error) {
    if (bus) await stop(bus);
    await stop(xvfb);
    scratch.remove();
    throw error;
  }
}

/**
 * @typedef {object} HostRun
 * @property {Array<Record<string, any>>} lines every JSON line the host printed
 * @property {bigint} spawned the monotonic clock just before the process was started, in nanoseconds
 */

/**
 * Runs a host on the display and collects its JSON lines; rejects with its
 * error output when it fails.
 * @param {string} program
 * @param {string[]} args
 * @param {Display} display
 * A host's pause line (`{"kind": "pause"}`) is answered on its standard
 * input once `onPause` has done its work beside the idle app.
 * @param {{onLine?: (line: Record<string, any>) => void, onPause?: (line: Record<string, any>) => Promise<void>, timeoutMs?: number}} [options]
 * @returns {Promise<HostRun>}
 */
export function runHost(program, args, display, options = {}) {
  return new Promise((resolve, reject) => {
    /** @type {Array<Record<string, any>>} */
    const lines = [];
    let stderr = '';
    let pending = '';
    const spawned = process.hrtime.bigint();
    const child = spawn(program, args, { env: display.env, stdio: ['pipe', 'pipe', 'pipe'] });
    // A host that ends while paused must not fail the write.
    child.stdin.on('error', () => {});
    /** @param {Record<string, any>} line */
    const pause = (line) => {
      (options.onPause?.(line) ?? Promise.resolve()).then(() => child.stdin.write('\n'), (error) => {
        stderr += `\n(the work during a pause failed: ${error instanceof Error ? error.message : String(error)})`;
        child.kill('SIGKILL');
      });
    };
    const timer = setTimeout(() => {
      stderr += `\n(stopped after ${(options.timeoutMs ?? 0) / 1000} s)`;
      child.kill('SIGKILL');
    }, options.timeoutMs ?? 30 * 60 * 1000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      pending += chunk;
      for (let end = pending.indexOf('\n'); end !== -1; end = pending.indexOf('\n')) {
        const text = pending.slice(0, end).trim();
        pending = pending.slice(end + 1);
        if (!text.startsWith('{')) continue;
        const line = JSON.parse(text);
        lines.push(line);
        options.onLine?.(line);
        if (line.kind === 'pause') pause(line);
      }
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      child.stdin.destroy();
      if (code === 0) resolve({ lines, spawned });
      else reject(new Error(`${program} ${args.join(' ')} ended with ${signal ?? `status ${code}`}:\n${tail(stderr)}`));
    });
  });
}

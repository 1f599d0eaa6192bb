// The real application under test: the product's GTK shell and its WebKitGTK
// web view (tests/gtk/driven_host), on the display the test was started on,
// with a window manager (openbox) and an XSETTINGS daemon (xsettingsd) that
// stand for the user's desktop. Every click, key and window change reaches
// the app as a real X event through xdotool; the page is only looked into.
//
// The display comes from outside: CTest starts each scenario through
// tests/gtk/run_under_display, which gives it its own Xvfb.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

/** How long a step may take before the scenario gives up. */
const PATIENCE_MS = 30_000;

/**
 * Runs xdotool and returns its standard output.
 * @param {string[]} args
 */
export function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: PATIENCE_MS });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr || run.error}`);
  return run.stdout.trim();
}

/**
 * Waits until `probe` returns a value other than undefined, null or false.
 * @template T
 * @param {() => Promise<T> | T} probe
 * @param {string} what  said when it never comes
 * @returns {Promise<T>}
 */
export async function until(probe, what, patience = PATIENCE_MS) {
  const end = Date.now() + patience;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(50);
  }
}

/**
 * The desktop's settings as xsettingsd hands them to GTK.
 * @param {string} theme
 */
const xsettings = (theme) => `Net/ThemeName "${theme}"\n`;

/**
 * Starts the window manager, the settings daemon and the app, and waits until
 * the page has loaded.
 * @param {{ host: string, theme?: string, env?: Record<string, string> }} options
 */
export async function startApp({ host, theme = 'Adwaita', env = {} }) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-real-'));
  const settingsFile = path.join(scratch, 'xsettingsd.conf');
  writeFileSync(settingsFile, xsettings(theme));
  /** @type {import('node:child_process').ChildProcess[]} */
  const helpers = [];
  const quiet = /** @type {const} */ (['ignore', 'ignore', 'ignore']);
  const settings = spawn('xsettingsd', ['-c', settingsFile], { stdio: quiet });
  helpers.push(settings);
  helpers.push(spawn('openbox', ['--sm-disable'], { stdio: quiet }));
  // A managed screen carries the window manager's check window.
  await until(() => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout.toString().includes('window id'),
    'the window manager');

  const child = spawn(host, [], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, ...env } });
  /** @type {Map<number, { resolve: (value: any) => void, reject: (error: Error) => void }>} */
  const waiting = new Map();
  let ready = false;
  let exited = false;
  let nextId = 1;
  createInterface({ input: /** @type {import('node:stream').Readable} */ (child.stdout) }).on('line', (line) => {
    /** @type {any} */
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      process.stderr.write(`host: ${line}\n`);
      return;
    }
    if (message.ready) {
      ready = true;
      return;
    }
    const pending = waiting.get(message.id);
    if (!pending) return;
    waiting.delete(message.id);
    if (message.ok) pending.resolve(message.value);
    else pending.reject(new Error(String(message.error)));
  });
  child.on('exit', () => {
    exited = true;
    for (const pending of waiting.values()) pending.reject(new Error('the app ended'));
    waiting.clear();
  });

  /**
   * @param {Record<string, unknown>} request
   * @returns {Promise<any>}
   */
  const ask = (request) => new Promise((resolve, reject) => {
    if (exited) {
      reject(new Error('the app has ended'));
      return;
    }
    const id = nextId++;
    const timer = setTimeout(() => {
      waiting.delete(id);
      reject(new Error(`no answer to ${JSON.stringify(request).slice(0, 200)}`));
    }, PATIENCE_MS);
    waiting.set(id, {
      resolve: (value) => { clearTimeout(timer); resolve(value); },
      reject: (error) => { clearTimeout(timer); reject(error); },
    });
    /** @type {import('node:stream').Writable} */ (child.stdin).write(`${JSON.stringify({ ...request, id })}\n`);
  });

  await until(() => ready || exited, 'the page to load');
  if (exited) throw new Error('the app ended before its page loaded');
  // The page asks the host its first question as it starts; let that land.
  await until(async () => (await ask({
    op: 'eval', body: 'return document.readyState === "complete" && !!document.getElementById("metrics").children.length;',
  })), 'the controller to start');

  const app = {
    /**
     * Runs `fn` in the page with `arg` (both sent as text, like Playwright's
     * evaluate) and returns its JSON result.
     * @template A, R
     * @param {(arg: A) => R | Promise<R>} fn
     * @param {A} [arg]
     * @returns {Promise<Awaited<R>>}
     */
    evaluate: (fn, arg) => ask({ op: 'eval', body: `return await (${fn.toString()})(${JSON.stringify(arg ?? null)});` }),

    /** The X window and where the web view lies in it. */
    frame: () => /** @type {Promise<{ xid: number, x: number, y: number, width: number, height: number }>} */ (ask({ op: 'frame' })),

    /** @param {string} file */
    snapshot: (file) => ask({ op: 'snapshot', path: file }),

    /**
     * Moves the pointer to a point of the page (CSS pixels from the web view's
     * top left corner) and, unless told otherwise, clicks there.
     * @param {number} x
     * @param {number} y
     * @param {{ click?: boolean }} [options]
     */
    async pointAt(x, y, { click = true } = {}) {
      const frame = await app.frame();
      const args = ['mousemove', '--window', String(frame.xid), '--sync', String(Math.round(frame.x + x)), String(Math.round(frame.y + y))];
      if (click) args.push('click', '1');
      xdotool(...args);
    },

    /**
     * Clicks the middle of the element found by `selector`.
     * @param {string} selector
     */
    async click(selector) {
      const box = await app.evaluate((found) => {
        const element = document.querySelector(found);
        if (!element) return null;
        const { left, top, width, height } = element.getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      }, selector);
      if (!box) throw new Error(`nothing matches ${selector}`);
      await app.pointAt(box.x, box.y);
    },

    /** @param {string[]} keys in xdotool's names, e.g. "ctrl+l", "Return" */
    key: (...keys) => xdotool('key', '--clearmodifiers', ...keys),

    /** @param {string} text */
    type: (text) => xdotool('type', '--delay', '5', text),

    /** @param {string} name a GTK theme; a "-dark" one is what the desktop's dark setting gives */
    setDesktopTheme(name) {
      writeFileSync(settingsFile, xsettings(name));
      settings.kill('SIGHUP');
    },

    /**
     * Resizes the main window from outside, as the window manager would.
     * @param {number} width
     * @param {number} height
     */
    async resizeWindow(width, height) {
      xdotool('windowsize', '--sync', String((await app.frame()).xid), String(width), String(height));
    },

    async close() {
      if (!exited) {
        await ask({ op: 'quit' }).catch(() => {});
        await until(() => exited, 'the app to end', 10_000).catch(() => child.kill('SIGKILL'));
      }
      for (const helper of helpers) helper.kill('SIGTERM');
      rmSync(scratch, { recursive: true, force: true });
    },
  };
  return app;
}

/** @typedef {Awaited<ReturnType<typeof startApp>>} RealApp */

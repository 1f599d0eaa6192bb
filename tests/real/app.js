// The real application under test: the product's GTK shell and its WebKitGTK
// web view (tests/gtk/driven_host), on the display the test was started on,
// with a window manager (openbox) and an XSETTINGS daemon (xsettingsd) that
// stand for the user's desktop. Every click, key and window change reaches
// the app as a real X event through xdotool; the page is only looked into.
//
// The display comes from outside: CTest starts each scenario through
// tests/gtk/run_under_display, which gives it its own Xvfb.

import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, chownSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { lineChannel } from '../gtk/line-channel.js';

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
 * @returns {Promise<Exclude<Awaited<T>, undefined | null | false>>}
 */
export async function until(probe, what, patience = PATIENCE_MS) {
  const end = Date.now() + patience;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return /** @type {Exclude<Awaited<T>, undefined | null | false>} */ (value);
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(50);
  }
}

/**
 * The desktop's settings as xsettingsd hands them to GTK.
 * @param {string} theme
 */
const xsettings = (theme) => `Net/ThemeName "${theme}"\n`;

/** The user an unprivileged app runs as when the test runs as root: nobody. */
const NOBODY = 65534;

/**
 * How to start the app as a user without rights beyond its own. As root, the
 * app runs as nobody, with a home, a runtime folder and the display's key of
 * its own; any other user is unprivileged already.
 * @param {string} scratch
 * @returns {Pick<import('node:child_process').SpawnOptions, 'uid' | 'gid' | 'env'>}
 */
function unprivileged(scratch) {
  if (process.getuid?.() !== 0) return {};
  const home = path.join(scratch, 'home');
  const runtime = path.join(scratch, 'runtime');
  for (const folder of [home, runtime]) {
    mkdirSync(folder, { mode: 0o700 });
    chownSync(folder, NOBODY, NOBODY);
  }
  chmodSync(scratch, 0o755);
  /** @type {Record<string, string | undefined>} */
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtime, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'), XDG_DATA_HOME: path.join(home, '.local/share'), USER: 'nobody', LOGNAME: 'nobody' };
  // The session bus belongs to root; without one GTK uses its own dialog and
  // keeps the dialog's settings in memory.
  delete env.DBUS_SESSION_BUS_ADDRESS;
  env.GSETTINGS_BACKEND = 'memory';
  // Nothing of the run is kept: the graphics library writes no shader cache.
  env.MESA_SHADER_CACHE_DISABLE = 'true';
  if (process.env.XAUTHORITY) {
    const key = path.join(scratch, 'Xauthority');
    copyFileSync(process.env.XAUTHORITY, key);
    chownSync(key, NOBODY, NOBODY);
    env.XAUTHORITY = key;
  }
  return { uid: NOBODY, gid: NOBODY, env };
}

/**
 * Starts the window manager, the settings daemon and the app, and waits until
 * the page has loaded.
 * @param {{ host: string, theme?: string, unprivileged?: boolean }} options
 */
export async function startApp({ host, theme = 'Adwaita', unprivileged: withoutRights = false }) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-real-'));
  const settingsFile = path.join(scratch, 'xsettingsd.conf');
  writeFileSync(settingsFile, xsettings(theme));
  /** @type {import('node:child_process').ChildProcess[]} */
  const helpers = [];
  /** @type {import('node:child_process').StdioOptions} */
  const quiet = ['ignore', 'ignore', 'ignore'];
  const settings = spawn('xsettingsd', ['-c', settingsFile], { stdio: quiet });
  helpers.push(settings);
  helpers.push(spawn('openbox', ['--sm-disable'], { stdio: quiet }));
  // A managed screen carries the window manager's check window.
  await until(() => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout.toString().includes('window id'),
    'the window manager');

  const rights = withoutRights ? unprivileged(scratch) : {};
  // The build folder may lie where an unprivileged user cannot go (a clone
  // under /root, mode 0700): that user starts a copy kept in the scratch
  // folder. The host carries its page inside, so the copy is complete.
  const program = rights.uid === undefined ? host : path.join(scratch, path.basename(host));
  if (program !== host) copyFileSync(host, program);
  const child = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'], ...rights });
  const channel = lineChannel(child, { name: 'the app', patienceMs: PATIENCE_MS });
  const { ask } = channel;

  await until(() => channel.ready() !== null || channel.exited(), 'the page to load');
  if (channel.exited()) throw new Error('the app ended before its page loaded');
  // The page asks the host its first question as it starts; let that land.
  await until(async () => (await ask({
    op: 'eval', body: 'return document.readyState === "complete" && !!document.getElementById("metrics").children.length;',
  })), 'the controller to start');

  const app = {
    /** The app's process id. */
    pid: /** @type {number} */ (child.pid),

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

    /** The folder the open folder dialog shows; null while none is open. */
    folderDialog: () => /** @type {Promise<string | null>} */ (ask({ op: 'folder-dialog' })),

    /** Which widget of the window has the keyboard focus, and whether it is the web view. */
    focus: () => /** @type {Promise<{ widget: string | null, page: boolean }>} */ (ask({ op: 'focus' })),

    /** The web view's zoom level, 1 at the page's actual size. */
    zoom: () => /** @type {Promise<number>} */ (ask({ op: 'zoom' })),

    /**
     * The text field that has the keyboard in the active window (the folder
     * dialog's location field, say), and its selection, in characters.
     */
    typedText: () => /** @type {Promise<{ text: string, start: number, end: number } | null>} */ (ask({ op: 'typed-text' })),

    /**
     * Moves the pointer to a point of the page (CSS pixels from the web view's
     * top left corner) and, unless told otherwise, clicks there.
     * @param {number} x
     * @param {number} y
     * @param {{ click?: boolean }} [options]
     */
    async pointAt(x, y, { click = true } = {}) {
      const frame = await app.frame();
      const at = [Math.round(frame.x + x), Math.round(frame.y + y)];
      // The pointer comes from a pixel away, as a hand's does: a click with no
      // motion before it, right after a modal dialog closed, reaches the page
      // only many seconds later.
      xdotool('mousemove', '--window', String(frame.xid), '--sync', String(at[0] + 1), String(at[1] + 1));
      const args = ['mousemove', '--window', String(frame.xid), '--sync', String(at[0]), String(at[1])];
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
        // Out of view, it is scrolled to first, as a user would.
        const seen = element.getBoundingClientRect();
        if (seen.top < 0 || seen.bottom > innerHeight) element.scrollIntoView({ block: 'nearest' });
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
      await channel.close();
      for (const helper of helpers) helper.kill('SIGTERM');
      // The web engine's helpers may still be writing their caches for a moment.
      rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
  return app;
}

/** @typedef {Awaited<ReturnType<typeof startApp>>} RealApp */

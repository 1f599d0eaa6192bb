// Shared harness for the page's browser tests: a static server for frontend/
// on a free port of 127.0.0.1, Debian's Chromium driven by playwright-core,
// and pages opened with a chosen viewport, colour scheme and host bridge.
//
// Typical use in a test file:
//
//   import { useHarness } from './harness.js';
//   const harness = useHarness();            // registers before/after hooks
//   test('...', async () => {
//     const { page } = await harness.open({ colorScheme: 'dark' });
//     ...
//   });
//
// Every page opened through `open` lives in its own browser context, which is
// closed after the test file ends together with the browser and the server.

import { after, before } from 'node:test';
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

/** The folder whose files the desktop host serves to its web view. */
export const FRONTEND_DIR = fileURLToPath(new URL('../../frontend/', import.meta.url));

/** The viewport of the main window when it opens. */
export const WINDOW_VIEWPORT = Object.freeze({ width: 800, height: 680 });

/** The narrowest the main window can be. */
export const NARROW_VIEWPORT = Object.freeze({ width: 360, height: 680 });

const MEDIA_TYPES = new Map([
  ['.html', 'text/html; charset=utf-8'],
  ['.css', 'text/css; charset=utf-8'],
  ['.js', 'text/javascript; charset=utf-8'],
  ['.png', 'image/png'],
]);

const CHROMIUM_PATH = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * @typedef {object} StaticServer
 * @property {string} url  Base URL ending in "/", e.g. "http://127.0.0.1:41234/".
 * @property {() => Promise<void>} close
 */

/**
 * Serves the files of `root` the way the app's asset table does: only the
 * page's own kinds of file, each with its media type; anything else is 404.
 * @param {{ root?: string }} [options]
 * @returns {Promise<StaticServer>}
 */
export async function startServer({ root = FRONTEND_DIR } = {}) {
  const base = path.resolve(root);
  const server = createServer(async (request, response) => {
    const found = await resolveFile(base, request.url ?? '/');
    if (!found || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
      response.end('Not found');
      return;
    }
    response.writeHead(200, {
      'content-type': found.type,
      'content-length': found.body.length,
      'cache-control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : found.body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(undefined));
  });
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${address.port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

/**
 * @param {string} base
 * @param {string} requestUrl
 * @returns {Promise<{ type: string, body: Buffer } | null>}
 */
async function resolveFile(base, requestUrl) {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(requestUrl, 'http://x').pathname);
  } catch {
    return null;
  }
  if (pathname.endsWith('/')) pathname += 'index.html';
  const file = path.resolve(base, `.${pathname}`);
  if (!file.startsWith(base + path.sep)) return null;
  const type = MEDIA_TYPES.get(path.extname(file).toLowerCase());
  if (!type) return null;
  try {
    if (!(await stat(file)).isFile()) return null;
    return { type, body: await readFile(file) };
  } catch {
    return null;
  }
}

/**
 * @typedef {object} LaunchedBrowser
 * @property {import('playwright-core').Browser} browser
 * @property {() => Promise<void>} close  Closes the browser and removes its temp folder.
 */

/**
 * Launches Debian's Chromium headless, with its home and caches in a temp
 * folder of its own so that a test run leaves nothing behind.
 * @returns {Promise<LaunchedBrowser>}
 */
export async function launchBrowser() {
  const home = await mkdtemp(path.join(tmpdir(), 'quorvane-browser-'));
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    args: CHROMIUM_ARGS,
    downloadsPath: path.join(home, 'downloads'),
    tracesDir: path.join(home, 'traces'),
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
    },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      await rm(home, { recursive: true, force: true });
    },
  };
}

/**
 * An init script that stands in for the desktop host's bridge. Each command
 * resolves with its entry in `replies`; a command without one rejects with a
 * plain text, as the host's bridge does.
 * @param {Record<string, unknown>} [replies]
 * @returns {string}
 */
export function bridgeStub(replies = { is_arm64_macos: false }) {
  return `window.__QUORVANE_INTERNALS__ = {
  invoke(name) {
    const replies = ${JSON.stringify(replies)};
    return Object.prototype.hasOwnProperty.call(replies, name)
      ? Promise.resolve(replies[name])
      : Promise.reject('Unknown command: ' + name);
  },
};`;
}

/**
 * @typedef {object} PageOptions
 * @property {string} [path]  Page to open, relative to the server root; "index.html" by default.
 * @property {{ width: number, height: number }} [viewport]  800 × 680 by default.
 * @property {'light' | 'dark'} [colorScheme]  "light" by default.
 * @property {string} [initScript]  Runs before the page's scripts; `bridgeStub()` by default.
 * @property {number} [deviceScaleFactor]  The display's device pixel ratio; 1 by default.
 */

/**
 * @typedef {object} OpenedPage
 * @property {import('playwright-core').Page} page
 * @property {import('playwright-core').BrowserContext} context
 * @property {string[]} errors  Uncaught page errors, collected as they happen.
 * @property {() => Promise<void>} close
 */

/**
 * Opens a page in a fresh browser context and waits until it has loaded.
 * @param {import('playwright-core').Browser} browser
 * @param {string} baseUrl
 * @param {PageOptions} [options]
 * @returns {Promise<OpenedPage>}
 */
export async function openPage(browser, baseUrl, {
  path: pagePath = 'index.html',
  viewport = WINDOW_VIEWPORT,
  colorScheme = 'light',
  initScript = bridgeStub(),
  deviceScaleFactor = 1,
} = {}) {
  const context = await browser.newContext({ viewport, colorScheme, reducedMotion: 'reduce', deviceScaleFactor });
  if (initScript) await context.addInitScript({ content: initScript });
  const page = await context.newPage();
  /** @type {string[]} */
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(new URL(pagePath, baseUrl).href, { waitUntil: 'load' });
  return { page, context, errors, close: () => context.close() };
}

/**
 * @typedef {object} Harness
 * @property {string} baseUrl
 * @property {(options?: PageOptions) => Promise<OpenedPage>} open
 * @property {() => Promise<void>} close
 */

/**
 * Starts the server and the browser together.
 * @returns {Promise<Harness>}
 */
export async function startHarness() {
  const server = await startServer();
  let launched;
  try {
    launched = await launchBrowser();
  } catch (error) {
    await server.close();
    throw error;
  }
  /** @type {OpenedPage[]} */
  const pages = [];
  const { browser } = launched;
  const closeBrowser = launched.close;
  return {
    baseUrl: server.url,
    open: async (options) => {
      const opened = await openPage(browser, server.url, options);
      pages.push(opened);
      return opened;
    },
    close: async () => {
      for (const opened of pages.splice(0)) await opened.close().catch(() => {});
      await closeBrowser();
      await server.close();
    },
  };
}

/**
 * Registers `before` and `after` hooks in the calling test file that start
 * and stop one harness, and returns a handle whose `open` works inside tests.
 * @returns {{ readonly baseUrl: string, open: (options?: PageOptions) => Promise<OpenedPage> }}
 */
export function useHarness() {
  /** @type {Harness | undefined} */
  let harness;
  before(async () => { harness = await startHarness(); });
  after(async () => { await harness?.close(); });
  return {
    get baseUrl() {
      if (!harness) throw new Error('The browser harness has not started yet.');
      return harness.baseUrl;
    },
    open: (options) => {
      if (!harness) throw new Error('The browser harness has not started yet.');
      return harness.open(options);
    },
  };
}

/**
 * Where screenshots go: the folder named by QUORVANE_SCREENSHOTS, or none, in
 * which case tests take them but keep them in memory only.
 * @returns {string | null}
 */
export function screenshotDir() {
  return process.env.QUORVANE_SCREENSHOTS || null;
}

/**
 * Sample reading rows in the shape the dashboard controller writes them:
 * label, value text and metric key (or none).
 * @type {Readonly<Record<string, Array<[string, string, string | null]>>>}
 */
export const SAMPLE_ROWS = Object.freeze({
  readings: [
    ['Reported health', '102%', 'health'],
    ['Live hardware capacity', '3,349 mAh', 'raw'],
    ['OS baseline capacity', '3,279 mAh', 'nominal'],
    ['Physical cell capacity', '3,412 mAh', 'qmax'],
    ['Charge cycles', '214 cycles', 'cycles'],
  ],
  'average-readings': [
    ['Average health', '101.4%', 'avgHealth'],
    ['Log dates', '12', 'avgDays'],
    ['Average daily minimum', '23%', 'avgMinSoc'],
    ['Average live capacity', '3,301 mAh', 'avgRaw'],
  ],
  'insight-readings': [
    ['Daily charge range', '18% – 100%', 'chargeSwing'],
    ['Design capacity', '3,279 mAh', 'designCapacity'],
    ['Compared with design', '+70 mAh (+2.1%)', 'designDiff'],
    ['Full-charge estimates', '3,310 – 3,402 mAh', 'fccRange'],
    ['Reliability', 'No unexpected power-offs, no disconnects, no replacement', 'reliability'],
    ['Extra reading', 'AVeryLongUnbrokenValueThatHasNoSpacesAtAllAndMustWrapInsideItsCard', null],
  ],
});

/**
 * Fills the dashboard with sample rows and legends, shows it and, if asked,
 * the gap alert and the inference mark; runs inside the page.
 * @param {import('playwright-core').Page} page
 * @param {{ gap?: boolean, inferred?: boolean }} [options]
 */
export async function fillSampleDashboard(page, { gap = true, inferred = true } = {}) {
  await page.evaluate(({ rows, gap, inferred }) => {
    const byId = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));
    const tooltipText = 'What this reading means, written out in a sentence or two so the tooltip wraps.';
    /**
     * @param {string} label
     * @param {string} value
     * @param {string | null} metric
     */
    const row = (label, value, metric) => {
      const div = document.createElement('div');
      const dt = document.createElement('dt');
      dt.textContent = label;
      const dd = document.createElement('dd');
      dd.textContent = value;
      div.append(dt, dd);
      if (metric) {
        div.dataset.metric = metric;
        div.tabIndex = 0;
        const tip = document.createElement('span');
        tip.className = 'card-tooltip';
        tip.setAttribute('role', 'tooltip');
        tip.textContent = tooltipText;
        div.append(tip);
      }
      return div;
    };
    for (const [listId, list] of Object.entries(rows)) {
      byId(listId).replaceChildren(...list.map(([label, value, metric]) => row(label, value, metric)));
    }
    /** @type {[string, string[][]][]} */
    const legends = [
      ['legend', [['Reported health', '102%']]],
      ['capacity-legend', [['Live hardware capacity', '3,349 mAh'], ['OS baseline capacity', '3,279 mAh'], ['Physical cell capacity', '3,412 mAh']]],
    ];
    for (const [listId, list] of legends) {
      byId(listId).replaceChildren(...list.map(([label, value], index) => {
        const div = row(label, value, null);
        div.style.setProperty('--series', `var(--series-${index + 1})`);
        return div;
      }));
    }
    byId('device').textContent = 'iPhone 14 Pro';
    byId('device-inference').hidden = !inferred;
    byId('inference-tooltip').textContent = inferred ? 'Inferred from iOS 18.1 and a design capacity of 3,200 mAh.' : '';
    byId('os-version').textContent = 'OS version · iOS 18.1 (22B83)';
    byId('log-date').textContent = 'Log date · 2026-11-30';
    byId('reference').hidden = false;
    const picker = /** @type {HTMLSelectElement} */ (byId('chart-date'));
    picker.replaceChildren(...['2026-11-28', '2026-11-29', '2026-11-30'].map((date) => new Option(date, date)));
    picker.selectedIndex = 2;
    const metrics = byId('metrics');
    metrics.replaceChildren(...['Health', 'Cycles'].map((title, index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = title;
      button.setAttribute('aria-pressed', String(index === 0));
      return button;
    }));
    byId('overall-averages').hidden = false;
    byId('extra-insights').hidden = false;
    byId('gap-alert').hidden = !gap;
    byId('clear').hidden = false;
    byId('dashboard').hidden = false;
    byId('status').hidden = true;
  }, { rows: SAMPLE_ROWS, gap, inferred });
}

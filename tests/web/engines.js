// The three engines the web edition is opened in from disk, each behind the
// same small interface, so that one table of checks (run.js) runs in all:
//
// - Chromium: Debian's chromium through playwright-core (the DevTools
//   protocol), headless. "Open folder" is clicked; the folder goes to the
//   file chooser the click opens.
// - Firefox: Debian's firefox-esr through puppeteer-core over WebDriver BiDi,
//   with a window on the test's display. BiDi cannot hand a folder to a
//   folder input, so the folder is chosen the way a user chooses it: a real
//   click on "Open folder" (xdotool), GTK's folder dialog, and Firefox's
//   "Confirm Upload" prompt, answered with its Upload button.
// - WebKit: WebKitGTK in a plain window (tests/gtk/web_edition_host), with
//   its data in a profile folder; WebKitGTK does not expand a folder choice
//   into its files as Safari does, so the host answers the folder input the
//   way the desktop shell does.
//
// Every engine keeps its profile in a folder the test gives it.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { lineChannel } from '../gtk/line-channel.js';
import { until, xdotool } from '../real/app.js';

export const CHROMIUM = '/usr/bin/chromium';
export const FIREFOX = '/usr/bin/firefox-esr';

/** The main window's inner size on the desktop, which the engines' windows take too. */
const VIEWPORT = Object.freeze({ width: 800, height: 680 });

/**
 * An engine with the web edition open.
 * @typedef {object} WebSession
 * @property {string} name
 * @property {string} version  the engine's version as it reports it
 * @property {<A, R>(fn: (arg: A) => R | Promise<R>, arg?: A) => Promise<Awaited<R>>} evaluate
 *   runs `fn` in the page, sent as text
 * @property {(body: string) => Promise<any>} run  runs the body of an async function in the page
 * @property {(selector: string) => Promise<void>} click  a click on an element of the page
 * @property {(folder: string) => Promise<void>} chooseFolder
 *   "Open folder", then the folder; resolves once the page has the choice
 * @property {() => Promise<void>} reload  reloads the page and waits until its controller runs
 * @property {() => Promise<unknown[] | null>} siteData  what the engine itself says it keeps for sites, where it can tell
 * @property {() => string[]} problems  page errors and messages about blocked content seen so far
 * @property {() => Promise<void>} close
 */

/** True once the controller has started: it builds the metric buttons first. */
const controllerStarted = 'return document.readyState === "complete" && document.getElementById("metrics")?.children.length === 2;';

/**
 * Why an engine cannot run here, or null.
 * @param {'chromium' | 'firefox' | 'webkit'} engine
 * @returns {Promise<string | null>}
 */
export async function unavailable(engine) {
  if (engine === 'chromium' || engine === 'firefox') {
    const browser = engine === 'chromium' ? CHROMIUM : FIREFOX;
    if (!existsSync(browser)) return `${browser} is not installed (scripts/setup test installs it)`;
    const driver = engine === 'chromium' ? 'playwright-core' : 'puppeteer-core';
    try {
      await import(driver);
    } catch {
      return `${driver} is not installed (scripts/setup test installs it)`;
    }
  }
  if (engine === 'firefox' || engine === 'webkit') {
    if (!process.env.DISPLAY) return 'no display (run it under tests/gtk/run_under_display)';
  }
  if (engine === 'firefox') {
    for (const tool of ['xdotool', 'openbox']) {
      if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return `${tool} is not installed (scripts/setup test installs it)`;
    }
  }
  if (engine === 'webkit') {
    const host = process.env.QUORVANE_WEB_EDITION_HOST;
    if (!host) return 'QUORVANE_WEB_EDITION_HOST names no WebKit host (CTest sets it)';
    if (!existsSync(host)) return `the WebKit host ${host} is not built`;
  }
  return null;
}

/**
 * Opens the web edition at `url` in `engine`, with its profile in `profile`.
 * @param {'chromium' | 'firefox' | 'webkit'} engine
 * @param {{ url: string, profile: string }} options
 * @returns {Promise<WebSession>}
 */
export function open(engine, options) {
  if (engine === 'chromium') return openChromium(options);
  if (engine === 'firefox') return openFirefox(options);
  return openWebKit(options);
}

/**
 * @param {(body: string) => Promise<any>} run
 * @returns {WebSession['evaluate']}
 */
const evaluateWith = (run) => (fn, arg) => run(`return await (${fn.toString()})(${JSON.stringify(arg ?? null)});`);

/**
 * A console message that tells of a failure or of something the page's
 * policy blocked.
 * @param {string} type
 * @param {string} text
 */
const isProblem = (type, text) => type === 'error' || /content[- ]security[- ]policy|blocked/i.test(text);

/**
 * @param {{ url: string, profile: string }} options
 * @returns {Promise<WebSession>}
 */
async function openChromium({ url, profile }) {
  const { chromium } = await import('playwright-core');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: VIEWPORT,
    deviceScaleFactor: 1,
    colorScheme: 'light',
    env: { ...process.env, HOME: profile },
  });
  const page = context.pages()[0] ?? await context.newPage();
  /** @type {string[]} */
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => { if (isProblem(message.type(), message.text())) problems.push(`${message.type()}: ${message.text()}`); });
  await page.goto(url, { waitUntil: 'load' });
  /** @param {string} body */
  const run = (body) => page.evaluate(`(async () => { ${body} })()`);
  await until(() => run(controllerStarted), 'the controller to start');
  return {
    name: 'Chromium',
    version: context.browser()?.version() ?? 'unknown',
    run,
    evaluate: evaluateWith(run),
    click: (selector) => page.click(selector),
    async chooseFolder(folder) {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#open-folder')]);
      await chooser.setFiles(folder);
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
      await until(() => run(controllerStarted), 'the controller to start again');
    },
    siteData: async () => null,
    problems: () => [...problems],
    close: () => context.close(),
  };
}

/**
 * @param {{ url: string, profile: string }} options
 * @returns {Promise<WebSession>}
 */
async function openFirefox({ url, profile }) {
  const { default: puppeteer } = await import('puppeteer-core');
  // A window manager gives the dialogs their focus, as on a desktop.
  const windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  await until(() => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout.toString().includes('window id'), 'the window manager');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless: false,
    userDataDir: profile,
    defaultViewport: null,
    args: [`--width=${VIEWPORT.width}`, `--height=${VIEWPORT.height + 100}`],
    env: { ...process.env, HOME: profile },
    extraPrefsFirefox: {
      // A BiDi session dismisses every file dialog unless told otherwise; the
      // user's road goes through it.
      'remote.bidi.dismiss_file_pickers.enabled': false,
      // The Upload button of the folder prompt takes a click at once rather
      // than after a second (the delay guards people, not tests).
      'security.dialog_enable_delay': 0,
    },
  });
  const page = (await browser.pages())[0] ?? await browser.newPage();
  await page.setViewport(VIEWPORT);
  /** @type {string[]} */
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error instanceof Error ? error.message : String(error)}`));
  page.on('console', (message) => { if (isProblem(message.type(), message.text())) problems.push(`${message.type()}: ${message.text()}`); });
  await page.goto(url, { waitUntil: 'load' });
  /** @param {string} body */
  const run = (body) => page.evaluate(`(async () => { ${body} })()`);
  await until(() => run(controllerStarted), 'the controller to start');
  // The dialog is found by its title as the window manager shows it
  // (_NET_WM_NAME), among Firefox's windows. A search by name reads WM_NAME,
  // which GTK leaves unset when the locale cannot spell the title: with no
  // locale at all (a bare root login), the dialog's title, which carries
  // Firefox's "—", is in _NET_WM_NAME alone.
  const dialogTitle = /^Select Folder to Upload/;
  const dialogOpen = () => spawnSync('xdotool', ['search', '--onlyvisible', '--class', 'firefox'])
    .stdout.toString().split('\n').filter(Boolean)
    .some((window) => dialogTitle.test(spawnSync('xdotool', ['getwindowname', window]).stdout.toString()));
  return {
    name: 'Firefox',
    version: await browser.version(),
    run,
    evaluate: evaluateWith(run),
    click: (selector) => page.click(selector),
    async chooseFolder(folder) {
      await run('window.__folderChoice = null; document.getElementById("folder").addEventListener("change", () => { window.__folderChoice = "change"; }, { once: true });'
        + ' document.getElementById("folder").addEventListener("cancel", () => { window.__folderChoice = "cancel"; }, { once: true });');
      // A real click: the file dialog opens only for the user's own input.
      const spot = /** @type {{ x: number, y: number }} */ (await run('const box = document.getElementById("open-folder").getBoundingClientRect();'
        + ' return { x: mozInnerScreenX + box.left + box.width / 2, y: mozInnerScreenY + box.top + box.height / 2 };'));
      xdotool('mousemove', '--sync', String(Math.round(spot.x)), String(Math.round(spot.y)));
      xdotool('click', '1');
      await until(dialogOpen, 'the folder dialog');
      // The dialog takes the keyboard once it is mapped and focused.
      await sleep(300);
      xdotool('key', '--clearmodifiers', 'ctrl+l');
      await sleep(150);
      xdotool('type', '--delay', '5', `${folder.replace(/\/$/, '')}/`);
      await sleep(150);
      xdotool('key', '--clearmodifiers', 'Return');
      await until(() => !dialogOpen(), 'the folder dialog to close');
      // Firefox asks before a page gets a folder's files ("Confirm Upload"),
      // with Cancel focused: Tab reaches Upload.
      await sleep(300);
      xdotool('key', '--clearmodifiers', 'Tab');
      xdotool('key', '--clearmodifiers', 'Return');
      const choice = await until(() => run('return window.__folderChoice;'), 'the folder to reach the page');
      if (choice !== 'change') throw new Error(`the folder choice ended with ${choice}`);
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
      await until(() => run(controllerStarted), 'the controller to start again');
    },
    siteData: async () => null,
    problems: () => [...problems],
    async close() {
      await browser.close();
      windowManager.kill('SIGTERM');
    },
  };
}

/**
 * @param {{ url: string, profile: string }} options
 * @returns {Promise<WebSession>}
 */
async function openWebKit({ url, profile }) {
  const host = /** @type {string} */ (process.env.QUORVANE_WEB_EDITION_HOST);
  const child = spawn(host, [url, profile], { stdio: ['pipe', 'pipe', 'inherit'] });
  const channel = lineChannel(child, { name: 'the WebKit host' });
  const { ask } = channel;
  await until(() => channel.ready() !== null || channel.exited(), 'the web edition to load in WebKit');
  if (channel.exited()) throw new Error('the WebKit host ended before the page loaded');
  const { version } = /** @type {Record<string, any>} */ (channel.ready());
  /** @param {string} body */
  const run = (body) => ask({ op: 'eval', body });
  await until(() => run(controllerStarted), 'the controller to start');
  /** @type {WebSession['evaluate']} */
  const evaluate = evaluateWith(run);
  return {
    name: 'WebKit',
    version: `WebKitGTK ${version}`,
    run,
    evaluate,
    click: async (selector) => {
      await evaluate((found) => /** @type {HTMLElement} */ (document.querySelector(found)).click(), selector);
    },
    async chooseFolder(folder) {
      await ask({ op: 'choose', folder });
      await run('window.__folderChoice = null; document.getElementById("folder").addEventListener("change", () => { window.__folderChoice = "change"; }, { once: true });'
        + ' document.getElementById("open-folder").click(); return true;');
      await until(() => run('return window.__folderChoice;'), 'the folder to reach the page');
    },
    async reload() {
      await ask({ op: 'reload' });
      await until(() => run(controllerStarted), 'the controller to start again');
    },
    siteData: () => ask({ op: 'site-data' }),
    // WebKit reports its console to no one here; the checks read the page itself.
    problems: () => [],
    close: channel.close,
  };
}

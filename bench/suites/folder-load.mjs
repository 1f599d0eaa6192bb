// A folder load of the year of iPhone logs in headless Chromium, the way a
// user makes it: the folder is handed to the page's folder input and the
// dashboard controller does the rest. Timed in the page from the input's
// change event to both charts painted (bench/host/page-timing.js), against
// reading the same files' texts in the same page one after another and doing
// nothing with them, which is as fast as any load can be. Both run in every
// round, in turns, so that both see the same load on the machine.
//
// The heap suite loads the same folder in a fresh page and asks the engine,
// after forcing a full garbage collection, how much of its JavaScript heap is
// in use before the first load and after each one: the texts are read one at
// a time and must not stay behind.

import { readFileSync } from 'node:fs';

import { chromiumMissing } from '../chromium.mjs';
import { pageTiming } from '../host/hosts.mjs';
import { loadText, ratios } from '../report.mjs';
import { floorFigures, readFloor } from './read-floor.mjs';

/**
 * Why the Chromium suites cannot run here, or null.
 * @returns {Promise<string | null>}
 */
export async function unavailable() {
  const missing = await chromiumMissing();
  if (missing !== null) return missing;
  /** @type {Record<string, unknown>} */
  let controller;
  try {
    controller = await import('../../frontend/main.js');
  } catch (error) {
    return `frontend/main.js does not load in Node (${error instanceof Error ? error.message : String(error)})`;
  }
  if (typeof controller.isFolderLogFile !== 'function') return 'frontend/main.js does not export isFolderLogFile';
  return null;
}

/**
 * @typedef {object} OpenPage
 * @property {import('playwright-core').Page} page
 * @property {import('playwright-core').BrowserContext} browserContext
 */

/**
 * Opens the app's page with the host bridge stubbed, as the browser tests do,
 * and adds the timing script.
 * @param {import('playwright-core').Browser} browser
 * @param {string} baseUrl
 * @returns {Promise<OpenPage>}
 */
async function openApp(browser, baseUrl) {
  const { bridgeStub, WINDOW_VIEWPORT } = await import('../../tests/browser/harness.js');
  const browserContext = await browser.newContext({ viewport: WINDOW_VIEWPORT, deviceScaleFactor: 1, colorScheme: 'light' });
  await browserContext.addInitScript({ content: bridgeStub() });
  const page = await browserContext.newPage();
  /** @type {string[]} */
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(new URL('index.html', baseUrl).href, { waitUntil: 'load' });
  await page.addScriptTag({ content: readFileSync(pageTiming, 'utf8') });
  if (errors.length > 0) throw new Error(`the page failed: ${errors.join('; ')}`);
  return { page, browserContext };
}

/**
 * @typedef {object} LoadResult
 * @property {number} ms change event to both charts painted
 * @property {number} offered files the folder input offered
 * @property {number} dates dates in the picker afterwards
 * @property {string} status
 * @property {string} device
 */

/**
 * One folder load through the input, as a user's choice makes it.
 * @param {import('playwright-core').Page} page
 * @param {string} dir
 * @returns {Promise<LoadResult>}
 */
async function loadFolder(page, dir) {
  await page.evaluate(() => {
    const bench = /** @type {any} */ (window);
    bench.__benchLoad = bench.__quorvaneBench.folderLoad();
  });
  await page.setInputFiles('#folder', dir);
  return page.evaluate(() => /** @type {any} */ (window).__benchLoad);
}

/**
 * @param {import('playwright-core').Page} page
 * @returns {Promise<{ms: number, files: number, characters: number}>}
 */
function readOnly(page) {
  return page.evaluate(() => /** @type {any} */ (window).__quorvaneBench.readOnly());
}

/**
 * Starts the static server and the browser for one suite, opens the app's
 * page there and hands it to `body`, with the load average as it began;
 * closes everything after.
 * @template T
 * @param {(opened: OpenPage & { browser: import('playwright-core').Browser, load: string }) => Promise<T>} body
 * @returns {Promise<T>}
 */
async function withApp(body) {
  const { launchBrowser, startServer } = await import('../../tests/browser/harness.js');
  const server = await startServer();
  try {
    const launched = await launchBrowser();
    try {
      const load = loadText();
      const { page, browserContext } = await openApp(launched.browser, server.url);
      try {
        return await body({ page, browserContext, browser: launched.browser, load });
      } finally {
        await browserContext.close();
      }
    } finally {
      await launched.close();
    }
  } finally {
    await server.close();
  }
}

/**
 * @param {import('../corpus.mjs').CorpusSet} set
 */
function describe(set) {
  return `${set.files.length} logs, ${(set.bytes / (1024 * 1024)).toFixed(0)} MB`;
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context) {
  const set = context.corpus.sets.iphone;
  return withApp(async ({ page, browser, load }) => {
    // The first round warms up the engine and the file cache.
    context.progress('folder: warming up');
    const first = await loadFolder(page, set.dir);
    await readOnly(page);
    /** @type {number[]} */
    const loads = [];
    /** @type {number[]} */
    const reads = [];
    /** @type {import('./read-floor.mjs').Floor[]} */
    const floors = [];
    const paths = set.files.map((file) => file.path);
    let read = { ms: 0, files: 0, characters: 0 };
    for (let round = 0; round < context.rounds; round += 1) {
      const readFirst = round % 2 === 1;
      if (readFirst) read = await readOnly(page);
      const load = await loadFolder(page, set.dir);
      if (!readFirst) read = await readOnly(page);
      floors.push(await readFloor(paths, round));
      if (load.dates !== first.dates || read.files !== set.files.length) {
        throw new Error(`the loads differ: ${load.dates} dates against ${first.dates}, ${read.files} files read of ${set.files.length}`);
      }
      loads.push(load.ms);
      reads.push(read.ms);
      context.progress(`folder: round ${round + 1}/${context.rounds}: load ${load.ms.toFixed(0)} ms, read only ${read.ms.toFixed(0)} ms, floor ${floors[round].ms.toFixed(0)} ms`);
    }
    return [{
      title: `Folder load of the iPhone set (${describe(set)}), change event to both charts painted (headless Chromium)`,
      figures: [
        { kind: 'time', label: 'folder load', samples: loads, bytes: set.bytes },
        { kind: 'time', label: 'reading the same files only', samples: reads, bytes: set.bytes },
        { kind: 'ratio', label: 'load vs reading only', samples: ratios(loads, reads), reads: 'slower', target: { atMost: 1.5 } },
        ...floorFigures(floors, set.bytes),
        { kind: 'ratio', label: 'load vs the floor (the faster of the two)', samples: ratios(loads, floors.map((floor) => floor.ms)), reads: 'slower' },
      ],
      notes: [
        `the page took ${read.files} of ${first.offered} files offered, showed ${first.dates} dates, status "${first.status}"`,
        'reading only: file.text() of each analytics file the input offered, one after another, in the same page',
        'floor: Node reading the same files from the page cache as UTF-8 text, after each round',
        `Chromium ${browser.version()} headless; load average when this began: ${load}`,
      ],
    }];
  });
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function runHeap(context) {
  const set = context.corpus.sets.iphone;
  return withApp(async ({ page, browserContext, browser, load }) => {
    const cdp = await browserContext.newCDPSession(page);
    const heapInUse = async () => {
      // Twice: what a first collection frees can hold more garbage.
      await cdp.send('HeapProfiler.collectGarbage');
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).usedSize / (1024 * 1024);
    };
    const before = await heapInUse();
    /** @type {number[]} */
    const after = [];
    let dates = 0;
    for (let round = 0; round < context.rounds; round += 1) {
      dates = (await loadFolder(page, set.dir)).dates;
      // The timing script keeps the chosen File objects for the reading
      // reference; drop them so that only the page's own state is counted.
      await page.evaluate(() => /** @type {any} */ (window).__quorvaneBench.forget());
      after.push(await heapInUse());
      context.progress(`heap: round ${round + 1}/${context.rounds}: ${after[after.length - 1].toFixed(1)} MB in use`);
    }
    const texts = set.bytes / (1024 * 1024);
    const kept = after.map((value) => value - before);
    return [{
      title: `JavaScript heap after loading the iPhone set (${describe(set)}), after a full garbage collection (headless Chromium)`,
      figures: [
        { kind: 'value', label: 'heap in use before the first load', samples: [before], unit: 'MB' },
        { kind: 'value', label: 'heap in use after a load', samples: after, unit: 'MB', samplesAre: 'loads' },
        { kind: 'value', label: 'growth, as a share of the texts read', samples: kept.map((value) => (value / texts) * 100), unit: '%', samplesAre: 'loads', target: { atMost: 1 } },
      ],
      notes: [
        `the loads read ${texts.toFixed(0)} MB of text; the history on show (${dates} dates) is what stays, ${kept.map((value) => value.toFixed(2)).join(', ')} MB more than before`,
        'measured with the DevTools protocol: HeapProfiler.collectGarbage (twice), then Runtime.getHeapUsage',
        `Chromium ${browser.version()} headless; load average when this began: ${load}`,
      ],
    }];
  });
}

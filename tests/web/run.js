// The web edition opened from disk in one engine (engines.js), one table of
// checks for all three:
//
// - the parity table's folders give the same page as the desktop page does
//   (its Chromium half, which the real-engine suite holds equal to the app),
//   and the week of the dashboard suite gives that suite's own table;
// - "Load Mac logs" stays hidden: there is no host to ask;
// - none of the page's own flows trips its content security policy;
// - every kind of load the desktop's network probe tries
//   (tests/gtk/load_kinds.json) sends nothing to a loopback server, and the
//   page goes on working;
// - after a load and a reload the profile holds no site data of the page.
// Two controls show that the checks can fail: a plain page in the same
// engine does reach the server, and data a page stores does show.
//
//   node tests/web/run.js chromium|firefox|webkit
//
// An engine that is missing here prints "SKIPPED: <reason>" (CTest shows the
// test as skipped, with the reason); Firefox and WebKit need a display
// (CTest runs them under tests/gtk/run_under_display).

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { writeWebEdition } from '../../scripts/web.mjs';
import { READING_FOLDER, SAMPLES, dashboardState, toolbarState } from '../browser/fixtures/controller-page.js';
import { WEEK } from '../browser/fixtures/dashboard-expectations.js';
import { until } from '../real/app.js';
import { makeFolder, painted, recordStatuses, statuses } from '../real/driving.js';
import { PARITY_CASES, assertSameAsChromium, assertWeekGivesItsTable } from '../real/parity.js';
import { open, unavailable } from './engines.js';

/** @typedef {import('./engines.js').WebSession} WebSession */

const ENGINES = /** @type {const} */ (['chromium', 'firefox', 'webkit']);
const LOAD_KINDS = /** @type {{ kinds: Array<{ name: string, script: string }> }} */ (
  JSON.parse(readFileSync(fileURLToPath(new URL('../gtk/load_kinds.json', import.meta.url)), 'utf8'))).kinds;

/**
 * Chooses a folder and waits for its load to end with both charts painted.
 * @param {WebSession} session
 * @param {string} folder
 */
async function loadFolder(session, folder) {
  await recordStatuses(session);
  await session.chooseFolder(folder);
  // A load shows "Reading logs…" first and enables "Clear history" at its end.
  await until(async () => (await statuses(session)).includes(READING_FOLDER)
    && await session.evaluate(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled), 'the load to end');
  await painted(session);
}

/**
 * The parity table's actions in the web edition. A date is picked with the
 * date picker, which the page handles as it handles a click on a chart (the
 * same index, then the same inspection); where a chart draws its dots is
 * the painter's, which this file cannot reach from outside.
 * @param {WebSession} session
 * @param {string} folder
 * @returns {import('../real/parity.js').Engine}
 */
const webEngine = (session, folder) => ({
  load: () => loadFolder(session, folder),
  state: () => session.evaluate(dashboardState),
  async pick(_canvasId, index) {
    await session.evaluate((wanted) => {
      const picker = /** @type {HTMLSelectElement} */ (document.getElementById('chart-date'));
      picker.selectedIndex = wanted;
      picker.dispatchEvent(new Event('change', { bubbles: true }));
    }, index);
    await painted(session);
  },
  async metric(position) {
    await session.click(`#metrics > button:nth-child(${position + 1})`);
    await until(() => session.evaluate((at) => document.querySelector(`#metrics > button:nth-child(${at + 1})`)?.getAttribute('aria-pressed') === 'true', position),
      'the metric button pressed');
    await painted(session);
  },
});

/** Starts recording what the page's policy blocks. */
const recordViolations = () => {
  const page = /** @type {any} */ (window);
  page.__violations = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    page.__violations.push(`${event.effectiveDirective} blocked ${event.blockedURI || '(inline)'}`);
  });
};

/** What a page can see of the data its site keeps. */
const siteDataInPage = async () => {
  /** @param {() => unknown} read */
  const attempt = async (read) => {
    try {
      return await read();
    } catch (error) {
      return `unavailable: ${error instanceof Error ? error.name : String(error)}`;
    }
  };
  return {
    localStorage: await attempt(() => Object.keys(localStorage)),
    cookies: await attempt(() => document.cookie),
    indexedDB: await attempt(async () => (await indexedDB.databases()).map((database) => database.name)),
    serviceWorkers: await attempt(async () => (navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0)),
    caches: await attempt(async () => (typeof caches === 'undefined' ? [] : await caches.keys())),
  };
};

/**
 * Engines open a bare connection ahead of some loads that the page's policy
 * then refuses: Chromium for a frame, a form submission and a preconnect
 * link, WebKit for a preconnect link. No request goes over it (no address,
 * no data), and no policy of a page can stop it: the browser's own
 * speculation does it. The page starts none of these loads. Such a bare
 * connection from these kinds alone is let pass here and reported; a
 * request, or a connection from any other kind, fails. This can go once the
 * engines ask the page's policy before they connect.
 * @type {Record<'chromium' | 'firefox' | 'webkit', string[]>}
 */
const SPECULATIVE_CONNECTIONS = {
  chromium: ['frame', 'preload and prefetch', 'form submission'],
  firefox: [],
  webkit: ['preload and prefetch'],
};

/**
 * A server on 127.0.0.1 that counts every connection and keeps every request
 * line sent over any of them (an engine may send a request over a connection
 * it opened earlier); each request gets a bare "not found" at once.
 */
async function loopbackServer() {
  /** @type {string[]} */
  const requests = [];
  let connections = 0;
  const server = createServer((socket) => {
    connections += 1;
    let pending = '';
    socket.on('data', (data) => {
      pending += data.toString('latin1');
      const end = pending.indexOf('\r\n');
      if (end < 0) return;
      requests.push(pending.slice(0, end));
      pending = '';
      socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    origin: `127.0.0.1:${port}`,
    requests,
    connections: () => connections,
    close: () => new Promise((resolve) => {
      server.close(() => resolve(undefined));
    }),
  };
}

/**
 * A load kind's script aimed at `origin`.
 * @param {string} script
 * @param {string} origin
 */
const aimedAt = (script, origin) => script.replaceAll('BASE', `http://${origin}`).replaceAll('HOST', origin);

/**
 * Runs the table in one engine.
 * @param {'chromium' | 'firefox' | 'webkit'} engine
 * @param {string} scratch
 */
async function check(engine, scratch) {
  const file = path.join(scratch, 'quorvane.html');
  writeWebEdition(file);
  const url = pathToFileURL(file).href;
  const week = makeFolder(scratch, 'week', WEEK);
  const session = await open(engine, { url, profile: path.join(scratch, 'profile') });
  /** @type {string[]} */
  const passed = [];
  const step = (/** @type {string} */ what) => { passed.push(what); process.stdout.write(`  ok: ${what}\n`); };
  try {
    process.stdout.write(`${session.name} ${session.version}, ${url}\n`);
    await session.evaluate(recordViolations);
    const hidden = async () => (await session.evaluate(toolbarState)).loadMac;
    assert.deepEqual(await hidden(), { shown: false, enabled: true }, '"Load Mac logs" after start-up');
    step('"Load Mac logs" stays hidden at start-up');

    // The parity table, each case on a freshly loaded page.
    const web = [];
    for (const parityCase of PARITY_CASES) {
      const folder = parityCase.sample ? SAMPLES[parityCase.sample] : week;
      web.push(await parityCase.run(webEngine(session, folder)));
      assert.deepEqual(await hidden(), { shown: false, enabled: true }, `"Load Mac logs" after ${parityCase.name}`);
      assert.deepEqual(await session.evaluate(() => /** @type {any} */ (window).__violations), [], `the policy blocked something in ${parityCase.name}`);
      await session.reload();
      await session.evaluate(recordViolations);
    }
    assertWeekGivesItsTable(web);
    step('the week of the dashboard suite gives its table');
    await assertSameAsChromium(web, week);
    step(`the parity table gives the desktop page's states (${PARITY_CASES.length} folders, ${web.flat().length} states)`);
    step('"Load Mac logs" stays hidden after every load; the policy blocked nothing of the page');

    // After a load and a reload, nothing of the page is kept.
    await loadFolder(session, SAMPLES.mac);
    await session.reload();
    const kept = await session.evaluate(siteDataInPage);
    // A store the engine refuses a page on disk (service workers, say) holds
    // nothing of it either.
    const empty = (/** @type {unknown} */ value) => value === '' || value === 0
      || (Array.isArray(value) && value.length === 0) || value === 'unavailable: SecurityError';
    assert.ok(Object.values(kept).every(empty) && Array.isArray(kept.localStorage), `what the page sees of its site data: ${JSON.stringify(kept)}`);
    const engineKept = await session.siteData();
    if (engineKept !== null) assert.deepEqual(engineKept, [], 'what the engine keeps for sites');
    step(`after a load and a reload the profile holds no site data${engineKept === null ? '' : ' (the page and the engine agree)'}`);

    assert.deepEqual(session.problems(), [], 'the page reported no error in its own flows');

    // Every kind of load toward a loopback server: nothing arrives.
    const server = await loopbackServer();
    try {
      /** @type {Record<string, unknown>} */
      const outcomes = {};
      /** @type {string[]} */
      const arrived = [];
      /** @type {string[]} */
      const bare = [];
      const tolerated = SPECULATIVE_CONNECTIONS[engine];
      let connectionsSeen = 0;
      for (const kind of LOAD_KINDS) {
        const requestsBefore = server.requests.length;
        // An engine may refuse a load under the policy by throwing at once:
        // a SecurityError, or in Firefox an error of its security module
        // (nsresult 0x805A….).
        outcomes[kind.name] = await session.run(aimedAt(kind.script, server.origin))
          .catch((error) => (/SecurityError|0x805a00[0-9a-f]{2}/i.test(String(error)) ? 'refused' : { failed: String(error) }));
        // Long enough for what a kind starts to arrive before the next starts.
        await sleep(300);
        for (const line of server.requests.slice(requestsBefore)) arrived.push(`${kind.name}: ${line}`);
        const opened = server.connections() - connectionsSeen;
        connectionsSeen += opened;
        if (opened > 0) (tolerated.includes(kind.name) ? bare : arrived).push(`${kind.name}: ${opened} connection(s)`);
      }
      // Give anything that slipped through time to arrive.
      const requestsSeen = server.requests.length;
      await sleep(1000);
      for (const line of server.requests.slice(requestsSeen)) arrived.push(`later: ${line}`);
      if (server.connections() > connectionsSeen) arrived.push(`later: ${server.connections() - connectionsSeen} connection(s)`);
      assert.deepEqual(arrived, [], 'nothing may reach the loopback server');
      if (bare.length > 0) process.stdout.write(`  note: ${engine} opened connections that carried no request: ${bare.join('; ')}\n`);
      for (const [name, outcome] of Object.entries(outcomes)) {
        assert.ok(!(typeof outcome === 'string' && outcome.startsWith('loaded')), `${name} loaded: ${JSON.stringify(outcome)}`);
        assert.ok(typeof outcome !== 'object' || outcome === null, `${name} could not be tried: ${JSON.stringify(outcome)}`);
      }
      const working = await session.evaluate(() => ({
        location: location.href,
        button: document.getElementById('open-folder')?.textContent,
        loadMac: /** @type {HTMLElement} */ (document.getElementById('load-mac-logs')).hidden,
      }));
      assert.deepEqual(working, { location: url, button: 'Open folder', loadMac: true }, 'the page goes on working');
      // What the probe added to the document goes with a reload; then a load works as before.
      await session.reload();
      const seenBefore = session.problems().length;
      await loadFolder(session, SAMPLES.iphone);
      assert.deepEqual(session.problems().slice(seenBefore), [], 'the page reported no error in a load after the probe');
      assert.equal((await session.evaluate(dashboardState)).options.length, 21, 'a load after the probe');
      step(`none of ${LOAD_KINDS.length} kinds of load reached the loopback server; the page goes on working`);

      // The controls: the same engine does reach the server from a plain
      // page on disk, and the site data check does see what a page keeps.
      const plain = path.join(scratch, 'plain.html');
      writeFileSync(plain, '<!doctype html><title>plain</title><p>plain</p>');
      await session.run(`location.href = ${JSON.stringify(pathToFileURL(plain).href)};`).catch(() => {});
      await until(() => session.run('return document.title === "plain" && document.readyState === "complete";').catch(() => false), 'the plain page');
      const image = /** @type {{ name: string, script: string }} */ (LOAD_KINDS.find((kind) => kind.name === 'image'));
      const mark = server.requests.length;
      await session.run(aimedAt(image.script, server.origin));
      await until(() => server.requests.slice(mark).some((line) => line.startsWith('GET /image.png ')),
        'the plain page\'s image request at the loopback server');
      await session.run('localStorage.setItem("kept", "1"); await new Promise((resolve) => { const r = indexedDB.open("kept"); r.onsuccess = () => { r.result.close(); resolve(null); }; r.onerror = () => resolve(null); }); location.reload();').catch(() => {});
      const keptByPlain = await until(async () => {
        const seen = await session.evaluate(siteDataInPage).catch(() => null);
        return seen && Array.isArray(seen.localStorage) && seen.localStorage.length > 0 ? seen : null;
      }, 'the plain page\'s data after a reload');
      assert.deepEqual(keptByPlain.localStorage, ['kept']);
      step('controls: a plain page in the same engine reaches the server, and its stored data shows');
    } finally {
      await server.close();
    }
  } finally {
    await session.close();
  }
  return passed;
}

const engine = /** @type {'chromium' | 'firefox' | 'webkit'} */ (process.argv[2]);
if (!ENGINES.includes(engine)) {
  process.stderr.write(`usage: node tests/web/run.js <${ENGINES.join('|')}>\n`);
  process.exit(2);
}
const missing = await unavailable(engine) ?? (engine !== 'chromium' ? await unavailable('chromium').then((why) => why && `the desktop page's reference run needs Chromium: ${why}`) : null);
if (missing) {
  process.stdout.write(`SKIPPED: ${missing}\n`);
  process.exit(0);
}
const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-web-'));
const started = Date.now();
try {
  await check(engine, scratch);
  process.stdout.write(`passed: the web edition in ${engine} (${((Date.now() - started) / 1000).toFixed(1)} s)\n`);
} catch (error) {
  process.stderr.write(`FAILED web edition in ${engine}: ${error instanceof Error ? error.stack : error}\n`);
  process.exitCode = 1;
} finally {
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

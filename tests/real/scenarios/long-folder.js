// A long folder in the real app, chosen in the native dialog: a year of
// generated iPhone logs (the benchmark's plans at a quarter of their size)
// among 20,000 unrelated files. While the host lists the folder the page may
// show a bar without a value; while the logs are read, a bar counting them;
// at the end no bar, and the dashboard's dates and counts are those of the
// same analysis run in Node over the same files in the same order.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { until } from '../app.js';
import { chooseInDialog, makeFolder, painted, trace } from '../driving.js';
import { dashboardState } from '../../browser/fixtures/controller-page.js';
import { iphonePlans, planText } from '../../../bench/corpus.mjs';
import { parseLog } from '../../../frontend/log-parser.js';
import { folderHistory, metrics, snapshot, trend } from '../../../frontend/battery-report.js';
import { isFolderLogFile, loadCountsText, progressDelay } from '../../../frontend/main.js';

const UNRELATED = 20_000;

/**
 * What the dashboard must show for `folder`: the controller's rules run in
 * Node over the files in name order, the order the host offers them in.
 * @param {string} folder
 */
function expectedDashboard(folder) {
  const names = readdirSync(folder).filter((name) => isFolderLogFile({ name, webkitRelativePath: '' })).sort();
  const kept = [];
  let empty = 0;
  for (const name of names) {
    const log = snapshot(parseLog(readFileSync(path.join(folder, name), 'utf8')));
    if (Object.keys(metrics).some((key) => log.readings[/** @type {keyof typeof metrics} */ (key)] != null)) kept.push(log);
    else empty += 1;
  }
  const history = folderHistory(kept);
  const entries = trend(history.logs, /** @type {any} */ (Object.keys(metrics)));
  return { logs: names.length, dates: entries.map((entry) => entry.date), status: loadCountsText(0, empty), device: history.latest.device };
}

/**
 * Records, in the page, every state of the bar and when the host's listing
 * and the files arrived.
 * @param {import('../app.js').RealApp} app
 */
const watchBar = (app) => app.evaluate(() => {
  const bar = /** @type {HTMLProgressElement} */ (document.getElementById('load-progress'));
  const input = /** @type {HTMLInputElement} */ (document.getElementById('folder'));
  const seen = {
    states: /** @type {Array<{shown: boolean, value: number | null, max: number}>} */ ([]),
    listing: -1,
    change: -1,
    // A look at the bar a little after the page's own moment has passed, if
    // the page is free to look before the files arrive (building the list
    // of a large folder's files can hold the page up meanwhile).
    /** @type {{shown: boolean, value: boolean} | null} */
    lookedBeforeFiles: null,
    longestStall: 0,
  };
  /** @type {any} */ (window).__bar = seen;
  new MutationObserver(() => seen.states.push({ shown: !bar.hidden, value: bar.hasAttribute('value') ? bar.value : null, max: bar.max }))
    .observe(bar, { attributes: true });
  input.addEventListener('folderlisting', (event) => {
    seen.listing = performance.now();
    setTimeout(() => {
      if (seen.change < 0) seen.lookedBeforeFiles = { shown: !bar.hidden, value: bar.hasAttribute('value') };
    }, Number(/** @type {HTMLElement} */ (event.target).dataset.moment ?? 0) + 50);
    let last = performance.now();
    const ticks = setInterval(() => {
      const now = performance.now();
      seen.longestStall = Math.max(seen.longestStall, now - last);
      last = now;
      if (seen.change >= 0) clearInterval(ticks);
    }, 20);
  }, { capture: true });
  input.addEventListener('change', () => { seen.change = performance.now(); }, { capture: true });
});

export default {
  /** @type {(app: import('../app.js').RealApp, scratch: string) => Promise<void>} */
  run: async (app, scratch) => {
    trace('writing the folder');
    /** @type {Record<string, string>} */
    const files = {};
    for (let index = 0; index < UNRELATED; index += 1) files[`notes-${String(index).padStart(5, '0')}.txt`] = '';
    const folder = makeFolder(scratch, 'year', files);
    for (const plan of iphonePlans({ iphoneDays: 365, macLogs: 0, scale: 0.25 })) writeFileSync(path.join(folder, plan.name), planText(plan));
    const expected = expectedDashboard(folder);
    trace(`${expected.logs} logs, ${expected.dates.length} dates`);

    await watchBar(app);
    await app.evaluate((moment) => { /** @type {HTMLElement} */ (document.getElementById('folder')).dataset.moment = String(moment); }, progressDelay);
    await chooseInDialog(app, folder);
    await until(() => app.evaluate(() => {
      const clear = /** @type {HTMLButtonElement} */ (document.getElementById('clear'));
      return /** @type {any} */ (window).__bar.change > 0 && !clear.disabled && !clear.hidden;
    }), 'the load to end', 200_000);
    await painted(app);

    const dashboard = await app.evaluate(dashboardState);
    assert.deepEqual(dashboard.options.map(([text]) => text), expected.dates);
    assert.equal(dashboard.status, expected.status);
    assert.equal(dashboard.statusShown, expected.status !== '');
    assert.equal(dashboard.device, expected.device);
    assert.equal(dashboard.selected, expected.dates.length - 1);

    const { states, listing, change, lookedBeforeFiles, longestStall } = await app.evaluate(() => /** @type {any} */ (window).__bar);
    trace(`listing to change ${(change - listing).toFixed(0)} ms, the page held up for ${longestStall.toFixed(0)} ms at most; `
      + `looked before the files: ${JSON.stringify(lookedBeforeFiles)}; ${states.length} bar changes`);
    // The host said that it was listing the folder before the files came.
    assert.ok(listing > 0 && listing <= change, `listing at ${listing}, files at ${change}`);
    const counting = states.filter((/** @type {any} */ state) => state.shown && state.value !== null);
    // A year of logs takes longer than a moment to read: the bar counted them,
    // up to all of them, never backwards.
    assert.ok(counting.length > 0, `the bar never showed a count: ${JSON.stringify(states.slice(0, 10))}`);
    for (const state of counting) assert.equal(state.max, expected.logs);
    /** @type {number[]} */
    const values = counting.map((/** @type {any} */ state) => state.value);
    assert.ok(values.every((value, at) => at === 0 || value >= values[at - 1]), `counts ${values.join(', ')}`);
    assert.equal(values.at(-1), expected.logs);
    // Without a value it shows only before the files arrive, and it does once
    // the listing has lasted longer than a moment.
    if (lookedBeforeFiles) assert.deepEqual(lookedBeforeFiles, { shown: true, value: false }, 'the bar while the folder was listed');
    const waiting = states.findIndex((/** @type {any} */ state) => state.shown && state.value === null);
    if (waiting !== -1) assert.ok(waiting < states.indexOf(counting[0]), 'a bar without a value after the count began');
    // And at the end it is gone.
    assert.equal(states.at(-1).shown, false);
    assert.equal(await app.evaluate(() => /** @type {HTMLElement} */ (document.getElementById('load-progress')).hidden), true);
  },
};

// The real-engine suite: one scenario per process, each against a fresh real
// app (the product's GTK shell and its WebKitGTK web view) on its own display.
// Input is real: xdotool clicks, keys and window changes through openbox, and
// the native folder dialog is driven like a user drives it.
//
//   node tests/real/run.js <scenario>
//
// A scenario is either in the table below or a file of its own,
// scenarios/<scenario>.js, whose default export has the same shape; CTest
// runs every one of both. The driven host comes from QUORVANE_DRIVEN_HOST
// (CTest sets it). With QUORVANE_SCREENSHOTS set, the chart scenarios keep
// what the window showed before and after each click there.

import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp, until } from './app.js';
import {
  INTRO, NO_FILES, SAMPLES,
  dashboardState, dayLog, emptyLog, emptyText, toolbarState, unreadableText,
} from '../browser/fixtures/controller-page.js';
import { SAMPLE_DASHBOARDS, WEEK } from '../browser/fixtures/dashboard-expectations.js';
import { PARITY_CASES, assertSameAsChromium, assertWeekGivesItsTable, folderTexts } from './parity.js';
import {
  chartClicks, chooseInDialog, clickDate, dialogOpen, loadFolder, makeFolder, openDialog, painted, recordStatuses,
  shotsDir, statuses,
} from './driving.js';

/** @typedef {import('./app.js').RealApp} RealApp */
/** @typedef {{ app?: { theme?: string, unprivileged?: boolean }, run: (app: RealApp, scratch: string) => Promise<void> }} Scenario */

/**
 * Each scenario: how its app starts (desktop theme, as an unprivileged user)
 * and what it does with the app and a scratch folder of its own.
 * @type {Record<string, Scenario>}
 */
const SCENARIOS = {
  'folder-iphone': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.iphone);
      SAMPLE_DASHBOARDS.iphone(await app.evaluate(dashboardState));
    },
  },
  'folder-mac': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.mac);
      SAMPLE_DASHBOARDS.mac(await app.evaluate(dashboardState));
    },
  },
  // An empty folder, one with only a sub-folder, and one the user may not
  // list: each says so, and a dashboard on show stays as it was.
  'folder-without-files': {
    run: async (app, scratch) => {
      const empty = makeFolder(scratch, 'empty', {});
      const nested = makeFolder(scratch, 'nested', { 'inner/Analytics-2026-03-01.ips': dayLog({ date: '2026-03-01 09:00:00.00 +0000', health: 95 }) });
      await recordStatuses(app);
      for (const folder of [empty, nested]) {
        await chooseInDialog(app, folder);
        await until(async () => (await statuses(app)).length > 0, 'a status line');
        assert.deepEqual(await statuses(app), [NO_FILES], folder);
        await recordStatuses(app);
      }
      await loadFolder(app, SAMPLES.mac);
      const shown = await app.evaluate(dashboardState);
      await recordStatuses(app);
      await chooseInDialog(app, empty);
      await until(async () => (await statuses(app)).length > 0, 'a status line');
      assert.deepEqual(await statuses(app), [NO_FILES]);
      assert.deepEqual(await app.evaluate(dashboardState), { ...shown, status: NO_FILES, statusShown: true });
    },
  },
  'folder-unlistable': {
    app: { unprivileged: true },
    run: async (app, scratch) => {
      const locked = makeFolder(scratch, 'locked', { 'Analytics-2026-03-01.ips': dayLog({ date: '2026-03-01 09:00:00.00 +0000', health: 95 }) });
      chmodSync(locked, 0o311);
      await recordStatuses(app);
      await chooseInDialog(app, locked);
      await until(async () => (await statuses(app)).length > 0, 'a status line');
      assert.deepEqual(await statuses(app), [NO_FILES]);
    },
  },
  // Run as a user without the right to read one of the files.
  'folder-unreadable': {
    app: { unprivileged: true },
    run: async (app, scratch) => {
      const folder = makeFolder(scratch, 'logs', {
        'Analytics-2026-03-01.ips': dayLog({ date: '2026-03-01 09:00:00.00 +0000', health: 96 }),
        'Analytics-2026-03-02.ips': dayLog({ date: '2026-03-02 09:00:00.00 +0000', health: 95 }),
        'Analytics-2026-03-03.ips': emptyLog(),
      });
      chmodSync(path.join(folder, 'Analytics-2026-03-02.ips'), 0o000);
      await loadFolder(app, folder);
      const dashboard = await app.evaluate(dashboardState);
      assert.equal(dashboard.status, `${unreadableText(1)} ${emptyText(1)}`);
      assert.deepEqual(dashboard.options.map(([text]) => text), ['2026-03-01 09:00:00.00 +0000']);
    },
  },
  // A name that is not UTF-8 is still a file of the folder: with an analytics
  // name it is a log the app could not read; with another name it is passed over.
  'folder-odd-names': {
    run: async (app, scratch) => {
      const folder = makeFolder(scratch, 'odd', { 'Analytics-2026-03-01.ips': dayLog({ date: '2026-03-01 09:00:00.00 +0000', health: 96 }) });
      writeFileSync(Buffer.concat([Buffer.from(`${folder}/Analytics-`), Buffer.from([0xff, 0xfe]), Buffer.from('.ips')]), dayLog({ date: '2026-03-02 09:00:00.00 +0000', health: 95 }));
      writeFileSync(Buffer.concat([Buffer.from(`${folder}/notes-`), Buffer.from([0xe9]), Buffer.from('.txt')]), 'not a log');
      await loadFolder(app, folder);
      const dashboard = await app.evaluate(dashboardState);
      assert.equal(dashboard.status, unreadableText(1));
      assert.equal(dashboard.options.length, 1);
    },
  },
  'folder-cancel': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.mac);
      const shown = await app.evaluate(dashboardState);
      await recordStatuses(app);
      await openDialog(app);
      app.key('Escape');
      await until(() => !dialogOpen(), 'the dialog to close');
      // Give a wrong answer time to show.
      await sleep(1000);
      assert.deepEqual(await statuses(app), []);
      assert.deepEqual(await app.evaluate(dashboardState), shown);
      assert.deepEqual((await app.evaluate(toolbarState)).openFolder, { shown: true, enabled: true });
    },
  },
  'charts-middle': { run: (app) => chartClicks(app, { atEnd: false, name: 'middle' }) },
  'charts-end': { run: (app) => chartClicks(app, { atEnd: true, name: 'end-light' }) },
  'charts-end-dark': { app: { theme: 'Adwaita-dark' }, run: (app) => chartClicks(app, { atEnd: true, name: 'end-dark' }) },
  'help-and-back': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.iphone);
      const shown = await app.evaluate(dashboardState);
      await app.click('#open-help');
      await until(async () => (await app.evaluate(toolbarState)).helpView, 'the help view');
      assert.deepEqual(await app.evaluate(toolbarState), {
        help: 'Back', loadMac: { shown: false, enabled: false }, openFolder: { shown: true, enabled: false },
        clear: { shown: true, enabled: true }, appView: false, helpView: true,
      });
      await app.click('#open-help');
      await until(async () => (await app.evaluate(toolbarState)).appView, 'the app view');
      await painted(app);
      assert.deepEqual(await app.evaluate(toolbarState), {
        help: 'Help', loadMac: { shown: false, enabled: true }, openFolder: { shown: true, enabled: true },
        clear: { shown: true, enabled: true }, appView: true, helpView: false,
      });
      assert.deepEqual(await app.evaluate(dashboardState), shown);
    },
  },
  'clear-history': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.mac);
      await app.click('#clear');
      await until(async () => !(await app.evaluate(dashboardState)).dashboard, 'the dashboard to go');
      const dashboard = await app.evaluate(dashboardState);
      assert.equal(dashboard.status, INTRO);
      assert.equal(dashboard.statusShown, true);
      assert.equal(dashboard.clear, false);
      assert.equal(await app.evaluate(() => document.activeElement?.id), 'open-folder');
    },
  },
  'window-resize': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.iphone);
      const widths = () => app.evaluate(() => Array.from(document.querySelectorAll('canvas')).map((canvas) => canvas.width));
      const before = await widths();
      const frame = await app.frame();
      for (const width of [1100, 420]) {
        await app.resizeWindow(width, 720);
        await until(async () => (await app.frame()).width !== frame.width && (await app.evaluate(() => innerWidth)) === (await app.frame()).width,
          `the window at ${width}`);
        await painted(app);
        const after = await widths();
        assert.notDeepEqual(after, before, `both charts repainted at ${width}`);
        assert.equal(after[0], after[1]);
      }
    },
  },
  'dark-scheme': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.iphone);
      const look = () => app.evaluate(() => {
        const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('line-chart'));
        const { data } = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(0, 0, canvas.width, canvas.height);
        /** @param {string} hex */
        const count = (hex) => {
          const rgb = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
          let found = 0;
          for (let at = 0; at < data.length; at += 4) {
            if (data[at + 3] >= 250 && rgb.every((value, channel) => Math.abs(value - data[at + channel]) <= 2)) found += 1;
          }
          return found;
        };
        return {
          dark: matchMedia('(prefers-color-scheme: dark)').matches,
          canvas: getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim(),
          light: count('#087460'),
          darkSeries: count('#82ddc6'),
        };
      });
      const light = await look();
      assert.equal(light.dark, false);
      assert.equal(light.canvas, '#f5f7f8');
      assert.ok(light.light > 50 && light.darkSeries === 0, JSON.stringify(light));
      app.setDesktopTheme('Adwaita-dark');
      const dark = await until(async () => {
        const now = await look();
        return now.dark && now.darkSeries > 50 ? now : null;
      }, 'the dark scheme');
      assert.equal(dark.canvas, '#13171d');
      assert.equal(dark.light, 0);
      app.setDesktopTheme('Adwaita');
      await until(async () => !(await look()).dark && (await look()).light > 50, 'the light scheme again');
    },
  },
  // The tooltip of a card in the grid's last column opens inside the window.
  'card-tooltip': {
    run: async (app) => {
      await loadFolder(app, SAMPLES.iphone);
      const cards = await app.evaluate(() => {
        const rows = Array.from(document.querySelectorAll('#insight-readings > div'));
        const lefts = rows.map((row) => row.getBoundingClientRect().left);
        const last = rows[lefts.indexOf(Math.max(...lefts))];
        return [rows[0], last].map((row) => /** @type {HTMLElement} */ (row).dataset.metric);
      });
      for (const metric of cards) {
        const spot = await app.evaluate((key) => {
          const row = /** @type {HTMLElement} */ (document.querySelector(`#insight-readings > [data-metric="${key}"]`));
          row.scrollIntoView({ block: 'center' });
          const box = row.getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        }, metric);
        await app.pointAt(spot.x, spot.y, { click: false });
        const tip = await until(() => app.evaluate((key) => {
          const tooltip = /** @type {HTMLElement} */ (document.querySelector(`#insight-readings > [data-metric="${key}"] > .card-tooltip`));
          if (getComputedStyle(tooltip).visibility !== 'visible') return null;
          const box = tooltip.getBoundingClientRect();
          return { left: box.left, right: box.right, width: innerWidth, text: tooltip.textContent };
        }, metric), `the tooltip of ${metric}`);
        assert.ok(tip.left >= 0 && tip.right <= tip.width, `${metric}: ${tip.left}..${tip.right} in ${tip.width}`);
        assert.ok((tip.text ?? '').length > 20);
      }
      // Away from the cards, no tooltip shows.
      await app.pointAt(2, 2, { click: false });
      await until(() => app.evaluate(() => Array.from(document.querySelectorAll('.card-tooltip')).every((tip) => getComputedStyle(tip).visibility === 'hidden')),
        'the tooltips to hide');
    },
  },
  // The same folders and the same actions in both engines give the same page.
  parity: {
    run: async (app, scratch) => {
      const week = makeFolder(scratch, 'week', WEEK);
      const real = [];
      for (const parityCase of PARITY_CASES) {
        const folder = parityCase.sample ? SAMPLES[parityCase.sample] : week;
        real.push(await parityCase.run(realEngine(app, folder)));
      }
      // The week is the Chromium suite's own table: each date as it expects it.
      assertWeekGivesItsTable(real);
      await assertSameAsChromium(real, week);
    },
  },
};

/**
 * The actions of a parity case, done in the real app with real input.
 * @param {RealApp} app
 * @param {string} folder
 * @returns {import('./parity.js').Engine}
 */
function realEngine(app, folder) {
  const texts = folderTexts(folder);
  return {
    load: () => loadFolder(app, folder),
    state: () => app.evaluate(dashboardState),
    async pick(canvasId, index, viewIndex) {
      await app.evaluate((id) => document.getElementById(id)?.scrollIntoView({ block: 'nearest' }), canvasId);
      await clickDate(app, { canvasId, texts, index, viewIndex });
    },
    async metric(position) {
      await app.evaluate(() => document.getElementById('metrics')?.scrollIntoView({ block: 'nearest' }));
      await app.click(`#metrics > button:nth-child(${position + 1})`);
      await until(() => app.evaluate((at) => document.querySelector(`#metrics > button:nth-child(${at + 1})`)?.getAttribute('aria-pressed') === 'true', position),
        'the metric button pressed');
      await painted(app);
    },
  };
}

const scenarioDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'scenarios');
const scenarioFiles = existsSync(scenarioDir)
  ? readdirSync(scenarioDir).filter((file) => file.endsWith('.js')).map((file) => file.slice(0, -3))
  : [];
const name = process.argv[2] ?? '';
/** @type {Scenario | undefined} */
const scenario = Object.hasOwn(SCENARIOS, name) ? SCENARIOS[name]
  : scenarioFiles.includes(name) ? (await import(pathToFileURL(path.join(scenarioDir, `${name}.js`)).href)).default
    : undefined;
if (!scenario) {
  process.stderr.write(`usage: node tests/real/run.js <${[...Object.keys(SCENARIOS), ...scenarioFiles].join('|')}>\n`);
  process.exit(2);
}
const host = process.env.QUORVANE_DRIVEN_HOST;
if (!host) {
  process.stderr.write('QUORVANE_DRIVEN_HOST names no driven host\n');
  process.exit(2);
}
const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-real-folders-'));
// Folders made here must be open to an unprivileged app as well.
chmodSync(scratch, 0o755);
const started = Date.now();
let app;
try {
  app = await startApp({ host, ...(scenario.app ?? {}) });
  await scenario.run(app, scratch);
  process.stdout.write(`passed: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)\n`);
} catch (error) {
  process.stderr.write(`FAILED ${name}: ${error instanceof Error ? error.stack : error}\n`);
  if (app && shotsDir) await app.snapshot(path.join(shotsDir, `${name}-failure.png`)).catch(() => {});
  process.exitCode = 1;
} finally {
  await app?.close();
  rmSync(scratch, { recursive: true, force: true });
}

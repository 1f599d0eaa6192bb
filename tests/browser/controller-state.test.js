// The page's states in Chromium: empty, loading and shown, moved between by
// loads that succeed or fail, by "Clear history" and by the help view, with
// the toolbar's buttons as the only guard, a Mac load running alongside a
// folder load, and loads of bad input that must end with a clear word.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import {
  INTRO, NO_FILES, READING_FOLDER, READING_MAC,
  chooseFolder, dayLog, emptyLog, emptyText, holdReads, loadEnded, loadMac, readDashboard,
  readToolbar, releaseReads, setMacReply, settleMac, tempFolders,
  useController,
} from './fixtures/controller-page.js';
import { logText, seededRandom } from '../js/fixtures/analytics-log.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

/** @param {number} day */
const date = (day) => `2026-03-${String(day).padStart(2, '0')} 09:00:00.00 +0000`;

/** @param {number} day */
const macDay = (day) => dayLog({
  flavour: 'Mac', osVersion: 'macOS 15.3 (24D60)', date: `2026-12-0${day} 19:30:00.00 +0100`,
  health: 91, raw: 4380, nominal: 4410, qmax: 4600, cycles: 186 + day,
});

const PHONE_WEEK = {
  'Analytics-1.ips': dayLog({ date: date(1), health: 96, raw: 3300, nominal: 3280, qmax: 3400, cycles: 200 }),
  'Analytics-2.ips': dayLog({ date: date(2), health: 95, raw: 3290, nominal: 3270, qmax: 3390, cycles: 201 }),
  'Analytics-3.ips': dayLog({ date: date(3), health: 95, raw: 3280, nominal: 3260, qmax: 3380, cycles: 202 }),
};

/**
 * What tells the states apart.
 * @param {import('playwright-core').Page} page
 */
async function stateOf(page) {
  const dashboard = await readDashboard(page);
  const toolbar = await readToolbar(page);
  return {
    dashboard: dashboard.dashboard,
    clear: toolbar.clear,
    status: dashboard.statusShown ? dashboard.status : null,
    device: dashboard.dashboard ? dashboard.device : null,
    dates: dashboard.options.length,
  };
}

/**
 * Whether each canvas holds a painting of its laid-out size.
 * @param {import('playwright-core').Page} page
 */
function canvasesPainted(page) {
  return page.$$eval('canvas', (canvases) => canvases.map((canvas) => {
    const { width } = canvas.getBoundingClientRect();
    return width > 0 && /** @type {HTMLCanvasElement} */ (canvas).width === Math.round(width);
  }));
}

const EMPTY = { dashboard: false, clear: { shown: false, enabled: true }, status: INTRO, device: null, dates: 0 };
const SHOWN_PHONE = { dashboard: true, clear: { shown: true, enabled: true }, status: null, device: 'iPhone', dates: 3 };

test('each load outcome, from the empty page and from a shown dashboard', async (t) => {
  /**
   * @typedef {object} Outcome
   * @property {string} name
   * @property {(page: import('playwright-core').Page) => Promise<void>} run
   * @property {string} reading the status while it runs, or null when nothing runs
   * @property {{ device: string, dates: number } | null} shows the history it shows, or null to keep what was
   * @property {string | null} status its status text at the end, null when hidden
   */
  /** @type {Outcome[]} */
  const outcomes = [
    {
      name: 'a Mac load with logs',
      run: async (page) => { await setMacReply(page, { texts: [macDay(1), macDay(2)] }); await loadMac(page); },
      reading: READING_MAC, shows: { device: 'Mac', dates: 2 }, status: null,
    },
    {
      name: 'a Mac load that fails',
      run: async (page) => { await setMacReply(page, { reject: 'No logs here.' }); await loadMac(page); },
      reading: READING_MAC, shows: null, status: 'No logs here.',
    },
    {
      name: 'a Mac load of nothing',
      run: async (page) => { await setMacReply(page, { texts: [] }); await loadMac(page); },
      reading: READING_MAC, shows: null, status: null,
    },
    {
      name: 'a folder load with logs',
      run: async (page) => chooseFolder(page, await folders.make({ 'Analytics-1.ips': dayLog({ date: date(20), health: 90, headerExtra: { deviceModel: 'iPad13,1' } }), 'Analytics-2.ips': emptyLog() })),
      reading: READING_FOLDER, shows: { device: 'iPad13,1', dates: 1 }, status: emptyText(1),
    },
    {
      name: 'a folder load of empty logs',
      run: async (page) => chooseFolder(page, await folders.make({ 'Analytics-1.ips': emptyLog() })),
      reading: READING_FOLDER, shows: null, status: emptyText(1),
    },
    {
      name: 'a folder without analytics files',
      run: async (page) => chooseFolder(page, await folders.make({ 'readme.txt': 'hello' })),
      reading: '', shows: null, status: NO_FILES,
    },
  ];
  for (const from of ['empty', 'shown']) {
    for (const { name, run, reading, shows, status } of outcomes) {
      await t.test(`${name}, from the ${from} page`, async () => {
        await session.restart({ arm64: true });
        const { page, errors } = session;
        if (from === 'shown') await chooseFolder(page, await folders.make(PHONE_WEEK));
        const before = await stateOf(page);
        assert.deepEqual(before, from === 'empty' ? EMPTY : SHOWN_PHONE);
        const count = (await page.evaluate(() => window.__test.statuses)).length;
        await run(page);
        const seen = (await page.evaluate(() => window.__test.statuses)).slice(count);
        if (reading !== '') {
          // While it runs: the dashboard as before, "Clear history" as before but disabled.
          assert.equal(seen[0].text, reading);
          assert.equal(seen[0].clear, true);
        } else {
          assert.equal(seen.length, 1);
        }
        const after = await stateOf(page);
        assert.deepEqual(after, {
          dashboard: shows !== null || before.dashboard,
          clear: { shown: shows !== null || before.clear.shown, enabled: true },
          status,
          device: shows?.device ?? before.device,
          dates: shows?.dates ?? before.dates,
        });
        assert.deepEqual(errors, []);
      });
    }
  }
});

test('while a load runs, the history on show stays usable and whole', async (t) => {
  await session.restart({ arm64: true });
  const { page } = session;
  await chooseFolder(page, await folders.make(PHONE_WEEK));
  /** @param {number} index */
  const pick = async (index) => {
    await page.selectOption('#chart-date', { index });
    const dashboard = await readDashboard(page);
    assert.equal(dashboard.selected, index);
    assert.equal(dashboard.logDate, `Log date \u00b7 ${date(index + 1)}`);
  };
  await t.test('during a Mac load', async () => {
    await setMacReply(page, { defer: true });
    await page.click('#load-mac-logs');
    assert.deepEqual(await stateOf(page), { ...SHOWN_PHONE, clear: { shown: true, enabled: false }, status: READING_MAC });
    assert.deepEqual(await readToolbar(page).then((toolbar) => [toolbar.loadMac.enabled, toolbar.openFolder.enabled]), [false, false]);
    await pick(0);
    await page.click('#metrics > button:text-is("Cycles")');
    assert.equal((await readDashboard(page)).lineLabel, 'Cycles by log date (cycles)');
    await settleMac(page, { texts: [macDay(1)] });
    await loadEnded(page);
    assert.equal((await readDashboard(page)).device, 'Mac');
  });
  await t.test('during a folder load', async () => {
    await holdReads(page);
    await page.setInputFiles('#folder', await folders.make(PHONE_WEEK));
    assert.deepEqual(await stateOf(page), { dashboard: true, clear: { shown: true, enabled: false }, status: READING_FOLDER, device: 'Mac', dates: 1 });
    await page.click('#metrics > button:text-is("Health")');
    assert.equal((await readDashboard(page)).lineLabel, 'Health by log date (%)');
    await releaseReads(page);
    await loadEnded(page);
    assert.deepEqual(await stateOf(page), SHOWN_PHONE);
    await pick(1);
  });
});

test('"Clear history" returns to the start and puts the focus on "Open folder"', async (t) => {
  for (const arm64 of [true, false]) {
    for (const how of ['click', 'keyboard']) {
      await t.test(`${how}, with "Load Mac logs" ${arm64 ? 'shown' : 'hidden'}`, async () => {
        await session.restart({ arm64 });
        const { page } = session;
        // A load that leaves a count in the status line.
        await chooseFolder(page, await folders.make({ ...PHONE_WEEK, 'Analytics-4.ips': emptyLog() }));
        assert.equal((await stateOf(page)).status, emptyText(1));
        if (how === 'click') {
          await page.click('#clear');
        } else {
          await page.focus('#clear');
          await page.keyboard.press('Enter');
        }
        assert.deepEqual(await stateOf(page), { ...EMPTY, dates: 3 });
        assert.equal(await page.evaluate(() => document.activeElement?.id), 'open-folder');
        const toolbar = await readToolbar(page);
        assert.equal(toolbar.loadMac.shown, arm64);
        // The next load fills the page again.
        await chooseFolder(page, await folders.make(PHONE_WEEK));
        assert.deepEqual(await stateOf(page), SHOWN_PHONE);
        assert.deepEqual(await canvasesPainted(page), [true, true]);
      });
    }
  }
});

test('the help view takes the place of the app view and locks the two load buttons', async (t) => {
  for (const from of ['empty', 'shown']) {
    await t.test(`from the ${from} page`, async () => {
      await session.restart({ arm64: true });
      const { page } = session;
      if (from === 'shown') await chooseFolder(page, await folders.make(PHONE_WEEK));
      const before = await readToolbar(page);
      await page.click('#open-help');
      assert.deepEqual(await readToolbar(page), {
        ...before,
        help: 'Back',
        loadMac: { shown: true, enabled: false },
        openFolder: { shown: true, enabled: false },
        appView: false,
        helpView: true,
      });
      await page.click('#open-help');
      assert.deepEqual(await readToolbar(page), before);
      assert.equal(before.clear.enabled, true);
    });
  }
  await t.test('leaving it repaints the charts, which could not be painted while it was open', async () => {
    const { page } = session;
    await page.click('#open-help');
    // A new size while the charts have none: nothing can be painted.
    await page.setViewportSize({ width: 500, height: 680 });
    await page.click('#open-help');
    await page.waitForFunction(() => Array.from(document.querySelectorAll('canvas')).every((canvas) => canvas.width === Math.round(canvas.getBoundingClientRect().width)));
    assert.deepEqual(await canvasesPainted(page), [true, true]);
  });
});

test('the help view during a Mac load: the buttons stay locked until both are over', async () => {
  await session.restart({ arm64: true, mac: { defer: true } });
  const { page, errors } = session;
  await page.click('#load-mac-logs');
  await page.click('#open-help');
  await page.click('#open-help');
  // Back from help, but the load still runs.
  let toolbar = await readToolbar(page);
  assert.deepEqual([toolbar.help, toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.clear.enabled], ['Help', false, false, false]);
  await page.click('#open-help');
  await settleMac(page, { texts: [macDay(1), macDay(2), macDay(3)] });
  await loadEnded(page);
  // The load ended behind the help view: its history is there, unpainted.
  toolbar = await readToolbar(page);
  assert.deepEqual([toolbar.help, toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.clear], ['Back', false, false, { shown: true, enabled: true }]);
  const dashboard = await readDashboard(page);
  assert.equal(dashboard.dashboard, true);
  assert.equal(dashboard.options.length, 3);
  assert.deepEqual(await page.$$eval('canvas', (canvases) => canvases.map((canvas) => /** @type {HTMLCanvasElement} */ (canvas).width)), [300, 300]);
  await page.click('#open-help');
  toolbar = await readToolbar(page);
  assert.deepEqual([toolbar.help, toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.appView], ['Help', true, true, true]);
  assert.deepEqual(await canvasesPainted(page), [true, true]);
  assert.deepEqual(errors, []);
});

test('the help view during a folder load', async (t) => {
  for (const closed of [false, true]) {
    await t.test(closed ? 'opened and closed again before the load ends' : 'open when the load ends', async () => {
      await session.restart({ arm64: true });
      const { page } = session;
      await holdReads(page);
      await page.setInputFiles('#folder', await folders.make(PHONE_WEEK));
      /** @returns {Promise<[string, boolean, boolean, boolean]>} */
      const buttons = async () => {
        const toolbar = await readToolbar(page);
        return [toolbar.help, toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.clear.enabled];
      };
      assert.deepEqual(await buttons(), ['Help', true, false, false]);
      await page.click('#open-help');
      assert.deepEqual(await buttons(), ['Back', false, false, false]);
      if (closed) {
        // Back while the folder is still read: both load buttons stay locked.
        await page.click('#open-help');
        assert.deepEqual(await buttons(), ['Help', false, false, false]);
      }
      await releaseReads(page);
      await loadEnded(page);
      if (closed) {
        // The load is over and no help view is in the way: both are free again.
        assert.deepEqual(await buttons(), ['Help', true, true, true]);
      } else {
        assert.deepEqual(await buttons(), ['Back', false, false, true]);
        await page.click('#open-help');
        assert.deepEqual(await buttons(), ['Help', true, true, true]);
      }
      assert.deepEqual(await stateOf(page), SHOWN_PHONE);
      assert.deepEqual(await canvasesPainted(page), [true, true]);
    });
  }
});

test('a Mac load started during a folder load runs alongside it; the last to end is shown', async (t) => {
  /** @returns {Promise<[boolean, boolean, boolean]>} */
  const buttons = async () => {
    const toolbar = await readToolbar(session.page);
    return [toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.clear.enabled];
  };
  /** @returns {Promise<string[]>} */
  const texts = () => session.page.evaluate(() => window.__test.statuses.map((/** @type {{ text: string }} */ status) => status.text));
  const start = async () => {
    await session.restart({ arm64: true, mac: { defer: true } });
    const { page } = session;
    await holdReads(page);
    await page.setInputFiles('#folder', await folders.make({ ...PHONE_WEEK, 'Analytics-4.ips': emptyLog() }));
    assert.deepEqual(await buttons(), [true, false, false]);
    await page.click('#load-mac-logs');
    assert.equal((await readDashboard(page)).status, READING_MAC);
    assert.deepEqual(await buttons(), [false, false, false]);
  };
  const macHistory = { dashboard: true, clear: { shown: true, enabled: true }, status: emptyText(2), device: 'Mac', dates: 2 };

  await t.test('the Mac load ends first', async () => {
    await start();
    const { page, errors } = session;
    // Its history and its status; its end frees "Open folder" although the
    // folder is still being read.
    await settleMac(page, { texts: [macDay(1), macDay(2), emptyLog(), emptyLog()] });
    await loadEnded(page);
    assert.deepEqual(await stateOf(page), macHistory);
    assert.deepEqual(await buttons(), [true, true, true]);
    // Every file of the folder is still being read.
    assert.equal(await page.evaluate(() => window.__test.openReads), 4);
    // Then the folder load ends and has the last word.
    await releaseReads(page);
    await page.waitForFunction((text) => document.getElementById('status')?.textContent === text, emptyText(1));
    assert.deepEqual(await stateOf(page), { ...SHOWN_PHONE, status: emptyText(1) });
    assert.deepEqual(await buttons(), [true, true, true]);
    assert.deepEqual(await texts(), [READING_FOLDER, READING_MAC, emptyText(2), emptyText(1)]);
    assert.deepEqual(errors, []);
  });

  await t.test('the folder load ends first', async () => {
    await start();
    const { page, errors } = session;
    await releaseReads(page);
    await page.waitForFunction((text) => document.getElementById('status')?.textContent === text, emptyText(1));
    assert.deepEqual(await stateOf(page), { ...SHOWN_PHONE, status: emptyText(1) });
    // The folder load frees its own buttons; the Mac's stays with the Mac load.
    assert.deepEqual(await buttons(), [false, true, true]);
    await settleMac(page, { texts: [macDay(1), macDay(2), emptyLog(), emptyLog()] });
    await page.waitForFunction((text) => document.getElementById('status')?.textContent === text, emptyText(2));
    assert.deepEqual(await stateOf(page), macHistory);
    assert.deepEqual(await buttons(), [true, true, true]);
    assert.deepEqual(await texts(), [READING_FOLDER, READING_MAC, emptyText(1), emptyText(2)]);
    assert.deepEqual(errors, []);
  });
});

test('bad input ends with the buttons free and a status the user understands', async (t) => {
  const random = seededRandom(42);
  /** @param {number} length */
  const noise = (length) => Uint8Array.from({ length }, () => Math.floor(random() * 256));

  /** @type {Array<{ name: string, files: () => Record<string, string | Uint8Array>, status: string | null, dates: number }>} */
  const cases = [
    {
      name: 'hundreds of files',
      files: () => {
        /** @type {Record<string, string>} */
        const files = {};
        for (let index = 0; index < 240; index += 1) {
          const day = new Date(Date.UTC(2025, 0, 1 + index, 9)).toISOString().replace('T', ' ').slice(0, 19);
          files[`Analytics-${String(index).padStart(3, '0')}.ips.ca.synced`] = dayLog({ date: `${day}.00 +0000`, health: 100 - index / 20, cycles: index });
        }
        for (let index = 0; index < 60; index += 1) files[`Analytics-x${index}.log`] = emptyLog();
        return files;
      },
      status: emptyText(60),
      dates: 240,
    },
    {
      name: 'files that are not text',
      files: () => ({
        'Analytics-1.ips': noise(4096),
        'Analytics-2.ips': Uint8Array.from([0, 0, 0, 0xff, 0xfe, 0x7b, 0x0a]),
        'Analytics-3.ips': noise(200000),
        'Analytics-4.ips': dayLog({ date: date(4), health: 94 }),
      }),
      status: emptyText(3),
      dates: 1,
    },
    {
      name: 'a log of 50 MB',
      files: () => {
        const text = logText({ timestamp: date(9), events: 280000, battery: [{ MaximumCapacityPercent: 93, CycleCount: 400 }] });
        assert.ok(text.length > 50e6, `${text.length} characters`);
        return { 'Analytics-big.ips': text };
      },
      status: null,
      dates: 1,
    },
    {
      name: 'a log whose battery records hold no main reading',
      files: () => ({ 'Analytics-1.ips': dayLog({ date: date(1), more: { DailyMinSoc: 20, DailyMaxSoc: 90, DesignCapacity: 3279 } }) }),
      status: emptyText(1),
      dates: 0,
    },
  ];
  for (const { name, files, status, dates } of cases) {
    await t.test(name, async () => {
      await session.restart();
      const { page, errors } = session;
      const folder = await folders.make(files());
      await page.setInputFiles('#folder', folder);
      await page.waitForFunction(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled, null, { timeout: 60000 });
      const state = await stateOf(page);
      assert.equal(state.status, status);
      assert.equal(state.dates, dates);
      assert.equal(state.dashboard, dates > 0);
      const toolbar = await readToolbar(page);
      assert.deepEqual([toolbar.openFolder.enabled, toolbar.clear.enabled], [true, true]);
      assert.deepEqual(errors, []);
    });
  }
});

// Loading logs in Chromium, end to end: the platform question at start, the
// Mac load through a stand-in host bridge, and folder loads through the
// page's real folder picker with real folders on disk. Each load is checked
// by the status lines the user saw, in order, with the toolbar as it was then.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { useHarness } from './harness.js';
import {
  INTRO, NO_FILES, READING_FOLDER, READING_MAC,
  afterTasks, chooseFolder, dayLog, emptyLog, emptyText, loadEnded, loadMac, readDashboard, readToolbar,
  setMacReply, tempFolders, unreadableText,
  useController,
} from './fixtures/controller-page.js';
import { readAhead } from '../../frontend/main.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

const HOST_ERROR = 'No Apple Analytics logs found in /Library/Logs/DiagnosticReports. '
  + 'Make sure Share Mac Analytics is enabled in System Settings.';

/** @param {number} day @param {number} health */
const macDay = (day, health) => dayLog({
  flavour: 'Mac',
  date: `2026-12-0${day} 19:30:00.00 +0100`,
  osVersion: 'macOS 15.3 (24D60)',
  health, raw: 4380 - day, nominal: 4410 - day, qmax: 4600 - day, cycles: 186 + day,
  more: { DesignCapacity: 4790, DailyMinSoc: 40, DailyMaxSoc: 80 },
});

/** @param {number} day @param {number} health */
const phoneDay = (day, health) => dayLog({
  date: `2026-03-0${day} 09:00:00.00 +0000`,
  health, raw: 3300, nominal: 3280, qmax: 3400, cycles: 200 + day,
});

/** @param {number} day */
const phoneDate = (day) => `2026-03-0${day} 09:00:00.00 +0000`;

/**
 * The statuses recorded in the page since it opened.
 * @param {import('playwright-core').Page} page
 * @returns {Promise<Array<{ text: string, hidden: boolean, openFolder: boolean, loadMac: boolean, clear: boolean }>>}
 */
const statuses = (page) => page.evaluate(() => window.__test.statuses);

/**
 * Reads the dashboard at a load's end and checks what the user sees first:
 * the status line, shown when it has something to say, and the dashboard
 * and "Clear history" shown exactly when the load gave dates.
 * @param {import('playwright-core').Page} page
 * @param {string} status
 * @param {boolean} dated
 */
async function loadEnd(page, status, dated) {
  const dashboard = await readDashboard(page);
  assert.equal(dashboard.status, status);
  assert.equal(dashboard.statusShown, status !== '');
  assert.equal(dashboard.dashboard, dated);
  assert.equal(dashboard.clear, dated);
  return dashboard;
}

test('at start the page asks the host once and shows "Load Mac logs" only on a true answer', async (t) => {
  /** @type {Array<{ name: string, setup: import('./fixtures/controller-page.js').PageSetup, shown: boolean }>} */
  const cases = [
    { name: 'true', setup: { arm64: true }, shown: true },
    { name: 'false', setup: { arm64: false }, shown: false },
    { name: 'the text "true"', setup: { arm64: 'true' }, shown: false },
    { name: 'the number 1', setup: { arm64: 1 }, shown: false },
    { name: 'null', setup: { arm64: null }, shown: false },
    { name: 'a failure', setup: { arm64: 'reject' }, shown: false },
    { name: 'true over the global bridge', setup: { arm64: true, bridge: 'global' }, shown: true },
    { name: 'no bridge at all', setup: { bridge: 'none' }, shown: false },
  ];
  for (const { name, setup, shown } of cases) {
    await t.test(name, async () => {
      await session.restart(setup);
      const { page, errors } = session;
      const calls = await page.evaluate(() => window.__test.calls);
      assert.deepEqual(calls, setup.bridge === 'none' ? [] : ['is_arm64_macos']);
      const toolbar = await readToolbar(page);
      assert.equal(toolbar.loadMac.shown, shown);
      assert.deepEqual(toolbar.openFolder, { shown: true, enabled: true });
      assert.equal(toolbar.clear.shown, false);
      const dashboard = await readDashboard(page);
      // A failed or missing answer shows nothing at all.
      assert.equal(dashboard.status, INTRO);
      assert.equal(dashboard.statusShown, true);
      assert.equal(dashboard.dashboard, false);
      // The metric buttons exist from the start, none pressed yet.
      assert.deepEqual(dashboard.tabs, [['Health', null], ['Cycles', null]]);
      assert.deepEqual(await page.$$eval('#metrics > button', (buttons) => buttons.map((b) => /** @type {HTMLButtonElement} */ (b).type)), ['button', 'button']);
      assert.deepEqual(errors, []);
    });
  }
});

test('a Mac load shows the reading text with the toolbar locked, then its outcome', async (t) => {
  const good = [macDay(1, 91), macDay(2, 91), macDay(3, 90)];
  /** @type {Array<{ name: string, reply: import('./fixtures/controller-page.js').MacReply, status: string, dates: string[] | null }>} */
  const cases = [
    { name: 'every log has readings', reply: { texts: good }, status: '', dates: ['2026-12-01', '2026-12-02', '2026-12-03'] },
    {
      name: 'some logs without readings',
      reply: { texts: [good[0], emptyLog(), 'These are not the logs you are looking for.', good[2]] },
      status: emptyText(2),
      dates: ['2026-12-01', '2026-12-03'],
    },
    { name: 'an empty list', reply: { texts: [] }, status: '', dates: null },
    { name: 'only logs without readings', reply: { texts: [emptyLog(), emptyLog()] }, status: emptyText(2), dates: null },
    { name: 'the host\u2019s error text', reply: { reject: HOST_ERROR }, status: HOST_ERROR, dates: null },
    { name: 'an error text that looks like markup', reply: { reject: '<b>Denied</b> & <i>gone</i>' }, status: '<b>Denied</b> & <i>gone</i>', dates: null },
    { name: 'an Error with a message', reply: { error: 'The bridge closed.' }, status: 'The bridge closed.', dates: null },
    { name: 'an Error without a message', reply: { error: '' }, status: 'Could not read Mac analytics logs.', dates: null },
    { name: 'a failure without any reason', reply: { reject: null }, status: 'Could not read Mac analytics logs.', dates: null },
    { name: 'a reply that is no list', reply: { value: { texts: good } }, status: 'Could not read Mac analytics logs.', dates: null },
  ];
  for (const { name, reply, status, dates } of cases) {
    await t.test(name, async () => {
      await session.restart({ arm64: true, mac: reply });
      const { page, errors } = session;
      await loadMac(page);
      const seen = await statuses(page);
      // First the reading text, with all three buttons locked.
      assert.deepEqual(seen[0], { text: READING_MAC, hidden: false, openFolder: true, loadMac: true, clear: true });
      const dashboard = await loadEnd(page, status, dates !== null);
      if (dates !== null) {
        assert.deepEqual(dashboard.options.map(([text]) => text.slice(0, 10)), dates);
        assert.equal(dashboard.selected, dates.length - 1);
        assert.equal(dashboard.device, 'Mac');
      }
      // The markup-like error is text: it adds no element.
      assert.equal(await page.$$eval('#status *', (found) => found.length), 0);
      const toolbar = await readToolbar(page);
      assert.deepEqual([toolbar.loadMac.enabled, toolbar.openFolder.enabled, toolbar.clear.enabled], [true, true, true]);
      assert.deepEqual(errors, []);
    });
  }
});

test('a failed Mac load leaves the dashboard on show as it was', async () => {
  await session.restart({ arm64: true, mac: { texts: [macDay(1, 91), macDay(2, 90)] } });
  const { page } = session;
  await loadMac(page);
  const before = await readDashboard(page);
  for (const reply of [{ reject: HOST_ERROR }, { texts: [emptyLog()] }, { texts: [] }]) {
    await setMacReply(page, reply);
    await loadMac(page);
    const after = await readDashboard(page);
    const expected = 'reject' in reply ? HOST_ERROR : reply.texts.length > 0 ? emptyText(1) : '';
    assert.deepEqual({ ...after, status: before.status, statusShown: before.statusShown }, before, JSON.stringify(reply));
    assert.equal(after.status, expected);
    assert.equal(after.statusShown, expected !== '');
  }
});

test('a folder keeps only the analytics files lying directly in it', async (t) => {
  const good = (/** @type {number} */ day) => phoneDay(day, 95);
  /** @type {Array<{ name: string, files: Record<string, string>, status: string, days: number[] | null }>} */
  const cases = [
    {
      name: 'names in any letter case, sub-folders and other names mixed',
      files: {
        'analytics-1.TXT': good(1),
        'x.IPS': good(2),
        'y.ips.ca.synced': good(3),
        'Daily.LOG': good(4),
        'mac.Core_Analytics': good(5),
        'y.synced': good(6),
        'Analytics_1.txt': good(7),
        'sub/Analytics-2026-03-08.ips': good(8),
        'sub/deeper/z.ips': good(9),
      },
      status: '',
      days: [1, 2, 3, 4, 5],
    },
    { name: 'only files in sub-folders', files: { 'a/Analytics-1.ips': good(1), 'b/x.log': good(2) }, status: NO_FILES, days: null },
    { name: 'only other names', files: { 'y.synced': good(1), 'Analytics_1.txt': good(2), 'notes.txt': 'hello' }, status: NO_FILES, days: null },
    { name: 'two empty logs beside good ones', files: { 'Analytics-1.ips': good(1), 'Analytics-2.ips': emptyLog(), 'Analytics-3.ips': emptyLog(), 'Analytics-4.ips': good(4) }, status: emptyText(2), days: [1, 4] },
    { name: 'only an empty log', files: { 'Analytics-1.ips': emptyLog() }, status: emptyText(1), days: null },
    { name: 'an analytics name holding prose', files: { 'Analytics-notes.log': 'Remember to export the logs on Friday.\n' }, status: emptyText(1), days: null },
  ];
  for (const { name, files, status, days } of cases) {
    await t.test(name, async () => {
      const folder = await folders.make(files);
      await session.restart();
      const { page, errors } = session;
      await chooseFolder(page, folder);
      const seen = await statuses(page);
      if (status === NO_FILES) {
        // Nothing is read and nothing is locked: the one sentence is all.
        assert.deepEqual(seen, [{ text: NO_FILES, hidden: false, openFolder: false, loadMac: false, clear: false }]);
        assert.equal(await page.evaluate(() => window.__test.reads), 0);
      } else {
        assert.deepEqual(seen[0], { text: READING_FOLDER, hidden: false, openFolder: true, loadMac: false, clear: true });
      }
      const dashboard = await loadEnd(page, status, days !== null);
      if (days !== null) assert.deepEqual(dashboard.options.map(([text]) => text), days.map(phoneDate));
      // The picker is emptied, so the same folder can be chosen again.
      assert.deepEqual(await page.$eval('#folder', (input) => [/** @type {HTMLInputElement} */ (input).value, /** @type {HTMLInputElement} */ (input).files?.length]), ['', 0]);
      const toolbar = await readToolbar(page);
      assert.deepEqual([toolbar.openFolder.enabled, toolbar.clear.enabled], [true, true]);
      assert.deepEqual(errors, []);
    });
  }
});

test('files that cannot be read are counted, and the rest is still read', async (t) => {
  /** @type {Array<{ name: string, unreadable: number, empty: number, good: number, status: string }>} */
  const cases = [
    { name: 'one unreadable file and two empty logs', unreadable: 1, empty: 2, good: 2, status: `${unreadableText(1)} ${emptyText(2)}` },
    { name: 'two unreadable files', unreadable: 2, empty: 0, good: 1, status: unreadableText(2) },
    { name: 'nothing readable at all', unreadable: 1, empty: 0, good: 0, status: unreadableText(1) },
  ];
  for (const { name, unreadable, empty, good, status } of cases) {
    await t.test(name, async () => {
      /** @type {Record<string, string>} */
      const files = {};
      // The unreadable files come first in name order, so reading goes on after them.
      for (let index = 0; index < unreadable; index += 1) files[`Analytics-0${index}.ips`] = phoneDay(9, 80);
      for (let index = 0; index < empty; index += 1) files[`Analytics-1${index}.ips`] = emptyLog();
      for (let index = 0; index < good; index += 1) files[`Analytics-2${index}.ips`] = phoneDay(index + 1, 95);
      const folder = await folders.make(files);
      await session.restart();
      const { page, errors } = session;
      // The user picks the folder; before the page gets to read them, the
      // first files vanish from the disk.
      await page.evaluate(() => { window.__test.holdChange = true; });
      await page.setInputFiles('#folder', folder);
      assert.equal(await page.evaluate(() => window.__test.heldChanges), 1);
      for (let index = 0; index < unreadable; index += 1) await rm(path.join(folder, `Analytics-0${index}.ips`));
      await page.evaluate(() => {
        window.__test.holdChange = false;
        document.getElementById('folder')?.dispatchEvent(new Event('change', { bubbles: true }));
      });
      await loadEnded(page);
      const dashboard = await readDashboard(page);
      assert.equal(dashboard.status, status);
      assert.equal(dashboard.statusShown, true);
      assert.equal(dashboard.dashboard, good > 0);
      if (good > 0) assert.equal(dashboard.options.length, good);
      assert.equal(await page.evaluate(() => window.__test.reads), unreadable + empty + good);
      assert.deepEqual(errors, []);
    });
  }
});

test('files are read several at a time and taken in the picker\u2019s order', async () => {
  // Undated logs keep the order in which they were read, and the last one
  // read is the one the summary shows.
  /** @type {Record<string, string>} */
  const files = {};
  for (const model of ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo']) {
    files[`Analytics-${model}.ips`] = dayLog({ date: null, health: 90, headerExtra: { deviceModel: `Model ${model}` } });
  }
  const folder = await folders.make(files);
  await session.restart();
  const { page } = session;
  await chooseFolder(page, folder);
  const [order] = await page.evaluate(() => window.__test.choices);
  assert.equal(order.length, 5);
  const last = /** @type {string} */ (order.at(-1)).replace(/^logs\/Analytics-|\.ips$/g, '');
  const dashboard = await readDashboard(page);
  assert.equal(dashboard.device, `Model ${last}`);
  // Five small files fit the window of reads: all are read at once.
  assert.equal(await page.evaluate(() => window.__test.maxOpenReads), Math.min(5, readAhead.files));
  assert.equal(await page.evaluate(() => window.__test.reads), 5);
});

test('choosing the same folder twice reads it twice', async () => {
  const folder = await folders.make({ 'Analytics-1.ips': phoneDay(1, 96), 'Analytics-2.ips': phoneDay(2, 95), 'Analytics-3.ips': emptyLog() });
  await session.restart();
  const { page } = session;
  await chooseFolder(page, folder);
  // Look at an older date before choosing again.
  await page.selectOption('#chart-date', { index: 0 });
  assert.equal((await readDashboard(page)).selected, 0);
  await chooseFolder(page, folder);
  const seen = (await statuses(page)).map((status) => status.text);
  assert.deepEqual(seen, [READING_FOLDER, emptyText(1), READING_FOLDER, emptyText(1)]);
  assert.equal(await page.evaluate(() => window.__test.reads), 6);
  // The new load selects the newest date again.
  assert.equal((await readDashboard(page)).selected, 1);
});

test('a folder without analytics files leaves a shown dashboard as it was', async () => {
  await session.restart({ arm64: true });
  const { page } = session;
  await chooseFolder(page, await folders.make({ 'Analytics-1.ips': phoneDay(1, 96), 'Analytics-2.ips': phoneDay(2, 95) }));
  const before = await readDashboard(page);
  await chooseFolder(page, await folders.make({ 'photo.jpg': 'not a log', 'sub/Analytics-3.ips': phoneDay(3, 94) }));
  const after = await readDashboard(page);
  assert.deepEqual({ ...after, status: '', statusShown: false }, before);
  assert.equal(after.status, NO_FILES);
  assert.equal(after.statusShown, true);
  assert.deepEqual(await readToolbar(page), {
    help: 'Help',
    loadMac: { shown: true, enabled: true },
    openFolder: { shown: true, enabled: true },
    clear: { shown: true, enabled: true },
    appView: true,
    helpView: false,
  });
});

test('during a folder load "Load Mac logs" keeps its state', async () => {
  await session.restart({ arm64: true });
  const { page } = session;
  await chooseFolder(page, await folders.make({ 'Analytics-1.ips': phoneDay(1, 96) }));
  const [reading] = await statuses(page);
  assert.deepEqual(reading, { text: READING_FOLDER, hidden: false, openFolder: true, loadMac: false, clear: true });
});

test('a dismissed folder picker changes nothing; a choice of no files says there are none', async () => {
  // What the desktop hosts report when the engine cannot: a dismissed dialog
  // is a `cancel`, a folder with nothing in it a `change` without files.
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folders.make({ 'Analytics-1.ips': phoneDay(1, 96) }));
  const before = await readDashboard(page);
  const report = (/** @type {'cancel' | 'change'} */ kind) => page.evaluate((name) => {
    const input = /** @type {HTMLInputElement} */ (document.getElementById('folder'));
    input.value = '';
    input.dispatchEvent(new Event(name, { bubbles: true }));
  }, kind);
  await report('cancel');
  await afterTasks(page);
  assert.deepEqual(await readDashboard(page), before);
  await report('change');
  await afterTasks(page);
  assert.deepEqual(await readDashboard(page), { ...before, status: NO_FILES, statusShown: true });
  assert.equal(await page.evaluate(() => window.__test.reads), 1);
});

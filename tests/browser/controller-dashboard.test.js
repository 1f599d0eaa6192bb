// The dashboard a load fills in Chromium, read as the user sees it: device
// heading, summary, reference note, device-ID warning, the insight and
// average rows with their tooltips, and the chart legends, all word for word.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import {
  NO_CHART, SAMPLES,
  chooseFolder, dayLog, loadMac, readDashboard, tempFolders,
  useController,
} from './fixtures/controller-page.js';
import {
  ALL_TOOLTIPS, AVERAGES, BY_DATE, SAMPLE_DASHBOARDS, WEEK, assertUsbCopyDashboard, date, usbCopyAnalyticsFiles,
} from './fixtures/dashboard-expectations.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

test('each date of a folder shows its summary, insights and legends; the averages cover all dates', async (t) => {
  await session.restart();
  const { page, errors } = session;
  await chooseFolder(page, await folders.make(WEEK));
  const order = [2, 0, 1, 2];
  for (const [step, index] of order.entries()) {
    await t.test(`date ${index + 1}${step === 0 ? ' (selected after the load)' : ''}`, async () => {
      if (step > 0) await page.selectOption('#chart-date', { index });
      const dashboard = await readDashboard(page);
      const expected = BY_DATE[index];
      assert.equal(dashboard.selected, index);
      assert.equal(dashboard.device, 'iPhone');
      assert.equal(dashboard.inference, true);
      assert.equal(dashboard.inferenceTooltip, expected.inference);
      assert.equal(dashboard.osVersion, 'OS version \u00b7 iPhone OS 17.7 (21H16)');
      assert.equal(dashboard.logDate, `Log date \u00b7 ${date(index + 1)}`);
      assert.deepEqual(dashboard.readings, expected.readings);
      assert.equal(dashboard.reference, expected.reference);
      assert.deepEqual(dashboard.insights, expected.insights);
      assert.deepEqual(dashboard.averages, AVERAGES);
      assert.deepEqual(dashboard.legend, expected.legend);
      assert.deepEqual(dashboard.capacityLegend, expected.capacityLegend);
      assert.deepEqual(dashboard.options, [1, 2, 3].map((day) => [date(day), String(Date.UTC(2026, 2, day, 9))]));
      assert.equal(dashboard.idWarning, null);
      assert.equal(dashboard.gapAlert, false);
      assert.equal(dashboard.statusShown, false);
    });
  }
  assert.deepEqual(errors, []);
});

test('every keyed row has its tooltip, shown while the row has focus; legend rows have none', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folders.make(WEEK));
  const keys = await page.$$eval('[data-metric]', (rows) => rows.map((found) => /** @type {HTMLElement} */ (found).dataset.metric));
  // The newest date of the week puts every key on the page once.
  assert.deepEqual([...keys].sort(), Object.keys(ALL_TOOLTIPS).sort());
  for (const key of keys) {
    const selector = `[data-metric="${key}"]`;
    const hidden = await page.$eval(`${selector} > .card-tooltip`, (tip) => getComputedStyle(tip).visibility);
    await page.focus(selector);
    const focused = await page.$eval(`${selector} > .card-tooltip`, (tip) => [getComputedStyle(tip).visibility, tip.textContent]);
    assert.deepEqual([hidden, ...focused], ['hidden', 'visible', ALL_TOOLTIPS[/** @type {string} */ (key)]], key);
  }
  const legendRows = await page.$$eval('#legend > div, #capacity-legend > div', (rows) => rows.map((found) => [
    found.hasAttribute('data-metric'), found.hasAttribute('tabindex'), found.querySelector('[role="tooltip"]') !== null,
  ]));
  assert.deepEqual(legendRows, [[false, false, false], [false, false, false], [false, false, false], [false, false, false]]);
});

test('the device-ID warning counts the different device IDs of a load', async (t) => {
  const id = (/** @type {string} */ digit) => digit.repeat(40);
  /** @type {Array<{ name: string, ids: string[], mac?: boolean, warning: string | null }>} */
  const cases = [
    { name: 'two IDs', ids: [id('a'), id('b'), id('a')], warning: 2 },
    { name: 'three IDs', ids: [id('a'), id('b'), id('c')], warning: 3 },
    { name: 'two IDs from the Mac', ids: [id('a'), id('b')], mac: true, warning: 2 },
    { name: 'one ID', ids: [id('a'), id('a')], warning: null },
    { name: 'placeholders only', ids: ['0000000000000000000000000000000000000000', 'unknown'], warning: null },
  ].map((entry) => ({
    ...entry,
    warning: entry.warning === null ? null
      : `This folder contains ${entry.warning} different device IDs. The charts combine the logs into one history. Only compare logs from the same device.`,
  }));
  for (const { name, ids, mac, warning } of cases) {
    await t.test(name, async () => {
      const texts = ids.map((deviceId, index) => dayLog({ date: date(index + 1), health: 95, deviceId }));
      await session.restart({ arm64: true, mac: { texts } });
      if (mac) await loadMac(session.page);
      else await chooseFolder(session.page, await folders.make(Object.fromEntries(texts.map((text, index) => [`Analytics-${index}.ips`, text]))));
      const dashboard = await readDashboard(session.page);
      assert.equal(dashboard.dashboard, true);
      assert.equal(dashboard.idWarning, warning);
    });
  }
});

test('the device heading, OS version and log date say "Unavailable" or name what the log names', async (t) => {
  /** @type {Array<{ name: string, log: Parameters<typeof dayLog>[0], device: string, inference: string | null, osVersion: string }>} */
  const cases = [
    {
      name: 'an empty OS version and no model',
      log: { date: date(1), health: 95, osVersion: '' },
      device: 'Unknown device', inference: null, osVersion: 'OS version \u00b7 Unavailable',
    },
    {
      name: 'a model named in the header',
      log: { date: date(1), health: 95, headerExtra: { deviceModel: 'iPhone15,2' } },
      device: 'iPhone15,2', inference: null, osVersion: 'OS version \u00b7 iPhone OS 17.7 (21H16)',
    },
    {
      name: 'a Mac known by its OS',
      log: { date: date(1), health: 95, flavour: 'Mac', osVersion: 'macOS 15.3 (24D60)' },
      device: 'Mac',
      inference: 'The OS version identifies the device family. The log does not report a model identifier.',
      osVersion: 'OS version \u00b7 macOS 15.3 (24D60)',
    },
    {
      name: 'texts that look like markup',
      log: { date: date(1), health: 95, osVersion: '<b>iPhone OS</b> 18', headerExtra: { deviceModel: '<img src="x">' } },
      device: '<img src="x">', inference: null, osVersion: 'OS version \u00b7 <b>iPhone OS</b> 18',
    },
  ];
  for (const { name, log, device, inference, osVersion } of cases) {
    await t.test(name, async () => {
      await session.restart();
      await chooseFolder(session.page, await folders.make({ 'Analytics-1.ips': dayLog(log) }));
      const dashboard = await readDashboard(session.page);
      assert.equal(dashboard.device, device);
      assert.equal(dashboard.inference, inference !== null);
      assert.equal(dashboard.inferenceTooltip, inference ?? '');
      assert.equal(dashboard.osVersion, osVersion);
      assert.equal(dashboard.logDate, `Log date \u00b7 ${date(1)}`);
      // Nothing a log says becomes an element of the page.
      assert.equal(await session.page.$$eval('#device *, #os-version *, #inference-tooltip *', (found) => found.length), 0);
      assert.equal(await session.page.$$eval('img', (found) => found.length), 0);
    });
  }
});

test('the reference note shows only for a health reading above 100%', async (t) => {
  const cases = [
    { name: 'exactly 100', records: [{ MaximumCapacityPercent: 100 }], reference: false, value: '100%' },
    { name: 'just above 100', records: [{ MaximumCapacityPercent: 100.5 }], reference: true, value: '100.5%' },
    { name: 'a range reaching above 100', records: [{ MaximumCapacityPercent: 99 }, { MaximumCapacityPercent: 101 }], reference: true, value: '99%\u2013101%' },
    { name: 'well below', records: [{ MaximumCapacityPercent: 87 }], reference: false, value: '87%' },
  ];
  for (const { name, records, reference, value } of cases) {
    await t.test(name, async () => {
      await session.restart();
      await chooseFolder(session.page, await folders.make({ 'Analytics-1.ips': dayLog({ date: date(1), records }) }));
      const dashboard = await readDashboard(session.page);
      assert.deepEqual(dashboard.readings.map((found) => found.value), [value]);
      assert.equal(dashboard.reference, reference);
    });
  }
});

test('logs without a valid date: the latest summary, no charts, no date picker, no averages', async (t) => {
  const cases = [
    { name: 'no timestamp', header: null },
    { name: 'a timestamp that is no date', header: '2026-02-30 09:00:00.00 +0000' },
  ];
  for (const { name, header } of cases) {
    await t.test(name, async () => {
      await session.restart();
      await chooseFolder(session.page, await folders.make({
        'Analytics-a.ips': dayLog({ date: header, health: 93, cycles: 300, headerExtra: { deviceModel: 'First' } }),
        'Analytics-b.ips': dayLog({ date: header, health: 92, cycles: 301, headerExtra: { deviceModel: 'Second' } }),
      }));
      const dashboard = await readDashboard(session.page);
      const order = await session.page.evaluate(() => window.__test.choices[0]);
      // Undated logs keep their reading order; the last one read is the latest.
      assert.equal(dashboard.device, order.at(-1)?.endsWith('Analytics-b.ips') ? 'Second' : 'First');
      assert.equal(dashboard.dashboard, true);
      assert.equal(dashboard.clear, true);
      assert.equal(dashboard.logDate, 'Log date \u00b7 Unavailable');
      assert.equal(dashboard.readings.length, 2);
      assert.equal(dashboard.datePicker, false);
      assert.deepEqual(dashboard.options, []);
      assert.equal(dashboard.averages, null);
      assert.equal(dashboard.gapAlert, false);
      assert.equal(dashboard.plot, false);
      assert.equal(dashboard.capacityPlot, false);
      assert.equal(dashboard.chartStatus, NO_CHART);
      assert.equal(dashboard.capacityStatus, NO_CHART);
      assert.equal(dashboard.statusShown, false);
    });
  }
});

test('a single dated entry: one option, selected, both charts painted', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folders.make({
    'Analytics-1.ips': dayLog({ date: date(4), health: 97, raw: 3000, nominal: 3010, qmax: 3100, cycles: 50 }),
    // An undated log beside it takes no part in the charts.
    'Analytics-2.ips': dayLog({ date: null, health: 10, cycles: 9 }),
  }));
  const dashboard = await readDashboard(page);
  assert.deepEqual(dashboard.options, [[date(4), String(Date.UTC(2026, 2, 4, 9))]]);
  assert.equal(dashboard.selected, 0);
  assert.equal(dashboard.datePicker, true);
  assert.equal(dashboard.logDate, `Log date \u00b7 ${date(4)}`);
  // One date gives every average but the count of dates.
  assert.deepEqual(dashboard.averages?.map((found) => found.metric), ['avgHealth', 'avgNominal', 'avgRaw']);
  assert.deepEqual(dashboard.legend?.map((found) => found.value), ['97%']);
  assert.deepEqual(dashboard.capacityLegend?.map((found) => found.value), ['3,000 mAh', '3,010 mAh', '3,100 mAh']);
  const painted = await page.$$eval('canvas', (canvases) => canvases.map((canvas) => {
    const { width } = canvas.getBoundingClientRect();
    return /** @type {HTMLCanvasElement} */ (canvas).width === Math.round(width);
  }));
  assert.deepEqual(painted, [true, true]);
});

test('the sample folders a new user is pointed at give a full dashboard', async (t) => {
  for (const sample of /** @type {const} */ (['iphone', 'mac'])) {
    await t.test(sample, async () => {
      await session.restart();
      await chooseFolder(session.page, SAMPLES[sample]);
      SAMPLE_DASHBOARDS[sample](await readDashboard(session.page));
    });
  }
});

test('a copy over USB, among other reports and sub-folders, shows the dashboard of its analytics files alone', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, SAMPLES.iphoneUsb);
  const copy = await readDashboard(page);
  // Chromium hands over every file, sub-folders included; the page reads only
  // the seven analytics files and the three crash reports directly inside.
  const handed = await page.evaluate(() => window.__test.choices[0]);
  assert.ok(handed.includes('iphone-usb/Retired/Analytics-2026-12-04-100950.ips.ca.synced'), handed.join(', '));
  assert.equal(handed.length, 15);
  assert.equal(await page.evaluate(() => window.__test.reads), 10);
  await session.restart();
  await chooseFolder(page, await folders.make(usbCopyAnalyticsFiles(), 'iphone'));
  assertUsbCopyDashboard(copy, await readDashboard(page));
});

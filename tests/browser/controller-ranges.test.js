// The range choice of a long history in Chromium: which ranges are offered,
// what a range paints on both charts (exactly what the painter paints for
// the dates it keeps), what it leaves alone, clicks and date picks with a
// range on show, and a new load starting on "All".

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import { NO_CHART, chooseFolder, readDashboard, tempFolders, useController } from './fixtures/controller-page.js';
import { dailyLogs, rangePainting, rangeState } from './fixtures/chart-range.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

const ALL = ['All', 'true'];

/**
 * @param {import('playwright-core').Page} page
 * @param {string[]} texts
 * @param {number | null} days
 */
async function expectPainted(page, texts, days) {
  await page.waitForFunction(() => Array.from(document.querySelectorAll('canvas')).every((canvas) => {
    const { width } = canvas.getBoundingClientRect();
    return canvas.closest('[hidden]') !== null || canvas.width === Math.round(width * devicePixelRatio);
  }));
  const painting = await rangePainting(page, { texts, days, viewIndex: 0 });
  for (const [canvasId, found] of Object.entries(painting.charts)) {
    assert.ok(found.same, `${canvasId} shows what the painter paints for ${days ?? 'every'} days`);
  }
  return painting;
}

/** @param {import('playwright-core').Page} page */
const range = (page) => page.evaluate(rangeState);

test('a range repaints both charts with its dates only and leaves the rest of the page alone', async (t) => {
  await session.restart();
  const { page } = session;
  const files = dailyLogs(100);
  const texts = Object.values(files);
  await chooseFolder(page, await folders.make(files));
  const before = await readDashboard(page);

  await t.test('"All" is pressed at first and paints every date', async () => {
    assert.deepEqual(await range(page), {
      shown: true, buttons: [ALL, ['Last 90 days', 'false'], ['Last 30 days', 'false']], note: null,
    });
    const painting = await expectPainted(page, texts, null);
    assert.equal(painting.charts['capacity-chart'].positions.length, 100);
  });

  for (const [title, days] of /** @type {const} */ ([['Last 30 days', 30], ['Last 90 days', 90]])) {
    await t.test(`"${title}"`, async () => {
      await page.click(`#chart-ranges > button:text-is("${title}")`);
      const shown = await range(page);
      assert.deepEqual(shown.buttons.find(([, pressed]) => pressed === 'true'), [title, 'true']);
      assert.equal(shown.note, `Showing ${days} of 100 log dates, within ${days} days of the latest.`);
      const painting = await expectPainted(page, texts, days);
      assert.equal(painting.from, 100 - days);
      assert.equal(painting.charts['line-chart'].positions.length, days);
      // The date picker, summary, averages, insights and legends keep every date.
      assert.deepEqual(await readDashboard(page), before);
    });
  }

  await t.test('a click on a chart picks among the dates on show', async () => {
    for (const [canvasId, index] of /** @type {const} */ ([['capacity-chart', 4], ['line-chart', 60]])) {
      // A click lands only on what the window shows.
      await page.evaluate((id) => document.getElementById(id)?.scrollIntoView({ block: 'nearest' }), canvasId);
      const { charts, from } = await rangePainting(page, { texts, days: 90, viewIndex: 0 });
      const box = charts[canvasId];
      await page.mouse.click(box.left + box.positions[index], box.top + box.height / 2);
      assert.equal((await readDashboard(page)).selected, from + index);
      assert.equal((await range(page)).note, 'Showing 90 of 100 log dates, within 90 days of the latest.');
      await expectPainted(page, texts, 90);
    }
  });

  await t.test('a date picked inside the range keeps it; one outside brings every date back', async () => {
    await page.selectOption('#chart-date', { index: 50 });
    assert.equal((await range(page)).note, 'Showing 90 of 100 log dates, within 90 days of the latest.');
    await expectPainted(page, texts, 90);
    await page.selectOption('#chart-date', { index: 3 });
    assert.deepEqual(await range(page), {
      shown: true, buttons: [ALL, ['Last 90 days', 'false'], ['Last 30 days', 'false']], note: null,
    });
    assert.equal((await readDashboard(page)).selected, 3);
    await expectPainted(page, texts, null);
  });

  await t.test('a range chosen with an earlier date picked keeps that date, shown on no chart', async () => {
    const picked = await readDashboard(page);
    await page.click('#chart-ranges > button:text-is("Last 30 days")');
    // The summary and legends still show the picked date; no chart marks it.
    assert.deepEqual(await readDashboard(page), picked);
    assert.equal(picked.selected, 3);
    await expectPainted(page, texts, 30);
  });
  assert.deepEqual(session.errors, []);
});

test('ranges are offered for more than 30 dates, each only when it leaves dates out; a load starts on "All"', async () => {
  await session.restart();
  const { page } = session;
  const long = await folders.make(dailyLogs(100));
  /** @type {Array<[string, Record<string, string>, Array<string[]>]>} */
  const cases = [
    ['30 daily logs', dailyLogs(30), []],
    ['31 daily logs', dailyLogs(31), [ALL, ['Last 30 days', 'false']]],
    ['60 daily logs', dailyLogs(60), [ALL, ['Last 30 days', 'false']]],
    ['91 daily logs', dailyLogs(91), [ALL, ['Last 90 days', 'false'], ['Last 30 days', 'false']]],
  ];
  for (const [name, files, buttons] of cases) {
    await chooseFolder(page, long);
    await page.click('#chart-ranges > button:text-is("Last 30 days")');
    await chooseFolder(page, await folders.make(files));
    assert.deepEqual(await range(page), { shown: buttons.length > 0, buttons, note: null }, name);
    await expectPainted(page, Object.values(files), null);
  }
  // The same folder again starts on "All" too.
  await chooseFolder(page, long);
  await page.click('#chart-ranges > button:text-is("Last 90 days")');
  await chooseFolder(page, long);
  assert.deepEqual((await range(page)).buttons[0], ALL);
  assert.deepEqual(session.errors, []);
});

test('the trend chart, its status and its gap alert describe the dates a range paints', async () => {
  await session.restart();
  const { page } = session;
  // Health only in the first 60 days, with a day missing in the first ten.
  const files = dailyLogs(100, (day) => (day >= 60 || day === 5 ? { health: null } : {}));
  await chooseFolder(page, await folders.make(files));
  let dashboard = await readDashboard(page);
  assert.equal(dashboard.plot, true);
  assert.equal(dashboard.gapAlert, true);

  await page.click('#chart-ranges > button:text-is("Last 90 days")');
  dashboard = await readDashboard(page);
  assert.deepEqual([dashboard.plot, dashboard.gapAlert, dashboard.chartStatus], [true, false, null]);
  await expectPainted(page, Object.values(files), 90);

  await page.click('#chart-ranges > button:text-is("Last 30 days")');
  dashboard = await readDashboard(page);
  assert.deepEqual([dashboard.plot, dashboard.gapAlert, dashboard.chartStatus], [false, false, NO_CHART]);
  assert.equal(dashboard.capacityPlot, true);
  await expectPainted(page, Object.values(files), 30);

  await page.click('#chart-ranges > button:text-is("All")');
  dashboard = await readDashboard(page);
  assert.deepEqual([dashboard.plot, dashboard.gapAlert, dashboard.chartStatus], [true, true, null]);
  await expectPainted(page, Object.values(files), null);
});

test('the range buttons look like the metric buttons in both schemes and fit a window of 360 px', async (t) => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folders.make(dailyLogs(100)));
  await page.click('#chart-ranges > button:text-is("Last 30 days")');
  const properties = ['font-size', 'padding-top', 'padding-left', 'background-color', 'color', 'border-top-color', 'border-top-left-radius'];
  /** @param {string} selector */
  const look = (selector) => page.$eval(selector, (element, names) => {
    const style = getComputedStyle(element);
    return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)]));
  }, properties);
  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    await t.test(scheme, async () => {
      await page.emulateMedia({ colorScheme: scheme });
      assert.deepEqual(await look('#chart-ranges > button[aria-pressed="true"]'), await look('#metrics > button[aria-pressed="true"]'));
      assert.deepEqual(await look('#chart-ranges > button[aria-pressed="false"]'), await look('#metrics > button[aria-pressed="false"]'));
      // The note reads like the page's other muted texts.
      assert.deepEqual(await look('#chart-range-note'), await look('#log-date'));
    });
  }
  await t.test('360 px wide', async () => {
    await page.setViewportSize({ width: 360, height: 680 });
    const fit = await page.evaluate(() => {
      const row = /** @type {HTMLElement} */ (document.getElementById('chart-range'));
      const trend = /** @type {HTMLElement} */ (document.querySelector('section.trend'));
      const inner = row.getBoundingClientRect();
      return {
        overflow: document.documentElement.scrollWidth - innerWidth,
        // Every button and the note lie within the row, which is as wide as the chart cards.
        within: Array.from(row.querySelectorAll('button:not([hidden]), p')).every((element) => {
          const box = element.getBoundingClientRect();
          return box.left >= inner.left - 0.5 && box.right <= inner.right + 0.5;
        }),
        sameWidth: Math.abs(inner.width - trend.getBoundingClientRect().width) < 0.5,
        aboveCharts: inner.bottom <= trend.getBoundingClientRect().top,
      };
    });
    assert.deepEqual(fit, { overflow: 0, within: true, sameWidth: true, aboveCharts: true });
  });
});

// The two charts of a loaded dashboard in Chromium: picking a date with the
// date picker or by a click on either chart (a click exactly half-way between
// two dates picks the earlier one), the metric buttons, the gap alert, and
// repainting on a change of colour scheme or window size, never for a
// chart that is hidden.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import {
  NO_CHART,
  chartPositions, chooseFolder, countColours, dayLog, openController, readDashboard, tempFolders,
  useController,
} from './fixtures/controller-page.js';
import { WEEK } from './fixtures/dashboard-expectations.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

const SERIES = {
  light: { series1: '#087460', series2: '#3d60ae', series3: '#a44917' },
  dark: { series1: '#82ddc6', series2: '#a8c1ff', series3: '#ffb885' },
};

/** @param {number} day */
const date = (day) => `2026-03-0${day} 09:00:00.00 +0000`;

/**
 * Four days, evenly spaced, every reading present and each day different.
 * @type {string[]}
 */
const FOUR_DAYS = [1, 2, 3, 4].map((day) => dayLog({
  date: date(day), health: 90 + day, raw: 3000 + day, nominal: 3100 + day, qmax: 3200 + day, cycles: 10 * day,
}));

/** @param {string[]} texts */
const folderOf = (texts) => folders.make(Object.fromEntries(texts.map((text, index) => [`Analytics-${index}.ips`, text])));

/**
 * Waits until both shown canvases carry a bitmap of their laid-out size.
 * @param {import('playwright-core').Page} page
 */
function painted(page) {
  return page.waitForFunction(() => Array.from(document.querySelectorAll('canvas')).every((canvas) => {
    const { width } = canvas.getBoundingClientRect();
    return canvas.closest('[hidden]') !== null || canvas.width === Math.round(width * devicePixelRatio);
  }));
}

/**
 * Clicks a chart at a horizontal offset from the canvas's left edge.
 * @param {import('playwright-core').Page} page
 * @param {{ left: number, top: number, height: number }} box
 * @param {number} clientX
 */
function clickAt(page, box, clientX) {
  return page.mouse.click(clientX, box.top + box.height / 2);
}

test('a date picked in the date picker or by a click on either chart shows on both', async (t) => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folderOf(FOUR_DAYS));
  await painted(page);
  /**
   * @param {number} index the date expected to be selected
   */
  const expectSelected = async (index) => {
    const dashboard = await readDashboard(page);
    assert.equal(dashboard.selected, index);
    assert.equal(dashboard.logDate, `Log date \u00b7 ${date(index + 1)}`);
    assert.deepEqual(dashboard.legend?.map((found) => found.value), [`${91 + index}%`]);
    assert.deepEqual(dashboard.capacityLegend?.map((found) => found.value), [
      `3,00${index + 1} mAh`, `3,10${index + 1} mAh`, `3,20${index + 1} mAh`,
    ]);
  };
  await t.test('with the date picker', async () => {
    for (const index of [0, 2, 1, 3]) {
      await page.selectOption('#chart-date', { index });
      await expectSelected(index);
    }
  });
  for (const canvasId of /** @type {const} */ (['line-chart', 'capacity-chart'])) {
    await t.test(`by a click on ${canvasId} at each date`, async () => {
      const box = await chartPositions(page, canvasId, FOUR_DAYS);
      assert.equal(box.positions.length, 4);
      for (const index of [2, 0, 3, 1]) {
        await clickAt(page, box, box.left + box.positions[index]);
        await expectSelected(index);
      }
    });
    await t.test(`by a click on ${canvasId} nearer one date than the next`, async () => {
      const box = await chartPositions(page, canvasId, FOUR_DAYS);
      // A little to the right of the first date and a little to the left of the last.
      await clickAt(page, box, box.left + box.positions[0] + 20);
      await expectSelected(0);
      await clickAt(page, box, box.left + box.positions[3] - 20);
      await expectSelected(3);
      // Outside the dates, the nearest end wins.
      await clickAt(page, box, box.left + 2);
      await expectSelected(0);
    });
  }
});

test('a click exactly half-way between two dates picks the earlier one', async (t) => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folderOf(FOUR_DAYS));
  // Clicks land on whole pixels, so look for window widths at which some
  // half-way point between neighbouring dates falls on one.
  /** @type {Array<{ width: number, canvasId: string, index: number, clientX: number }>} */
  const ties = [];
  for (let width = 800; width <= 830 && ties.length < 3; width += 1) {
    await page.setViewportSize({ width, height: 680 });
    await painted(page);
    for (const canvasId of /** @type {const} */ (['line-chart', 'capacity-chart'])) {
      const { positions, left, top, height } = await chartPositions(page, canvasId, FOUR_DAYS);
      for (let index = 0; index + 1 < positions.length; index += 1) {
        const clientX = Math.round(left + (positions[index] + positions[index + 1]) / 2);
        // The same sum the page does with the click's offset.
        const x = clientX - left;
        if (Math.abs(positions[index] - x) !== Math.abs(positions[index + 1] - x)) continue;
        ties.push({ width, canvasId, index, clientX });
        for (const [offset, expected] of [[0, index], [1, index + 1], [-1, index], [0, index]]) {
          // Start from a date away from both, so every click has to move the selection.
          await page.selectOption('#chart-date', { index: index === 0 ? 3 : 0 });
          await clickAt(page, { left, top, height }, clientX + offset);
          assert.equal((await readDashboard(page)).selected, expected, `${canvasId} at ${width}px, ${offset} from the tie of ${index}`);
        }
      }
    }
  }
  assert.ok(ties.length > 0, 'no window width put a half-way point on a whole pixel');
  t.diagnostic(`ties tried: ${JSON.stringify(ties)}`);
});

test('the metric buttons switch the trend chart; a metric without points hides it', async (t) => {
  /** @type {Array<{ name: string, texts: string[], start: 'Health' | 'Cycles', health: boolean, cycles: boolean }>} */
  const cases = [
    { name: 'health and cycles', texts: FOUR_DAYS, start: 'Health', health: true, cycles: true },
    {
      name: 'no cycle counts',
      texts: [1, 2, 3].map((day) => dayLog({ date: date(day), health: 95 - day, raw: 3000 })),
      start: 'Health', health: true, cycles: false,
    },
    {
      name: 'only cycle counts',
      texts: [1, 2, 3].map((day) => dayLog({ date: date(day), cycles: 100 + day, raw: 3000 })),
      start: 'Cycles', health: false, cycles: true,
    },
    {
      name: 'neither',
      texts: [1, 2, 3].map((day) => dayLog({ date: date(day), raw: 3000 + day })),
      start: 'Health', health: false, cycles: false,
    },
  ];
  for (const { name, texts, start, health, cycles } of cases) {
    await t.test(name, async () => {
      await session.restart();
      const { page } = session;
      await chooseFolder(page, await folderOf(texts));
      const before = await readDashboard(page);
      for (const tab of [start, start === 'Health' ? 'Cycles' : 'Health', start]) {
        // Pressing the button already pressed changes nothing.
        await page.click(`#metrics > button:text-is("${tab}")`);
        const dashboard = await readDashboard(page);
        const shown = tab === 'Health' ? health : cycles;
        assert.deepEqual(dashboard.tabs, [['Health', String(tab === 'Health')], ['Cycles', String(tab === 'Cycles')]]);
        assert.equal(dashboard.lineLabel, tab === 'Health' ? 'Health by log date (%)' : 'Cycles by log date (cycles)');
        assert.equal(dashboard.capacityLabel, 'Capacity estimates by log date (mAh)');
        assert.equal(dashboard.plot, shown, tab);
        assert.equal(dashboard.chartStatus, shown ? null : NO_CHART);
        if (shown) {
          const label = tab === 'Health' ? 'Battery health (Reported)' : 'Charge cycles';
          assert.deepEqual(dashboard.legend?.map((found) => [found.label, found.series]), [[label, 'var(--series-1)']]);
        } else {
          assert.equal(dashboard.gapAlert, false);
        }
        // The capacity chart, the summary and the date stay as they were.
        assert.equal(dashboard.capacityPlot, before.capacityPlot);
        assert.deepEqual(dashboard.capacityLegend, before.capacityLegend);
        assert.deepEqual(dashboard.readings, before.readings);
        assert.equal(dashboard.selected, before.selected);
      }
      // The load itself started on the first metric that has points.
      assert.deepEqual(before.tabs.find(([, pressed]) => pressed === 'true')?.[0], start);
    });
  }
});

test('the gap alert shows exactly when the trend line has a gap', async (t) => {
  /**
   * @param {number} day
   * @param {Record<string, unknown>} figures
   */
  const log = (day, figures) => dayLog({ date: date(day), records: [{ AppleRawMaxCapacity: 3000, ...figures }] });
  const full = { MaximumCapacityPercent: 95, CycleCount: 10 };
  /** @type {Array<{ name: string, texts: string[], health: boolean, cycles: boolean }>} */
  const cases = [
    { name: 'every point present', texts: [1, 2, 3].map((day) => log(day, full)), health: false, cycles: false },
    {
      name: 'a health point missing between two',
      texts: [log(1, full), log(2, { CycleCount: 11 }), log(3, full)],
      health: true, cycles: false,
    },
    {
      name: 'health missing only at both ends',
      texts: [log(1, { CycleCount: 9 }), log(2, full), log(3, full), log(4, { CycleCount: 12 })],
      health: false, cycles: false,
    },
    {
      name: 'a change of context between neighbours',
      texts: [log(1, full), log(2, full), log(3, { ...full, bin: 2 })],
      health: true, cycles: true,
    },
    {
      name: 'two logs of one instant that disagree on health',
      texts: [log(1, full), log(2, full), log(2, { ...full, MaximumCapacityPercent: 94 }), log(3, full)],
      health: true, cycles: false,
    },
    {
      name: 'a cycle count missing between two',
      texts: [log(1, full), log(2, { MaximumCapacityPercent: 95 }), log(3, full)],
      health: false, cycles: true,
    },
  ];
  for (const { name, texts, health, cycles } of cases) {
    await t.test(name, async () => {
      await session.restart();
      const { page } = session;
      await chooseFolder(page, await folderOf(texts));
      assert.equal((await readDashboard(page)).gapAlert, health, 'Health');
      await page.click('#metrics > button:text-is("Cycles")');
      assert.equal((await readDashboard(page)).gapAlert, cycles, 'Cycles');
      await page.click('#metrics > button:text-is("Health")');
      assert.equal((await readDashboard(page)).gapAlert, health, 'Health again');
    });
  }
});

test('a date without a point reads "Unavailable" in the legend', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folderOf([
    dayLog({ date: date(1), health: 95, raw: 3000, nominal: 3100, qmax: 3200 }),
    dayLog({ date: date(2), raw: 3001, qmax: 3201 }),
  ]));
  const dashboard = await readDashboard(page);
  assert.deepEqual(dashboard.legend?.map((found) => [found.label, found.value]), [['Battery health (Reported)', 'Unavailable']]);
  assert.deepEqual(dashboard.capacityLegend?.map((found) => [found.label, found.value]), [
    ['Live hardware capacity', '3,001 mAh'], ['OS baseline capacity', 'Unavailable'], ['Physical cell capacity', '3,201 mAh'],
  ]);
});

test('the charts are painted again in the new colours when the scheme changes', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folderOf(FOUR_DAYS));
  await painted(page);
  const all = { light1: SERIES.light.series1, light2: SERIES.light.series2, light3: SERIES.light.series3, dark1: SERIES.dark.series1, dark2: SERIES.dark.series2, dark3: SERIES.dark.series3 };
  const lightLine = await countColours(page, 'line-chart', all);
  const lightBars = await countColours(page, 'capacity-chart', all);
  assert.ok(lightLine.light1 > 0 && lightLine.dark1 === 0, JSON.stringify(lightLine));
  assert.ok(lightBars.light1 > 0 && lightBars.light2 > 0 && lightBars.light3 > 0 && lightBars.dark1 + lightBars.dark2 + lightBars.dark3 === 0, JSON.stringify(lightBars));

  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForFunction((hex) => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('capacity-chart'));
    const { data } = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(0, 0, canvas.width, canvas.height);
    const rgb = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    for (let index = 0; index < data.length; index += 4) {
      if (rgb.every((value, channel) => Math.abs(value - data[index + channel]) <= 2)) return true;
    }
    return false;
  }, SERIES.dark.series3);
  const darkLine = await countColours(page, 'line-chart', all);
  const darkBars = await countColours(page, 'capacity-chart', all);
  assert.ok(darkLine.dark1 > 0 && darkLine.light1 === 0, JSON.stringify(darkLine));
  assert.ok(darkBars.dark1 > 0 && darkBars.dark2 > 0 && darkBars.dark3 > 0 && darkBars.light1 + darkBars.light2 + darkBars.light3 === 0, JSON.stringify(darkBars));
});

test('a hidden trend chart is not painted, and is painted again once shown', async () => {
  await session.restart();
  const { page } = session;
  // Health on each day, no cycle counts: "Cycles" hides the trend chart.
  await chooseFolder(page, await folderOf([1, 2, 3].map((day) => dayLog({ date: date(day), health: 90 + day, raw: 3000 + day }))));
  await painted(page);
  await page.click('#metrics > button:text-is("Cycles")');
  assert.equal((await readDashboard(page)).plot, false);
  const colours = { light: SERIES.light.series1, dark: SERIES.dark.series1 };
  await page.emulateMedia({ colorScheme: 'dark' });
  // Once the shown chart has its dark colours, the hidden one still has its light ones.
  await page.waitForFunction(() => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('capacity-chart'));
    const { data } = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(0, 0, canvas.width, canvas.height);
    for (let index = 0; index < data.length; index += 4) {
      if (Math.abs(data[index] - 0x82) <= 2 && Math.abs(data[index + 1] - 0xdd) <= 2 && Math.abs(data[index + 2] - 0xc6) <= 2) return true;
    }
    return false;
  });
  const hidden = await countColours(page, 'line-chart', colours);
  assert.ok(hidden.light > 0 && hidden.dark === 0, JSON.stringify(hidden));
  await page.click('#metrics > button:text-is("Health")');
  const shown = await countColours(page, 'line-chart', colours);
  assert.ok(shown.dark > 0 && shown.light === 0, JSON.stringify(shown));
});

test('the charts follow the window size', async () => {
  await session.restart();
  const { page } = session;
  await chooseFolder(page, await folderOf(FOUR_DAYS));
  await painted(page);
  const widths = () => page.$$eval('canvas', (canvases) => canvases.map((canvas) => /** @type {HTMLCanvasElement} */ (canvas).width));
  const wide = await widths();
  await page.setViewportSize({ width: 360, height: 680 });
  await painted(page);
  const narrow = await widths();
  assert.ok(narrow.every((width, index) => width < wide[index]), `${wide} then ${narrow}`);
  // The dates are still where a click finds them.
  const box = await chartPositions(page, 'line-chart', FOUR_DAYS);
  await clickAt(page, box, box.left + box.positions[1]);
  assert.equal((await readDashboard(page)).selected, 1);
});

test('on a display of pixel ratio 2 a click still finds the date under it', async () => {
  const { page, close } = await openController(harness, { deviceScaleFactor: 2 });
  await chooseFolder(page, await folderOf(FOUR_DAYS));
  await painted(page);
  assert.equal(await page.evaluate(() => devicePixelRatio), 2);
  for (const canvasId of /** @type {const} */ (['line-chart', 'capacity-chart'])) {
    const box = await chartPositions(page, canvasId, FOUR_DAYS);
    for (const index of [1, 3, 0, 2]) {
      await clickAt(page, box, box.left + box.positions[index]);
      assert.equal((await readDashboard(page)).selected, index, `${canvasId}, date ${index}`);
    }
  }
  await close();
});

test('a click on a chart keeps the chart where it was while the lists above it change length', async () => {
  // The week's dates carry twelve, three and twelve insights. In a narrow
  // window the page is long enough to click mid-page, and without the
  // engine's own scroll anchoring (WebKit has none) only the page keeps the
  // chart in place.
  await session.restart();
  const { page } = session;
  await page.setViewportSize({ width: 360, height: 680 });
  await page.addStyleTag({ content: 'html { overflow-anchor: none; }' });
  const week = Object.values(WEEK);
  await chooseFolder(page, await folderOf(week));
  await painted(page);
  for (const [canvasId, index] of /** @type {const} */ ([['capacity-chart', 1], ['line-chart', 2], ['capacity-chart', 1]])) {
    await page.evaluate((id) => document.getElementById(id)?.scrollIntoView({ block: 'center' }), canvasId);
    const before = await readDashboard(page);
    const box = await chartPositions(page, canvasId, week);
    await clickAt(page, box, box.left + box.positions[index]);
    const after = await readDashboard(page);
    assert.equal(after.selected, index);
    assert.notEqual(after.insights?.length, before.insights?.length, 'the list above the chart changed length');
    const top = await page.evaluate((id) => document.getElementById(id)?.getBoundingClientRect().top, canvasId);
    assert.ok(Math.abs((top ?? NaN) - box.top) < 1, `${canvasId} moved from ${box.top} to ${top}`);
  }
});

// The range choice in the real app, with real clicks and keys: a long
// history offers it; each range repaints both charts with exactly the dates
// it keeps and changes nothing else on the page; a click on a chart picks a
// date among those on show; a date picked outside the range in the date
// picker brings every date back.

import assert from 'node:assert/strict';
import path from 'node:path';
import { until } from '../app.js';
import { loadFolder, makeFolder, painted, shotsDir } from '../driving.js';
import { dashboardState } from '../../browser/fixtures/controller-page.js';
import { dailyLogs, rangePainting, rangeState } from '../../browser/fixtures/chart-range.js';

/** @typedef {import('../app.js').RealApp} RealApp */

/**
 * A fingerprint of each chart's bitmap.
 * @param {RealApp} app
 */
const bitmaps = (app) => app.evaluate(() => Array.from(document.querySelectorAll('canvas')).map((canvas) => {
  const { data } = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(0, 0, canvas.width, canvas.height);
  let sum = 0;
  for (let at = 0; at < data.length; at += 1) sum = (sum * 31 + data[at]) % 1_000_000_007;
  return `${canvas.width}x${canvas.height}:${sum}`;
}));

/**
 * Both charts show what the page's painter paints for the dates `days` keeps.
 * @param {RealApp} app
 * @param {string[]} texts
 * @param {number | null} days
 */
async function expectPainted(app, texts, days) {
  await painted(app);
  const painting = await rangePainting(app, { texts, days, viewIndex: 0 });
  for (const [canvasId, found] of Object.entries(painting.charts)) {
    assert.ok(found.same, `${canvasId} shows what the painter paints for ${days ?? 'every'} days`);
  }
  return painting;
}

export default {
  /**
   * @param {RealApp} app
   * @param {string} scratch
   */
  run: async (app, scratch) => {
    const files = dailyLogs(120);
    const texts = Object.values(files);
    await loadFolder(app, makeFolder(scratch, 'four-months', files));
    const before = await app.evaluate(dashboardState);
    assert.deepEqual(await app.evaluate(rangeState), {
      shown: true, buttons: [['All', 'true'], ['Last 90 days', 'false'], ['Last 30 days', 'false']], note: null,
    });
    await expectPainted(app, texts, null);

    for (const [position, title, days] of /** @type {const} */ ([[3, 'Last 30 days', 30], [2, 'Last 90 days', 90], [1, 'All', null]])) {
      const was = await bitmaps(app);
      if (shotsDir) await app.snapshot(path.join(shotsDir, `chart-range-before-${position}.png`));
      await app.click(`#chart-ranges > button:nth-child(${position})`);
      await until(() => app.evaluate((at) => document.querySelector(`#chart-ranges > button:nth-child(${at})`)?.getAttribute('aria-pressed') === 'true', position),
        `${title} pressed`);
      const painting = await expectPainted(app, texts, days);
      assert.equal(painting.from, days === null ? 0 : 120 - days);
      const now = await bitmaps(app);
      assert.notEqual(now[0], was[0], `${title} repaints the trend chart`);
      assert.notEqual(now[1], was[1], `${title} repaints the capacity chart`);
      assert.equal((await app.evaluate(rangeState)).note,
        days === null ? null : `Showing ${days} of 120 log dates, within ${days} days of the latest.`);
      assert.deepEqual(await app.evaluate(dashboardState), before, `${title} changes nothing but the charts`);
      if (shotsDir) await app.snapshot(path.join(shotsDir, `chart-range-after-${position}.png`));
    }

    // A click on a chart picks among the dates on show.
    await app.click('#chart-ranges > button:nth-child(3)');
    await painted(app);
    await app.evaluate(() => document.getElementById('capacity-chart')?.scrollIntoView({ block: 'nearest' }));
    const { charts, from } = await rangePainting(app, { texts, days: 30, viewIndex: 0 });
    const box = charts['capacity-chart'];
    await app.pointAt(box.left + box.positions[6], box.top + box.height / 2);
    await until(() => app.evaluate((wanted) => /** @type {HTMLSelectElement} */ (document.getElementById('chart-date')).selectedIndex === wanted, from + 6),
      'the date clicked within the range');
    await expectPainted(app, texts, 30);

    // The date picker's first date lies outside the range: every date comes back.
    await app.evaluate(() => {
      document.getElementById('date-picker')?.scrollIntoView({ block: 'nearest' });
      document.getElementById('chart-date')?.focus();
    });
    app.key('Home');
    await until(() => app.evaluate(() => /** @type {HTMLSelectElement} */ (document.getElementById('chart-date')).selectedIndex === 0),
      'the first date picked');
    await until(async () => (await app.evaluate(rangeState)).buttons[0][1] === 'true', '"All" pressed again');
    assert.equal((await app.evaluate(rangeState)).note, null);
    await expectPainted(app, texts, null);
  },
};

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { views } from '../../frontend/battery-report.js';
import { historyFileName, printPixelRatio, reportLineText } from '../../frontend/main.js';
import { paintChart } from '../../frontend/trend-chart.js';
import { asCanvas, fakeCanvas } from './fixtures/recording-canvas.js';

/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */

/**
 * Trend entries with these dates and a health point each.
 * @param {string[]} dates
 * @returns {TrendEntry[]}
 */
const entries = (dates) => dates.map((date, index) => /** @type {TrendEntry} */ (/** @type {unknown} */ ({
  time: index * 86_400_000, date, points: { health: { value: 90, context: 'c' } }, summary: { readings: {}, extras: {} },
})));

test('the report line names the range of log dates and counts every log', () => {
  for (const [dates, logs, line] of /** @type {Array<[string[], number, string]>} */ ([
    [['2026-03-01 09:00:00.00 +0000', '2026-03-02 09:00:00.00 +0000', '2026-03-09 09:00:00.00 +0000'], 3,
      'Log dates 2026-03-01 09:00:00.00 +0000 to 2026-03-09 09:00:00.00 +0000 \u00b7 3 logs'],
    [['2026-03-01 09:00:00.00 +0000'], 1, 'Log date 2026-03-01 09:00:00.00 +0000 \u00b7 1 log'],
    [['2026-03-01 09:00:00.00 +0000'], 2, 'Log date 2026-03-01 09:00:00.00 +0000 \u00b7 2 logs'],
    [[], 2, 'No dated logs \u00b7 2 logs'],
    [[], 1, 'No dated logs \u00b7 1 log'],
  ])) {
    assert.equal(reportLineText(entries(dates), logs), line);
  }
});

test('a saved history is offered under the calendar days it spans', () => {
  for (const [dates, name] of /** @type {Array<[string[], string]>} */ ([
    [['2026-11-20 09:01:50.00 -0800', '2026-12-11 10:13:19.00 -0800'], 'Battery history 2026-11-20 to 2026-12-11.csv'],
    [['2026-11-20 09:01:50.00 -0800', '2026-11-20 21:00:00.00 -0800'], 'Battery history 2026-11-20.csv'],
    [['2026-11-20T09:01:50Z'], 'Battery history 2026-11-20.csv'],
    [[], 'Battery history.csv'],
  ])) {
    assert.equal(historyFileName(entries(dates)), name);
  }
});

test('a chart painted for print has its bitmap at the given ratio, whatever the display has', () => {
  const data = entries(['2026-03-01 09:00:00.00 +0000', '2026-03-02 09:00:00.00 +0000']);
  const screen = fakeCanvas({ width: 645, height: 225, ratio: 2 });
  const paper = fakeCanvas({ width: 645, height: 225, ratio: 2 });
  const onScreen = paintChart(asCanvas(screen), data, views[0], 1);
  const onPaper = paintChart(asCanvas(paper), data, views[0], 1, printPixelRatio);
  assert.ok(printPixelRatio >= 3, 'about 300 dots per inch');
  // 645 by 225 CSS pixels are 6.72 by 2.34 inches at 96 to the inch: 2,016 by 703 dots at 300 to the inch.
  assert.deepEqual([paper.width, paper.height], [2016, 703]);
  assert.deepEqual([paper.width, paper.height], [Math.round(645 * printPixelRatio), Math.round(225 * printPixelRatio)]);
  assert.deepEqual(paper.context.transform, [printPixelRatio, 0, 0, printPixelRatio, 0, 0]);
  assert.deepEqual([screen.width, screen.height], [1290, 450]);
  // The same picture in CSS pixels.
  assert.deepEqual(onPaper, onScreen);
  assert.deepEqual(paper.context.calls, screen.context.calls);
});

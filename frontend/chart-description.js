// What a chart shows, as text for those who cannot see it: the span of log
// dates it covers and its readings at the picked date. The canvas says what it
// plots in its name; this is its description, and it follows the picked date
// and the chosen metric. Pure: the controller puts it into the page.

import { metrics, quantity } from './battery-report.js';

/** @typedef {import('./battery-report.js').ChartView} ChartView */
/** @typedef {import('./battery-report.js').TrendEntry} TrendEntry */

/**
 * The description of a chart of `view` over `data` with the entry at
 * `selected` picked; empty when there is no such entry.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ChartView} view
 * @param {number} selected
 * @returns {string}
 */
export function chartDescription(data, view, selected) {
  const entry = data[selected];
  if (entry === undefined) return '';
  const first = data[0].date;
  const last = data[data.length - 1].date;
  const span = data.length === 1 ? `1 log date, ${first}.` : `${data.length} log dates from ${first} to ${last}.`;
  const readings = view.keys.map((key) => {
    const point = entry.points[key];
    const spec = metrics[key];
    return `${spec.label} ${point == null ? 'Unavailable' : quantity(point.value, spec.suffix)}`;
  });
  const which = selected === data.length - 1 ? 'Latest' : 'Picked';
  return `${span} ${which} date ${entry.date}: ${readings.join(', ')}.`;
}

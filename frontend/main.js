// Entry module of the page. Until the dashboard controller lands it only asks
// the host which platform it runs on, so that the bridge is exercised from the
// very first module that runs. Beside it live the pure computations of the
// "Battery habits & reliability" and "Overall averages" rows; they touch no
// document, so the module loads in Node and those rows are tested directly.

import { extraMetrics, formatReading, quantity } from './battery-report.js';

/** @typedef {import('./battery-report.js').Snapshot} Snapshot */
/** @typedef {import('./battery-report.js').TrendEntry} TrendEntry */
/** @typedef {import('./battery-report.js').ExtraKey} ExtraKey */
/** @typedef {import('./battery-report.js').Reading} Reading */

/**
 * One labelled row of the dashboard. The metric key, when present, picks the
 * row's tooltip and its card colour.
 * @typedef {object} ReadingRow
 * @property {string} [metric]
 * @property {string} label
 * @property {string} value
 */

/**
 * Sends a command to the desktop host.
 * @param {string} name
 * @returns {Promise<unknown>}
 */
export function invokeHost(name) {
  const internals = /** @type {any} */ (globalThis).__QUORVANE_INTERNALS__;
  if (internals && typeof internals.invoke === 'function') return internals.invoke(name);
  const api = /** @type {any} */ (globalThis).__QUORVANE__;
  if (api && typeof api.invoke === 'function') return api.invoke(name);
  return Promise.reject(new Error('The desktop runtime is unavailable.'));
}

const dash = '\u2013';
const separator = ' \u00b7 ';

/**
 * The arithmetic mean, summed from the first value to the last; null for an
 * empty list.
 * @param {ReadonlyArray<number>} values
 * @returns {number | null}
 */
export function mean(values) {
  if (values.length === 0) return null;
  let sum = 0;
  for (const value of values) sum += value;
  return sum / values.length;
}

/**
 * Rounds to the nearest integer, halves towards positive infinity. A result
 * of zero is always plain zero, so a tiny negative mean never reads "-0".
 * @param {number} value
 * @returns {number}
 */
function roundHalfUp(value) {
  return Math.round(value) + 0;
}

/**
 * The smallest value of a reading (its values are ascending).
 * @param {{values: ReadonlyArray<number>}} reading
 * @returns {number}
 */
function smallest(reading) {
  return reading.values[0];
}

/**
 * The largest value of a reading (its values are ascending).
 * @param {{values: ReadonlyArray<number>}} reading
 * @returns {number}
 */
function largest(reading) {
  return reading.values[reading.values.length - 1];
}

/**
 * A reading that is there and holds at least one value.
 * @template {{values: ReadonlyArray<unknown>}} T
 * @param {T | null | undefined} reading
 * @returns {T | null}
 */
function present(reading) {
  return reading !== null && reading !== undefined && Array.isArray(reading.values) && reading.values.length > 0
    ? reading
    : null;
}

/**
 * One extra reading of a summary; a summary without extras has none.
 * @template {ExtraKey} K
 * @param {Snapshot} summary
 * @param {K} key
 * @returns {NonNullable<Snapshot['extras'][K]> | null}
 */
function extra(summary, key) {
  const extras = /** @type {Partial<Snapshot['extras']> | undefined} */ (summary.extras);
  return /** @type {NonNullable<Snapshot['extras'][K]> | null} */ (present(extras?.[key]));
}

/**
 * One main reading of a summary.
 * @param {Snapshot} summary
 * @param {'nominal' | 'raw'} key
 * @returns {Reading | null}
 */
function mainReading(summary, key) {
  const readings = /** @type {Partial<Snapshot['readings']> | undefined} */ (summary.readings);
  return present(readings?.[key]);
}

/**
 * "1 power-off", "2 power-offs".
 * @param {number} count
 * @param {string} noun
 * @returns {string}
 */
function counted(count, noun) {
  return `${quantity(count)} ${noun}${count === 1 ? '' : 's'}`;
}

/**
 * The battery habits and reliability rows of one summary, in display order:
 * charge range, capacity against design, full-charge spread, a reliability
 * verdict, then one row per extra reading.
 * @param {Snapshot} summary
 * @returns {ReadingRow[]}
 */
export function insightRows(summary) {
  /** @type {ReadingRow[]} */
  const rows = [];

  const minSoc = extra(summary, 'dailyMinSoc');
  const maxSoc = extra(summary, 'dailyMaxSoc');
  if (minSoc && maxSoc) {
    const low = smallest(minSoc);
    const high = largest(maxSoc);
    rows.push({
      metric: 'chargeSwing',
      label: 'Daily charge range',
      value: `${quantity(low)}${dash}${quantity(high)}% (${quantity(high - low)}% swing)`,
    });
  }

  const design = extra(summary, 'designCapacity');
  // The OS baseline is what the user sees as health, so it speaks for the
  // battery even when the live hardware figure lies closer to the design.
  const current = mainReading(summary, 'nominal') ?? mainReading(summary, 'raw');
  if (design && current) {
    const diff = largest(current) - largest(design);
    let value = 'Matches original design';
    if (diff < 0) value = `${quantity(-diff)} mAh below original design`;
    else if (diff > 0) value = `${quantity(diff)} mAh above original design`;
    rows.push({ metric: 'designDiff', label: 'Capacity vs. original design', value });
  }

  const minimumFCC = extra(summary, 'minimumFCC');
  const maximumFCC = extra(summary, 'maximumFCC');
  if (minimumFCC && maximumFCC) {
    const low = smallest(minimumFCC);
    const high = largest(maximumFCC);
    rows.push({
      metric: 'fccRange',
      label: 'Full-charge estimate range',
      value: `${quantity(low)}${dash}${quantity(high)} mAh (${quantity(high - low)} mAh spread)`,
    });
  }

  const upoCount = extra(summary, 'upoCount');
  const disconnects = extra(summary, 'disconnects');
  const serialChanged = extra(summary, 'serialChanged');
  if (upoCount || disconnects || serialChanged) {
    /** @type {string[]} */
    const issues = [];
    if (upoCount && largest(upoCount) > 0) issues.push(counted(largest(upoCount), 'power-off'));
    if (disconnects && largest(disconnects) > 0) issues.push(counted(largest(disconnects), 'disconnect'));
    if (serialChanged && serialChanged.values.includes(true)) issues.push('Replacement detected');
    rows.push({
      metric: 'reliability',
      label: 'Battery reliability',
      value: issues.length > 0 ? issues.join(separator) : 'No issues recorded',
    });
  }

  for (const key of /** @type {ExtraKey[]} */ (Object.keys(extraMetrics))) {
    const spec = extraMetrics[key];
    if (key === 'serialChanged') {
      if (serialChanged) {
        rows.push({
          metric: key,
          label: spec.label,
          value: serialChanged.values.map((value) => (value ? 'Yes' : 'No')).join(' / '),
        });
      }
      continue;
    }
    const found = /** @type {Reading | null} */ (extra(summary, key));
    if (found) rows.push({ metric: key, label: spec.label, value: formatReading(found, spec.suffix ?? '') });
  }

  return rows;
}

/**
 * An average row, when its input holds at least one value.
 * @param {ReadingRow[]} rows
 * @param {string} metric
 * @param {string} label
 * @param {number[]} values
 * @param {(average: number) => string} write
 */
function pushAverage(rows, metric, label, values, write) {
  const average = mean(values);
  if (average !== null) rows.push({ metric, label, value: write(average) });
}

/**
 * The overall averages over every log date of the trend, in display order.
 * Health and capacities average the trend points, so a date with conflicting
 * readings stays out of them; the charge figures average the merged summaries.
 * @param {ReadonlyArray<TrendEntry>} entries
 * @returns {ReadingRow[]}
 */
export function averageRows(entries) {
  /** @type {ReadingRow[]} */
  const rows = [];
  if (entries.length > 1) rows.push({ metric: 'avgDays', label: 'Days analyzed', value: quantity(entries.length) });

  /**
   * The point values of one metric, in entry order.
   * @param {string} key
   * @returns {number[]}
   */
  const pointValues = (key) => {
    /** @type {number[]} */
    const values = [];
    for (const entry of entries) {
      const point = entry.points?.[key];
      if (point !== null && point !== undefined) values.push(point.value);
    }
    return values;
  };

  /** @type {number[]} */
  const lows = [];
  /** @type {number[]} */
  const highs = [];
  /** @type {number[]} */
  const swings = [];
  for (const entry of entries) {
    const low = entry.summary ? extra(entry.summary, 'dailyMinSoc') : null;
    const high = entry.summary ? extra(entry.summary, 'dailyMaxSoc') : null;
    if (low) lows.push(smallest(low));
    if (high) highs.push(largest(high));
    if (low && high) swings.push(largest(high) - smallest(low));
  }

  const mAh = (/** @type {number} */ average) => quantity(roundHalfUp(average), ' mAh');
  const percent = (/** @type {number} */ average) => quantity(roundHalfUp(average), '%');

  // Health keeps one decimal: the mean is rounded in tenths.
  pushAverage(rows, 'avgHealth', 'Average battery health', pointValues('health'),
    (average) => quantity(roundHalfUp(average * 10) / 10, '%'));
  pushAverage(rows, 'avgNominal', 'Average OS baseline capacity', pointValues('nominal'), mAh);
  pushAverage(rows, 'avgRaw', 'Average live hardware capacity', pointValues('raw'), mAh);
  pushAverage(rows, 'avgMinSoc', 'Average lowest charge', lows, percent);
  pushAverage(rows, 'avgMaxSoc', 'Average highest charge', highs, percent);
  pushAverage(rows, 'avgSwing', 'Average daily swing', swings, percent);
  return rows;
}

if (typeof document !== 'undefined') {
  invokeHost('is_arm64_macos').then(
    (answer) => { if (answer === true) document.getElementById('load-mac-logs')?.removeAttribute('hidden'); },
    () => {},
  );
}

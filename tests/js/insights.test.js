import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { averageRows, insightRows, mean } from '../../frontend/main.js';
import { folderHistory, metrics, snapshot, trend } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';
import { logText } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */
/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */
/** @typedef {import('../../frontend/main.js').ReadingRow} ReadingRow */

const metricKeys = ['health', 'raw', 'nominal', 'qmax', 'cycles'];
const extraKeys = ['designCapacity', 'minimumFCC', 'maximumFCC', 'dailyMinSoc', 'dailyMaxSoc',
  'upoCount', 'disconnects', 'serialChanged'];

/**
 * A merged summary with the given values; every other reading is absent.
 * @param {Record<string, Array<number | boolean>>} [values] reading and extra values by key, ascending
 * @returns {Snapshot}
 */
function summary(values = {}) {
  /** @param {string[]} keys */
  const pick = (keys) => Object.fromEntries(keys.map((key) => [key, key in values ? { values: values[key] } : null]));
  return /** @type {Snapshot} */ (/** @type {unknown} */ ({
    device: 'iPhone', osVersion: 'iPhone OS 17.5.1 (21F90)', deviceIds: [],
    readings: pick(metricKeys), extras: pick(extraKeys), time: 0, date: '2024-05-01 09:00:00Z',
  }));
}

/**
 * A trend entry with the given points and summary extras.
 * @param {Record<string, number | null>} points point values by metric key; null for no point
 * @param {Record<string, number[]>} [extras]
 * @returns {TrendEntry}
 */
function entry(points, extras = {}) {
  return {
    time: 0,
    date: '2024-05-01 09:00:00Z',
    summary: summary(extras),
    points: Object.fromEntries(metricKeys.map((key) => [
      key, typeof points[key] === 'number' ? { value: /** @type {number} */ (points[key]), context: 'daily' } : null,
    ])),
  };
}

/**
 * The rows as "metric | label | value" lines, easy to compare and read.
 * @param {ReadingRow[]} rows
 * @returns {string[]}
 */
function show(rows) {
  return rows.map((row) => `${row.metric} | ${row.label} | ${row.value}`);
}

describe('insightRows', () => {
  /** @type {Array<[string, Record<string, Array<number | boolean>>, string[]]>} */
  const cases = [
    ['gives nothing without extras, whatever the readings', { health: [96], nominal: [3900], raw: [3950] }, []],
    ['reads a lone false replacement flag as no issues', { serialChanged: [false] }, [
      'reliability | Battery reliability | No issues recorded',
      'serialChanged | Battery replacement detected | No',
    ]],
    ['lists power-offs, disconnects and a replacement in that order', {
      serialChanged: [false, true], disconnects: [1], upoCount: [0, 2],
    }, [
      'reliability | Battery reliability | 2 power-offs \u00b7 1 disconnect \u00b7 Replacement detected',
      'upoCount | Unexpected power-offs | 0\u20132',
      'disconnects | Battery disconnects | 1',
      'serialChanged | Battery replacement detected | No / Yes',
    ]],
    ['counts one power-off in the singular and several disconnects in the plural', { upoCount: [0, 1], disconnects: [0, 3] }, [
      'reliability | Battery reliability | 1 power-off \u00b7 3 disconnects',
      'upoCount | Unexpected power-offs | 0\u20131',
      'disconnects | Battery disconnects | 0\u20133',
    ]],
    ['reports power-offs that are the only extra', { upoCount: [3] }, [
      'reliability | Battery reliability | 3 power-offs',
      'upoCount | Unexpected power-offs | 3',
    ]],
    ['reports a disconnect that is the only extra, in the singular', { disconnects: [1] }, [
      'reliability | Battery reliability | 1 disconnect',
      'disconnects | Battery disconnects | 1',
    ]],
    ['finds no issue in zero power-offs and zero disconnects', { upoCount: [0], disconnects: [0] }, [
      'reliability | Battery reliability | No issues recorded',
      'upoCount | Unexpected power-offs | 0',
      'disconnects | Battery disconnects | 0',
    ]],
    ['sees a design matched by the largest OS baseline value', { designCapacity: [3900, 4000], nominal: [3990, 4000] }, [
      'designDiff | Capacity vs. original design | Matches original design',
      'designCapacity | Original design capacity | 3,900\u20134,000 mAh',
    ]],
    ['prefers the OS baseline even when the live capacity is closer to the design', {
      designCapacity: [4000], nominal: [3750], raw: [4000],
    }, [
      'designDiff | Capacity vs. original design | 250 mAh below original design',
      'designCapacity | Original design capacity | 4,000 mAh',
    ]],
    ['falls back to the live capacity without an OS baseline', { designCapacity: [3000], raw: [2900, 4125.5] }, [
      'designDiff | Capacity vs. original design | 1,125.5 mAh above original design',
      'designCapacity | Original design capacity | 3,000 mAh',
    ]],
    ['compares nothing when there is only the design', { designCapacity: [4000], qmax: [4100], health: [100] }, [
      'designCapacity | Original design capacity | 4,000 mAh',
    ]],
    ['spans the daily charge from the lowest low to the highest high', { dailyMinSoc: [12, 20], dailyMaxSoc: [90, 98] }, [
      'chargeSwing | Daily charge range | 12\u201398% (86% swing)',
      'dailyMinSoc | Lowest daily charge | 12%\u201320%',
      'dailyMaxSoc | Highest daily charge | 90%\u201398%',
    ]],
    ['gives no charge range for a low without a high', { dailyMinSoc: [15] }, ['dailyMinSoc | Lowest daily charge | 15%']],
    ['gives no charge range for a high without a low', { dailyMaxSoc: [98] }, ['dailyMaxSoc | Highest daily charge | 98%']],
    ['gives no full-charge range for a minimum without a maximum', { minimumFCC: [3900] }, ['minimumFCC | Minimum full-charge capacity | 3,900 mAh']],
    ['gives no full-charge range for a maximum without a minimum', { maximumFCC: [4100] }, ['maximumFCC | Maximum full-charge capacity | 4,100 mAh']],
    ['spans the full-charge estimates from the lowest minimum to the highest maximum', {
      minimumFCC: [3900, 3950], maximumFCC: [4050, 4100],
    }, [
      'fccRange | Full-charge estimate range | 3,900\u20134,100 mAh (200 mAh spread)',
      'minimumFCC | Minimum full-charge capacity | 3,900\u20133,950 mAh',
      'maximumFCC | Maximum full-charge capacity | 4,050\u20134,100 mAh',
    ]],
    ['takes a reading without values as no reading', { designCapacity: [], nominal: [3900], dailyMinSoc: [], dailyMaxSoc: [90] }, [
      'dailyMaxSoc | Highest daily charge | 90%',
    ]],
    ['gives all twelve rows in display order, every one with its metric key', {
      nominal: [3800], designCapacity: [4000], minimumFCC: [3700], maximumFCC: [3900],
      dailyMinSoc: [10], dailyMaxSoc: [100], upoCount: [0], disconnects: [0], serialChanged: [false],
    }, [
      'chargeSwing | Daily charge range | 10\u2013100% (90% swing)',
      'designDiff | Capacity vs. original design | 200 mAh below original design',
      'fccRange | Full-charge estimate range | 3,700\u20133,900 mAh (200 mAh spread)',
      'reliability | Battery reliability | No issues recorded',
      'designCapacity | Original design capacity | 4,000 mAh',
      'minimumFCC | Minimum full-charge capacity | 3,700 mAh',
      'maximumFCC | Maximum full-charge capacity | 3,900 mAh',
      'dailyMinSoc | Lowest daily charge | 10%',
      'dailyMaxSoc | Highest daily charge | 100%',
      'upoCount | Unexpected power-offs | 0',
      'disconnects | Battery disconnects | 0',
      'serialChanged | Battery replacement detected | No',
    ]],
  ];
  for (const [name, values, expected] of cases) {
    test(name, () => assert.deepEqual(show(insightRows(summary(values))), expected));
  }

  test('takes a summary without an extras map as one without extras', () => {
    const bare = /** @type {Snapshot} */ (/** @type {unknown} */ ({ ...summary({ nominal: [4000] }), extras: undefined }));
    assert.deepEqual(insightRows(bare), []);
  });

  test('takes a summary without a readings map as one without capacities', () => {
    const bare = /** @type {Snapshot} */ (/** @type {unknown} */ ({ ...summary({ designCapacity: [4000] }), readings: undefined }));
    assert.deepEqual(show(insightRows(bare)), ['designCapacity | Original design capacity | 4,000 mAh']);
  });
});

describe('averageRows', () => {
  /** @type {Array<[string, TrendEntry[], string[]]>} */
  const cases = [
    ['gives nothing for an empty trend', [], []],
    ['leaves out the day count for a single date', [entry({ health: 96, nominal: 4000, raw: 4010 })], [
      'avgHealth | Average battery health | 96%',
      'avgNominal | Average OS baseline capacity | 4,000 mAh',
      'avgRaw | Average live hardware capacity | 4,010 mAh',
    ]],
    ['rounds health halves up in tenths and capacities to whole mAh', [
      entry({ health: 95.2, nominal: 4000, raw: 3000 }),
      entry({ health: 95.3, nominal: 4001, raw: 3001.4 }),
    ], [
      'avgDays | Days analyzed | 2',
      'avgHealth | Average battery health | 95.3%',
      'avgNominal | Average OS baseline capacity | 4,001 mAh',
      'avgRaw | Average live hardware capacity | 3,001 mAh',
    ]],
    ['drops a trailing zero tenth from health', [entry({ health: 96 }), entry({ health: 96.08 })], [
      'avgDays | Days analyzed | 2',
      'avgHealth | Average battery health | 96%',
    ]],
    ['averages each figure over the dates that have it', [
      entry({ health: null, cycles: 100, qmax: 4200 }, { dailyMinSoc: [10, 14], dailyMaxSoc: [80, 90] }),
      entry({ health: 90 }, { dailyMinSoc: [20] }),
      entry({ health: 93 }, { dailyMaxSoc: [100] }),
    ], [
      'avgDays | Days analyzed | 3',
      'avgHealth | Average battery health | 91.5%',
      'avgMinSoc | Average lowest charge | 15%',
      'avgMaxSoc | Average highest charge | 95%',
      'avgSwing | Average daily swing | 80%',
    ]],
    ['rounds charge halves towards positive infinity', [
      entry({}, { dailyMinSoc: [1], dailyMaxSoc: [-2] }),
      entry({}, { dailyMinSoc: [2], dailyMaxSoc: [0] }),
    ], [
      'avgDays | Days analyzed | 2',
      'avgMinSoc | Average lowest charge | 2%',
      'avgMaxSoc | Average highest charge | -1%',
      'avgSwing | Average daily swing | -2%',
    ]],
    ['gives all seven rows in display order', [
      entry({ health: 90, raw: 3000, nominal: 3100 }, { dailyMinSoc: [10], dailyMaxSoc: [90] }),
      entry({ health: 92, raw: 3002, nominal: 3102 }, { dailyMinSoc: [20], dailyMaxSoc: [100] }),
    ], [
      'avgDays | Days analyzed | 2',
      'avgHealth | Average battery health | 91%',
      'avgNominal | Average OS baseline capacity | 3,101 mAh',
      'avgRaw | Average live hardware capacity | 3,001 mAh',
      'avgMinSoc | Average lowest charge | 15%',
      'avgMaxSoc | Average highest charge | 95%',
      'avgSwing | Average daily swing | 80%',
    ]],
    ['writes a mean that rounds to zero from below as 0', [entry({ health: -0.04 }, { dailyMinSoc: [1], dailyMaxSoc: [0.6] })], [
      'avgHealth | Average battery health | 0%',
      'avgMinSoc | Average lowest charge | 1%',
      'avgMaxSoc | Average highest charge | 1%',
      'avgSwing | Average daily swing | 0%',
    ]],
  ];
  for (const [name, entries, expected] of cases) {
    test(name, () => assert.deepEqual(show(averageRows(entries)), expected));
  }
});

describe('mean', () => {
  test('is null for an empty list', () => assert.equal(mean([]), null));
  test('divides the sum by the count', () => assert.equal(mean([1, 2, 3, 4]), 2.5));
  test('sums from the first value to the last', () => {
    // Added in this order the 1 is lost against 1e16; any other order keeps it.
    assert.equal(mean([1e16, 1, -1e16]), 0);
  });
});

test('rows of a folder read end to end', () => {
  const texts = [
    logText({ timestamp: '2024-05-01 09:00:00.00 +0000', flavour: 'Mac' }),
    logText({
      timestamp: '2024-05-02 09:00:00.00 +0000', flavour: 'Mac',
      battery: [{ AppleRawMaxCapacity: 4380, CycleCount: 188, DailyMaxSoc: 100, DailyMinSoc: 20,
        MaximumCapacityPercent: 90, NominalChargeCapacity: 4412, DesignCapacity: 4790,
        LifetimeUPOCount: 1, BatterySerialChanged: false }],
    }),
  ];
  const history = folderHistory(texts.map((text) => snapshot(parseLog(text))));
  const entries = trend(history.logs, Object.keys(metrics));
  assert.deepEqual(show(averageRows(entries)), [
    'avgDays | Days analyzed | 2',
    'avgHealth | Average battery health | 90.5%',
    'avgNominal | Average OS baseline capacity | 4,412 mAh',
    'avgRaw | Average live hardware capacity | 4,381 mAh',
    'avgMinSoc | Average lowest charge | 31%',
    'avgMaxSoc | Average highest charge | 90%',
    'avgSwing | Average daily swing | 60%',
  ]);
  assert.deepEqual(show(insightRows(history.latest)), [
    'chargeSwing | Daily charge range | 20\u2013100% (80% swing)',
    'designDiff | Capacity vs. original design | 378 mAh below original design',
    'reliability | Battery reliability | 1 power-off',
    'designCapacity | Original design capacity | 4,790 mAh',
    'dailyMinSoc | Lowest daily charge | 20%',
    'dailyMaxSoc | Highest daily charge | 100%',
    'upoCount | Unexpected power-offs | 1',
    'serialChanged | Battery replacement detected | No',
  ]);
});

test('rows of a log whose only battery figure is its power-off count', () => {
  const text = logText({ timestamp: '2024-05-01 09:00:00.00 +0000', flavour: 'iPhone', battery: [{ LifetimeUPOCount: 3 }] });
  const history = folderHistory([snapshot(parseLog(text))]);
  assert.deepEqual(show(insightRows(history.latest)), [
    'reliability | Battery reliability | 3 power-offs',
    'upoCount | Unexpected power-offs | 3',
  ]);
});

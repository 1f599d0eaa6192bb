import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { folderHistory, metrics, snapshot, summarize, trend } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';
import { batteryRecord, logText } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */

const metricKeys = Object.keys(metrics);

/**
 * The snapshot of one log with the given date and battery figures.
 * @param {string | null} date
 * @param {Array<Record<string, unknown>>} figures one entry per battery record
 * @param {{device?: string, osVersion?: string, deviceId?: string, aggregationPeriod?: string}} [options]
 * @returns {Snapshot}
 */
function logSnapshot(date, figures, options = {}) {
  const records = figures.map((entry) => /** @type {import('../../frontend/log-parser.js').AnalyticsRecord} */ (
    batteryRecord(entry, { deviceId: options.deviceId, aggregationPeriod: options.aggregationPeriod ?? 'Daily' })));
  return deepFreeze(snapshot({
    logDate: date,
    device: options.device ?? 'iPhone15,2',
    osVersion: options.osVersion ?? 'iPhone OS 17.5.1 (21F90)',
    records,
  }));
}

/**
 * Freezes a snapshot all the way down, so that any change made to it throws.
 * @template T
 * @param {T} value
 * @returns {T}
 */
function deepFreeze(value) {
  if (typeof value === 'object' && value !== null) {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

describe('folderHistory', () => {
  test('puts the logs oldest first and keeps equal times in input order', () => {
    const newest = logSnapshot('2024-05-03 09:00:00Z', [{ CycleCount: 3 }], { device: 'newest' });
    const tiedFirst = logSnapshot('2024-05-02 09:00:00Z', [{ CycleCount: 2 }], { device: 'tied first' });
    const oldest = logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 1 }], { device: 'oldest' });
    const tiedSecond = logSnapshot('2024-05-02 11:00:00 +0200', [{ CycleCount: 2 }], { device: 'tied second' });
    const input = [newest, tiedFirst, oldest, tiedSecond];
    const history = folderHistory(input);
    assert.deepEqual(history.logs.map((log) => log.device), ['oldest', 'tied first', 'tied second', 'newest']);
    assert.deepEqual(input, [newest, tiedFirst, oldest, tiedSecond]);
    assert.notEqual(history.logs, input);
  });

  test('sorts undated logs as if dated at the start of 1970', () => {
    const before = logSnapshot('1969-12-31 23:59:59.999Z', [{ CycleCount: 1 }], { device: 'before 1970' });
    const undatedA = logSnapshot(null, [{ CycleCount: 2 }], { device: 'undated A' });
    const after = logSnapshot('1970-01-01 00:00:00.001Z', [{ CycleCount: 3 }], { device: 'after 1970' });
    const epoch = logSnapshot('1970-01-01 00:00:00Z', [{ CycleCount: 4 }], { device: 'at 1970' });
    const undatedB = logSnapshot('2024-02-30 00:00:00Z', [{ CycleCount: 5 }], { device: 'undated B' });
    const history = folderHistory([after, undatedA, epoch, before, undatedB]);
    assert.deepEqual(history.logs.map((log) => log.device), ['before 1970', 'undated A', 'at 1970', 'undated B', 'after 1970']);
  });

  test('takes a log dated before 1970 as the latest, though an undated one sorts after it', () => {
    const before = logSnapshot('1969-07-20 20:17:40Z', [{ MaximumCapacityPercent: 88 }], { device: 'before 1970' });
    const undated = logSnapshot(null, [{ MaximumCapacityPercent: 50 }], { device: 'undated' });
    const history = folderHistory([undated, before]);
    assert.deepEqual(history.logs.map((log) => log.device), ['before 1970', 'undated']);
    assert.equal(history.latest.device, 'before 1970');
    assert.equal(history.latest.time, -14_182_940_000);
    assert.deepEqual(history.latest.readings.health, { values: [88] });
  });

  test('summarises the latest time, merging every log of it under the first one’s labels', () => {
    const older = logSnapshot('2024-05-01 09:00:00Z', [{ MaximumCapacityPercent: 99 }]);
    const latestFirst = logSnapshot('2024-05-02 12:00:00 +0200', [{ MaximumCapacityPercent: 96, BatterySerialChanged: true }],
      { device: 'first', osVersion: 'iOS 18.0', deviceId: 'aaa' });
    const undated = logSnapshot(null, [{ MaximumCapacityPercent: 50 }], { device: 'undated' });
    const latestSecond = logSnapshot('2024-05-02 10:00:00Z', [{ MaximumCapacityPercent: 95, BatterySerialChanged: false }],
      { device: 'second', osVersion: 'iOS 18.1', deviceId: 'bbb' });
    const { latest } = folderHistory([latestFirst, older, undated, latestSecond]);
    assert.equal(latest.device, 'first');
    assert.equal(latest.osVersion, 'iOS 18.0');
    assert.equal(latest.date, '2024-05-02 12:00:00 +0200');
    assert.deepEqual(latest.deviceIds, ['aaa']);
    assert.deepEqual(latest.readings.health, { values: [95, 96] });
    assert.deepEqual(latest.extras.serialChanged, { values: [false, true] });
  });

  test('summarises the last log alone when no log is dated', () => {
    const first = logSnapshot(null, [{ MaximumCapacityPercent: 90 }], { device: 'first' });
    const last = logSnapshot(null, [{ MaximumCapacityPercent: 91 }], { device: 'last' });
    const history = folderHistory([first, last]);
    assert.equal(history.latest.device, 'last');
    assert.deepEqual(history.latest.readings.health, { values: [91] });
    assert.ok(Number.isNaN(history.latest.time));
    assert.deepEqual(trend(history.logs, metricKeys), []);
  });

  test('counts distinct device identifiers over all logs, letter case included', () => {
    const history = folderHistory([
      logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 1 }], { deviceId: 'e50a9a79' }),
      logSnapshot('2024-05-02 09:00:00Z', [{ CycleCount: 2 }], { deviceId: 'e50a9a79' }),
      logSnapshot('2024-05-03 09:00:00Z', [{ CycleCount: 3 }], { deviceId: 'E50A9A79' }),
    ]);
    assert.equal(history.deviceIdCount, 2);
    const withUndated = folderHistory([
      logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 1 }], { deviceId: 'abc' }),
      logSnapshot(null, [{ CycleCount: 1 }], { deviceId: 'def' }),
      logSnapshot(null, [{ CycleCount: 1 }]),
    ]);
    assert.equal(withUndated.deviceIdCount, 2);
  });

  test('keeps an undated log in the list but out of the latest summary and the trend', () => {
    const dated = logSnapshot('2024-05-01 09:00:00Z', [{ MaximumCapacityPercent: 95 }], { deviceId: 'abc' });
    const undated = logSnapshot(null, [{ MaximumCapacityPercent: 40 }], { deviceId: 'def' });
    const history = folderHistory([undated, dated]);
    assert.equal(history.logs.length, 2);
    assert.deepEqual(history.latest.readings.health, { values: [95] });
    const entries = trend(history.logs, metricKeys);
    assert.equal(entries.length, 1);
    assert.deepEqual(entries[0].summary.readings.health, { values: [95] });
  });

  test('builds a history from realistic logs read from text', () => {
    const days = [3, 1, 2].map((day) => snapshot(parseLog(logText({
      seed: day, events: 60, timestamp: `2024-08-0${day} 20:00:07.00 +0200`,
      battery: [{ MaximumCapacityPercent: 100 - day, CycleCount: 200 + day, DesignCapacity: 3227 }],
    }))));
    const history = folderHistory(days);
    assert.deepEqual(history.logs.map((log) => log.readings.cycles?.values[0]), [201, 202, 203]);
    assert.equal(history.latest.device, 'iPhone');
    assert.equal(history.deviceIdCount, 3);
    const entries = trend(history.logs, metricKeys);
    assert.deepEqual(entries.map((entry) => entry.points.health?.value), [99, 98, 97]);
  });
});

describe('summarize', () => {
  test('merges every reading without context and copies the first log’s other fields', () => {
    const first = logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 12, BatterySerialChanged: true }], { deviceId: 'abc' });
    const second = logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 10 }, { CycleCount: 12 }, { BatterySerialChanged: false }],
      { deviceId: 'def', device: 'other' });
    const summary = summarize([first, second]);
    assert.deepEqual(summary.readings.cycles, { values: [10, 12] });
    assert.deepEqual(summary.extras.serialChanged, { values: [false, true] });
    assert.equal(summary.readings.health, null);
    assert.deepEqual(Object.keys(summary.readings), metricKeys);
    assert.deepEqual(summary.deviceIds, ['abc']);
    assert.notEqual(summary.deviceIds, first.deviceIds);
    assert.equal(summary.device, first.device);
    assert.equal(summary.time, first.time);
  });

  test('leaves out snapshots without an extras map', () => {
    const withExtras = logSnapshot('2024-05-01 09:00:00Z', [{ DailyMinSoc: 20 }]);
    const withoutExtras = /** @type {Snapshot} */ (/** @type {unknown} */ ({ ...withExtras, extras: undefined }));
    assert.deepEqual(summarize([withoutExtras, withExtras]).extras.dailyMinSoc, { values: [20] });
  });
});

describe('trend', () => {
  test('groups dated logs by exact instant in order of first appearance', () => {
    const noonPlusTwo = logSnapshot('2024-05-02 12:00:00 +0200', [{ MaximumCapacityPercent: 95 }], { device: 'plus two' });
    const tenUtc = logSnapshot('2024-05-02T10:00:00Z', [{ MaximumCapacityPercent: 95 }], { device: 'utc' });
    const oneMsLater = logSnapshot('2024-05-02T10:00:00.001Z', [{ MaximumCapacityPercent: 94 }]);
    const earlier = logSnapshot('2024-05-01 10:00:00Z', [{ MaximumCapacityPercent: 96 }]);
    const entries = trend([noonPlusTwo, oneMsLater, tenUtc, earlier], ['health']);
    assert.deepEqual(entries.map((entry) => [entry.date, entry.summary.device, entry.points.health?.value]), [
      ['2024-05-02 12:00:00 +0200', 'plus two', 95],
      ['2024-05-02T10:00:00.001Z', 'iPhone15,2', 94],
      ['2024-05-01 10:00:00Z', 'iPhone15,2', 96],
    ]);
    assert.equal(entries[0].time, Date.UTC(2024, 4, 2, 10));
  });

  test('gives a point only when every log with the reading agrees on one value and context', () => {
    const date = '2024-05-01 09:00:00Z';
    const cases = [
      { name: 'equal values and contexts', logs: [[{ MaximumCapacityPercent: 95 }], [{ MaximumCapacityPercent: 95 }]], point: 95, merged: [95] },
      { name: 'different values', logs: [[{ MaximumCapacityPercent: 95 }], [{ MaximumCapacityPercent: 96 }]], point: null, merged: [95, 96] },
      { name: 'a log without the reading after', logs: [[{ MaximumCapacityPercent: 95 }], [{ CycleCount: 5 }]], point: 95, merged: [95] },
      { name: 'a log without the reading before', logs: [[{ CycleCount: 5 }], [{ MaximumCapacityPercent: 95 }]], point: 95, merged: [95] },
      { name: 'two values in one log', logs: [[{ MaximumCapacityPercent: 95 }, { MaximumCapacityPercent: 96 }]], point: null, merged: [95, 96] },
      { name: 'no log with the reading', logs: [[{ CycleCount: 5 }]], point: null, merged: null },
    ];
    for (const { name, logs, point, merged } of cases) {
      const [entry] = trend(logs.map((figures) => logSnapshot(date, figures)), ['health']);
      assert.equal(entry.points.health?.value ?? null, point, name);
      if (point !== null) assert.equal(entry.points.health?.context, '["MaximumCapacityPercent","Daily",1,null]', name);
      assert.deepEqual(entry.summary.readings.health?.values ?? null, merged, name);
    }
  });

  test('gives no point when contexts differ between logs or within one log', () => {
    const date = '2024-05-01 09:00:00Z';
    const daily = logSnapshot(date, [{ MaximumCapacityPercent: 95 }]);
    const weekly = logSnapshot(date, [{ MaximumCapacityPercent: 95 }], { aggregationPeriod: 'Weekly' });
    assert.equal(trend([daily, weekly], ['health'])[0].points.health, null);
    const mixed = snapshot({
      logDate: date, device: 'iPhone15,2', osVersion: '',
      records: [
        /** @type {import('../../frontend/log-parser.js').AnalyticsRecord} */ (batteryRecord({ MaximumCapacityPercent: 95 })),
        /** @type {import('../../frontend/log-parser.js').AnalyticsRecord} */ (batteryRecord({ MaximumCapacityPercent: 95 }, { aggregationPeriod: 'Weekly' })),
      ],
    });
    assert.equal(mixed.readings.health?.context, null);
    assert.equal(trend([mixed], ['health'])[0].points.health, null);
    assert.equal(trend([mixed, daily], ['health'])[0].points.health, null);
    assert.equal(trend([daily, mixed], ['health'])[0].points.health, null);
  });

  test('holds one point entry per requested key, in the given order, and none for extras', () => {
    const log = logSnapshot('2024-05-01 09:00:00Z', [{ CycleCount: 5, MaximumCapacityPercent: 95, DailyMinSoc: 20 }]);
    const [entry] = trend([log], ['cycles', 'health', 'dailyMinSoc', 'qmax', 'constructor', '__proto__']);
    assert.deepEqual(Object.keys(entry.points), ['cycles', 'health', 'dailyMinSoc', 'qmax', 'constructor', '__proto__']);
    assert.deepEqual(Object.values(entry.points), [
      { value: 5, context: '["CycleCount","Daily",1,null]' },
      { value: 95, context: '["MaximumCapacityPercent","Daily",1,null]' },
      null, null, null, null,
    ]);
  });

  test('returns no entries without dated logs', () => {
    assert.deepEqual(trend([], metricKeys), []);
    assert.deepEqual(trend([logSnapshot(null, [{ CycleCount: 1 }])], metricKeys), []);
  });
});

// Readings, merged readings and the device identifiers keep each value once,
// first occurrence first. Readings and merges sort and then drop repeats
// among neighbours, identifiers are looked up in a set; these tests hold the
// results to those of a plain search through the list of values already
// kept, where duplicates, -0, 0 and NaN meet: 0 and -0 are the same value,
// NaN is the same as NaN, 0 and false are two values, a reading stores every
// zero as 0, and a merged list keeps a value as it first came.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { folderHistory, reading, snapshot, summarize } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';
import { batteryRecord, lines, seededRandom } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */
/** @typedef {import('../../frontend/log-parser.js').AnalyticsRecord} AnalyticsRecord */

const hasOwn = Object.prototype.hasOwnProperty;

/**
 * @param {unknown} value
 * @returns {value is Record<string, unknown>}
 */
function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The readings as the app computed them with a search through the list: the
 * reference for every generated case. Context members here are strings,
 * finite numbers, null, objects and arrays, which the standard JSON writer
 * writes as the app's key writer does.
 * @param {ReadonlyArray<unknown>} records
 * @param {string} field
 */
function plainReading(records, field) {
  /** @type {number[]} */
  const values = [];
  /** @type {string | null | undefined} */
  let context;
  for (const record of records) {
    if (!isObject(record) || !hasOwn.call(record, 'message')) continue;
    const message = record.message;
    if (!isObject(message)) continue;
    const lastValueName = `last_value_${field}`;
    const value = hasOwn.call(message, lastValueName) ? message[lastValueName] : hasOwn.call(message, field) ? message[field] : undefined;
    if (typeof value !== 'number' || !Number.isFinite(value)) continue;
    const stored = value === 0 ? 0 : value;
    if (!values.includes(stored)) values.push(stored);
    if (context !== null) {
      const key = JSON.stringify([
        field,
        (hasOwn.call(record, 'aggregationPeriod') ? record.aggregationPeriod : undefined) ?? null,
        (hasOwn.call(record, 'numDaysAggregated') ? record.numDaysAggregated : undefined) ?? null,
        (hasOwn.call(message, 'bin') ? message.bin : undefined) ?? null,
      ]);
      if (context === undefined) context = key;
      else if (context !== key) context = null;
    }
  }
  if (values.length === 0) return null;
  values.sort((a, b) => a - b);
  return { values, context: context ?? null };
}

/**
 * Merged values as the app computed them with a search through the list.
 * @param {Array<{values: ReadonlyArray<number | boolean>} | null | undefined>} found
 */
function plainMerge(found) {
  /** @type {Array<number | boolean>} */
  const values = [];
  for (const entry of found) {
    if (entry === null || entry === undefined) continue;
    for (const value of entry.values) {
      if (!values.includes(value)) values.push(value);
    }
  }
  if (values.length === 0) return null;
  values.sort((a, b) => Number(a) - Number(b));
  return { values };
}

/**
 * Hand-made records, some of them not even objects, as the reader's type.
 * @param {unknown[]} records
 * @returns {AnalyticsRecord[]}
 */
function asRecords(records) {
  return /** @type {AnalyticsRecord[]} */ (records);
}

/**
 * A snapshot of records alone, as `snapshot` builds it for a log without a date.
 * @param {unknown[]} records
 * @returns {Snapshot}
 */
function snapshotOf(records) {
  return snapshot({ logDate: null, device: null, osVersion: '', records: asRecords(records) });
}

/**
 * @template T
 * @param {() => number} random
 * @param {ReadonlyArray<T>} choices
 * @returns {T}
 */
function pick(random, choices) {
  return choices[Math.floor(random() * choices.length)];
}

describe('reading keeps each value once', () => {
  test('-0 and 0 in a log are one value, stored as 0, beside the other values in ascending order', () => {
    const text = lines(
      { timestamp: '2024-05-01 09:30:12 +0000', os_version: 'iOS 18.0' },
      ...[91, -0, 90, 0, 91, -0].map((health) => batteryRecord({ MaximumCapacityPercent: health })),
    );
    // The writer gives "0" for -0; put the sign back as a device would write it.
    const parsed = parseLog(text.replace('"last_value_MaximumCapacityPercent":0}', '"last_value_MaximumCapacityPercent":-0}'));
    assert.ok(parsed.records.some((record) => Object.is(record.message.last_value_MaximumCapacityPercent, -0)));
    const found = reading(parsed.records, 'MaximumCapacityPercent');
    assert.deepEqual(found?.values, [0, 90, 91]);
    assert.ok(Object.is(found?.values[0], 0), 'the zero is stored as 0');
  });

  test('a reading of -0 alone is 0; NaN and infinities give no value at all', () => {
    const message = (/** @type {number} */ value) => ({ name: 'x', message: { CycleCount: value } });
    assert.ok(Object.is(reading([message(-0)], 'CycleCount')?.values[0], 0));
    assert.deepEqual(reading([message(NaN), message(5), message(Infinity), message(NaN), message(5)], 'CycleCount')?.values, [5]);
    assert.equal(reading([message(NaN), message(-Infinity)], 'CycleCount'), null);
  });

  test('records whose context members are equal but not the same objects share one context', () => {
    const record = (/** @type {number} */ value, /** @type {unknown} */ bin) => ({
      aggregationPeriod: 'Daily', numDaysAggregated: 1, name: 'x', message: { CycleCount: value, bin },
    });
    const same = reading(asRecords([record(1, { low: 0, high: [5, 10] }), record(2, { low: 0, high: [5, 10] })]), 'CycleCount');
    assert.equal(same?.context, '["CycleCount","Daily",1,{"low":0,"high":[5,10]}]');
    const differ = reading(asRecords([record(1, { low: 0, high: [5, 10] }), record(2, { low: 0, high: [5, 11] })]), 'CycleCount');
    assert.equal(differ?.context, null);
  });

  test('twenty thousand different values all come out, ascending', () => {
    const random = seededRandom(7);
    const values = Array.from({ length: 20_000 }, (_, index) => index / 8 - 1000);
    for (let index = values.length - 1; index > 0; index -= 1) {
      const other = Math.floor(random() * (index + 1));
      [values[index], values[other]] = [values[other], values[index]];
    }
    const records = values.flatMap((value) => [{ name: 'x', message: { DesignCapacity: value } }, { name: 'x', message: { DesignCapacity: value } }]);
    const found = reading(records, 'DesignCapacity');
    assert.deepEqual(found?.values, values.slice().sort((a, b) => a - b));
  });

  test('gives what the search through the list gave, on generated records', () => {
    const random = seededRandom(15);
    const values = [0, -0, NaN, 1, 1, 2.5, -3, 1e21, Infinity, 0.1 + 0.2, 0.3, '5', null, true];
    const periods = [undefined, null, 'Daily', 'Weekly', 1];
    const days = [undefined, null, 1, 7];
    const bins = [undefined, null, () => ({ low: 0, high: 10 }), () => [1, 2], 'b'];
    for (let round = 0; round < 400; round += 1) {
      const count = 1 + Math.floor(random() * 12);
      /** @type {unknown[]} */
      const records = [];
      for (let index = 0; index < count; index += 1) {
        /** @type {Record<string, unknown>} */
        const message = {};
        if (random() < 0.8) message[random() < 0.3 ? 'last_value_CycleCount' : 'CycleCount'] = pick(random, values);
        const bin = pick(random, bins);
        if (bin !== undefined) message.bin = typeof bin === 'function' ? bin() : bin;
        /** @type {Record<string, unknown>} */
        const record = { name: 'x', message };
        const period = pick(random, periods);
        if (period !== undefined) record.aggregationPeriod = period;
        const day = pick(random, days);
        if (day !== undefined) record.numDaysAggregated = day;
        records.push(random() < 0.05 ? pick(random, [null, 'text', { name: 'x', message: 5 }]) : record);
      }
      assert.deepStrictEqual(reading(asRecords(records), 'CycleCount'), plainReading(records, 'CycleCount'), JSON.stringify(records));
    }
  });
});

describe('merged readings keep the first occurrence of each value', () => {
  /**
   * A snapshot whose health and serial readings hold the given values.
   * @param {Array<number | boolean>} health
   * @param {boolean[]} [serial]
   * @returns {Snapshot}
   */
  function withValues(health, serial = []) {
    const base = snapshotOf([]);
    return {
      ...base,
      readings: { ...base.readings, health: health.length > 0 ? { values: /** @type {number[]} */ (health), context: null } : null },
      extras: { ...base.extras, serialChanged: serial.length > 0 ? { values: serial } : null },
    };
  }

  /** @type {Array<[string, Array<Array<number | boolean>>, Array<number | boolean>]>} */
  const cases = [
    ['-0 before 0 stays -0', [[-0], [0]], [-0]],
    ['0 before -0 stays 0', [[0], [-0]], [0]],
    ['-0 met again after other values is still the same value', [[-0, 5], [3, 0, 5]], [-0, 3, 5]],
    ['NaN met twice is one value', [[NaN], [NaN]], [NaN]],
    ['repeated values of several logs, ascending', [[96, 95], [95], [97, 96]], [95, 96, 97]],
  ];
  for (const [name, lists, expected] of cases) {
    test(name, () => {
      const merged = summarize(lists.map((values) => withValues(values))).readings.health;
      assert.deepStrictEqual(merged, { values: expected });
    });
  }

  test('booleans merge to false before true', () => {
    const merged = summarize([withValues([1], [true]), withValues([1], [false, true]), withValues([1], [false])]).extras.serialChanged;
    assert.deepStrictEqual(merged, { values: [false, true] });
  });

  test('gives what the search through the list gave, on generated snapshots', () => {
    const random = seededRandom(23);
    const pool = [0, -0, NaN, 1, 2.5, -3, 1e21, Infinity, -Infinity, 0.1 + 0.2, 0.3, false, true];
    for (let round = 0; round < 400; round += 1) {
      const logs = Array.from({ length: 1 + Math.floor(random() * 5) }, () => {
        const values = Array.from({ length: Math.floor(random() * 6) }, () => pick(random, pool));
        return withValues(values, random() < 0.5 ? [pick(random, [false, true])] : []);
      });
      const summary = summarize(logs);
      assert.deepStrictEqual(summary.readings.health, plainMerge(logs.map((log) => log.readings.health)), String(round));
      assert.deepStrictEqual(summary.extras.serialChanged, plainMerge(logs.map((log) => log.extras.serialChanged)));
    }
  });
});

describe('device identifiers keep the first occurrence of each text', () => {
  test('trimmed twins count once, letter case counts, order is of first appearance', () => {
    const ids = ['B7', ' a1', 'A1', 'a1 ', 'B7', '\u00a0A1', 'c3', '0000', 'a1'];
    const taken = snapshotOf(ids.map((deviceId) => batteryRecord({ CycleCount: 1 }, { deviceId })));
    assert.deepEqual(taken.deviceIds, ['B7', 'a1', 'A1', 'c3']);
    assert.equal(folderHistory([taken, snapshotOf([batteryRecord({ CycleCount: 1 }, { deviceId: 'c3' })])]).deviceIdCount, 4);
  });

  test('thousands of different identifiers all come out, in order', () => {
    const ids = Array.from({ length: 5000 }, (_, index) => `id-${(index * 7919) % 5000}`);
    const taken = snapshotOf([...ids, ...ids.slice().reverse()].map((deviceId) => batteryRecord({ CycleCount: 1 }, { deviceId })));
    assert.deepEqual(taken.deviceIds, ids);
  });
});

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { parseLog } from '../../frontend/log-parser.js';
import {
  booleanReading, capacityView, extraMetrics, formatReading, inferMobileDevice, metrics,
  mobileCapacityGuide, mobileCapacityRanges, quantity, reading, snapshot, views,
} from '../../frontend/battery-report.js';
import { batteryRecord, lines, logText, seededRandom } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/log-parser.js').ParsedLog} ParsedLog */
/** @typedef {import('../../frontend/log-parser.js').AnalyticsRecord} AnalyticsRecord */

const recordName = 'BatteryConfigValueHistogramFinal_V2';
const guide = 'iPhone 1,500\u20135,500 mAh, iPad 7,000\u201313,000 mAh';
const mobileText = 'The log does not report a model identifier. iPhone and iPad analytics can use the same OS label, so the app cannot tell them apart.';
const uncertainText = `${mobileText} The capacity ranges for a guess are ${guide}. Missing or inconclusive readings leave the family uncertain.`;

/**
 * Battery records read from JSON lines, the way a log delivers them.
 * @param {...(string | Record<string, unknown>)} values
 * @returns {AnalyticsRecord[]}
 */
function records(...values) {
  return parseLog(lines({}, ...values)).records;
}

/**
 * A record whose message holds exactly the given members.
 * @param {Record<string, unknown>} message
 * @param {Record<string, unknown>} [top] more top-level members
 * @returns {AnalyticsRecord}
 */
function record(message, top = {}) {
  return /** @type {AnalyticsRecord} */ ({ aggregationPeriod: 'Daily', numDaysAggregated: 1, ...top, name: recordName, message });
}

/**
 * A parsed log as the parser would give it for an iPhone-or-iPad header.
 * @param {AnalyticsRecord[]} recordList
 * @param {Partial<ParsedLog>} [fields]
 * @returns {ParsedLog}
 */
function parsedLog(recordList, fields = {}) {
  return {
    logDate: '2024-05-01 09:30:12.00 +0200',
    device: 'iPhone or iPad',
    deviceInference: mobileText,
    osVersion: 'iPhone OS 17.5.1 (21F90)',
    records: recordList,
    ...fields,
  };
}

/**
 * An instant built by the platform's own calendar, for comparison.
 * @param {number} year
 * @param {number} month 1 to 12
 * @param {number} day
 * @param {number} hour
 * @param {number} minute
 * @param {number} second
 * @param {number} millisecond
 * @returns {number}
 */
function utc(year, month, day, hour, minute, second, millisecond) {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute, second, millisecond);
  return date.getTime();
}

describe('metric tables', () => {
  test('list the main metrics in display order with their fields, labels and suffixes', () => {
    assert.deepEqual(Object.entries(metrics).map(([key, spec]) => [key, spec.field, spec.fallback, spec.label, spec.suffix]), [
      ['health', 'MaximumCapacityPercent', undefined, 'Battery health (Reported)', '%'],
      ['raw', 'AppleRawMaxCapacity', undefined, 'Live hardware capacity', ' mAh'],
      ['nominal', 'NominalChargeCapacity', undefined, 'OS baseline capacity', ' mAh'],
      ['qmax', 'QmaxCell0', 'Qmax', 'Physical cell capacity', ' mAh'],
      ['cycles', 'CycleCount', undefined, 'Charge cycles', ''],
    ]);
  });

  test('list the extra readings in display order, the replacement flag as a yes-or-no reading without suffix', () => {
    assert.deepEqual(Object.entries(extraMetrics).map(([key, spec]) => [key, spec.field, spec.label, spec.suffix, spec.boolean]), [
      ['designCapacity', 'DesignCapacity', 'Original design capacity', ' mAh', undefined],
      ['minimumFCC', 'MinimumFCC', 'Minimum full-charge capacity', ' mAh', undefined],
      ['maximumFCC', 'MaximumFCC', 'Maximum full-charge capacity', ' mAh', undefined],
      ['dailyMinSoc', 'DailyMinSoc', 'Lowest daily charge', '%', undefined],
      ['dailyMaxSoc', 'DailyMaxSoc', 'Highest daily charge', '%', undefined],
      ['upoCount', 'LifetimeUPOCount', 'Unexpected power-offs', '', undefined],
      ['disconnects', 'BatteryCellDisconnectCount', 'Battery disconnects', '', undefined],
      ['serialChanged', 'BatterySerialChanged', 'Battery replacement detected', undefined, true],
    ]);
    assert.equal('suffix' in extraMetrics.serialChanged, false);
  });

  test('describe the chart choices and the capacity bars', () => {
    assert.deepEqual(views.map((view) => ({ ...view, keys: [...view.keys] })), [
      { title: 'Health', unit: '%', keys: ['health'] },
      { title: 'Cycles', unit: 'cycles', keys: ['cycles'] },
    ]);
    assert.deepEqual({ ...capacityView, keys: [...capacityView.keys] },
      { title: 'Capacity estimates', unit: 'mAh', keys: ['raw', 'nominal', 'qmax'], bars: true });
  });

  test('cannot be changed by a caller', () => {
    for (const table of [metrics, metrics.health, extraMetrics, views, views[0].keys, capacityView, mobileCapacityRanges]) {
      assert.ok(Object.isFrozen(table));
    }
  });

  test('explain the capacity ranges in one guide text', () => {
    assert.equal(mobileCapacityGuide, 'iPhone 1,500–5,500 mAh, iPad 7,000–13,000 mAh');
    assert.equal(mobileCapacityGuide, guide);
  });
});

describe('quantity', () => {
  test('writes numbers in grouped positional English notation', () => {
    const cases = [
      { value: 1500, suffix: undefined, text: '1,500' },
      { value: 95.25, suffix: undefined, text: '95.25' },
      { value: 0.30000000000000004, suffix: undefined, text: '0.30000000000000004' },
      { value: 1e21, suffix: undefined, text: '1,000,000,000,000,000,000,000' },
      { value: 1e-7, suffix: undefined, text: '0.0000001' },
      { value: 1.5e-7, suffix: undefined, text: '0.00000015' },
      { value: 1.2345e25, suffix: undefined, text: '12,345,000,000,000,000,000,000,000' },
      { value: -7000, suffix: undefined, text: '-7,000' },
      { value: 7000, suffix: ' mAh', text: '7,000 mAh' },
      { value: 96.0, suffix: '%', text: '96%' },
      { value: 0.1, suffix: '', text: '0.1' },
      { value: 0, suffix: undefined, text: '0' },
      { value: -0, suffix: undefined, text: '-0' },
      { value: -0.5, suffix: ' mAh', text: '-0.5 mAh' },
      { value: 999, suffix: undefined, text: '999' },
      { value: 1234, suffix: undefined, text: '1,234' },
      { value: 1234567.891, suffix: undefined, text: '1,234,567.891' },
      { value: 2 ** 53, suffix: undefined, text: '9,007,199,254,740,992' },
      { value: 123456789012345680000, suffix: undefined, text: '123,456,789,012,345,680,000' },
    ];
    for (const { value, suffix, text } of cases) assert.equal(quantity(value, suffix), text, String(value));
  });

  test('writes what is not a finite number plainly, without grouping its letters', () => {
    // Readings never hold one, but a mean of huge values can overflow.
    assert.equal(quantity(Infinity, '%'), 'Infinity%');
    assert.equal(quantity(-Infinity), '-Infinity');
    assert.equal(quantity(NaN, ' mAh'), 'NaN mAh');
  });

  test('writes digits that read back as the same double, never with an exponent', () => {
    const random = seededRandom(96);
    const shape = /^-?\d{1,3}(,\d{3})*(\.\d*[1-9])?$/;
    for (let round = 0; round < 2000; round += 1) {
      const magnitude = 10 ** Math.floor(random() * 60 - 30);
      const value = (random() - 0.5) * magnitude;
      const text = quantity(value);
      assert.match(text, shape, String(value));
      assert.equal(Number(text.replace(/,/g, '')), value, String(value));
      // No more significant digits than the shortest form the platform writes.
      const significant = text.replace(/[-,.]/g, '').replace(/^0+/, '').replace(/0+$/, '').length;
      const shortest = String(Math.abs(value)).replace(/e.*$/, '').replace(/[.]/g, '').replace(/^0+/, '').replace(/0+$/, '').length;
      assert.equal(significant, shortest, String(value));
    }
  });
});

describe('formatReading', () => {
  test('writes one value, or the smallest and largest with the suffix on the smaller only for percent', () => {
    const cases = [
      { values: [90, 91], suffix: '%', text: '90%\u201391%' },
      { values: [4000, 4100], suffix: ' mAh', text: '4,000\u20134,100 mAh' },
      { values: [100, 101], suffix: '', text: '100\u2013101' },
      { values: [100, 101], suffix: undefined, text: '100\u2013101' },
      { values: [88, 89.5, 91], suffix: '%', text: '88%\u201391%' },
      { values: [3000, 3100, 3200], suffix: ' mAh', text: '3,000\u20133,200 mAh' },
      { values: [-0.5, 1500], suffix: ' %', text: '-0.5\u20131,500 %' },
      { values: [96], suffix: '%', text: '96%' },
      { values: [3227], suffix: ' mAh', text: '3,227 mAh' },
    ];
    for (const { values, suffix, text } of cases) assert.equal(formatReading({ values }, suffix), text, JSON.stringify(values));
  });
});

describe('reading', () => {
  test('lets the presence of the last_value_ member decide, whatever it holds', () => {
    const cases = [
      { message: { CycleCount: 500 }, values: [500] },
      { message: { last_value_CycleCount: 501, CycleCount: 500 }, values: [501] },
      { message: { last_value_CycleCount: null, CycleCount: 500 }, values: null },
      { message: { last_value_CycleCount: '501', CycleCount: 500 }, values: null },
      { message: { last_value_CycleCount: Infinity, CycleCount: 500 }, values: null },
      { message: { last_value_CycleCount: false, CycleCount: 500 }, values: null },
      { message: { CycleCount: '500' }, values: null },
      { message: { CycleCount: true }, values: null },
      { message: { CycleCount: [500] }, values: null },
      { message: { CycleCount: { value: 500 } }, values: null },
      { message: { CycleCount: -Infinity }, values: null },
      { message: { cyclecount: 500, last_value_cycleCount: 1 }, values: null },
      { message: { Other: 1 }, values: null },
    ];
    for (const { message, values } of cases) {
      const found = reading([record(message)], 'CycleCount');
      assert.deepEqual(found?.values ?? null, values, JSON.stringify(message));
    }
  });

  test('reads 1e400 as infinity, which gives no value', () => {
    const found = records(`{"name":"${recordName}","message":{"CycleCount":1e400,"DesignCapacity":3227}}`);
    assert.equal(reading(found, 'CycleCount'), null);
    assert.deepEqual(reading(found, 'DesignCapacity')?.values, [3227]);
  });

  test('keeps distinct values in ascending order and stores negative zero as zero', () => {
    const found = reading([
      record({ MaximumCapacityPercent: 91 }), record({ MaximumCapacityPercent: 90 }),
      record({ MaximumCapacityPercent: 91 }), record({ MaximumCapacityPercent: 89.5 }),
    ], 'MaximumCapacityPercent');
    assert.deepEqual(found?.values, [89.5, 90, 91]);
    const zeros = reading([record({ Offset: -0 }), record({ Offset: 0 }), record({ Offset: -1 })], 'Offset');
    assert.deepEqual(zeros?.values, [-1, 0]);
    assert.ok(Object.is(zeros?.values[1], 0));
    assert.ok(Object.is(reading([record({ Offset: -0 })], 'Offset')?.values[0], 0));
  });

  test('writes the context key as compact JSON of field, period, days and bin', () => {
    const cases = [
      { line: batteryRecord({ MaximumCapacityPercent: 91 }), key: '["MaximumCapacityPercent","Daily",1,null]' },
      { line: `{"name":"${recordName}","message":{"MaximumCapacityPercent":91}}`, key: '["MaximumCapacityPercent",null,null,null]' },
      { line: `{"name":"${recordName}","numDaysAggregated":7.0,"aggregationPeriod":"Weekly \\"7\\"","message":{"MaximumCapacityPercent":91,"bin":{"edge": [1, 2.50, "<10"]}}}`,
        key: '["MaximumCapacityPercent","Weekly \\"7\\"",7,{"edge":[1,2.5,"<10"]}]' },
      { line: `{"name":"${recordName}","numDaysAggregated":-0,"message":{"last_value_MaximumCapacityPercent":91}}`,
        key: '["MaximumCapacityPercent",null,0,null]' },
      { line: `{"name":"${recordName}","aggregationPeriod":true,"numDaysAggregated":false,"message":{"MaximumCapacityPercent":91,"bin":[false,true]}}`,
        key: '["MaximumCapacityPercent",true,false,[false,true]]' },
    ];
    for (const { line, key } of cases) {
      assert.equal(reading(records(line), 'MaximumCapacityPercent')?.context, key, key);
    }
  });

  test('shares a context only between records measured alike', () => {
    /**
     * The context of the health reading of two records given as top-level
     * member texts and bin texts.
     * @param {string} first
     * @param {string} second
     * @returns {string | null | undefined}
     */
    function sharedContext(first, second) {
      const line = (/** @type {string} */ members) => `{${members}${members === '' ? '' : ','}"name":"${recordName}","message":{"MaximumCapacityPercent":91}}`;
      return reading(records(line(first), line(second)), 'MaximumCapacityPercent')?.context;
    }
    const same = [
      ['', '"aggregationPeriod":null'],
      ['"numDaysAggregated":1', '"numDaysAggregated":1.0'],
      ['"numDaysAggregated":0', '"numDaysAggregated":-0'],
      ['"numDaysAggregated":1e400', '"numDaysAggregated":1e999'],
      ['"aggregationPeriod":"Daily","aggregationPeriod":"Weekly"', '"aggregationPeriod":"Weekly"'],
    ];
    const different = [
      ['"aggregationPeriod":"Daily"', '"aggregationPeriod":"Weekly"'],
      ['"aggregationPeriod":"Daily"', '"aggregationPeriod":"daily"'],
      ['"numDaysAggregated":1', '"numDaysAggregated":"1"'],
      ['"numDaysAggregated":1e400', ''],
      ['"numDaysAggregated":1e400', '"numDaysAggregated":-1e400'],
      ['"numDaysAggregated":1e400', '"numDaysAggregated":1.7976931348623157e308'],
      ['"numDaysAggregated":1e400', '"numDaysAggregated":"1e999"'],
      ['"numDaysAggregated":1e400', '"numDaysAggregated":"Infinity"'],
      ['"numDaysAggregated":0.1', '"numDaysAggregated":0.10000000000000002'],
      ['"aggregationPeriod":[1,2]', '"aggregationPeriod":[2,1]'],
      ['"aggregationPeriod":{"a":1}', '"aggregationPeriod":{"a":2}'],
      ['"aggregationPeriod":null', '"aggregationPeriod":"null"'],
      ['"aggregationPeriod":false', '"aggregationPeriod":"false"'],
      ['"aggregationPeriod":false', '"aggregationPeriod":true'],
    ];
    for (const [first, second] of same) {
      assert.equal(typeof sharedContext(first, second), 'string', `${first} | ${second}`);
    }
    for (const [first, second] of different) {
      assert.equal(sharedContext(first, second), null, `${first} | ${second}`);
    }
  });

  test('tells records apart by the bin of their message', () => {
    const binned = (/** @type {string} */ bin) => `{"name":"${recordName}","message":{"MaximumCapacityPercent":91${bin === '' ? '' : `,"bin":${bin}`}}}`;
    const context = (/** @type {string} */ first, /** @type {string} */ second) => reading(records(binned(first), binned(second)), 'MaximumCapacityPercent')?.context;
    assert.equal(typeof context('3', '3.0'), 'string');
    assert.equal(context('3', '4'), null);
    assert.equal(context('3', ''), null);
    assert.equal(context('null', ''), '["MaximumCapacityPercent",null,null,null]');
  });

  test('builds a context key even for a deeply nested bin', () => {
    const depth = 100_000;
    const bin = `${'['.repeat(depth)}1${']'.repeat(depth)}`;
    const found = reading(records(`{"name":"${recordName}","message":{"MaximumCapacityPercent":91,"bin":${bin}}}`), 'MaximumCapacityPercent');
    assert.equal(found?.context, `["MaximumCapacityPercent",null,null,${bin}]`);
  });

  test('gives a null context when contributing records disagree, ignoring records without a value', () => {
    const found = reading([
      record({ MaximumCapacityPercent: 95 }),
      record({ MaximumCapacityPercent: 95 }, { aggregationPeriod: 'Weekly' }),
    ], 'MaximumCapacityPercent');
    assert.deepEqual(found, { values: [95], context: null });
    const ignored = reading([
      record({ MaximumCapacityPercent: 95 }),
      record({ MaximumCapacityPercent: '95' }, { aggregationPeriod: 'Weekly' }),
    ], 'MaximumCapacityPercent');
    assert.deepEqual(ignored, { values: [95], context: '["MaximumCapacityPercent","Daily",1,null]' });
  });
});

describe('booleanReading', () => {
  test('takes JSON booleans only, false before true, with no context', () => {
    const cases = [
      { messages: [{ BatterySerialChanged: true }, { BatterySerialChanged: false }], values: [false, true] },
      { messages: [{ last_value_BatterySerialChanged: true }, { last_value_BatterySerialChanged: true }], values: [true] },
      { messages: [{ BatterySerialChanged: 0 }, { BatterySerialChanged: 1 }], values: null },
      { messages: [{ BatterySerialChanged: 'true' }], values: null },
      { messages: [{ last_value_BatterySerialChanged: null, BatterySerialChanged: true }], values: null },
      { messages: [{ last_value_BatterySerialChanged: false, BatterySerialChanged: true }], values: [false] },
      { messages: [{}], values: null },
    ];
    for (const { messages, values } of cases) {
      const found = booleanReading(messages.map((message) => record(message)), 'BatterySerialChanged');
      assert.deepEqual(found, values === null ? null : { values }, JSON.stringify(messages));
    }
  });
});

describe('snapshot: readings', () => {
  test('gives one entry per metric and per extra, in table order', () => {
    const result = snapshot(parseLog(logText({ flavour: 'Mac', events: 50 })));
    assert.deepEqual(Object.keys(result.readings), Object.keys(metrics));
    assert.deepEqual(Object.keys(result.extras), Object.keys(extraMetrics));
    assert.deepEqual(result.readings.health, { values: [91], context: '["MaximumCapacityPercent","Daily",1,null]' });
    assert.deepEqual(result.readings.qmax?.values, [4602]);
    assert.deepEqual(result.extras.designCapacity?.values, [4790]);
    assert.deepEqual(result.extras.serialChanged, { values: [false] });
    assert.equal(result.extras.upoCount, null);
  });

  test('merges the values of several records of one log', () => {
    const twoValues = snapshot(parsedLog([record({ MaximumCapacityPercent: 91 }), record({ MaximumCapacityPercent: 90 })]));
    assert.equal(formatReading(/** @type {{values: number[]}} */ (twoValues.readings.health), '%'), '90%–91%');
    const oneValue = snapshot(parsedLog([record({ MaximumCapacityPercent: 91 }), record({ MaximumCapacityPercent: 91 })]));
    assert.deepEqual(oneValue.readings.health?.values, [91]);
  });

  test('reads the physical cell capacity from Qmax only when no record gives QmaxCell0', () => {
    const cases = [
      { messages: [{ Qmax: 4100 }, { Qmax: 4120 }], values: [4100, 4120], field: 'Qmax' },
      { messages: [{ Qmax: 4100 }, { QmaxCell0: 4190 }], values: [4190], field: 'QmaxCell0' },
      { messages: [{ last_value_QmaxCell0: null, Qmax: 4100 }], values: [4100], field: 'Qmax' },
      { messages: [{ QmaxCell0: '4190', last_value_Qmax: 4100 }], values: [4100], field: 'Qmax' },
      { messages: [{ QmaxCell0: 4190, Qmax: 4100 }], values: [4190], field: 'QmaxCell0' },
      { messages: [{ Qmax: null }], values: null, field: '' },
    ];
    for (const { messages, values, field } of cases) {
      const qmax = snapshot(parsedLog(messages.map((message) => record(message)))).readings.qmax;
      assert.deepEqual(qmax?.values ?? null, values, JSON.stringify(messages));
      if (qmax !== null) assert.equal(qmax.context, `["${field}","Daily",1,null]`);
    }
  });

  test('has no fallback for the extra readings', () => {
    const result = snapshot(parsedLog([record({ Qmax: 4100, DesignCapacity: 'n/a', LifetimeUPOCount: 3 })]));
    assert.equal(result.extras.designCapacity, null);
    assert.deepEqual(result.extras.upoCount?.values, [3]);
  });
});

describe('snapshot: device identifiers', () => {
  test('keeps usable identifiers, trimmed, once each, in order of first appearance', () => {
    const cases = [
      { ids: ['00000000-0000-0000-0000-000000000000', 'UNKNOWN', 'Redacted', '  \u00a0', 'abc'], kept: ['abc'] },
      { ids: ['0', '000', '0-0', 'null', 'NULL', 'unavailable', 'Unavailable', ''], kept: [] },
      { ids: ['0-', '-0', '00--00', '0 0', '01', 'unknown1', 'un\u212anown'], kept: ['0-', '-0', '00--00', '0 0', '01', 'unknown1', 'un\u212anown'] },
      { ids: [' e50a9a79 ', 'e50a9a79', 'E50A9A79'], kept: ['e50a9a79', 'E50A9A79'] },
      { ids: [42, null, ['a'], 'b'], kept: ['b'] },
      { ids: ['\ufeff0000\u3000', ' redacted '], kept: [] },
    ];
    for (const { ids, kept } of cases) {
      const result = snapshot(parsedLog(ids.map((deviceId) => record({ CycleCount: 1 }, { deviceId }))));
      assert.deepEqual(result.deviceIds, kept, JSON.stringify(ids));
    }
  });

  test('reads identifiers from records that give no reading too', () => {
    const result = snapshot(parsedLog([record({ Unrelated: 1 }, { deviceId: 'abc' })]));
    assert.deepEqual(result.deviceIds, ['abc']);
  });
});

describe('snapshot: time', () => {
  test('reads the instant of the log date, milliseconds truncated, offsets with or without colon', () => {
    const cases = [
      { date: '2024-05-01 09:30:12.34 +0200', time: utc(2024, 5, 1, 7, 30, 12, 340) },
      { date: '2024-05-01T09:30:12 +02:00', time: utc(2024, 5, 1, 7, 30, 12, 0) },
      { date: '2024-05-01 09:30:12.9999Z', time: utc(2024, 5, 1, 9, 30, 12, 999) },
      { date: '2024-05-01 09:30:12.5\u00a0Z', time: utc(2024, 5, 1, 9, 30, 12, 500) },
      { date: '2024-05-01 09:30:12.007-0000', time: utc(2024, 5, 1, 9, 30, 12, 7) },
      { date: '2024-05-01 00:10:00 -05:30', time: utc(2024, 5, 1, 5, 40, 0, 0) },
      { date: '2024-10-31 05:35:00.00 +0530', time: utc(2024, 10, 31, 0, 5, 0, 0) },
      { date: '2024-03-01 00:00:00+2359', time: utc(2024, 2, 29, 0, 1, 0, 0) },
      { date: '1970-01-01 00:00:00Z', time: 0 },
      { date: '1969-12-31 23:59:59.999Z', time: -1 },
      { date: '1900-03-01 12:00:00Z', time: utc(1900, 3, 1, 12, 0, 0, 0) },
      { date: '0000-02-29 12:00:00Z', time: utc(0, 2, 29, 12, 0, 0, 0) },
      { date: '0000-01-01 00:00:00 +0100', time: utc(-1, 12, 31, 23, 0, 0, 0) },
      { date: '0099-12-31 23:59:59Z', time: utc(99, 12, 31, 23, 59, 59, 0) },
      { date: '9999-12-31 23:59:59 -2359', time: utc(10000, 1, 1, 23, 58, 59, 0) },
    ];
    for (const { date, time } of cases) {
      const result = snapshot(parsedLog([], { logDate: date }));
      assert.equal(result.time, time, date);
      assert.equal(result.date, date);
    }
  });

  test('gives not-a-number and a null date when the log has no valid date', () => {
    for (const logDate of [null, '2024-02-30 00:00:00Z']) {
      const result = snapshot(parsedLog([], { logDate }));
      assert.ok(Number.isNaN(result.time), String(logDate));
    }
    assert.equal(snapshot(parsedLog([], { logDate: null })).date, null);
  });
});

describe('snapshot: device', () => {
  /**
   * A long inference text for a capacity guess.
   * @param {string} source
   * @param {string} values
   * @returns {string}
   */
  const guess = (source, values) => `Inferred from the log\u2019s ${source} (${values}). The app uses these ranges: ${guide}. Battery sizes overlap, so the estimate can be wrong for smaller iPads and higher-end iPhones.`;

  test('narrows iPhone or iPad down by the first capacity source with a positive value', () => {
    const cases = [
      { messages: [{ DesignCapacity: 3227 }], device: 'iPhone', inference: guess('design battery capacity', '3,227 mAh') },
      { messages: [{ DesignCapacity: 0, NominalChargeCapacity: 8600 }, { DesignCapacity: 0 }], device: 'iPad',
        inference: guess('nominal charge capacity estimate', '8,600 mAh') },
      { messages: [{ DesignCapacity: -3, NominalChargeCapacity: 3922, AppleRawMaxCapacity: 9000 }], device: 'iPhone',
        inference: guess('nominal charge capacity estimate', '3,922 mAh') },
      { messages: [{ AppleRawMaxCapacity: 3100 }, { AppleRawMaxCapacity: 3200 }], device: 'iPhone',
        inference: guess('raw maximum capacity estimate', '3,100–3,200 mAh') },
      { messages: [{ DesignCapacity: 0 }, { DesignCapacity: 7000 }], device: 'iPad', inference: guess('design battery capacity', '7,000 mAh') },
      { messages: [{ DesignCapacity: 1500 }, { DesignCapacity: 5500 }], device: 'iPhone', inference: guess('design battery capacity', '1,500–5,500 mAh') },
      { messages: [{ DesignCapacity: 13000 }], device: 'iPad', inference: guess('design battery capacity', '13,000 mAh') },
      { messages: [{ last_value_DesignCapacity: null, DesignCapacity: 6000, NominalChargeCapacity: 3000 }], device: 'iPhone',
        inference: guess('nominal charge capacity estimate', '3,000 mAh') },
    ];
    for (const { messages, device, inference } of cases) {
      const result = snapshot(parsedLog(messages.map((message) => record(message))));
      assert.equal(result.device, device, JSON.stringify(messages));
      assert.equal(result.deviceInference, inference, JSON.stringify(messages));
    }
  });

  test('leaves the family uncertain when the deciding source fits no single range', () => {
    const cases = [
      [{ DesignCapacity: 6000, NominalChargeCapacity: 3922, AppleRawMaxCapacity: 3987 }],
      [{ DesignCapacity: 3000 }, { DesignCapacity: 8000 }],
      [{ DesignCapacity: 1499 }],
      [{ DesignCapacity: 5500.5 }],
      [{ DesignCapacity: 13000.1 }],
      [{ DesignCapacity: 0, NominalChargeCapacity: 0, AppleRawMaxCapacity: -1 }],
      [{ CycleCount: 10 }],
      [],
    ];
    for (const messages of cases) {
      const result = snapshot(parsedLog(messages.map((message) => record(message))));
      assert.equal(result.device, 'iPhone or iPad', JSON.stringify(messages));
      assert.equal(result.deviceInference, uncertainText, JSON.stringify(messages));
    }
  });

  test('never changes a label that the capacity cannot improve', () => {
    const capacities = [record({ DesignCapacity: 3227, NominalChargeCapacity: 8600 })];
    const cases = [
      { fields: { device: 'Mac', deviceInference: 'The OS version identifies the device family. The log does not report a model identifier.' } },
      { fields: { device: 'iPad', deviceInference: 'The OS version identifies the device family. The log does not report a model identifier.' } },
      { fields: { device: 'iPhone15,2', deviceInference: undefined } },
      { fields: { device: 'iPhone or iPad', deviceInference: undefined } },
      { fields: { device: 'iphone or ipad', deviceInference: mobileText } },
    ];
    for (const { fields } of cases) {
      const parsed = parsedLog(capacities, {});
      parsed.device = fields.device;
      if (fields.deviceInference === undefined) delete parsed.deviceInference;
      else parsed.deviceInference = fields.deviceInference;
      const result = snapshot(parsed);
      assert.equal(result.device, fields.device);
      assert.equal(result.deviceInference, fields.deviceInference);
      assert.equal('deviceInference' in result, fields.deviceInference !== undefined);
    }
  });

  test('names an unidentified device "Unknown device" without inference', () => {
    const result = snapshot(parseLog(lines({ os_version: 'Darwin 23' }, batteryRecord({ DesignCapacity: 3227 }))));
    assert.equal(result.device, 'Unknown device');
    assert.equal('deviceInference' in result, false);
    assert.equal(result.osVersion, 'Darwin 23');
  });

  test('lets inferMobileDevice try later sources only past missing or non-positive ones', () => {
    const readings = snapshot(parsedLog([record({ NominalChargeCapacity: 8600, AppleRawMaxCapacity: 3000 })])).readings;
    assert.equal(inferMobileDevice([record({ DesignCapacity: 6000 })], readings), null);
    assert.equal(inferMobileDevice([record({ DesignCapacity: 0 })], readings)?.device, 'iPad');
    assert.equal(inferMobileDevice([], { ...readings, nominal: null })?.device, 'iPhone');
  });
});

describe('snapshot: ownership and hostile input', () => {
  test('shares no object with the parsed log', () => {
    const parsed = parseLog(logText({ events: 40, battery: [{ MaximumCapacityPercent: 90, CycleCount: 5 }, { MaximumCapacityPercent: 91, CycleCount: 5 }] }));
    const result = snapshot(parsed);
    const before = structuredClone(result);
    for (const entry of parsed.records) {
      for (const name of Object.keys(entry.message)) entry.message[name] = 1;
      entry.deviceId = 'changed';
      entry.aggregationPeriod = 'changed';
    }
    parsed.records.length = 0;
    assert.deepEqual(result, before);
  });

  test('returns a well-formed snapshot for seeded random logs', () => {
    const random = seededRandom(3227);
    const pieces = ['{', '}', '[', ']', '"', ':', ',', '\n', '\r', '1e400', '-0', 'null', 'true', '"last_value_CycleCount"',
      '"MaximumCapacityPercent"', '"deviceId"', '"DesignCapacity"', '"bin"', '3227', '8600', '"\\ud800"',
      `"name":"${recordName}"`, '"message":', '"timestamp":"0000-02-29 00:00:00Z"', '"os_version":"iOS 18"'];
    for (let round = 0; round < 300; round += 1) {
      let text = logText({ seed: round, events: 3, battery: [{ MaximumCapacityPercent: Math.floor(random() * 101) }] });
      for (let count = Math.floor(random() * 200); count > 0; count -= 1) text += pieces[Math.floor(random() * pieces.length)];
      const result = snapshot(parseLog(text));
      assert.equal(typeof result.device, 'string');
      assert.notEqual(result.device, '');
      assert.ok(Number.isNaN(result.time) || Number.isInteger(result.time));
      for (const found of [...Object.values(result.readings), ...Object.values(result.extras)]) {
        if (found === null) continue;
        assert.ok(found.values.length > 0);
        assert.deepEqual([...found.values].sort((a, b) => Number(a) - Number(b)), found.values);
      }
    }
  });

  test('tolerates parsed logs with records of the wrong shape', () => {
    const odd = /** @type {AnalyticsRecord[]} */ (/** @type {unknown} */ ([null, 3, [], { name: recordName }, { name: recordName, message: [1] },
      record({ CycleCount: 12 })]));
    const result = snapshot(parsedLog(odd));
    assert.deepEqual(result.readings.cycles?.values, [12]);
    assert.equal(result.readings.health, null);
  });
});

// Turns parsed analytics logs into the dashboard's figures: per log a snapshot
// of the battery readings, then the folder history and the per-date trend.
// Everything here is a pure function over plain records; nothing touches the
// page, keeps state between calls or fails on log content.

import { hasOwn, isObject, member, timestampFields, timestampPattern, trimText } from './log-parser.js';

/** @typedef {import('./log-parser.js').ParsedLog} ParsedLog */
/** @typedef {import('./log-parser.js').AnalyticsRecord} AnalyticsRecord */
/** @typedef {import('./log-parser.js').JsonValue} JsonValue */
/** @typedef {import('./log-parser.js').JsonObject} JsonObject */

/**
 * Key of a main battery metric, in display order.
 * @typedef {'health' | 'raw' | 'nominal' | 'qmax' | 'cycles'} MetricKey
 */

/**
 * Key of an extra battery reading, in display order.
 * @typedef {'designCapacity' | 'minimumFCC' | 'maximumFCC' | 'dailyMinSoc' | 'dailyMaxSoc'
 *   | 'upoCount' | 'disconnects' | 'serialChanged'} ExtraKey
 */

/**
 * One row of `metrics` or `extraMetrics`: which record member feeds a figure
 * and how the dashboard names and writes it.
 * @typedef {object} MetricSpec
 * @property {string} field The member name in a record's `message`.
 * @property {string} [fallback] A second member name, read only when no record gives the first.
 * @property {string} label The text shown on the dashboard.
 * @property {string} [suffix] The unit written after a number; absent means none.
 * @property {boolean} [boolean] Set for a yes-or-no reading.
 */

/**
 * A chart choice: its title, unit and series.
 * @typedef {object} ChartView
 * @property {string} title
 * @property {string} unit
 * @property {ReadonlyArray<MetricKey>} keys The `metrics` keys painted, in order.
 * @property {boolean} [bars] Set to paint bars instead of lines.
 */

/**
 * The distinct values of one numeric metric in one log, ascending.
 * @typedef {object} Reading
 * @property {number[]} values Never empty; negative zero is stored as zero.
 * @property {string | null} [context]
 *   The context key shared by every record that gave a value (a compact JSON
 *   text of member name, aggregation period, aggregated days and bin), or null
 *   when they differ. Absent in a merged summary reading.
 */

/**
 * The distinct yes-or-no values of one reading, false before true.
 * @typedef {object} BooleanReading
 * @property {boolean[]} values Never empty.
 */

/**
 * The main readings of a snapshot; `null` where no record supplies the metric.
 * @typedef {Record<MetricKey, Reading | null>} Readings
 */

/**
 * The extra readings of a snapshot; `null` where no record supplies them.
 * @typedef {object} Extras
 * @property {Reading | null} designCapacity
 * @property {Reading | null} minimumFCC
 * @property {Reading | null} maximumFCC
 * @property {Reading | null} dailyMinSoc
 * @property {Reading | null} dailyMaxSoc
 * @property {Reading | null} upoCount
 * @property {Reading | null} disconnects
 * @property {BooleanReading | null} serialChanged
 */

/**
 * What one log says about the battery, or (as a summary) what the logs of one
 * instant say together.
 * @typedef {object} Snapshot
 * @property {string} device The device label, never empty.
 * @property {string} [deviceInference] Why the label is only a guess.
 * @property {string} osVersion May be empty.
 * @property {string[]} deviceIds Distinct usable device identifiers, in order of first appearance.
 * @property {Readings} readings One entry per `metrics` key, in table order.
 * @property {Extras} extras One entry per `extraMetrics` key, in table order.
 * @property {number} time
 *   Milliseconds since 1970-01-01 00:00:00 UTC; NaN when the log has no valid date.
 * @property {string | null} date The log date as the log wrote it.
 */

/**
 * The combined history of one import.
 * @typedef {object} History
 * @property {Snapshot[]} logs Every snapshot, oldest first; undated ones sort as if dated at 1970-01-01.
 * @property {Snapshot} latest The merged summary of the latest dated time, or of the last snapshot when none is dated.
 * @property {number} deviceIdCount The number of distinct device identifiers over all snapshots.
 */

/**
 * A value that every log of one time agrees on, with its context key.
 * @typedef {object} TrendPoint
 * @property {number} value
 * @property {string} context
 */

/**
 * The logs of one instant, merged, with their comparable points.
 * @typedef {object} TrendEntry
 * @property {number} time The group's instant; always finite.
 * @property {string} date The date text of the group's first snapshot.
 * @property {Snapshot} summary The merged summary of the group.
 * @property {Record<string, TrendPoint | null>} points One entry per requested key, in the order given.
 */

/**
 * A capacity range that suggests a device family.
 * @typedef {object} CapacityRange
 * @property {string} device
 * @property {number} minimum In mAh, included.
 * @property {number} maximum In mAh, included.
 */

/**
 * A device label guessed from the battery capacity, with its explanation.
 * @typedef {{device: string, deviceInference: string}} InferredDevice
 */

/**
 * The main metrics, in the order of the battery summary and of the trend.
 * @type {Readonly<Record<MetricKey, Readonly<MetricSpec>>>}
 */
export const metrics = Object.freeze({
  health: Object.freeze({ field: 'MaximumCapacityPercent', label: 'Battery health (Reported)', suffix: '%' }),
  raw: Object.freeze({ field: 'AppleRawMaxCapacity', label: 'Live hardware capacity', suffix: ' mAh' }),
  nominal: Object.freeze({ field: 'NominalChargeCapacity', label: 'OS baseline capacity', suffix: ' mAh' }),
  qmax: Object.freeze({ field: 'QmaxCell0', fallback: 'Qmax', label: 'Physical cell capacity', suffix: ' mAh' }),
  cycles: Object.freeze({ field: 'CycleCount', label: 'Charge cycles', suffix: '' }),
});

/**
 * The extra readings of the habits and reliability section, in display order.
 * @type {Readonly<Record<ExtraKey, Readonly<MetricSpec>>>}
 */
export const extraMetrics = Object.freeze({
  designCapacity: Object.freeze({ field: 'DesignCapacity', label: 'Original design capacity', suffix: ' mAh' }),
  minimumFCC: Object.freeze({ field: 'MinimumFCC', label: 'Minimum full-charge capacity', suffix: ' mAh' }),
  maximumFCC: Object.freeze({ field: 'MaximumFCC', label: 'Maximum full-charge capacity', suffix: ' mAh' }),
  dailyMinSoc: Object.freeze({ field: 'DailyMinSoc', label: 'Lowest daily charge', suffix: '%' }),
  dailyMaxSoc: Object.freeze({ field: 'DailyMaxSoc', label: 'Highest daily charge', suffix: '%' }),
  upoCount: Object.freeze({ field: 'LifetimeUPOCount', label: 'Unexpected power-offs', suffix: '' }),
  disconnects: Object.freeze({ field: 'BatteryCellDisconnectCount', label: 'Battery disconnects', suffix: '' }),
  serialChanged: Object.freeze({ field: 'BatterySerialChanged', label: 'Battery replacement detected', boolean: true }),
});

const metricKeys = /** @type {MetricKey[]} */ (Object.keys(metrics));
const extraKeys = /** @type {ExtraKey[]} */ (Object.keys(extraMetrics));

/**
 * The line chart's choices, in tab order.
 * @type {ReadonlyArray<Readonly<ChartView>>}
 */
export const views = Object.freeze([
  Object.freeze({ title: 'Health', unit: '%', keys: Object.freeze(/** @type {MetricKey[]} */ (['health'])) }),
  Object.freeze({ title: 'Cycles', unit: 'cycles', keys: Object.freeze(/** @type {MetricKey[]} */ (['cycles'])) }),
]);

/**
 * The bar chart of the three capacity estimates.
 * @type {Readonly<ChartView>}
 */
export const capacityView = Object.freeze({
  title: 'Capacity estimates',
  unit: 'mAh',
  keys: Object.freeze(/** @type {MetricKey[]} */ (['raw', 'nominal', 'qmax'])),
  bars: true,
});

/**
 * Groups the digits of a whole-number text in threes from the right.
 * @param {string} digits
 * @returns {string}
 */
function groupThousands(digits) {
  let grouped = '';
  let end = digits.length;
  while (end > 3) {
    grouped = ',' + digits.slice(end - 3, end) + grouped;
    end -= 3;
  }
  return digits.slice(0, end) + grouped;
}

/**
 * Writes a number in English notation followed by a suffix: the shortest
 * digits that read back as the same double, always positional, the integer
 * part grouped with ",", and "-" before any negative number including negative
 * zero. 1500 gives "1,500"; 1e-7 gives "0.0000001".
 * @param {number} value a finite number
 * @param {string} [suffix] unit text written right after the number
 * @returns {string}
 */
export function quantity(value, suffix = '') {
  if (!Number.isFinite(value)) return String(value) + suffix;
  const negative = value < 0 || Object.is(value, -0);
  // Number-to-text conversion already gives the shortest round-trip digits;
  // only its exponent form ("1e+21", "1.5e-7") has to be unfolded.
  const text = String(Math.abs(value));
  const exponentAt = text.indexOf('e');
  const mantissa = exponentAt < 0 ? text : text.slice(0, exponentAt);
  const exponent = exponentAt < 0 ? 0 : Number(text.slice(exponentAt + 1));
  const pointAt = mantissa.indexOf('.');
  let whole = pointAt < 0 ? mantissa : mantissa.slice(0, pointAt);
  let fraction = pointAt < 0 ? '' : mantissa.slice(pointAt + 1);
  if (exponent > 0) {
    const shifted = fraction.padEnd(exponent, '0');
    whole += shifted.slice(0, exponent);
    fraction = shifted.slice(exponent);
  } else if (exponent < 0) {
    const shifted = whole.padStart(-exponent + 1, '0');
    fraction = shifted.slice(shifted.length + exponent) + fraction;
    whole = shifted.slice(0, shifted.length + exponent);
  }
  const sign = negative ? '-' : '';
  return sign + groupThousands(whole) + (fraction === '' ? '' : '.' + fraction) + suffix;
}

/**
 * Writes a reading: one value with its suffix, or the smallest and the
 * largest joined by an en dash. The smallest carries the suffix only for "%",
 * so health reads "90%–91%" but capacities read "4,000–4,100 mAh".
 * @param {{values: ReadonlyArray<number>}} reading a numeric reading, values ascending
 * @param {string} [suffix]
 * @returns {string}
 */
export function formatReading(reading, suffix = '') {
  const values = reading.values;
  if (values.length === 0) return '';
  const smallest = values[0];
  const largest = values[values.length - 1];
  if (values.length === 1) return quantity(smallest, suffix);
  return quantity(smallest, suffix === '%' ? suffix : '') + '\u2013' + quantity(largest, suffix);
}

/**
 * The capacity ranges that hint at a device family, in the order tried.
 * @type {ReadonlyArray<Readonly<CapacityRange>>}
 */
export const mobileCapacityRanges = Object.freeze([
  Object.freeze({ device: 'iPhone', minimum: 1500, maximum: 5500 }),
  Object.freeze({ device: 'iPad', minimum: 7000, maximum: 13000 }),
]);

/**
 * The ranges as the app explains them: "iPhone 1,500–5,500 mAh, iPad 7,000–13,000 mAh".
 * @type {string}
 */
export const mobileCapacityGuide = mobileCapacityRanges
  .map((range) => `${range.device} ${quantity(range.minimum)}\u2013${quantity(range.maximum, ' mAh')}`)
  .join(', ');

/**
 * Writes a number for a context key. Finite numbers take their shortest
 * round-trip form (negative zero as 0). A log number too large for a double
 * reads as infinity; it is written as a number literal beyond the double
 * range, which reads back as the same infinity and cannot be mistaken for an
 * absent member or for any finite number.
 * @param {number} value
 * @returns {string}
 */
function keyNumber(value) {
  if (Number.isFinite(value)) return String(value);
  if (value === Infinity) return '1e999';
  if (value === -Infinity) return '-1e999';
  return 'NaN';
}

/**
 * Writes a JSON value compactly, as the context key needs it. Nesting is
 * walked with an explicit list instead of recursion, so a deeply nested
 * `bin` cannot exhaust the call stack.
 * @param {unknown} value
 * @returns {string}
 */
function compactJson(value) {
  /** @type {string[]} */
  const parts = [];
  /** @type {Array<{text: string} | {value: unknown}>} */
  const pending = [{ value }];
  while (pending.length > 0) {
    const item = /** @type {{text: string} | {value: unknown}} */ (pending.pop());
    if ('text' in item) {
      parts.push(item.text);
      continue;
    }
    const current = item.value;
    if (typeof current === 'string') {
      parts.push(JSON.stringify(current));
    } else if (typeof current === 'number') {
      parts.push(keyNumber(current));
    } else if (typeof current === 'boolean') {
      parts.push(current ? 'true' : 'false');
    } else if (Array.isArray(current)) {
      parts.push('[');
      pending.push({ text: ']' });
      for (let index = current.length - 1; index >= 0; index -= 1) {
        pending.push({ value: current[index] });
        if (index > 0) pending.push({ text: ',' });
      }
    } else if (isObject(current)) {
      const names = Object.keys(current);
      parts.push('{');
      pending.push({ text: '}' });
      for (let index = names.length - 1; index >= 0; index -= 1) {
        pending.push({ value: current[names[index]] });
        pending.push({ text: JSON.stringify(names[index]) + ':' });
        if (index > 0) pending.push({ text: ',' });
      }
    } else {
      parts.push('null');
    }
  }
  return parts.join('');
}

/**
 * The members of a record that say how its values were measured: its
 * aggregation period, its number of aggregated days and its message's bin,
 * each null when absent.
 * @param {JsonObject} record
 * @param {JsonObject} message
 * @returns {[JsonValue, JsonValue, JsonValue]}
 */
function contextMembers(record, message) {
  return [
    member(record, 'aggregationPeriod') ?? null,
    member(record, 'numDaysAggregated') ?? null,
    member(message, 'bin') ?? null,
  ];
}

/**
 * The context key of one record for one member: how the value was measured.
 * Records that aggregate differently give different keys.
 * @param {string} field
 * @param {[JsonValue, JsonValue, JsonValue]} measured the record's `contextMembers`
 * @returns {string}
 */
function contextKey(field, measured) {
  return compactJson([field, ...measured]);
}

/**
 * Whether a record's context members are the very same values as those of
 * another record, which makes their keys equal without writing them out.
 * @param {JsonObject} record
 * @param {JsonObject} message
 * @param {[JsonValue, JsonValue, JsonValue]} measured the other record's `contextMembers`
 * @returns {boolean}
 */
function measuredAlike(record, message, measured) {
  return (member(record, 'aggregationPeriod') ?? null) === measured[0]
    && (member(record, 'numDaysAggregated') ?? null) === measured[1]
    && (member(message, 'bin') ?? null) === measured[2];
}

/**
 * Reads the value a record's message gives for a member. A `last_value_`
 * member, when the message has one, is the daily figure and decides alone,
 * even when it holds null; the plain member counts only without it. The
 * prefixed name is put together once per member, not once per record.
 * @param {string} field
 * @returns {(message: JsonObject) => JsonValue | undefined}
 */
function valueReader(field) {
  const lastValueName = 'last_value_' + field;
  return (message) => (hasOwn.call(message, lastValueName) ? message[lastValueName] : member(message, field));
}

/**
 * The `message` object of a record, when the record is an object and has one.
 * @param {unknown} record
 * @returns {JsonObject | null}
 */
function recordMessage(record) {
  if (!isObject(record)) return null;
  const message = member(record, 'message');
  return isObject(message) ? message : null;
}

/**
 * Appends a value to a list of distinct values unless an equal one is there
 * already; `seen` holds the same values for a look-up whose cost does not grow
 * with the list, so a log of many different values stays linear. A `Set`
 * compares as `Array.prototype.includes` does: 0 and -0 are the same value,
 * and NaN is the same as NaN. The list keeps each value as it first came (a
 * -0 that comes first stays -0), which a `Set`'s own contents would not: it
 * holds every zero as 0.
 * @template T
 * @param {T[]} list
 * @param {Set<T>} seen
 * @param {T} value
 */
function keepFirst(list, seen, value) {
  if (seen.has(value)) return;
  seen.add(value);
  list.push(value);
}

/**
 * The order of reading values: by number, so false before true.
 * @param {number | boolean} a
 * @param {number | boolean} b
 * @returns {number}
 */
function byNumber(a, b) {
  return Number(a) - Number(b);
}

/**
 * The values of a list each once, ascending (false before true). "Once" is
 * as `Array.prototype.includes` sees it: 0 and -0 are one value, 0 and false
 * two; of one value the first in the list is kept, so a -0 met before a 0
 * stays -0.
 *
 * The list is sorted first and repeats are then dropped among neighbours:
 * the sort is stable, so values that compare equal keep their list order and
 * the first of them comes first. This walks memory in order, where a set of
 * everything seen jumps about it and slows down once a long reading no longer
 * fits in the processor's cache. A value that is not a number to the
 * comparison (NaN, never read from a log) leaves the sort's order to the
 * engine; such a list is first rid of its repeats in list order and then
 * sorted, as it always was, so that it comes out as before in each engine.
 * @param {ReadonlyArray<number | boolean>} values
 * @returns {Array<number | boolean>}
 */
function ascendingDistinct(values) {
  if (values.some((value) => Number.isNaN(Number(value)))) {
    /** @type {Array<number | boolean>} */
    const distinct = [];
    const seen = new Set();
    for (const value of values) keepFirst(distinct, seen, value);
    return distinct.sort(byNumber);
  }
  const sorted = values.slice().sort(byNumber);
  /** @type {Array<number | boolean>} */
  const distinct = [];
  // Where the run of values equal to the last one kept begins in `distinct`.
  let run = 0;
  for (const value of sorted) {
    if (distinct.length > run && Number(distinct[run]) === Number(value)) {
      // One run holds at most a number and a boolean (0 and false, 1 and true).
      let kept = false;
      for (let index = run; index < distinct.length && !kept; index += 1) kept = distinct[index] === value;
      if (!kept) distinct.push(value);
    } else {
      run = distinct.length;
      distinct.push(value);
    }
  }
  return distinct;
}

/**
 * The distinct finite values of a member over the records, ascending, with
 * their shared context key (null when the records disagree on it).
 * @param {ReadonlyArray<AnalyticsRecord>} records
 * @param {string} field
 * @returns {Reading | null}
 */
export function reading(records, field) {
  const recordValue = valueReader(field);
  /** @type {number[]} */
  const values = [];
  /** @type {string | null | undefined} */
  let context;
  /** @type {[JsonValue, JsonValue, JsonValue]} */
  let firstMeasured = [null, null, null];
  for (const record of records) {
    const message = recordMessage(record);
    if (message === null) continue;
    const value = recordValue(message);
    if (typeof value !== 'number' || !Number.isFinite(value)) continue;
    // Negative zero counts as zero and is stored as zero.
    values.push(value === 0 ? 0 : value);
    if (context === undefined) {
      firstMeasured = contextMembers(record, message);
      context = contextKey(field, firstMeasured);
    } else if (context !== null && !measuredAlike(record, message, firstMeasured)) {
      // The records of one log nearly always share these members; only one
      // that does not has its key written out and compared.
      if (contextKey(field, contextMembers(record, message)) !== context) context = null;
    }
  }
  if (values.length === 0) return null;
  return { values: /** @type {number[]} */ (ascendingDistinct(values)), context: context ?? null };
}

/**
 * The distinct booleans of a member over the records, false before true.
 * Numbers such as 0 and 1 do not count.
 * @param {ReadonlyArray<AnalyticsRecord>} records
 * @param {string} field
 * @returns {BooleanReading | null}
 */
export function booleanReading(records, field) {
  const recordValue = valueReader(field);
  let sawFalse = false;
  let sawTrue = false;
  for (const record of records) {
    const message = recordMessage(record);
    if (message === null) continue;
    const value = recordValue(message);
    if (value === false) sawFalse = true;
    else if (value === true) sawTrue = true;
  }
  /** @type {boolean[]} */
  const values = [];
  if (sawFalse) values.push(false);
  if (sawTrue) values.push(true);
  return values.length === 0 ? null : { values };
}

/**
 * Guesses iPhone or iPad from the battery capacity: the first source with a
 * positive value decides, and fails when its values fit no single range.
 * @param {ReadonlyArray<AnalyticsRecord>} records
 * @param {Readings} readings the snapshot's main readings
 * @returns {InferredDevice | null}
 */
export function inferMobileDevice(records, readings) {
  const sources = [
    { name: 'design battery capacity', reading: reading(records, 'DesignCapacity') },
    { name: 'nominal charge capacity estimate', reading: readings.nominal },
    { name: 'raw maximum capacity estimate', reading: readings.raw },
  ];
  for (const source of sources) {
    const positive = source.reading === null ? [] : source.reading.values.filter((value) => value > 0);
    if (positive.length === 0) continue;
    const range = mobileCapacityRanges.find(
      (candidate) => positive.every((value) => value >= candidate.minimum && value <= candidate.maximum),
    );
    if (range === undefined) return null;
    return {
      device: range.device,
      deviceInference: 'Inferred from the log\u2019s ' + source.name + ' ('
        + formatReading({ values: positive }, ' mAh') + '). The app uses these ranges: '
        + mobileCapacityGuide
        + '. Battery sizes overlap, so the estimate can be wrong for smaller iPads and higher-end iPhones.',
    };
  }
  return null;
}

// Placeholders that devices write instead of a real identifier: all zeros
// (optionally in dash-separated groups) or a word. The i flag without u folds
// ASCII letters only, so a Kelvin sign never passes for "k".
const placeholderDeviceId = /^(?:0+(?:-0+)*|unknown|null|redacted|unavailable)$/i;

/**
 * The distinct usable device identifiers of the records, in order.
 * @param {ReadonlyArray<AnalyticsRecord>} records
 * @returns {string[]}
 */
function deviceIdentifiers(records) {
  /** @type {string[]} */
  const identifiers = [];
  /** @type {Set<string>} */
  const seen = new Set();
  for (const record of records) {
    if (!isObject(record)) continue;
    const value = member(record, 'deviceId');
    if (typeof value !== 'string') continue;
    const identifier = trimText(value);
    if (identifier === '' || placeholderDeviceId.test(identifier)) continue;
    keepFirst(identifiers, seen, identifier);
  }
  return identifiers;
}

/**
 * Days from 1970-01-01 to a day of the proleptic Gregorian calendar, for any
 * year including 0 to 99 (which the Date constructor would move to 1900).
 * @param {number} year
 * @param {number} month 1 to 12
 * @param {number} day
 * @returns {number}
 */
function daysFromEpoch(year, month, day) {
  const shiftedYear = month <= 2 ? year - 1 : year;
  const era = Math.floor(shiftedYear / 400);
  const yearOfEra = shiftedYear - era * 400;
  const dayOfYear = Math.floor((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

/**
 * The instant a log date denotes, in whole milliseconds since 1970-01-01
 * 00:00:00 UTC, or NaN without a valid date.
 * @param {string | null} logDate
 * @returns {number}
 */
function logTime(logDate) {
  const fields = timestampFields(logDate);
  if (fields === null) return NaN;
  const days = daysFromEpoch(fields.year, fields.month, fields.day);
  const minutes = (days * 24 + fields.hour) * 60 + fields.minute - fields.offsetMinutes;
  return (minutes * 60 + fields.second) * 1000 + fields.millisecond;
}

const uncertainDevice = 'iPhone or iPad';

/**
 * Builds the snapshot of one parsed log. Never fails, and shares no object
 * with the parsed log.
 * @param {ParsedLog} parsed
 * @returns {Snapshot}
 */
export function snapshot(parsed) {
  const records = Array.isArray(parsed.records) ? parsed.records : [];

  /** @type {Record<string, Reading | null>} */
  const readingMap = {};
  for (const key of metricKeys) {
    const spec = metrics[key];
    let found = reading(records, spec.field);
    if (found === null && spec.fallback !== undefined) found = reading(records, spec.fallback);
    readingMap[key] = found;
  }
  const readings = /** @type {Readings} */ (readingMap);

  /** @type {Record<string, Reading | BooleanReading | null>} */
  const extraMap = {};
  for (const key of extraKeys) {
    const spec = extraMetrics[key];
    extraMap[key] = spec.boolean ? booleanReading(records, spec.field) : reading(records, spec.field);
  }
  const extras = /** @type {Extras} */ (/** @type {unknown} */ (extraMap));

  const date = typeof parsed.logDate === 'string' ? parsed.logDate : null;
  let device = typeof parsed.device === 'string' && parsed.device !== '' ? parsed.device : null;
  let deviceInference = typeof parsed.deviceInference === 'string' ? parsed.deviceInference : undefined;
  if (device === uncertainDevice && deviceInference !== undefined) {
    const inferred = inferMobileDevice(records, readings);
    if (inferred !== null) {
      device = inferred.device;
      deviceInference = inferred.deviceInference;
    } else {
      deviceInference += ' The capacity ranges for a guess are ' + mobileCapacityGuide
        + '. Missing or inconclusive readings leave the family uncertain.';
    }
  }
  if (device === null) {
    device = 'Unknown device';
    deviceInference = undefined;
  }

  return {
    device,
    ...(deviceInference === undefined ? {} : { deviceInference }),
    osVersion: typeof parsed.osVersion === 'string' ? parsed.osVersion : '',
    deviceIds: deviceIdentifiers(records),
    readings,
    extras,
    time: logTime(date),
    date,
  };
}

/**
 * Merges the values of several readings: distinct, first occurrence kept,
 * ascending (false before true), with no context.
 * @param {Array<{values: ReadonlyArray<number | boolean>} | null | undefined>} found
 * @returns {{values: Array<number | boolean>} | null}
 */
function mergeReadings(found) {
  /** @type {Array<number | boolean>} */
  const values = [];
  for (const entry of found) {
    if (entry === null || entry === undefined) continue;
    for (const value of entry.values) values.push(value);
  }
  if (values.length === 0) return null;
  return { values: ascendingDistinct(values) };
}

/**
 * Merges the snapshots of one instant into a summary: the first snapshot's
 * device, OS version, identifiers, time and date, with every reading's values
 * merged. The snapshots themselves are left unchanged.
 * @param {ReadonlyArray<Snapshot>} logs non-empty
 * @returns {Snapshot}
 */
export function summarize(logs) {
  /** @type {Record<string, {values: Array<number | boolean>} | null>} */
  const readingMap = {};
  for (const key of metricKeys) {
    readingMap[key] = mergeReadings(logs.map((log) => log.readings?.[key]));
  }
  /** @type {Record<string, {values: Array<number | boolean>} | null>} */
  const extraMap = {};
  for (const key of extraKeys) {
    extraMap[key] = mergeReadings(logs.map((log) => /** @type {Extras | undefined} */ (log.extras)?.[key]));
  }
  const first = logs[0];
  return {
    ...first,
    deviceIds: Array.isArray(first.deviceIds) ? first.deviceIds.slice() : [],
    readings: /** @type {Readings} */ (/** @type {unknown} */ (readingMap)),
    extras: /** @type {Extras} */ (/** @type {unknown} */ (extraMap)),
  };
}

/**
 * A snapshot's time when it is valid.
 * @param {Snapshot} log
 * @returns {boolean}
 */
function isDated(log) {
  return Number.isFinite(log.time);
}

/**
 * Builds the history of one import: the snapshots in time order, the summary
 * of the latest time and the number of distinct device identifiers.
 * @param {ReadonlyArray<Snapshot>} snapshots at least one snapshot
 * @returns {History}
 */
export function folderHistory(snapshots) {
  // Undated snapshots sort as if dated at 1970-01-01 00:00:00 UTC; the sort is
  // stable, so equal keys keep the order in which the logs were read.
  const logs = snapshots.slice().sort((a, b) => (isDated(a) ? a.time : 0) - (isDated(b) ? b.time : 0));

  /** @type {Snapshot[]} */
  let latestGroup = [];
  for (let index = logs.length - 1; index >= 0; index -= 1) {
    if (isDated(logs[index])) {
      const latestTime = logs[index].time;
      latestGroup = logs.filter((log) => log.time === latestTime);
      break;
    }
  }
  if (latestGroup.length === 0 && logs.length > 0) latestGroup = [logs[logs.length - 1]];

  const identifiers = new Set();
  for (const log of logs) {
    for (const identifier of log.deviceIds ?? []) identifiers.add(identifier);
  }

  return {
    logs,
    latest: latestGroup.length > 0
      ? summarize(latestGroup)
      : snapshot({ logDate: null, device: null, osVersion: '', records: [] }),
    deviceIdCount: identifiers.size,
  };
}

/**
 * The point of one metric for the logs of one time: the single value that
 * every log with the reading agrees on, under one context; null otherwise.
 * @param {ReadonlyArray<Snapshot>} group
 * @param {string} key
 * @returns {TrendPoint | null}
 */
function trendPoint(group, key) {
  /** @type {Reading | null} */
  let first = null;
  for (const log of group) {
    const readings = /** @type {Record<string, Reading | null | undefined>} */ (log.readings ?? {});
    const found = hasOwn.call(readings, key) ? readings[key] : null;
    if (found === null || found === undefined) continue;
    if (first === null) {
      if (typeof found.context !== 'string') return null;
      first = found;
    }
    if (found.values.length !== 1 || found.context !== first.context || found.values[0] !== first.values[0]) {
      return null;
    }
  }
  if (first === null || typeof first.context !== 'string') return null;
  return { value: first.values[0], context: first.context };
}

/**
 * Groups the dated snapshots by their exact time, in order of first
 * appearance, and gives each group its summary and comparable points.
 * @param {ReadonlyArray<Snapshot>} logs
 * @param {ReadonlyArray<string>} keys metric keys, in the order the points should have
 * @returns {TrendEntry[]}
 */
export function trend(logs, keys) {
  /** @type {Map<number, Snapshot[]>} */
  const groups = new Map();
  for (const log of logs) {
    if (!isDated(log)) continue;
    const group = groups.get(log.time);
    if (group === undefined) groups.set(log.time, [log]);
    else group.push(log);
  }
  /** @type {TrendEntry[]} */
  const entries = [];
  for (const group of groups.values()) {
    const first = group[0];
    entries.push({
      time: first.time,
      date: first.date ?? '',
      summary: summarize(group),
      // Built from entries so that any key, however named, becomes a member.
      points: Object.fromEntries(keys.map((key) => [key, trendPoint(group, key)])),
    });
  }
  return entries;
}

// ---------------------------------------------------------------------------
// The shown history as CSV, for spreadsheets and the user's own records.

/**
 * One column of the history's CSV: its header and the text of its cell for
 * one log date.
 * @typedef {object} CsvColumn
 * @property {string} header
 * @property {(entry: TrendEntry) => string} cell
 */

/**
 * A number as spreadsheets read it: the shortest digits that read back as the
 * same double, positional, a "." before any fraction and no grouping.
 * @param {number} value a finite number
 * @returns {string}
 */
export function plainNumber(value) {
  return quantity(value).replaceAll(',', '');
}

/**
 * A log date as ISO 8601, with its own offset kept: "2026-03-01 09:00:00.25
 * +0200" gives "2026-03-01T09:00:00.25+02:00"; a date in UTC ends in "Z".
 * A text that is not a log date is returned as it is.
 * @param {string} date
 * @returns {string}
 */
export function isoLogDate(date) {
  const fields = timestampPattern.exec(date);
  if (fields === null) return date;
  const [, year, month, day, hour, minute, second, fraction, sign, offsetHours, offsetMinutes] = fields;
  const time = `${hour}:${minute}:${second}${fraction === undefined ? '' : `.${fraction}`}`;
  const zone = sign === undefined ? 'Z' : `${sign}${offsetHours}:${offsetMinutes}`;
  return `${year}-${month}-${day}T${time}${zone}`;
}

/**
 * The cell of a reading: its one value, or the smallest and the largest
 * joined by an en dash when the logs of the date disagree (as the dashboard
 * shows it); empty when the date has no such reading, never 0.
 * @param {{values: ReadonlyArray<number | boolean>} | null | undefined} reading
 * @returns {string}
 */
function readingCell(reading) {
  const values = /** @type {number[]} */ (reading?.values ?? []).filter((value) => typeof value === 'number');
  if (values.length === 0) return '';
  if (values.length === 1) return plainNumber(values[0]);
  return `${plainNumber(values[0])}\u2013${plainNumber(values[values.length - 1])}`;
}

/**
 * One value of a reading, picked as the dashboard's "Daily charge range"
 * picks it: the lowest of the lows, the highest of the highs.
 * @param {{values: ReadonlyArray<number | boolean>} | null | undefined} reading
 * @param {'smallest' | 'largest'} which
 * @returns {string}
 */
function boundCell(reading, which) {
  const values = /** @type {number[]} */ (reading?.values ?? []).filter((value) => typeof value === 'number');
  if (values.length === 0) return '';
  return plainNumber(which === 'smallest' ? values[0] : values[values.length - 1]);
}

/**
 * A header as the dashboard names the figure, with its unit when it has one.
 * @param {string} label
 * @param {string | undefined} suffix
 * @returns {string}
 */
function headerOf(label, suffix) {
  const unit = (suffix ?? '').trim();
  return unit === '' ? label : `${label} (${unit})`;
}

/**
 * The columns of the history's CSV, in order.
 * @type {ReadonlyArray<CsvColumn>}
 */
export const csvColumns = Object.freeze([
  { header: 'Log date', cell: (entry) => isoLogDate(entry.date) },
  ...(/** @type {const} */ (['health', 'raw', 'nominal', 'qmax'])).map((key) => ({
    header: headerOf(metrics[key].label, metrics[key].suffix),
    cell: (/** @type {TrendEntry} */ entry) => readingCell(entry.summary.readings[key]),
  })),
  {
    header: headerOf(extraMetrics.designCapacity.label, extraMetrics.designCapacity.suffix),
    cell: (entry) => readingCell(entry.summary.extras?.designCapacity),
  },
  { header: headerOf(metrics.cycles.label, metrics.cycles.suffix), cell: (entry) => readingCell(entry.summary.readings.cycles) },
  {
    header: headerOf(extraMetrics.dailyMinSoc.label, extraMetrics.dailyMinSoc.suffix),
    cell: (entry) => boundCell(entry.summary.extras?.dailyMinSoc, 'smallest'),
  },
  {
    header: headerOf(extraMetrics.dailyMaxSoc.label, extraMetrics.dailyMaxSoc.suffix),
    cell: (entry) => boundCell(entry.summary.extras?.dailyMaxSoc, 'largest'),
  },
]);

/**
 * One CSV field: quoted, with its quotes doubled, when it holds a comma, a
 * quote or a line break; as it is otherwise.
 * @param {string} text
 * @returns {string}
 */
export function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/**
 * The history on show as CSV: a header row, then one row per log date, oldest
 * first, each line ended by CR LF. The entries come in the order the
 * dashboard keeps them, which is ascending time.
 * @param {ReadonlyArray<TrendEntry>} entries
 * @returns {string}
 */
export function historyCsv(entries) {
  const rows = [csvColumns.map((column) => column.header)];
  for (const entry of entries) rows.push(csvColumns.map((column) => column.cell(entry)));
  return rows.map((row) => `${row.map(csvField).join(',')}\r\n`).join('');
}

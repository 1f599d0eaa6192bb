// Reads the text of one Apple analytics log: one JSON value per line, a header
// first, often a metadata record, and the daily battery configuration records.
// Reading is lenient: a line that is not JSON is skipped, a header without a
// usable date or model only leaves fields empty, and nothing here throws on
// log content.

/**
 * Any value a JSON text can hold, as read.
 * @typedef {null | boolean | number | string | JsonArray | JsonObject} JsonValue
 */

/**
 * A JSON object, members in the order the reader keeps them.
 * @typedef {{[member: string]: JsonValue}} JsonObject
 */

/**
 * A JSON array.
 * @typedef {Array<JsonValue>} JsonArray
 */

/**
 * One battery configuration record of a log: the whole JSON object of its
 * line. Its `name` is the battery record name and its `message` an object with
 * at least one member.
 * @typedef {{name: string, message: JsonObject, [member: string]: JsonValue}} AnalyticsRecord
 */

/**
 * What one log says: its date, the device, the OS version and the battery
 * records in line order.
 * @typedef {object} ParsedLog
 * @property {string | null} logDate
 *   The header's `timestamp` exactly as written, or null when it is missing or
 *   not a valid timestamp.
 * @property {string | null} device
 *   The device label, or null when nothing identifies the device.
 * @property {string} [deviceInference]
 *   Present only when the label was inferred from the OS version.
 * @property {string} osVersion
 *   The header's `os_version`, trimmed; empty when it is missing.
 * @property {AnalyticsRecord[]} records
 *   The battery records, in line order.
 */

/**
 * A device label with, when the label is only a guess, the reason for it.
 * @typedef {{device: string | null, deviceInference?: string}} DeviceLabel
 */

/**
 * The parts of a valid log timestamp, as numbers.
 * @typedef {object} TimestampFields
 * @property {number} year 0 to 9999.
 * @property {number} month 1 to 12.
 * @property {number} day 1 to the length of the month.
 * @property {number} hour
 * @property {number} minute
 * @property {number} second
 * @property {number} millisecond The first three digits of the fraction.
 * @property {number} offsetMinutes The zone's offset east of UTC.
 */

/**
 * The name of the battery configuration records that the app reads. A record
 * named `BatteryConfigValueHistogram_WithAllSafetyKeys_V2` often carries the
 * same figures earlier in the file and is deliberately not this one.
 */
export const configuration = 'BatteryConfigValueHistogramFinal_V2';

/**
 * Whether a UTF-16 code unit belongs to the white space that the app trims:
 * U+0009 to U+000D, U+0020, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
 * U+202F, U+205F, U+3000 and U+FEFF. Written out rather than left to
 * `String.prototype.trim`, whose set follows the engine's Unicode version.
 * @param {number} code
 * @returns {boolean}
 */
function isTrimmedSpace(code) {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return code === 0xa0 || code === 0x1680 || (code >= 0x2000 && code <= 0x200a)
    || code === 0x2028 || code === 0x2029 || code === 0x202f || code === 0x205f
    || code === 0x3000 || code === 0xfeff;
}

/**
 * Removes the app's white space (see `isTrimmedSpace`) from both ends of a
 * text, and nothing else. Every place of the page that trims uses this.
 * @param {string} text
 * @returns {string}
 */
export function trimText(text) {
  let start = 0;
  let end = text.length;
  while (start < end && isTrimmedSpace(text.charCodeAt(start))) start += 1;
  while (end > start && isTrimmedSpace(text.charCodeAt(end - 1))) end -= 1;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/**
 * Whether `text` holds nothing but the app's white space between `start` and
 * `end`, without copying it.
 * @param {string} text
 * @param {number} start
 * @param {number} end
 * @returns {boolean}
 */
function isBlankRange(text, start, end) {
  for (let index = start; index < end; index += 1) {
    if (!isTrimmedSpace(text.charCodeAt(index))) return false;
  }
  return true;
}

// The three helpers below read the JSON of a log for this module and for
// battery-report.js, which imports them from here.

/**
 * Whether a JSON value is an object (not an array and not null).
 * @param {unknown} value
 * @returns {value is JsonObject}
 */
export function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** `hasOwn.call(object, name)`: whether the object itself carries the member, whatever its prototype holds. */
export const hasOwn = Object.prototype.hasOwnProperty;

/**
 * A member of an object, only when the object itself carries it.
 * @param {JsonObject | undefined} object
 * @param {string} name
 * @returns {JsonValue | undefined}
 */
export function member(object, name) {
  return object !== undefined && hasOwn.call(object, name) ? object[name] : undefined;
}

// The timestamp shapes that logs write: "2024-05-01 09:30:12.00 +0200",
// "2024-05-01T09:30:12Z", "2024-05-01 09:30:12 -05:30". Digits are ASCII only;
// white space between the time and the zone is the app's trimmed set. Without
// the m flag `$` matches only at the very end, so a trailing line break fails.
export const timestampPattern = /^([0-9]{4})-([0-9]{2})-([0-9]{2})[ T]([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9])(?:\.([0-9]+))?[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]*(?:Z|([+-])([01][0-9]|2[0-3]):?([0-5][0-9]))$/;

/**
 * Days in a month of the proleptic Gregorian calendar; the year 0 is a leap
 * year like 400 and 2000.
 * @param {number} year
 * @param {number} month 1 to 12
 * @returns {number}
 */
function daysInMonth(year, month) {
  if (month === 2) {
    const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
    return leap ? 29 : 28;
  }
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/**
 * Reads a log timestamp into its parts, or gives null when the value is not a
 * string of the accepted shape or names a day that does not exist.
 * @param {unknown} value
 * @returns {TimestampFields | null}
 */
export function timestampFields(value) {
  if (typeof value !== 'string') return null;
  const match = timestampPattern.exec(value);
  if (match === null) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  const fraction = match[7] ?? '';
  // Only milliseconds count: ".5" is 500 ms, ".9999" is 999 ms.
  const millisecond = fraction === '' ? 0 : Number((fraction + '00').slice(0, 3));
  let offsetMinutes = 0;
  if (match[8] !== undefined) {
    offsetMinutes = Number(match[9]) * 60 + Number(match[10]);
    if (match[8] === '-') offsetMinutes = -offsetMinutes;
  }
  return {
    year,
    month,
    day,
    hour: Number(match[4]),
    minute: Number(match[5]),
    second: Number(match[6]),
    millisecond,
    offsetMinutes,
  };
}

/**
 * Gives back a log timestamp unchanged when it is valid, otherwise null.
 * @param {unknown} [value] any JSON value, or nothing
 * @returns {string | null}
 */
export function validateTimestamp(value) {
  return typeof value === 'string' && timestampFields(value) !== null ? value : null;
}

/** The OS names that tell the device family, tried in this order. */
const osFamilies = Object.freeze([
  { name: 'macOS', family: 'macOS' },
  { name: 'iPadOS', family: 'iPadOS' },
  { name: 'iPhone OS', family: 'iOS' },
  { name: 'iOS', family: 'iOS' },
]);

const familyInference = 'The OS version identifies the device family. The log does not report a model identifier.';
const mobileInference = 'The log does not report a model identifier. iPhone and iPad analytics can use the same OS label, so the app cannot tell them apart.';

/**
 * Whether `text` begins with `word`, ignoring the case of ASCII letters only,
 * and the word ends there (end of text, or a character that is not an ASCII
 * letter, digit or "_"). "macOS15" is not macOS; "MACOS 15" is.
 * @param {string} text
 * @param {string} word
 * @returns {boolean}
 */
function startsWithWord(text, word) {
  if (text.length < word.length) return false;
  for (let index = 0; index < word.length; index += 1) {
    let code = text.charCodeAt(index);
    let expected = word.charCodeAt(index);
    if (code >= 0x41 && code <= 0x5a) code += 0x20;
    if (expected >= 0x41 && expected <= 0x5a) expected += 0x20;
    if (code !== expected) return false;
  }
  if (text.length === word.length) return true;
  const next = text.charCodeAt(word.length);
  const isWordCharacter = (next >= 0x30 && next <= 0x39) || (next >= 0x41 && next <= 0x5a)
    || (next >= 0x61 && next <= 0x7a) || next === 0x5f;
  return !isWordCharacter;
}

/**
 * Names the device of a log: a model named by the header or the metadata, or
 * else the family that the OS version implies, with the reason.
 * @param {JsonObject | undefined} header
 * @param {JsonObject | undefined} metadata
 * @param {string} osVersion the trimmed OS version
 * @returns {DeviceLabel}
 */
export function identifyDevice(header, metadata, osVersion) {
  for (const source of [header, metadata]) {
    if (!isObject(source)) continue;
    for (const name of ['deviceModel', 'modelIdentifier', 'productType']) {
      const value = member(source, name);
      if (typeof value !== 'string') continue;
      const label = trimText(value);
      if (label !== '') return { device: label };
    }
  }
  const family = osFamilies.find((entry) => startsWithWord(osVersion, entry.name))?.family;
  if (family === 'macOS') return { device: 'Mac', deviceInference: familyInference };
  if (family === 'iPadOS') return { device: 'iPad', deviceInference: familyInference };
  if (family === 'iOS') return { device: 'iPhone or iPad', deviceInference: mobileInference };
  return { device: null };
}

/**
 * Reads one line as a JSON value. Gives `undefined` when the line is not
 * exactly one JSON value with only space, tab or carriage return around it;
 * the reader itself accepts no other white space, so a byte-order mark or a
 * no-break space next to the value makes the line unreadable. Failures other
 * than malformed text are not the log's fault and are passed on.
 * @param {string} line
 * @returns {JsonValue | undefined}
 */
function readLine(line) {
  try {
    return /** @type {JsonValue} */ (JSON.parse(line));
  } catch (error) {
    if (error instanceof SyntaxError) return undefined;
    throw error;
  }
}

/**
 * Whether an object has at least one member of its own.
 * @param {JsonObject} object
 * @returns {boolean}
 */
function hasMembers(object) {
  for (const name in object) {
    if (hasOwn.call(object, name)) return true;
  }
  return false;
}

/**
 * Whether a value read from a line is a battery record worth keeping.
 * @param {JsonValue} value
 * @returns {value is AnalyticsRecord}
 */
function isBatteryRecord(value) {
  if (!isObject(value) || member(value, 'name') !== configuration) return false;
  const message = member(value, 'message');
  return isObject(message) && hasMembers(message);
}

// Most lines of a log are unrelated events, and reading each of them as JSON
// would cost far more than everything else the app does with a folder. After
// the header, a line can matter only as the metadata record or as a battery
// record, and both are recognised by a string value: "<metadata>" or the
// record name. Every character of those two strings (letters, digits, "_",
// "<", ">") can be written in JSON only as itself or as a \u escape, never by
// a short escape such as \n or \/. So a line that holds no "\u" can carry
// either value only as the literal quoted text, and a line with neither the
// quoted text nor any "\u" reads, at best, as a value that takes no role. Such
// lines are passed over unread; every other line is read in full and judged
// by the full rules, so the result is the one that reading every line would
// give.
const recordToken = `"${configuration}"`;
const metadataToken = '"<metadata>"';
const escapeToken = '\\u';

/**
 * Parses the whole text of one analytics log. Never fails on its content.
 * @param {string} text
 * @returns {ParsedLog}
 */
export function parseLog(text) {
  const source = typeof text === 'string' ? text : '';
  /** @type {JsonObject | undefined} */
  let header;
  /** @type {JsonObject | undefined} */
  let metadata;
  /** @type {AnalyticsRecord[]} */
  const records = [];

  /**
   * Gives a value read from a line the roles it qualifies for.
   * @param {JsonValue} value
   */
  const take = (value) => {
    if (header === undefined) header = isObject(value) ? value : {};
    if (metadata === undefined && isObject(value) && member(value, '_marker') === '<metadata>') {
      metadata = value;
    }
    if (isBatteryRecord(value)) records.push(value);
  };

  // Until a line reads, any line may become the header: read them in turn.
  let start = 0;
  while (header === undefined && start <= source.length) {
    const lineFeed = source.indexOf('\n', start);
    const end = lineFeed < 0 ? source.length : lineFeed;
    // A carriage return belongs to the separator only right before a line feed.
    const lineEnd = lineFeed >= 0 && end > start && source.charCodeAt(end - 1) === 0x0d ? end - 1 : end;
    const lineStart = start;
    start = end + 1;

    if (isBlankRange(source, lineStart, lineEnd)) continue;
    const value = readLine(source.slice(lineStart, lineEnd));
    if (value !== undefined) take(value);
  }

  // After the header, jump from one line that may matter to the next. Each
  // search remembers where it found its text, so the text is scanned once per
  // search however many lines are read; -1 means no more occurrences, and a
  // position before `start` means the search has to run again from there.
  let nextRecord = -2;
  let nextMetadata = -2;
  let nextEscape = -2;
  while (start < source.length) {
    if (nextRecord !== -1 && nextRecord < start) nextRecord = source.indexOf(recordToken, start);
    if (nextEscape !== -1 && nextEscape < start) nextEscape = source.indexOf(escapeToken, start);
    let hit = nextRecord;
    if (nextEscape !== -1 && (hit === -1 || nextEscape < hit)) hit = nextEscape;
    if (metadata === undefined) {
      if (nextMetadata !== -1 && nextMetadata < start) nextMetadata = source.indexOf(metadataToken, start);
      if (nextMetadata !== -1 && (hit === -1 || nextMetadata < hit)) hit = nextMetadata;
    }
    if (hit === -1) break;

    // None of the searched texts holds a line feed or a carriage return, so
    // the line around a hit is not blank and its bounds are the nearest line
    // feeds; the one before it is at `start - 1` or later.
    const lineStart = source.lastIndexOf('\n', hit) + 1;
    const lineFeed = source.indexOf('\n', hit);
    const end = lineFeed < 0 ? source.length : lineFeed;
    const lineEnd = lineFeed >= 0 && source.charCodeAt(end - 1) === 0x0d ? end - 1 : end;
    start = end + 1;

    const value = readLine(source.slice(lineStart, lineEnd));
    if (value !== undefined) take(value);
  }

  const osVersionValue = member(header, 'os_version');
  const osVersion = typeof osVersionValue === 'string' ? trimText(osVersionValue) : '';
  const logDate = validateTimestamp(member(header, 'timestamp'));
  const label = identifyDevice(header, metadata, osVersion);

  return label.deviceInference === undefined
    ? { logDate, device: label.device, osVersion, records }
    : { logDate, device: label.device, deviceInference: label.deviceInference, osVersion, records };
}

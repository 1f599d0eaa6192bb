import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  configuration, identifyDevice, parseLog, trimText, validateTimestamp,
} from '../../frontend/log-parser.js';
import { batteryRecord, lines, logText, seededRandom } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/log-parser.js').JsonObject} JsonObject */

const header = { timestamp: '2024-05-01 09:30:12.00 +0200', os_version: 'iPhone OS 17.5.1 (21F90)' };
const record = batteryRecord({ MaximumCapacityPercent: 91, CycleCount: 310 });
const familyText = 'The OS version identifies the device family. The log does not report a model identifier.';
const mobileText = 'The log does not report a model identifier. iPhone and iPad analytics can use the same OS label, so the app cannot tell them apart.';

describe('trimText', () => {
  test('removes every character of the app’s white-space set from both ends', () => {
    const set = ['\t', '\n', '\u000b', '\f', '\r', ' ', '\u00a0', '\u1680', '\u2000', '\u2005', '\u200a',
      '\u2028', '\u2029', '\u202f', '\u205f', '\u3000', '\ufeff'];
    for (const space of set) {
      assert.equal(trimText(`${space}${space}a b${space}`), 'a b', `U+${space.charCodeAt(0).toString(16)}`);
    }
  });

  test('keeps characters outside the set, even invisible ones', () => {
    // The control characters just outside U+0009 to U+000D stay too.
    for (const kept of ['\u200b', '\u180e', '\u0085', '\u2060', '\u0000', '\u0008', '\u000e', '\u001f', '\u1fff', '\u200c']) {
      assert.equal(trimText(`${kept}a${kept}`), `${kept}a${kept}`, `U+${kept.charCodeAt(0).toString(16)}`);
    }
  });

  test('turns a text of white space into the empty text', () => {
    assert.equal(trimText(' \u00a0\ufeff\t'), '');
    assert.equal(trimText(''), '');
  });
});

describe('parseLog: lines', () => {
  test('reads carriage return plus line feed exactly as a bare line feed', () => {
    const options = { events: 30, malformed: 5, battery: [{ MaximumCapacityPercent: 90 }, { MaximumCapacityPercent: 91 }] };
    const withLf = parseLog(logText({ ...options, lineEnding: '\n' }));
    const withCrLf = parseLog(logText({ ...options, lineEnding: '\r\n' }));
    assert.deepEqual(withCrLf, withLf);
    assert.equal(withLf.records.length, 2);
  });

  test('keeps a carriage return that is not before a line feed inside its line', () => {
    // Two values on one line, divided by a lone carriage return, are one malformed line.
    const parsed = parseLog(lines(header, `${JSON.stringify(record)}\r${JSON.stringify(record)}`, record));
    assert.equal(parsed.records.length, 1);
  });

  test('reads the piece after the last line feed as a line', () => {
    assert.equal(parseLog(`${JSON.stringify(header)}\n${JSON.stringify(record)}`).records.length, 1);
    assert.equal(parseLog(`${JSON.stringify(header)}\n${JSON.stringify(record)}\r`).records.length, 1);
  });

  test('skips blank lines, including lines of only no-break spaces or byte-order marks', () => {
    for (const blank of ['', '   ', '\t', '\r', '\u00a0\u00a0\u00a0', '\ufeff', '\u3000\u2028 ']) {
      const parsed = parseLog(lines(blank, header, blank, record));
      assert.equal(parsed.logDate, header.timestamp, JSON.stringify(blank));
      assert.equal(parsed.records.length, 1, JSON.stringify(blank));
    }
  });

  test('accepts only space, tab and carriage return around a JSON value', () => {
    const cases = [
      { around: [' ', '\t '], readable: true },
      { around: ['\t', '\r'], readable: true },
      { around: ['\ufeff', ''], readable: false },
      { around: ['', '\u00a0'], readable: false },
      { around: ['\u3000', ''], readable: false },
      { around: ['', '\u2028'], readable: false },
      { around: ['\f', ''], readable: false },
      { around: ['', '\u000b'], readable: false },
    ];
    for (const { around, readable } of cases) {
      const line = `${around[0]}${JSON.stringify(record)}${around[1]}`;
      const parsed = parseLog(lines(header, line));
      assert.equal(parsed.records.length, readable ? 1 : 0, JSON.stringify(around));
    }
  });

  test('skips a line that holds more or less than one JSON value', () => {
    for (const bad of ['{"name":', '{} {}', '[1,]', "{'a':1}", 'NaN', '01', '{"a":1,}', 'True', '"unterminated']) {
      const parsed = parseLog(lines(bad, header, record));
      assert.equal(parsed.logDate, header.timestamp, bad);
      assert.equal(parsed.records.length, 1, bad);
    }
  });
});

describe('parseLog: header and metadata', () => {
  test('takes the header from the first line that reads, skipping a truncated one', () => {
    const parsed = parseLog(lines('{"timestamp":"2024-01-01 00:00:00 +0000","os_ver', header, record));
    assert.equal(parsed.logDate, header.timestamp);
    assert.equal(parsed.osVersion, 'iPhone OS 17.5.1 (21F90)');
  });

  test('lets a battery record be the header at the same time', () => {
    const first = { ...record, timestamp: '2024-02-29 00:00:00+0000', os_version: 'iPadOS 17.4' };
    const parsed = parseLog(lines('{"truncated":', first, header));
    assert.equal(parsed.logDate, '2024-02-29 00:00:00+0000');
    assert.equal(parsed.device, 'iPad');
    assert.deepEqual(parsed.records, [first]);
  });

  test('makes the header empty when the first readable line is not an object', () => {
    for (const first of ['[1,2]', '42', 'null', '"text"', 'true', '[{"timestamp":"2024-05-01T09:30:12Z"}]']) {
      const parsed = parseLog(lines(first, header, record));
      assert.equal(parsed.logDate, null, first);
      assert.equal(parsed.osVersion, '', first);
      assert.equal(parsed.device, null, first);
      assert.equal(parsed.records.length, 1, first);
    }
  });

  test('skips a first line that begins with a byte-order mark and takes the next one', () => {
    const parsed = parseLog(`\ufeff${JSON.stringify({ timestamp: '2020-01-01 00:00:00Z' })}\n${lines(header, record)}`);
    assert.equal(parsed.logDate, header.timestamp);
  });

  test('takes the device from metadata that comes after the records, and only from the first metadata', () => {
    const parsed = parseLog(lines(
      header,
      record,
      { _marker: '<metadata>', productType: 'iPhone14,2' },
      { _marker: '<metadata>', deviceModel: 'iPad13,1' },
    ));
    assert.equal(parsed.device, 'iPhone14,2');
    assert.equal('deviceInference' in parsed, false);
  });

  test('recognises the metadata marker only when spelt exactly', () => {
    for (const marker of ['<METADATA>', ' <metadata>', '<metadata> ', 'metadata']) {
      const parsed = parseLog(lines({ os_version: 'Darwin 23' }, { _marker: marker, productType: 'iPhone14,2' }));
      assert.equal(parsed.device, null, marker);
    }
  });

  test('lets the first line be both header and metadata', () => {
    const parsed = parseLog(lines({ _marker: '<metadata>', timestamp: '2024-05-01T09:30:12Z', productType: ' MacBookAir10,1 ' }));
    assert.equal(parsed.device, 'MacBookAir10,1');
    assert.equal(parsed.logDate, '2024-05-01T09:30:12Z');
  });

  test('trims the OS version and ignores one that is not a string', () => {
    assert.equal(parseLog(lines({ os_version: '  macOS 14.5 (23F79)\u00a0' })).osVersion, 'macOS 14.5 (23F79)');
    assert.equal(parseLog(lines({ os_version: 17 })).osVersion, '');
    assert.equal(parseLog(lines({ os_version: ['macOS'] })).device, null);
  });

  test('keeps the timestamp exactly as written, or null when it is not valid', () => {
    assert.equal(parseLog(lines({ timestamp: '2024-05-01 09:30:12 \u00a0-05:30' })).logDate, '2024-05-01 09:30:12 \u00a0-05:30');
    assert.equal(parseLog(lines({ timestamp: ' 2024-05-01 09:30:12 -05:30' })).logDate, null);
    assert.equal(parseLog(lines({ timestamp: 1714555812 })).logDate, null);
  });

  test('gives an empty result for a text without any readable line', () => {
    const empty = { logDate: null, device: null, osVersion: '', records: [] };
    for (const text of ['', '\n\n', 'garbage\n{', '\r\n\u00a0\r\n']) {
      assert.deepEqual(parseLog(text), empty, JSON.stringify(text));
    }
  });
});

describe('parseLog: battery records', () => {
  test('keeps only records with the exact name and a message object that has members', () => {
    const cases = [
      { line: { name: configuration, message: { CycleCount: 1 } }, kept: true },
      { line: { name: configuration, message: { x: null } }, kept: true },
      { line: { name: configuration, message: {} }, kept: false },
      { line: { name: configuration, message: [1] }, kept: false },
      { line: { name: configuration, message: null }, kept: false },
      { line: { name: configuration, message: '{"CycleCount":1}' }, kept: false },
      { line: { name: configuration }, kept: false },
      { line: { name: configuration.toLowerCase(), message: { CycleCount: 1 } }, kept: false },
      { line: { name: ` ${configuration}`, message: { CycleCount: 1 } }, kept: false },
      { line: { name: 'BatteryConfigValueHistogram_WithAllSafetyKeys_V2', message: { CycleCount: 1 } }, kept: false },
      { line: { name: [configuration], message: { CycleCount: 1 } }, kept: false },
      { line: [{ name: configuration, message: { CycleCount: 1 } }], kept: false },
    ];
    for (const { line, kept } of cases) {
      assert.equal(parseLog(lines(header, line)).records.length, kept ? 1 : 0, JSON.stringify(line));
    }
  });

  test('keeps records whole, in line order', () => {
    const first = batteryRecord({ CycleCount: 1 }, { deviceId: 'a' });
    const second = batteryRecord({ CycleCount: 2 }, { deviceId: 'b' });
    const parsed = parseLog(lines(header, first, { name: 'Other', message: { a: 1 } }, second));
    assert.deepEqual(parsed.records, [first, second]);
  });

  test('reads a number too large for a double as infinity and still keeps the record', () => {
    const parsed = parseLog(lines(header, `{"name":"${configuration}","message":{"last_value_CycleCount":1e400,"tiny":1e-400}}`));
    assert.equal(parsed.records.length, 1);
    assert.equal(parsed.records[0].message.last_value_CycleCount, Infinity);
    assert.equal(parsed.records[0].message.tiny, 0);
  });

  test('takes the last value of a member given twice', () => {
    const parsed = parseLog(lines(header,
      `{"name":"x","message":{"MaximumCapacityPercent":80,"MaximumCapacityPercent":85},"name":"${configuration}"}`));
    assert.equal(parsed.records.length, 1);
    assert.equal(parsed.records[0].message.MaximumCapacityPercent, 85);
  });

  test('keeps a line whose string holds a lone surrogate escape', () => {
    const parsed = parseLog(lines(
      '{"timestamp":"2024-05-01T09:30:12Z","os_version":"iOS 18.0 \\ud800"}',
      `{"name":"${configuration}","message":{"note":"\\udc00 and \\ud83d"}}`,
    ));
    assert.equal(parsed.records.length, 1);
    assert.equal(parsed.records[0].message.note, '\udc00 and \ud83d');
    assert.equal(parsed.device, 'iPhone or iPad');
  });

  test('reads a realistic log of each flavour', () => {
    const expected = [
      { flavour: /** @type {const} */ ('iPhone'), device: 'iPhone or iPad', deviceInference: mobileText },
      { flavour: /** @type {const} */ ('iPad'), device: 'iPhone or iPad', deviceInference: mobileText },
      { flavour: /** @type {const} */ ('Mac'), device: 'Mac', deviceInference: familyText },
    ];
    for (const { flavour, device, deviceInference } of expected) {
      const parsed = parseLog(logText({ flavour, events: 200, malformed: 12, seed: 7 }));
      assert.equal(parsed.device, device, flavour);
      assert.equal(parsed.deviceInference, deviceInference, flavour);
      assert.equal(parsed.logDate, '2024-10-31 05:35:00.00 +0530');
      assert.equal(parsed.records.length, 1, flavour);
      assert.equal(parsed.records[0].name, configuration);
    }
  });
});

describe('validateTimestamp', () => {
  test('returns accepted timestamps unchanged', () => {
    const accepted = [
      '2024-05-01 09:30:12.00 +0200',
      '2024-05-01T09:30:12Z',
      '2024-05-01 09:30:12 -05:30',
      '2024-02-29 00:00:00+0000',
      '2000-02-29 23:59:59.123456789Z',
      '0000-02-29 00:00:00Z',
      '9999-12-31 23:59:59 +23:59',
      '2024-05-01 09:30:12\t\u00a0\u3000Z',
      '2024-05-01 09:30:12\n+0200',
      '2024-01-31 00:00:00 -0000',
      // The last day of every month of a leap year.
      ...['01-31', '02-29', '03-31', '04-30', '05-31', '06-30', '07-31', '08-31', '09-30', '10-31', '11-30', '12-31']
        .map((day) => `2024-${day} 12:00:00Z`),
    ];
    for (const value of accepted) assert.equal(validateTimestamp(value), value, JSON.stringify(value));
  });

  test('rejects impossible days and malformed shapes', () => {
    const rejected = [
      '2023-02-29 00:00:00 +0000',
      '1900-02-29 00:00:00 +0000',
      '2024-04-31 10:00:00 +0000',
      '2024-06-31 10:00:00 +0000',
      '2024-09-31 10:00:00 +0000',
      '2024-11-31 10:00:00 +0000',
      '2024-02-30 10:00:00 +0000',
      '2024-13-01 10:00:00 +0000',
      '2024-00-10 10:00:00 +0000',
      '2024-05-00 10:00:00 +0000',
      '2024-05-01 24:00:00 +0000',
      '2024-05-01 09:60:00 +0000',
      '2024-05-01 09:30:60 +0000',
      '2024-05-01 09:30:12',
      '2024-05-01 09:30:12 z',
      '2024-05-01t09:30:12Z',
      '2024-05-01  09:30:12Z',
      '2024-05-01 09:30:12. Z',
      '2024-05-01 09:30:12 +2400',
      '2024-05-01 09:30:12 +05:60',
      '2024-05-01 09:30:12 +05:3',
      '2024-05-01 09:30:12 +5:30',
      '2024-05-01 09:30:12 +05::30',
      '2024-5-01 09:30:12Z',
      '24-05-01 09:30:12Z',
      '2024-05-01 9:30:12Z',
      '\uff12024-05-01 09:30:12Z',
      '2024-05-01 09:30:1\u0662Z',
      ' 2024-05-01 09:30:12Z',
      '2024-05-01 09:30:12Z ',
      '2024-05-01 09:30:12Z\n',
      '2024-05-01 09:30:12 +0200\r\n',
      '2024-05-01 09:30:12 +0200\u00a0',
      '2024-05-01 09:30:12 +0200x',
      '',
    ];
    for (const value of rejected) assert.equal(validateTimestamp(value), null, JSON.stringify(value));
  });

  test('returns null for anything that is not a string', () => {
    for (const value of [undefined, null, 20240501, true, ['2024-05-01T09:30:12Z'], { t: '2024-05-01T09:30:12Z' }]) {
      assert.equal(validateTimestamp(value), null, JSON.stringify(value));
    }
  });
});

describe('identifyDevice', () => {
  test('takes the first non-blank model member of the header, then of the metadata, trimmed', () => {
    /** @type {Array<{header: JsonObject | undefined, metadata: JsonObject | undefined, device: string}>} */
    const cases = [
      { header: { deviceModel: 'iPhone15,2', productType: 'x' }, metadata: { deviceModel: 'y' }, device: 'iPhone15,2' },
      { header: { deviceModel: ' ', productType: ' iPhone16,1\u00a0' }, metadata: undefined, device: 'iPhone16,1' },
      { header: { deviceModel: 7, modelIdentifier: '\ufeff' }, metadata: { modelIdentifier: 'Mac14,2' }, device: 'Mac14,2' },
      { header: {}, metadata: { deviceModel: null, productType: 'iPad13,1' }, device: 'iPad13,1' },
      { header: undefined, metadata: { productType: 'iPad8,1' }, device: 'iPad8,1' },
    ];
    for (const { header: head, metadata, device } of cases) {
      assert.deepEqual(identifyDevice(head, metadata, 'iOS 18.0'), { device }, device);
    }
  });

  test('infers the family from the OS version when no model is named', () => {
    const cases = [
      { os: 'macOS 14.5 (23F79)', device: 'Mac', inference: familyText },
      { os: 'MACOS 15', device: 'Mac', inference: familyText },
      { os: 'macos', device: 'Mac', inference: familyText },
      { os: 'macOS-15', device: 'Mac', inference: familyText },
      { os: 'iPadOS 17.4', device: 'iPad', inference: familyText },
      { os: 'iPhone OS 17.5.1 (21F90)', device: 'iPhone or iPad', inference: mobileText },
      { os: 'IPHONE os 16', device: 'iPhone or iPad', inference: mobileText },
      { os: 'iOS 18.0', device: 'iPhone or iPad', inference: mobileText },
      { os: 'iOS', device: 'iPhone or iPad', inference: mobileText },
      { os: 'iOS\u00e9', device: 'iPhone or iPad', inference: mobileText },
    ];
    for (const { os, device, inference } of cases) {
      assert.deepEqual(identifyDevice({}, undefined, os), { device, deviceInference: inference }, os);
    }
  });

  test('finds no device when the OS name is glued to a word character or unknown', () => {
    for (const os of ['macOS15', 'macOSX 10.15', 'iPadOSX', 'macOS_15', 'iOS18', 'iPhoneOS 17', 'iPhone  OS 17', 'iPhone\u00a0OS 17',
      'Darwin 23', '', ' macOS 14', 'watchOS 10', 'macO\u017f 14', '\u0131OS 18']) {
      assert.deepEqual(identifyDevice({}, {}, os), { device: null }, os);
    }
  });

  test('ignores a model member that only the prototype chain carries', () => {
    const inherited = Object.create({ deviceModel: 'iPhone15,2' });
    assert.deepEqual(identifyDevice(inherited, undefined, ''), { device: null });
  });
});

describe('parseLog: hostile input', () => {
  /**
   * Checks the shape of a ParsedLog.
   * @param {import('../../frontend/log-parser.js').ParsedLog} parsed
   */
  function assertWellFormed(parsed) {
    assert.ok(parsed.logDate === null || validateTimestamp(parsed.logDate) === parsed.logDate);
    assert.ok(parsed.device === null || (typeof parsed.device === 'string' && parsed.device !== ''));
    assert.equal(typeof parsed.osVersion, 'string');
    assert.ok(Array.isArray(parsed.records));
    for (const entry of parsed.records) assert.equal(entry.name, configuration);
  }

  test('survives seeded random texts built from bytes, JSON pieces and surrogates', () => {
    const random = seededRandom(20240501);
    const pieces = ['{', '}', '[', ']', '"', ':', ',', '\\u', 'd800', '\n', '\r', '\u00a0', '\ufeff', '1e400', '-0',
      `"name":"${configuration}"`, '"message":{"a":1}', '"timestamp":"2024-05-01T09:30:12Z"', '"os_version":"iOS"', 'null'];
    const decoder = new TextDecoder();
    for (let round = 0; round < 300; round += 1) {
      const bytes = new Uint8Array(1 + Math.floor(random() * 400));
      for (let index = 0; index < bytes.length; index += 1) bytes[index] = Math.floor(random() * 256);
      let text = decoder.decode(bytes);
      for (let count = Math.floor(random() * 60); count > 0; count -= 1) {
        text += pieces[Math.floor(random() * pieces.length)];
        if (random() < 0.05) text += String.fromCharCode(0xd800 + Math.floor(random() * 0x800));
      }
      assertWellFormed(parseLog(text));
    }
  });

  test('passes on failures of the JSON reader that are not about malformed text', (t) => {
    t.mock.method(JSON, 'parse', () => { throw new RangeError('out of memory'); });
    assert.throws(() => parseLog(lines(header, record)), RangeError);
  });

  test('survives a single line of 50 MB', () => {
    const big = `{"name":"${configuration}","message":{"blob":"${'x'.repeat(50 * 1024 * 1024)}"}}`;
    assert.equal(parseLog(lines(header, big)).records.length, 1);
    assert.equal(parseLog(lines(header, big.slice(0, -1))).records.length, 0);
  });

  test('survives a million blank lines', () => {
    const parsed = parseLog(`${'\r\n'.repeat(1_000_000)}${JSON.stringify(header)}\n${JSON.stringify(record)}`);
    assert.equal(parsed.logDate, header.timestamp);
    assert.equal(parsed.records.length, 1);
  });

  test('survives deeply nested JSON', () => {
    const depth = 200_000;
    const nested = `${'['.repeat(depth)}${']'.repeat(depth)}`;
    const parsed = parseLog(lines(nested, header,
      `{"name":"${configuration}","message":{"bin":${'{"a":'.repeat(depth)}1${'}'.repeat(depth)}}}`));
    assert.equal(parsed.logDate, null);
    assert.equal(parsed.records.length, 1);
  });
});

// The app's parser passes over lines that cannot matter without reading them.
// These tests hold it against the plain reference, which reads every line, on
// thousands of seeded texts full of the lines that a careless shortcut gets
// wrong: names and markers spelled with \u escapes, first lines that do not
// read, blank look-alikes, duplicates, huge numbers, near-miss names and
// metadata after the records.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  configuration, identifyDevice, parseLog, trimText, validateTimestamp,
} from '../../frontend/log-parser.js';
import { batteryRecord, logText, seededRandom } from './fixtures/analytics-log.js';
import {
  plainConfiguration, plainIdentifyDevice, plainParseLog, plainTrim, plainValidateTimestamp, splitLines,
} from './fixtures/plain-parser.js';

/** @typedef {() => number} Random */
/** @typedef {import('./fixtures/plain-parser.js').PlainOptions} PlainOptions */

/**
 * @template T
 * @param {Random} random
 * @param {readonly T[]} list
 * @returns {T}
 */
function pick(random, list) {
  return list[Math.floor(random() * list.length)];
}

/**
 * A JSON string literal for `text` in which each character is written as a
 * \u escape with the chance `rate` (hex digits in either case); quotes,
 * backslashes and control characters are always escaped.
 * @param {Random} random
 * @param {string} text
 * @param {number} rate
 * @returns {string}
 */
function spell(random, text, rate) {
  let out = '"';
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (code < 0x20 || code === 0x22 || code === 0x5c || random() < rate) {
      const hex = code.toString(16).padStart(4, '0');
      out += `\\u${random() < 0.5 ? hex : hex.toUpperCase()}`;
    } else {
      out += text[index];
    }
  }
  return `${out}"`;
}

/**
 * How strongly a generated line spells its names with escapes: mostly not at
 * all, as devices write them, sometimes a little, sometimes every character.
 * @param {Random} random
 * @returns {number}
 */
function escapeRate(random) {
  const roll = random();
  return roll < 0.55 ? 0 : roll < 0.85 ? 0.15 : 1;
}

/**
 * JSON white space between tokens, usually none.
 * @param {Random} random
 * @returns {string}
 */
function gap(random) {
  const roll = random();
  return roll < 0.85 ? '' : pick(random, [' ', '\t', '  ', '\r', ' \r\t']);
}

/**
 * An object text from members given as name and value text.
 * @param {Random} random
 * @param {Array<[string, string]>} members
 * @param {number} rate
 * @returns {string}
 */
function objectText(random, members, rate) {
  const parts = members.map(([name, value]) => `${gap(random)}${spell(random, name, rate)}${gap(random)}:${gap(random)}${value}${gap(random)}`);
  return `{${parts.join(',')}}`;
}

/**
 * A number text, now and then one a double cannot hold.
 * @param {Random} random
 * @returns {string}
 */
function numberText(random) {
  return pick(random, ['3987', '100', '-0', '0.5', '1e400', '-1e400', '1e-400', '262', '4.07e3', '-12']);
}

/**
 * A message object text for a battery record: usually a few figures, at
 * times empty, an array, null or a string.
 * @param {Random} random
 * @param {number} rate
 * @returns {string}
 */
function messageText(random, rate) {
  const roll = random();
  if (roll < 0.08) return '{}';
  if (roll < 0.12) return pick(random, ['[1]', 'null', '"{\\"CycleCount\\":1}"', '[]', '3']);
  /** @type {Array<[string, string]>} */
  const members = [];
  const names = ['last_value_MaximumCapacityPercent', 'last_value_CycleCount', 'last_value_NominalChargeCapacity', 'MaximumFCC', 'bin'];
  for (let count = 1 + Math.floor(random() * 4); count > 0; count -= 1) {
    members.push([pick(random, names), random() < 0.1 ? 'null' : numberText(random)]);
  }
  return objectText(random, members, rate);
}

const recordNames = [
  configuration, configuration, configuration, configuration,
  'BatteryConfigValueHistogram_WithAllSafetyKeys_V2', configuration.toLowerCase(), ` ${configuration}`,
  `${configuration} `, `${configuration}x`, configuration.slice(0, -1), `${configuration}\u0000`,
  `\\u0042${configuration.slice(1)}`, `B${configuration}`,
];

const markers = ['<metadata>', '<metadata>', '<metadata>', '<Metadata>', '<metadata> ', ' <metadata>', 'metadata', '<metadata', '<end-of-file>'];

const timestamps = [
  '2024-10-31 05:35:00.00 +0530', '2024-05-01T09:30:12Z', '2024-02-29 00:00:00+0000', '2023-02-29 00:00:00 +0000',
  '2024-05-01 09:30:12', ' 2024-05-01T09:30:12Z', '2024-06-31 10:00:00 +0000', '2024-11-30 23:59:59\t-0800',
];

const osVersions = ['iPhone OS 17.7 (21H16)', 'macOS 15.3 (24D60)', 'iPadOS 17.4', 'iOS 18.0', 'Darwin 23', ' macOS 14 ', 'macOS15',
  'macOSX 10.15', 'IPADOS 18', 'iOS_18'];

const models = ['iPhone14,2', ' MacBookAir10,1 ', '', ' ', '\u00a0', 'iPad13,1'];

/**
 * A battery record line, or a near miss of one.
 * @param {Random} random
 * @returns {string}
 */
function recordLine(random) {
  const rate = escapeRate(random);
  /** @type {Array<[string, string]>} */
  const members = [['aggregationPeriod', spell(random, 'Daily', rate)]];
  if (random() < 0.5) members.push(['deviceId', spell(random, 'e50a9a79935e736f65a53a3035f60c19d959b254', rate)]);
  members.push(['message', messageText(random, rate)]);
  members.push(['name', spell(random, pick(random, recordNames), rate)]);
  members.push(['numDaysAggregated', numberText(random)]);
  const roll = random();
  // Last wins: a second name or message may make or unmake the record.
  if (roll < 0.1) members.push(['name', spell(random, pick(random, recordNames), rate)]);
  else if (roll < 0.2) members.unshift(['name', spell(random, pick(random, recordNames), rate)]);
  else if (roll < 0.3) members.push(['message', messageText(random, rate)]);
  if (random() < 0.15) members.push(['timestamp', spell(random, pick(random, timestamps), rate)], ['os_version', spell(random, pick(random, osVersions), rate)]);
  if (random() < 0.1) members.push(['_marker', spell(random, pick(random, markers), rate)], ['productType', spell(random, pick(random, models), rate)]);
  return objectText(random, members, rate);
}

/**
 * A metadata record line, or a near miss of one.
 * @param {Random} random
 * @returns {string}
 */
function metadataLine(random) {
  const rate = escapeRate(random);
  /** @type {Array<[string, string]>} */
  const members = [['_marker', spell(random, pick(random, markers), rate)]];
  if (random() < 0.2) members.push(['_marker', spell(random, pick(random, markers), rate)]);
  if (random() < 0.2) members.unshift(['_marker', spell(random, pick(random, markers), rate)]);
  members.push(['_preferredUserInterfaceLanguage', spell(random, 'en', rate)]);
  for (const name of ['deviceModel', 'modelIdentifier', 'productType']) {
    if (random() < 0.3) members.push([name, random() < 0.15 ? '7' : spell(random, pick(random, models), rate)]);
  }
  members.push(['startTimestamp', spell(random, '2024-10-30T15:50:00Z', rate)]);
  return objectText(random, members, rate);
}

/**
 * A header line: the log's time, OS and perhaps a model.
 * @param {Random} random
 * @returns {string}
 */
function headerLine(random) {
  const rate = escapeRate(random);
  /** @type {Array<[string, string]>} */
  const members = [['bug_type', spell(random, '211', rate)]];
  if (random() < 0.85) members.push(['timestamp', random() < 0.1 ? '20240501' : spell(random, pick(random, timestamps), rate)]);
  if (random() < 0.9) members.push(['os_version', random() < 0.05 ? '["macOS"]' : spell(random, pick(random, osVersions), rate)]);
  for (const name of ['deviceModel', 'modelIdentifier', 'productType']) {
    if (random() < 0.12) members.push([name, spell(random, pick(random, models), rate)]);
  }
  if (random() < 0.08) members.push(['_marker', spell(random, '<metadata>', rate)]);
  if (random() < 0.05) members.push(['timestamp', spell(random, pick(random, timestamps), rate)]);
  return objectText(random, members, rate);
}

/**
 * An unrelated event line. Some carry the record name or the marker where it
 * does not count: under another member, inside a nested object or an array.
 * @param {Random} random
 * @returns {string}
 */
function eventLine(random) {
  const rate = escapeRate(random) / 3;
  const roll = random();
  if (roll < 0.1) return objectText(random, [['other', spell(random, configuration, rate)], ['message', messageText(random, rate)]], rate);
  if (roll < 0.18) return objectText(random, [['nested', recordLine(random)]], rate);
  if (roll < 0.24) return `[${recordLine(random)}]`;
  if (roll < 0.3) return objectText(random, [['inner', metadataLine(random)], ['note', spell(random, '<metadata>', rate)]], rate);
  if (roll < 0.36) return objectText(random, [['path', '"\\/private\\/var\\/mobile"'], ['name', spell(random, 'Path_Event', rate)]], rate);
  if (roll < 0.4) return objectText(random, [['note', '"\\ud800 lone \\udc00"'], ['name', spell(random, 'Surrogates', rate)]], rate);
  return objectText(random, [
    ['message', objectText(random, [['Count', numberText(random)]], rate)],
    ['name', spell(random, pick(random, ['LogSubmissionSizeV2', 'SpringBoard_AppLaunchCount', 'WiFiManager_JoinDuration']), rate)],
    ['sampling', '10.0'],
  ], rate);
}

const blanks = ['', ' ', '\t', '\u00a0\u00a0', '\ufeff', '\u3000\u2028 ', '\r', '\u000b'];

const oddValues = ['[1,2]', '42', 'null', '"text"', 'true', '1e400', '[]', '{}', '-0'];

const malformed = ['not json', '{"name":', '{} {}', '01', '{"a":1,}', 'NaN', "{'a':1}", '"unterminated', '{"a":1}{"b":2}'];

/**
 * A line that does not read as JSON, made from a good one or taken as is.
 * @param {Random} random
 * @param {() => string} good
 * @returns {string}
 */
function brokenLine(random, good) {
  const line = good();
  const roll = random();
  if (roll < 0.3) return line.slice(0, Math.floor(random() * line.length));
  if (roll < 0.45) return `\ufeff${line}`;
  if (roll < 0.6) return `${line}${pick(random, ['\u00a0', '\u2028', '\f', '\u000b', 'x', ','])}`;
  // Two values divided by a carriage return that is not before a line feed.
  if (roll < 0.75) return `${line}\r${good()}`;
  return pick(random, malformed);
}

/**
 * One line of any kind. Lines near the top lean towards values that are not
 * objects and lines that do not read, where the header rule is decided.
 * @param {Random} random
 * @param {number} position
 * @returns {string}
 */
function anyLine(random, position) {
  const line = bareLine(random, position);
  // JSON white space around a value leaves the line readable.
  return random() < 0.08 ? `${pick(random, [' ', '\t', ' \t'])}${line}${pick(random, ['', ' ', '\t', '\r'])}` : line;
}

/**
 * @param {Random} random
 * @param {number} position
 * @returns {string}
 */
function bareLine(random, position) {
  const goods = [() => headerLine(random), () => metadataLine(random), () => recordLine(random), () => eventLine(random)];
  const roll = random();
  if (position < 2 && roll < 0.35) return random() < 0.5 ? pick(random, oddValues) : brokenLine(random, pick(random, goods));
  if (roll < 0.1) return pick(random, blanks);
  if (roll < 0.2) return brokenLine(random, pick(random, goods));
  if (roll < 0.25) return pick(random, oddValues);
  if (roll < 0.4) return headerLine(random);
  if (roll < 0.55) return metadataLine(random);
  if (roll < 0.78) return recordLine(random);
  return eventLine(random);
}

/**
 * Small edits that cut, join and escape across the whole text, so that line
 * breaks and escapes also land where no line builder would put them.
 * @param {Random} random
 * @param {string} text
 * @returns {string}
 */
function mutate(random, text) {
  let result = text;
  for (let count = 1 + Math.floor(random() * 3); count > 0 && result.length > 0; count -= 1) {
    const at = Math.floor(random() * result.length);
    const roll = random();
    if (roll < 0.25) {
      result = `${result.slice(0, at)}${pick(random, ['\n', '\r\n', '\r', '\\u'])}${result.slice(at)}`;
    } else if (roll < 0.45) {
      result = result.slice(0, at) + result.slice(at + 1);
    } else {
      // Spell the next letter as an escape, which inside a string changes
      // nothing and outside one breaks the line.
      const letter = result.slice(at).search(/[A-Za-z<>_]/);
      if (letter >= 0) {
        const index = at + letter;
        const hex = result.charCodeAt(index).toString(16).padStart(4, '0');
        result = `${result.slice(0, index)}\\u${hex}${result.slice(index + 1)}`;
      }
    }
  }
  return result;
}

/**
 * A whole log text of tricky lines with mixed line endings.
 * @param {Random} random
 * @returns {string}
 */
function trickyText(random) {
  const count = Math.floor(random() * 14);
  let text = '';
  for (let position = 0; position < count; position += 1) {
    text += anyLine(random, position);
    if (position < count - 1) text += pick(random, ['\n', '\n', '\n', '\r\n', '\r\n', '\n\n']);
  }
  text += pick(random, ['', '', '\n', '\r\n', '\r', '\n\r']);
  return random() < 0.3 ? mutate(random, text) : text;
}

/**
 * A realistic log with tricky lines put in at random places.
 * @param {Random} random
 * @param {number} seed
 * @returns {string}
 */
function realisticText(random, seed) {
  const flavour = pick(random, /** @type {const} */ (['iPhone', 'iPad', 'Mac']));
  const base = logText({
    flavour,
    events: Math.floor(random() * 40),
    malformed: Math.floor(random() * 6),
    battery: random() < 0.15 ? [] : [{ MaximumCapacityPercent: 91, CycleCount: 310 }],
    lineEnding: random() < 0.3 ? '\r\n' : '\n',
    seed,
  });
  const lines = base.split('\n');
  for (let count = Math.floor(random() * 5); count > 0; count -= 1) {
    lines.splice(Math.floor(random() * (lines.length + 1)), 0, anyLine(random, 5));
  }
  const text = lines.join('\n');
  return random() < 0.3 ? mutate(random, text) : text;
}

/**
 * Runs `parseLog` and the plain reference side by side and compares the
 * results in full, naming the text that differs.
 * @param {string} text
 * @param {string} label
 */
function assertSame(text, label) {
  assert.deepStrictEqual(parseLog(text), plainParseLog(text), `${label}: ${JSON.stringify(text)}`);
}

/**
 * How many of the texts a filter changes the plain result for.
 * @param {string[]} texts
 * @param {PlainOptions['skipLine']} skipLine
 * @returns {number}
 */
function countChanged(texts, skipLine) {
  let changed = 0;
  for (const text of texts) {
    try {
      assert.deepStrictEqual(plainParseLog(text, { skipLine }), plainParseLog(text));
    } catch {
      changed += 1;
    }
  }
  return changed;
}

const trickyTexts = (() => {
  const random = seededRandom(0x51a7e);
  return Array.from({ length: 4000 }, () => trickyText(random));
})();

const realisticTexts = (() => {
  const random = seededRandom(0xc0ffee);
  return Array.from({ length: 300 }, (_, index) => realisticText(random, index + 1));
})();

describe('parseLog against the plain reference', () => {
  test('gives the same result on thousands of seeded tricky texts', () => {
    trickyTexts.forEach((text, index) => assertSame(text, `tricky text ${index}`));
  });

  test('gives the same result on realistic logs with tricky lines mixed in', () => {
    realisticTexts.forEach((text, index) => assertSame(text, `realistic text ${index}`));
  });

  test('gives the same result on hand-picked escapes, duplicates and header cases', () => {
    const record = JSON.stringify(batteryRecord({ CycleCount: 5 }));
    const header = '{"timestamp":"2024-05-01T09:30:12Z","os_version":"iOS 18.0"}';
    const cases = [
      `${header}\n{"\\u006eame":"${configuration}","message":{"a":1}}`,
      `${header}\n{"name":"\\u0042atteryConfigValueHistogramFinal_V2","message":{"a":1}}`,
      `${header}\n{"name":"${configuration}","m\\u0065ssage":{"a":1}}`,
      `${header}\n{"_m\\u0061rker":"<metadata>","productType":"iPhone14,2"}`,
      `${header}\n{"_marker":"\\u003cmetadata\\u003E","productType":"iPhone14,2"}`,
      `${header}\n{"_marker":"<metadata>","_marker":"x","productType":"iPhone14,2"}\n{"_marker":"<metadata>","productType":"iPad13,1"}`,
      `${header}\n{"_marker":"x","_marker":"<metadata>","productType":"iPhone14,2"}`,
      `${header}\n${record}\n{"_marker":"<metadata>","productType":"iPhone14,2"}`,
      `${header}\n{"name":"\\\\u0042atteryConfigValueHistogramFinal_V2","message":{"a":1}}`,
      `${header}\n{"name":"${configuration}","message":{"a":1e400}}`,
      `${header}\n{"name":"${configuration}","message":{"a":1},"name":"x"}`,
      `{"truncated":\n${record}\n${header}`,
      `[1]\n${header}\n${record}`,
      `\ufeff${header}\n${record}`,
      `\u00a0\n${header}\r\n${record}\r\n`,
      `${header}\n${record}\r${record}\n${record}\r`,
      `${header}\n{"name" : "${configuration}" , "message" : {"a":1}}`,
    ];
    cases.forEach((text, index) => assertSame(text, `case ${index}`));
  });

  test('texts are tricky enough to catch a careless shortcut', () => {
    // Each of these filters looks plausible and is wrong; the generated texts
    // must show it, or they would not prove that the parser's shortcut is safe.
    const texts = [...trickyTexts, ...realisticTexts];
    const recordToken = `"${configuration}"`;
    /** @type {Record<string, NonNullable<PlainOptions['skipLine']>>} */
    const careless = {
      'ignores escapes': (line, state) => state.header && !line.includes(recordToken) && !line.includes('"<metadata>"'),
      'filters before the header': (line) => !line.includes(recordToken) && !line.includes('"<metadata>"') && !line.includes('\\u'),
      'expects compact members': (line, state) => state.header && !line.includes(`"name":${recordToken}`)
        && !line.includes('"_marker":"<metadata>"') && !line.includes('\\u'),
      'expects an object at the line start': (line, state) => state.header && !line.startsWith('{'),
      'stops looking for records after the metadata': (line, state) => state.metadata && !line.includes('"<metadata>"'),
    };
    for (const [name, skipLine] of Object.entries(careless)) {
      const changed = countChanged(texts, skipLine);
      assert.ok(changed >= 20, `${name}: only ${changed} texts tell it apart`);
    }
  });

  test('the reference splits lines by the rules', () => {
    assert.deepEqual(splitLines('a\r\nb\rc\n\r\nd\r'), ['a', 'b\rc', '', 'd\r']);
    assert.deepEqual(splitLines(''), ['']);
  });
});

// The reference keeps its own small rules; these hold the app's against them
// directly, over inputs the generated texts meet only by chance.
describe('the small rules against the plain reference', () => {
  test('agree on the record name', () => assert.equal(configuration, plainConfiguration));

  test('trim the same characters from either end', () => {
    for (let code = 0; code <= 0x3100; code += 1) {
      const character = String.fromCharCode(code);
      for (const text of [`${character}a${character}`, `${character}${character}`, `a ${character}`]) {
        assert.equal(trimText(text), plainTrim(text), `U+${code.toString(16)}`);
      }
    }
    for (const text of ['\ufeffa\ufeff', '\ufefe a', 'a\ufeff\u3000']) assert.equal(trimText(text), plainTrim(text), JSON.stringify(text));
  });

  test('accept and refuse the same timestamps on the edges of every month', () => {
    const years = ['0000', '1900', '1970', '2000', '2023', '2024', '2100', '9999'];
    const months = ['00', '01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '11', '12', '13'];
    const days = ['00', '01', '28', '29', '30', '31', '32'];
    const times = ['00:00:00Z', '23:59:59.5 +2359', '24:00:00Z', '09:60:00 -05:30', '09:30:60+0000', '09:30:12 +24:00'];
    let accepted = 0;
    for (const year of years) {
      for (const month of months) {
        for (const day of days) {
          for (const [index, time] of times.entries()) {
            const value = `${year}-${month}-${day}${index % 2 === 0 ? ' ' : 'T'}${time}`;
            const result = validateTimestamp(value);
            assert.equal(result, plainValidateTimestamp(value), value);
            if (result !== null) accepted += 1;
          }
        }
      }
    }
    // Both sides refusing everything would agree too, so count the real days:
    // the 1st, 28th, 29th (but February's only in 0000, 2000 and 2024), 30th
    // (not in February) and 31st (seven months), each at two good times.
    assert.equal(accepted, 2 * (3 * (12 + 12 + 12 + 11 + 7) + 5 * (12 + 12 + 11 + 11 + 7)));
  });

  test('name the same device from the same members and OS versions', () => {
    const models = [undefined, 7, '', ' ', '\u00a0iPhone14,2\u000b', 'Mac14,2'];
    const versions = ['macOS 14.5 (23F79)', 'MACOS 15', 'macOS15', 'macOSX 10.15', 'macOS-15', 'macos', 'iPadOS 17.4', 'ipados', 'iPadOS_17',
      'iPhone OS 17.5.1', 'iPhone  OS 17', 'iPhone\u00a0OS 17', 'iPhoneOS 17', 'iOS 18.0', 'IOS', 'iOS18', 'iOS\u00e9', 'Darwin 23', '',
      'watchOS 10', 'macO\u017f 14', '\u0131OS 18'];
    for (const model of models) {
      for (const version of versions) {
        /** @type {import('../../frontend/log-parser.js').JsonObject} */
        const header = model === undefined ? {} : { productType: model };
        for (const metadata of [undefined, { deviceModel: 'iPad13,1' }]) {
          const label = `${JSON.stringify(model)} ${JSON.stringify(version)} ${metadata ? 'with' : 'without'} metadata`;
          assert.deepEqual(identifyDevice(header, metadata, version), plainIdentifyDevice(header, metadata, version), label);
        }
      }
    }
  });
});

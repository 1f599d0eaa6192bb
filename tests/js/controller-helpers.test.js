// The controller's small helpers that need no page: the call to the host,
// which files of a chosen folder are read, which date a click on a chart
// picks, what the status line says after a load or a failure, and the
// tooltip texts of the reading rows.

import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  averageRows, failureText, insightRows, invokeHost, isFolderLogFile, loadCountsText, metricDescriptions, nearestIndex,
} from '../../frontend/main.js';
import { extraMetrics, metrics } from '../../frontend/battery-report.js';

/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */
/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */

describe('invokeHost', () => {
  const page = /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (globalThis));
  afterEach(() => {
    delete page.__QUORVANE_INTERNALS__;
    delete page.__QUORVANE__;
  });

  /**
   * A bridge that records the commands it is sent and answers with its name.
   * @param {string} answer
   * @param {string[]} sent
   */
  const bridge = (answer, sent) => ({
    invoke: (/** @type {string} */ name) => {
      sent.push(name);
      return Promise.resolve(answer);
    },
  });

  test('sends the command through the internal bridge first', async () => {
    /** @type {string[]} */
    const sent = [];
    page.__QUORVANE_INTERNALS__ = bridge('internal', sent);
    page.__QUORVANE__ = bridge('global', sent);
    assert.equal(await invokeHost('is_arm64_macos'), 'internal');
    assert.deepEqual(sent, ['is_arm64_macos']);
  });

  test('falls back to the global bridge when the internal one cannot invoke', async () => {
    /** @type {string[]} */
    const sent = [];
    page.__QUORVANE_INTERNALS__ = { invoke: 'not a function' };
    page.__QUORVANE__ = bridge('global', sent);
    assert.equal(await invokeHost('read_macos_analytics_logs'), 'global');
    assert.deepEqual(sent, ['read_macos_analytics_logs']);
  });

  test('fails with a readable error when there is no bridge', async () => {
    page.__QUORVANE__ = {};
    await assert.rejects(invokeHost('is_arm64_macos'), { name: 'Error', message: 'The desktop runtime is unavailable.' });
  });

  test('fails with the same readable error in a page without any host, as the web edition is', async () => {
    await assert.rejects(invokeHost('is_arm64_macos'), { name: 'Error', message: 'The desktop runtime is unavailable.' });
  });
});

describe('isFolderLogFile', () => {
  /** @type {Array<[string, string, boolean]>} */
  const cases = [
    // Chromium and WKWebView give the path below the chosen folder.
    ['Analytics-2024-05-01-093012.ips.ca.synced', 'logs/Analytics-2024-05-01-093012.ips.ca.synced', true],
    ['analytics-1.TXT', 'logs/analytics-1.TXT', true],
    ['ANALYTICS-', 'logs/ANALYTICS-', true],
    ['x.IPS', 'logs/x.IPS', true],
    ['y.ips.ca.synced', 'logs/y.ips.ca.synced', true],
    ['z.Log', 'logs/z.Log', true],
    ['w.core_analytics', 'logs/w.core_analytics', true],
    ['y.synced', 'logs/y.synced', false],
    ['Analytics_1.txt', 'logs/Analytics_1.txt', false],
    ['my Analytics-1.txt', 'logs/my Analytics-1.txt', false],
    ['x.ips.ca', 'logs/x.ips.ca', false],
    ['xlog', 'logs/xlog', false],
    ['notes.txt', 'logs/notes.txt', false],
    // What a copy over USB leaves: the newest analytics files may lack their
    // ".synced" ending and still count by their "Analytics-" start; other
    // apps' crash reports are read (and found without readings); settings
    // and text files are not.
    ['Analytics-2026-12-11-101319.ips.ca', 'iphone/Analytics-2026-12-11-101319.ips.ca', true],
    ['Analytics-2026-12-11-101319.ips.ca.synced', 'iphone/Analytics-2026-12-11-101319.ips.ca.synced', true],
    ['MobileSafari-2026-12-07-183512.ips', 'iphone/MobileSafari-2026-12-07-183512.ips', true],
    ['DeviceSettings-2026-12-11.plist', 'iphone/DeviceSettings-2026-12-11.plist', false],
    ['ResetCounter-2026-12-08-221003.txt', 'iphone/ResetCounter-2026-12-08-221003.txt', false],
    ['Analytics-2026-12-04-100950.ips.ca', 'iphone/Retired/Analytics-2026-12-04-100950.ips.ca', false],
    ['Analytics-2026-12-04-100950.ips.ca.synced', 'iphone/Retired/Analytics-2026-12-04-100950.ips.ca.synced', false],
    // Files in a subfolder stay out, whatever their names.
    ['Analytics-1.ips', 'logs/old/Analytics-1.ips', false],
    ['Analytics-1.ips', 'logs/a/b/Analytics-1.ips', false],
    // A path of one part names no chosen folder at all.
    ['Analytics-1.ips', 'Analytics-1.ips', false],
    // WebKitGTK hands over only the folder's own files, with an empty path.
    ['Analytics-2024-05-01.ips.ca.synced', '', true],
    ['x.log', '', true],
    ['Analytics-2026-12-11-101319.ips.ca', '', true],
    ['DeviceSettings-2026-12-11.plist', '', false],
    ['notes.txt', '', false],
  ];
  for (const [name, path, kept] of cases) {
    test(`${kept ? 'reads' : 'passes over'} ${name} at ${JSON.stringify(path)}`, () => {
      assert.equal(isFolderLogFile({ name, webkitRelativePath: path }), kept);
    });
  }
});

describe('nearestIndex', () => {
  // Entries at 50, 133 and 382, as on a chart of 2024-05-01, -02 and -05.
  const positions = [50, 133, 382];
  /** @type {Array<[string, number[], number, number]>} */
  const cases = [
    ['left of the first entry', positions, 0, 0],
    ['on the first entry', positions, 50, 0],
    ['just before halfway to the second', positions, 91.4, 0],
    ['exactly halfway between the first two, the earlier', positions, 91.5, 0],
    ['just past halfway to the second', positions, 91.6, 1],
    ['on the second entry', positions, 133, 1],
    ['exactly halfway between the last two, the earlier', positions, 257.5, 1],
    ['just past halfway to the last', positions, 257.6, 2],
    ['right of the last entry', positions, 400, 2],
    ['anywhere with a single entry', [216], 10, 0],
    ['on the third of four bars', [92.375, 175.125, 257.875, 340.625], 250, 2],
  ];
  for (const [name, list, x, expected] of cases) {
    test(`picks ${expected} ${name}`, () => assert.equal(nearestIndex(list, x), expected));
  }
});

describe('loadCountsText', () => {
  /** @type {Array<[number, number, string]>} */
  const cases = [
    [0, 0, ''],
    [1, 0, 'Logs that could not be read: 1.'],
    [0, 2, 'Logs with no recognized dashboard readings: 2.'],
    [1, 2, 'Logs that could not be read: 1. Logs with no recognized dashboard readings: 2.'],
    // Counts are plain digits, never grouped.
    [1234, 10000, 'Logs that could not be read: 1234. Logs with no recognized dashboard readings: 10000.'],
  ];
  for (const [unreadable, empty, expected] of cases) {
    test(`says ${JSON.stringify(expected)} for ${unreadable} unreadable and ${empty} empty logs`, () => {
      assert.equal(loadCountsText(unreadable, empty), expected);
    });
  }
});

describe('failureText', () => {
  const fallback = 'Could not read Mac analytics logs.';
  const hostText = 'No Apple Analytics logs found in /Library/Logs/DiagnosticReports. Make sure Share Mac Analytics is enabled in System Settings.';
  /** @type {Array<[string, unknown, string]>} */
  const cases = [
    ['shows the host’s text unchanged', hostText, hostText],
    ['shows an empty host text as it is', '', ''],
    ['shows an error’s message', new Error('The desktop runtime is unavailable.'), 'The desktop runtime is unavailable.'],
    ['shows the message of any kind of error', new TypeError('texts is not iterable'), 'texts is not iterable'],
    ['shows the message of a plain object', { message: 'Bridge closed' }, 'Bridge closed'],
    ['falls back for an error without a message', new Error(''), fallback],
    ['falls back for an object whose message is empty', { message: '' }, fallback],
    ['falls back for an object whose message is not a text', { message: 42 }, fallback],
    ['falls back for an object without a message', { reason: 'closed' }, fallback],
    ['falls back for null', null, fallback],
    ['falls back for nothing', undefined, fallback],
    ['falls back for a number', 404, fallback],
  ];
  for (const [name, failure, expected] of cases) {
    test(name, () => assert.equal(failureText(failure, fallback), expected));
  }
});

describe('metricDescriptions', () => {
  /**
   * Every metric key a row of the summary, the insights or the averages can
   * carry, taken from the rows themselves.
   */
  const rowKeys = (() => {
    const all = (/** @type {string[]} */ keys) => Object.fromEntries(keys.map((key) => [key, { values: [key === 'serialChanged' ? true : 50] }]));
    const summary = /** @type {Snapshot} */ (/** @type {unknown} */ ({
      readings: all(Object.keys(metrics)), extras: all(Object.keys(extraMetrics)),
    }));
    const points = Object.fromEntries(Object.keys(metrics).map((key) => [key, { value: 50, context: 'daily' }]));
    /** @type {TrendEntry[]} */
    const entries = [0, 1].map((index) => ({ time: index, date: '2024-05-01 09:00:00Z', summary, points }));
    return [
      ...Object.keys(metrics),
      ...insightRows(summary).map((row) => row.metric),
      ...averageRows(entries).map((row) => row.metric),
    ];
  })();

  test('gives every row with a metric key a tooltip', () => {
    assert.equal(rowKeys.length, 5 + 12 + 7);
    for (const key of rowKeys) {
      assert.equal(typeof metricDescriptions[key ?? ''], 'string', key);
      assert.ok(metricDescriptions[key ?? ''].length > 40, key);
    }
  });

  test('explains the averages as the figures they average, but the day count in its own words', () => {
    /** @type {Array<[string, string]>} */
    const shared = [['avgHealth', 'health'], ['avgRaw', 'raw'], ['avgNominal', 'nominal'],
      ['avgMinSoc', 'dailyMinSoc'], ['avgMaxSoc', 'dailyMaxSoc'], ['avgSwing', 'chargeSwing']];
    for (const [average, figure] of shared) assert.equal(metricDescriptions[average], metricDescriptions[figure], average);
    assert.equal(new Set(Object.values(metricDescriptions)).size, 18);
  });

  test('keeps its typographic marks', () => {
    for (const key of ['health', 'designCapacity']) assert.match(metricDescriptions[key], /^[^']*\u2019[^']*$/, key);
    assert.match(metricDescriptions.qmax, /^[^\u2019]*'[^\u2019]*$/);
    for (const key of ['chargeSwing', 'fccRange']) assert.match(metricDescriptions[key], /[a-z]\u2014[a-z]/, key);
  });
});

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  csvField, extraMetrics, folderHistory, historyCsv, isoLogDate, metrics, plainNumber, quantity, snapshot, trend,
} from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';
import { insightRows } from '../../frontend/main.js';
import { batteryRecord } from './fixtures/analytics-log.js';

/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */

const samples = fileURLToPath(new URL('../../samples/', import.meta.url));

/**
 * Reads a CSV text by RFC 4180: fields split at commas, quoted fields with
 * doubled quotes, records ended by CR LF.
 * @param {string} text
 * @returns {string[][]}
 */
function readCsv(text) {
  assert.ok(text.endsWith('\r\n'), 'the last record ends with CR LF');
  /** @type {string[][]} */
  const records = [];
  let record = /** @type {string[]} */ ([]);
  let at = 0;
  while (at < text.length) {
    let field = '';
    if (text[at] === '"') {
      at += 1;
      for (;;) {
        const quote = text.indexOf('"', at);
        assert.ok(quote >= 0, 'a quoted field is closed');
        field += text.slice(at, quote);
        at = quote + 1;
        if (text[at] !== '"') break;
        field += '"';
        at += 1;
      }
    } else {
      const end = text.slice(at).search(/,|\r\n/);
      field = text.slice(at, at + end);
      at += end;
    }
    record.push(field);
    if (text.startsWith('\r\n', at)) {
      records.push(record);
      record = [];
      at += 2;
    } else {
      assert.equal(text[at], ',', `a field ends at a comma or a line end, at ${at}`);
      at += 1;
    }
  }
  return records;
}

/**
 * The trend entries the dashboard shows for a sample folder.
 * @param {string} folder
 */
function sampleEntries(folder) {
  const directory = join(samples, folder);
  const snapshots = readdirSync(directory).sort()
    .map((name) => snapshot(parseLog(readFileSync(join(directory, name), 'utf8'))))
    .filter((entry) => Object.values(entry.readings).some(Boolean));
  return trend(folderHistory(snapshots).logs, Object.keys(metrics));
}

/**
 * What the dashboard writes for one date, by the label it shows: the battery
 * summary's rows and the habits rows, from the dashboard's own functions.
 * @param {TrendEntry} entry
 * @returns {Map<string, string>}
 */
function dashboardTexts(entry) {
  const shown = new Map();
  for (const [key, spec] of Object.entries(metrics)) {
    const reading = entry.summary.readings[/** @type {keyof typeof metrics} */ (key)];
    if (reading) shown.set(spec.label, quantity(reading.values[0], spec.suffix));
  }
  for (const row of insightRows(entry.summary)) shown.set(row.label, row.value);
  return shown;
}

describe('the history CSV of the samples', () => {
  for (const folder of ['iphone', 'mac']) {
    test(`${folder}: every date reads as the dashboard shows it`, () => {
      const entries = sampleEntries(folder);
      const [header, ...rows] = readCsv(historyCsv(entries));
      assert.deepEqual(header, [
        'Log date', 'Battery health (Reported) (%)', 'Live hardware capacity (mAh)', 'OS baseline capacity (mAh)',
        'Physical cell capacity (mAh)', 'Original design capacity (mAh)', 'Charge cycles', 'Lowest daily charge (%)',
        'Highest daily charge (%)',
      ]);
      assert.equal(rows.length, entries.length);
      const columns = [metrics.health, metrics.raw, metrics.nominal, metrics.qmax, extraMetrics.designCapacity, metrics.cycles];
      let missing = 0;
      for (const [index, entry] of entries.entries()) {
        const row = rows[index];
        assert.equal(row.length, header.length);
        // The same instant as the date the picker shows, offset kept.
        assert.equal(Date.parse(row[0]), entry.time, row[0]);
        assert.match(row[0], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)$/);
        assert.equal(row[0].slice(-6).replace(':', ''), entry.date.slice(-5), 'the log’s own offset');
        const shown = dashboardTexts(entry);
        for (const [at, spec] of columns.entries()) {
          const cell = row[at + 1];
          assert.match(cell, /^(-?\d+(\.\d+)?)?$/, `${spec.label} on ${entry.date}: "${cell}"`);
          if (cell === '') missing += 1;
          assert.equal(cell === '' ? undefined : quantity(Number(cell), spec.suffix), shown.get(spec.label),
            `${spec.label} on ${entry.date}`);
        }
        // The dashboard's "Daily charge range" reads low–high% (swing).
        const range = shown.get('Daily charge range');
        assert.equal(range === undefined ? undefined : range.slice(0, range.indexOf('%')), `${row[7]}\u2013${row[8]}`);
      }
      // A missing reading is an empty cell: the iPhone's morning without a
      // health figure, and the days whose logs name no design capacity.
      if (folder === 'iphone') {
        assert.equal(rows.filter((row) => row[1] === '').length, 1);
        assert.ok(missing > 1);
      }
    });
  }

  test('the rows come oldest first, one per log date', () => {
    const entries = sampleEntries('iphone');
    const rows = readCsv(historyCsv(entries)).slice(1);
    const times = rows.map((row) => Date.parse(row[0]));
    assert.deepEqual(times, [...times].sort((a, b) => a - b));
    assert.equal(new Set(times).size, rows.length);
  });
});

describe('history CSV cells', () => {
  test('fields are quoted only when they must be, quotes doubled', () => {
    for (const [text, field] of [
      ['plain', 'plain'], ['', ''], ['a,b', '"a,b"'], ['say "hi"', '"say ""hi"""'],
      ['two\r\nlines', '"two\r\nlines"'], ['line\nfeed', '"line\nfeed"'], ['90\u201391', '90\u201391'],
    ]) {
      assert.equal(csvField(text), field, JSON.stringify(text));
      assert.deepEqual(readCsv(`${field}\r\n`), [[text]], JSON.stringify(text));
    }
  });

  test('numbers are plain: no grouping, a dot for decimals, never an exponent', () => {
    for (const [value, text] of /** @type {Array<[number, string]>} */ ([
      [1500, '1500'], [12345678, '12345678'], [95.25, '95.25'], [96.0, '96'], [0, '0'], [-7000, '-7000'],
      [1e21, '1000000000000000000000'], [1e-7, '0.0000001'], [0.30000000000000004, '0.30000000000000004'],
    ])) {
      assert.equal(plainNumber(value), text, String(value));
    }
  });

  test('log dates become ISO 8601 with their own offset', () => {
    for (const [date, iso] of [
      ['2026-03-01 09:00:00.00 +0000', '2026-03-01T09:00:00.00+00:00'],
      ['2024-05-01 09:30:12.34 +0200', '2024-05-01T09:30:12.34+02:00'],
      ['2024-05-01T09:30:12 -05:30', '2024-05-01T09:30:12-05:30'],
      ['2024-05-01 09:30:12Z', '2024-05-01T09:30:12Z'],
      ['not a date', 'not a date'],
    ]) {
      assert.equal(isoLogDate(date), iso, date);
    }
  });

  /**
   * The entries of logs with these figures, each log at its own time.
   * @param {Array<[string, Array<Record<string, unknown>>]>} logs
   */
  const entriesOf = (logs) => trend(folderHistory(logs.map(([date, figures]) => snapshot({
    logDate: date, device: 'iPhone15,2', osVersion: 'iPhone OS 17.5.1 (21F90)',
    records: figures.map((figure) => /** @type {any} */ (batteryRecord(figure))),
  }))).logs, Object.keys(metrics));

  test('a missing reading is an empty field and a reading of 0 is 0', () => {
    const [, row] = readCsv(historyCsv(entriesOf([
      ['2026-03-01 09:00:00.00 +0000', [{ MaximumCapacityPercent: 95, CycleCount: 0, DailyMinSoc: 0 }]],
    ])));
    assert.deepEqual(row, ['2026-03-01T09:00:00.00+00:00', '95', '', '', '', '', '0', '0', '']);
  });

  test('logs of one date that disagree give the range the dashboard shows', () => {
    const date = '2026-03-01 09:00:00.00 +0000';
    const [, row] = readCsv(historyCsv(entriesOf([
      [date, [{ MaximumCapacityPercent: 91, DailyMinSoc: 30, DailyMaxSoc: 80 }]],
      [date, [{ MaximumCapacityPercent: 90, DailyMinSoc: 20, DailyMaxSoc: 90 }]],
    ])));
    assert.equal(row[1], '90\u201391');
    // The charge columns keep the day's lowest low and highest high.
    assert.deepEqual(row.slice(7), ['20', '90']);
  });

  test('an empty history is the header alone', () => {
    assert.equal(readCsv(historyCsv([])).length, 1);
  });
});

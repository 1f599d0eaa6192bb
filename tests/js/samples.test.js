import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { folderHistory, metrics, snapshot, trend } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';
import { isFolderLogFile } from '../../frontend/main.js';

const samples = fileURLToPath(new URL('../../samples/', import.meta.url));
const folders = ['iphone', 'mac', 'iphone-usb'];

/**
 * Every file under `directory`, as paths relative to it ("Retired/x.ips"), sorted.
 * @param {string} directory
 * @returns {string[]}
 */
function filesUnder(directory) {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory()
    ? filesUnder(join(directory, entry.name)).map((inner) => `${entry.name}/${inner}`)
    : [entry.name])).sort();
}

/**
 * The snapshots of the given files, split as the dashboard splits them: logs
 * with at least one reading are kept, the others only counted.
 * @param {string[]} paths
 */
function readLogs(paths) {
  const all = paths.map((file) => snapshot(parseLog(readFileSync(file, 'utf8'))));
  const kept = all.filter((entry) => Object.values(entry.readings).some(Boolean));
  return { kept, empty: all.length - kept.length };
}

/**
 * The history and trend the dashboard builds from one sample folder, keeping
 * only logs with at least one reading, as the dashboard does.
 * @param {string} folder
 */
function openFolder(folder) {
  const directory = join(samples, folder);
  const snapshots = readdirSync(directory).sort()
    .map((name) => snapshot(parseLog(readFileSync(join(directory, name), 'utf8'))))
    .filter((entry) => Object.values(entry.readings).some(Boolean));
  const history = folderHistory(snapshots);
  return { history, entries: trend(history.logs, Object.keys(metrics)) };
}

test('the committed samples are exactly what the generator writes', () => {
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-samples-'));
  try {
    execFileSync(process.execPath, [join(samples, 'generate.mjs'), scratch]);
    for (const folder of folders) {
      const names = filesUnder(join(samples, folder));
      assert.deepEqual(filesUnder(join(scratch, folder)), names, folder);
      for (const name of names) {
        assert.ok(readFileSync(join(scratch, folder, name)).equals(readFileSync(join(samples, folder, name))), `${folder}/${name}`);
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('the iPhone sample tells three weeks of a slowly ageing battery', () => {
  const { history, entries } = openFolder('iphone');
  assert.equal(history.latest.device, 'iPhone');
  assert.equal(history.deviceIdCount, 1);
  assert.equal(entries.length, 21);
  const health = entries.map((entry) => entry.points.health?.value);
  assert.equal(health.filter((value) => value === undefined).length, 1);
  const known = /** @type {number[]} */ (health.filter((value) => value !== undefined));
  assert.ok(known[0] > known[known.length - 1], `health ${known.join(', ')}`);
  const cycles = entries.map((entry) => /** @type {number} */ (entry.points.cycles?.value));
  assert.ok(cycles.every((value, index) => index === 0 || value >= cycles[index - 1]), `cycles ${cycles.join(', ')}`);
  assert.ok(cycles[cycles.length - 1] > cycles[0]);
});

test('the Mac sample holds a week of logs', () => {
  const { history, entries } = openFolder('mac');
  assert.equal(history.latest.device, 'Mac');
  assert.equal(entries.length, 7);
  assert.ok(entries.every((entry) => entry.points.health?.value !== undefined && entry.points.cycles?.value !== undefined));
});

test('a copy over USB shows the dashboard of its analytics files alone and counts the other reports', () => {
  const folder = join(samples, 'iphone-usb');
  const files = filesUnder(folder);
  // Chromium hands over every file with its path below the chosen folder;
  // WebKitGTK only the folder's own files, with an empty path. Both keep the same.
  const chromium = files.filter((file) => isFolderLogFile({ name: basename(file), webkitRelativePath: `iphone-usb/${file}` }));
  const webkit = files.filter((file) => !file.includes('/') && isFolderLogFile({ name: file, webkitRelativePath: '' }));
  assert.deepEqual(chromium, webkit);
  const crashReports = files.filter((file) => !file.includes('/') && file.endsWith('.ips'));
  assert.deepEqual(chromium.filter((file) => !file.startsWith('Analytics-')), crashReports);
  // The two newest files came over without their ".synced" ending.
  assert.equal(chromium.filter((file) => file.endsWith('.ips.ca')).length, 2);

  const copy = readLogs(chromium.map((file) => join(folder, file)));
  const alone = readLogs(files.filter((file) => file.startsWith('Analytics-')).map((file) => join(folder, file)));
  assert.equal(copy.empty, crashReports.length);
  assert.equal(alone.empty, 0);
  const entries = (/** @type {typeof copy.kept} */ kept) => trend(folderHistory(kept).logs, Object.keys(metrics));
  assert.deepEqual(folderHistory(copy.kept), folderHistory(alone.kept));
  assert.deepEqual(entries(copy.kept), entries(alone.kept));
  assert.equal(entries(copy.kept).length, 7);

  // The analytics log in "Retired" holds a day of its own: were it read, the
  // dashboard would gain a date.
  const retired = readLogs(files.filter((file) => file.startsWith('Retired/Analytics-')).map((file) => join(folder, file)));
  assert.equal(retired.kept.length, 1);
  assert.ok(!entries(copy.kept).some((entry) => entry.date === retired.kept[0].date), 'the retired day is not among the shown ones');
});

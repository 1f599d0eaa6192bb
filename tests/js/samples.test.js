import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { folderHistory, metrics, snapshot, trend } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';

const samples = fileURLToPath(new URL('../../samples/', import.meta.url));
const folders = ['iphone', 'mac'];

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
      const names = readdirSync(join(samples, folder)).sort();
      assert.deepEqual(readdirSync(join(scratch, folder)).sort(), names, folder);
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

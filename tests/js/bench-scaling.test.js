// The benchmark's scaling suite must keep running: in smoke mode it analyses
// one log of 250 and one of 1,000 records with distinct values, fails if any
// value or identifier is lost on the way, and reports both times, their ratio
// and the ratio of each stage. The figures mean nothing at that size and are
// not checked.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const runner = fileURLToPath(new URL('../../bench/run.mjs', import.meta.url));

test('the scaling suite runs in smoke mode and reports n, 4n and their ratio', async () => {
  const { status, stdout, stderr } = await new Promise((resolve) => {
    execFile(process.execPath, [runner, '--smoke', '--only', 'scaling'], { timeout: 60_000 }, (error, out, err) => {
      resolve({ status: error ? 1 : 0, stdout: out, stderr: err });
    });
  });
  assert.equal(status, 0, stderr);
  assert.match(stdout, /^ {2}n = 250 records +[\d.,]+ ms/m);
  assert.match(stdout, /^ {2}4n = 1,000 records +[\d.,]+ ms/m);
  assert.match(stdout, /^ {2}4n vs n +[\d.,]+× slower/m);
  assert.match(stdout, /per stage, 4n vs n .*: parse [\d.]+×, snapshot [\d.]+×, history [\d.]+×, trend [\d.]+×/);
});

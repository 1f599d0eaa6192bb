// The benchmark is not part of the test run, but it must keep starting: its
// smoke mode writes three tiny logs to a temporary folder, measures them once
// and removes them again. Its figures mean nothing and are not checked.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const runner = fileURLToPath(new URL('../../bench/run.mjs', import.meta.url));

/**
 * @param {string[]} args
 * @returns {Promise<{status: number, stdout: string, stderr: string}>}
 */
function runBench(args) {
  return new Promise((resolve) => {
    execFile(process.execPath, [runner, ...args], { timeout: 60_000 }, (error, stdout, stderr) => {
      const status = error ? (typeof error.code === 'number' ? error.code : 1) : 0;
      resolve({ status, stdout, stderr });
    });
  });
}

test('the benchmark runs in smoke mode and prints the machine and the parser figures', async () => {
  const { status, stdout, stderr } = await runBench(['--smoke']);
  assert.equal(status, 0, stderr);
  assert.match(stdout, /^Machine: .+ logical cores, .+ memory/m);
  assert.match(stdout, /^System: .+ Node v\d+/m);
  assert.match(stdout, /iPhone: 2 logs, .+; Mac: 1 logs/);
  for (const label of ['plain reference (reads every line)', 'parseLog', 'record name scan (floor)',
    'parseLog vs plain reference', 'parseLog vs floor']) {
    assert.ok(stdout.includes(`  ${label}  `) || stdout.includes(`  ${label} `), label);
  }
  assert.match(stdout, /parseLog gave the same ParsedLog as the plain reference on all 3 logs/);

  const corpus = /^Corpus: (.+) \(written now/m.exec(stdout)?.[1];
  assert.ok(corpus, 'the smoke run names the corpus it wrote');
  assert.equal(existsSync(corpus), false, 'the smoke corpus is removed afterwards');
});

test('the benchmark refuses an unknown suite', async () => {
  const { status, stderr } = await runBench(['--smoke', '--only', 'nonsense']);
  assert.notEqual(status, 0);
  assert.match(stderr, /no suite named nonsense/);
});

// The page's pure modules must give the same results in JavaScriptCore, the
// engine of the real app, as in V8, where the unit and browser tests run.
// One seeded workload (thousands of generated logs through the whole
// analysis, and chart scenes painted on a recording canvas) runs here in Node
// and in JavaScriptCore's shell, `jsc` from Debian's
// libjavascriptcoregtk-4.0-bin (the same WebKitGTK release as the app's web
// view), and every result line must be the same.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { canonical } from './canonical.js';
import { defaultSize, runWorkload } from './workload.js';

const entry = fileURLToPath(new URL('./jsc-main.mjs', import.meta.url));
const shell = '/usr/bin/jsc';
const seed = 20261213;

/**
 * The workload's lines as JavaScriptCore gives them.
 * @param {import('./workload.js').WorkloadSize} size
 * @returns {Promise<string[]>}
 */
function engineLines(size) {
  const args = ['-m', entry, '--', String(seed), String(size.folders), String(size.logsPerFolder), String(size.scenes)];
  return new Promise((resolve, reject) => {
    execFile(shell, args, { maxBuffer: 1 << 30, timeout: 600_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`jsc failed: ${error.message}\n${stderr}`));
      else resolve(stdout.endsWith('\n') ? stdout.slice(0, -1).split('\n') : stdout.split('\n'));
    });
  });
}

/**
 * Where two lines first differ, with some text around it.
 * @param {string} ours
 * @param {string} theirs
 * @returns {string}
 */
function firstDifference(ours, theirs) {
  let at = 0;
  while (at < ours.length && ours[at] === theirs[at]) at += 1;
  const from = Math.max(0, at - 120);
  return `at character ${at}:\n  V8:  …${ours.slice(from, at + 120)}…\n  JSC: …${theirs.slice(from, at + 120)}…`;
}

test('the canonical writer tells apart what JSON would merge', () => {
  assert.equal(canonical([-0, 0, NaN, Infinity, -Infinity, null, undefined]), '[-0,0,NaN,Infinity,-Infinity,null,undefined]');
  assert.equal(canonical({ b: [1, 'x'], a: { '2': true, '1': false } }), '{"b":[1,"x"],"a":{"1":false,"2":true}}');
  assert.notEqual(canonical({ a: 1, b: 2 }), canonical({ b: 2, a: 1 }));
});

test('JavaScriptCore and V8 give identical analyses and paint identical scenes', { timeout: 900_000 }, async () => {
  assert.ok(existsSync(shell), `${shell} is missing: scripts/setup installs it with libjavascriptcoregtk-4.0-bin`);
  const theirs = engineLines(defaultSize);
  /** @type {string[]} */
  const ours = [];
  runWorkload(seed, defaultSize, (line) => ours.push(line));
  const engine = await theirs;

  // The workload must really have run: every log twice, the scenes, painted.
  const count = (/** @type {RegExp} */ pattern) => ours.filter((line) => pattern.test(line)).length;
  assert.equal(count(/^folder \d+ log \d+ parsed /), defaultSize.folders * defaultSize.logsPerFolder);
  assert.equal(count(/^scene \d+ /), defaultSize.scenes);
  assert.ok(count(/"kind":"text"/) > defaultSize.scenes / 2, 'most scenes draw text');

  /** @type {string[]} */
  const differences = [];
  for (let index = 0; index < Math.max(ours.length, engine.length); index += 1) {
    if (ours[index] === engine[index]) continue;
    const name = (ours[index] ?? engine[index] ?? '').split(' {')[0];
    differences.push(`line ${index + 1} (${name}) ${firstDifference(ours[index] ?? '', engine[index] ?? '')}`);
    if (differences.length === 5) break;
  }
  assert.equal(engine.length, ours.length, `JavaScriptCore gave ${engine.length} lines, V8 ${ours.length}`);
  assert.deepEqual(differences, [], `seed ${seed}: the engines differ\n${differences.join('\n')}`);
});

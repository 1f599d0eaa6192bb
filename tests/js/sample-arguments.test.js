// The sample generator's command line: a usage text on request, every
// unknown option refused with it, and nothing written either way.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { sampleArguments, usage } from '../../samples/generate.mjs';

const script = fileURLToPath(new URL('../../samples/generate.mjs', import.meta.url));

test('reads the command line', () => {
  /** @type {Array<[string[], ReturnType<typeof sampleArguments>]>} */
  const cases = [
    [[], { folder: null }],
    [['out'], { folder: 'out' }],
    [['--help'], { help: true }],
    [['-h'], { help: true }],
    [['out', '--help'], { help: true }],
    [['--', '--help'], { folder: '--help' }],
    [['--', '-x'], { folder: '-x' }],
    [['-'], { folder: '-' }],
    [['--bogus'], { error: 'unknown option: --bogus' }],
    [['-x', 'out'], { error: 'unknown option: -x' }],
    [['out', '--help=yes'], { error: 'unknown option: --help=yes' }],
    [['a', 'b'], { error: 'one folder at most, not 2: a b' }],
  ];
  for (const [args, expected] of cases) assert.deepEqual(sampleArguments(args), expected, args.join(' '));
});

test('answers --help and an unknown option with the usage text and writes nothing', () => {
  const scratch = mkdtempSync(join(tmpdir(), 'quorvane-sample-args-'));
  try {
    const help = spawnSync(process.execPath, [script, '--help'], { cwd: scratch, encoding: 'utf8' });
    assert.equal(help.status, 0);
    assert.equal(help.stdout, usage);
    assert.match(usage, /^usage: node samples\/generate\.mjs \[FOLDER\]\n/);
    const wrong = spawnSync(process.execPath, [script, '--bogus'], { cwd: scratch, encoding: 'utf8' });
    assert.equal(wrong.status, 2);
    assert.equal(wrong.stdout, '');
    assert.equal(wrong.stderr, `unknown option: --bogus\n\n${usage}`);
    assert.deepEqual(readdirSync(scratch), []);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

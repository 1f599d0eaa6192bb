#!/usr/bin/env node
// Quorvane's benchmark: how fast a year of daily analytics logs is read and
// shown. It writes (once) a generated corpus under bench/corpus/, runs each
// suite and prints every figure with the machine it was measured on.
//
//   node bench/run.mjs                    every suite over the full corpus
//   node bench/run.mjs --rounds 9         more rounds, steadier medians
//   node bench/run.mjs --only parser      one suite or several, comma-separated (see the list below)
//   node bench/run.mjs --regenerate       write the corpus again
//   node bench/run.mjs --json out.json    also write the figures as JSON
//   node bench/run.mjs --smoke            three tiny logs, one round: only shows that it runs
//
// Progress goes to the standard error stream, figures to the standard output.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { ensureCorpus, fullShape, smokeShape } from './corpus.mjs';
import { loadText, machineLines, meetsTarget, megabytes, sectionLines } from './report.mjs';

/** @typedef {import('./report.mjs').Section} Section */

/**
 * What every suite gets.
 * @typedef {object} BenchContext
 * @property {import('./corpus.mjs').Corpus} corpus
 * @property {import('./corpus.mjs').CorpusShape} shape
 * @property {number} rounds how many times to measure each figure
 * @property {boolean} smoke a tiny run that only shows the suite works
 * @property {string} repoRoot
 * @property {(message: string) => void} progress a line of progress on the standard error stream
 */

/**
 * A suite measures one road through the app. `unavailable` names the reason
 * it cannot run here (a missing module, browser or build), or gives null.
 * @typedef {object} Suite
 * @property {string} key the name for --only
 * @property {string} title
 * @property {boolean} [inSmoke] whether the smoke run includes it
 * @property {(context: BenchContext) => Promise<string | null>} unavailable
 * @property {(context: BenchContext) => Promise<Section[]>} run
 */

/** @type {Suite[]} */
const suites = [
  {
    key: 'parser',
    title: 'Parser throughput',
    inSmoke: true,
    unavailable: async () => null,
    run: async (context) => (await import('./suites/parser.mjs')).run(context),
  },
  {
    key: 'scaling',
    title: 'Analysis of one log of n and 4n distinct records',
    inSmoke: true,
    unavailable: async () => null,
    run: async (context) => (await import('./suites/scaling.mjs')).run(context),
  },
  {
    key: 'chart',
    title: 'Repaint of both charts with a year of entries (headless Chromium)',
    unavailable: async () => (await import('./suites/chart-repaint.mjs')).unavailable(),
    run: async (context) => (await import('./suites/chart-repaint.mjs')).run(context),
  },
  {
    key: 'folder',
    title: 'Folder load of the iPhone set against reading it only (headless Chromium)',
    unavailable: async () => (await import('./suites/folder-load.mjs')).unavailable(),
    run: async (context) => (await import('./suites/folder-load.mjs')).run(context),
  },
  {
    key: 'heap',
    title: 'JavaScript heap after loading the iPhone set (headless Chromium)',
    unavailable: async () => (await import('./suites/folder-load.mjs')).unavailable(),
    run: async (context) => (await import('./suites/folder-load.mjs')).runHeap(context),
  },
  {
    key: 'gtk-folder',
    title: 'Folder load of the iPhone set in the real app (WebKitGTK, Xvfb)',
    unavailable: async (context) => (await import('./suites/gtk-folder-load.mjs')).unavailable(context),
    run: async (context) => (await import('./suites/gtk-folder-load.mjs')).run(context),
  },
  {
    key: 'web-chromium',
    title: 'Folder load of the iPhone set in the web edition opened from disk (headless Chromium)',
    unavailable: async () => (await import('./suites/web-folder-load.mjs')).unavailable('chromium'),
    run: async (context) => (await import('./suites/web-folder-load.mjs')).run(context, 'chromium'),
  },
  {
    key: 'web-firefox',
    title: 'Folder load of the iPhone set in the web edition opened from disk (Firefox, Xvfb)',
    unavailable: async () => (await import('./suites/web-folder-load.mjs')).unavailable('firefox'),
    run: async (context) => (await import('./suites/web-folder-load.mjs')).run(context, 'firefox'),
  },
  {
    key: 'mac-road',
    title: 'Mac load through the real bridge (WebKitGTK, Xvfb)',
    unavailable: async (context) => (await import('./suites/mac-road.mjs')).unavailable(context),
    run: async (context) => (await import('./suites/mac-road.mjs')).run(context),
  },
  {
    key: 'startup',
    title: 'Start-up against a bare GTK 4 + WebKitGTK window (Xvfb)',
    unavailable: async (context) => (await import('./suites/startup.mjs')).unavailable(context),
    run: async (context) => (await import('./suites/startup.mjs')).run(context),
  },
];

// Figures that are named but not measured yet, as [title, reason]: each
// becomes a suite above (see bench/README.md) and leaves this list.
/** @type {Array<[string, string]>} */
const pending = [];

const repoRoot = fileURLToPath(new URL('..', import.meta.url));

/**
 * @param {string[]} argv
 */
export async function main(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      rounds: { type: 'string' },
      only: { type: 'string' },
      corpus: { type: 'string' },
      regenerate: { type: 'boolean', default: false },
      json: { type: 'string' },
      smoke: { type: 'boolean', default: false },
      help: { type: 'boolean', short: 'h', default: false },
    },
  });
  if (values.help) {
    process.stdout.write(`usage: node bench/run.mjs [--rounds N] [--only ${suites.map((suite) => suite.key).join(',')}] [--corpus DIR] [--regenerate] [--json FILE] [--smoke]\n`);
    return 0;
  }
  const smoke = values.smoke;
  const rounds = Number(values.rounds ?? (smoke ? 1 : 5));
  if (!Number.isInteger(rounds) || rounds < 1) throw new Error(`--rounds wants a whole number of at least 1, not ${values.rounds}`);
  const only = values.only ? values.only.split(',') : null;
  for (const key of only ?? []) {
    if (!suites.some((suite) => suite.key === key)) throw new Error(`no suite named ${key}; there are ${suites.map((suite) => suite.key).join(', ')}`);
  }

  const progress = (/** @type {string} */ message) => process.stderr.write(`${message}\n`);
  const shape = smoke ? smokeShape : fullShape;
  // A smoke run writes its tiny corpus to a temporary folder and leaves the
  // cached one alone.
  const scratch = smoke && !values.corpus ? mkdtempSync(join(tmpdir(), 'quorvane-bench-')) : null;
  const root = values.corpus ?? (scratch ? join(scratch, 'corpus') : join(repoRoot, 'bench', 'corpus'));
  // A run that is stopped (Ctrl+C, or a test's time limit) removes its
  // temporary folder too.
  const removeScratch = () => {
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  };
  /** @param {NodeJS.Signals} signal */
  const stopped = (signal) => {
    removeScratch();
    process.exit(signal === 'SIGINT' ? 130 : 143);
  };
  process.once('SIGINT', stopped);
  process.once('SIGTERM', stopped);

  const out = [
    `Quorvane benchmark, ${new Date().toISOString()}${smoke ? ' (smoke run: tiny corpus, figures mean nothing)' : ''}`,
    ...machineLines(),
  ];
  process.stdout.write(`${out.join('\n')}\n`);
  try {
    const corpus = ensureCorpus(root, shape, { regenerate: values.regenerate, log: progress });
    const { iphone, mac } = corpus.sets;
    process.stdout.write([
      `Corpus: ${root}${corpus.generated ? ` (written now in ${corpus.seconds.toFixed(1)} s)` : ' (reused)'}`,
      `  iPhone: ${iphone.files.length} logs, ${megabytes(iphone.bytes)}; Mac: ${mac.files.length} logs, ${megabytes(mac.bytes)}`,
      `Rounds: ${rounds}. Times are medians over rounds; ratios are medians of per-round ratios of things measured side by side.`,
      '',
    ].join('\n') + '\n');

    /** @type {BenchContext} */
    const context = { corpus, shape, rounds, smoke, repoRoot, progress };
    /** @type {Section[]} */
    const sections = [];
    for (const suite of suites) {
      if (only ? !only.includes(suite.key) : smoke && !suite.inSmoke) continue;
      const reason = await suite.unavailable(context);
      const found = reason === null ? await suite.run(context) : [{ title: suite.title, figures: [], skipped: reason }];
      for (const section of found) {
        sections.push(section);
        process.stdout.write(`${sectionLines(section).join('\n')}\n\n`);
      }
    }
    if (!only && !smoke) {
      for (const [title, reason] of pending) {
        const section = { title, figures: [], skipped: reason };
        sections.push(section);
        process.stdout.write(`${sectionLines(section).join('\n')}\n\n`);
      }
    }
    const missed = sections.flatMap((section) => section.figures.filter((figure) => !meetsTarget(figure)).map((figure) => `${section.title}: ${figure.label}`));
    process.stdout.write(`Load average at end: ${loadText()}\n`);
    if (smoke) process.stdout.write('Targets are not judged in a smoke run.\n');
    else process.stdout.write(missed.length === 0 ? 'Every measured target is met.\n' : `Targets not met:\n${missed.map((line) => `  ${line}`).join('\n')}\n`);
    if (values.json) {
      writeFileSync(values.json, `${JSON.stringify({ date: new Date().toISOString(), machine: machineLines(), rounds, smoke, sections }, null, 1)}\n`);
    }
  } finally {
    process.off('SIGINT', stopped);
    process.off('SIGTERM', stopped);
    removeScratch();
  }
  return 0;
}

if (process.argv[1] && pathToFileURL(process.argv[1]).href === import.meta.url) {
  main(process.argv.slice(2)).then(
    (status) => { process.exitCode = status; },
    (error) => {
      process.stderr.write(`bench: ${error instanceof Error ? error.stack ?? error.message : String(error)}\n`);
      process.exitCode = 1;
    },
  );
}

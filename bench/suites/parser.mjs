// Parser throughput over the corpus: the app's parseLog against the plain
// reference that reads every line as JSON, and against a bare scan of the
// text for the record name, which is about the least any parser can do. All
// three run on the same text one after the other, file by file, in an order
// that turns with every file, so that load on a shared machine falls on all
// of them alike; each round adds up the times over the whole corpus.

import { readFileSync } from 'node:fs';
import { isDeepStrictEqual } from 'node:util';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { configuration, parseLog } from '../../frontend/log-parser.js';
import { plainParseLog } from '../../tests/js/fixtures/plain-parser.js';
import { ratios } from '../report.mjs';

// The record name as it stands in a log, a JSON string with its quotes. V8
// finds this form about twice as fast as the bare name (the frequent quote
// character soon moves its search to skipping ahead), so it makes the lower,
// stricter floor.
const quotedName = `"${configuration}"`;

/**
 * Counts the occurrences of the record name: the scan that any parser has to
 * make at least, with nothing read.
 * @param {string} text
 * @returns {number}
 */
export function countRecordName(text) {
  let count = 0;
  for (let at = text.indexOf(quotedName); at !== -1; at = text.indexOf(quotedName, at + quotedName.length)) {
    count += 1;
  }
  return count;
}

/**
 * A full garbage collection before each timed call, so that one variant's
 * garbage is not collected on another's time. The flag can be set at run
 * time; the function then comes from a fresh context.
 * @returns {() => void}
 */
export function collector() {
  try {
    setFlagsFromString('--expose-gc');
    const gc = runInNewContext('gc');
    if (typeof gc === 'function') return gc;
  } catch {
    // Without it the figures are only a little noisier.
  }
  return () => {};
}

const variants = [
  { key: 'plain', label: 'plain reference (reads every line)', run: plainParseLog },
  { key: 'fast', label: 'parseLog', run: parseLog },
  { key: 'floor', label: 'record name scan (floor)', run: countRecordName },
];

/** @typedef {import('../report.mjs').Section} Section */
/** @typedef {import('../corpus.mjs').CorpusSet} CorpusSet */

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<Section[]>}
 */
export async function run(context) {
  const gc = collector();
  const sets = [context.corpus.sets.iphone, context.corpus.sets.mac];

  // Warm up every variant on a few files so that the first round is not
  // measuring the compiler.
  for (const set of sets) {
    for (const file of set.files.slice(0, 4)) {
      const text = readFileSync(file.path, 'utf8');
      for (let repeat = 0; repeat < 3; repeat += 1) for (const variant of variants) variant.run(text);
    }
  }

  /** @type {Map<string, Record<string, number[]>>} */
  const totals = new Map(sets.map((set) => [set.key, { plain: [], fast: [], floor: [] }]));
  let checked = 0;
  for (let round = 0; round < context.rounds; round += 1) {
    for (const set of sets) {
      /** @type {Record<string, number>} */
      const sums = { plain: 0, fast: 0, floor: 0 };
      set.files.forEach((file, index) => {
        const text = readFileSync(file.path, 'utf8');
        /** @type {Record<string, unknown>} */
        const results = {};
        for (let step = 0; step < variants.length; step += 1) {
          const variant = variants[(index + round + step) % variants.length];
          gc();
          const started = performance.now();
          results[variant.key] = variant.run(text);
          sums[variant.key] += performance.now() - started;
        }
        // A benchmark of a wrong parser is worthless: compare in full once.
        if (round === 0) {
          if (!isDeepStrictEqual(results.fast, results.plain)) {
            throw new Error(`parseLog and the plain reference disagree on ${file.path}`);
          }
          checked += 1;
        }
      });
      const entry = /** @type {Record<string, number[]>} */ (totals.get(set.key));
      for (const key of Object.keys(sums)) entry[key].push(sums[key]);
      context.progress(`parser: round ${round + 1}/${context.rounds}, ${set.title} set done`);
    }
  }

  /** @type {Section[]} */
  const sections = [];
  /**
   * @param {string} title
   * @param {Record<string, number[]>} times
   * @param {number} bytes
   * @param {string[]} notes
   */
  const section = (title, times, bytes, notes) => {
    sections.push({
      title,
      figures: [
        ...variants.map((variant) => ({ kind: /** @type {const} */ ('time'), label: variant.label, samples: times[variant.key], bytes })),
        { kind: 'ratio', label: 'parseLog vs plain reference', samples: ratios(times.plain, times.fast), reads: 'faster', target: { atLeast: 10 } },
        { kind: 'ratio', label: 'parseLog vs floor', samples: ratios(times.fast, times.floor), reads: 'slower', target: { atMost: 3 } },
      ],
      notes,
    });
  };
  const describe = (/** @type {CorpusSet} */ set) => `${set.files.length} logs, ${(set.bytes / (1024 * 1024)).toFixed(1)} MB`;
  for (const set of sets) {
    section(`Parser throughput, ${set.title} set (${describe(set)})`, /** @type {Record<string, number[]>} */ (totals.get(set.key)), set.bytes, []);
  }
  /** @type {Record<string, number[]>} */
  const both = { plain: [], fast: [], floor: [] };
  for (const key of Object.keys(both)) {
    both[key] = sets[0].files.length === 0 ? [] : (totals.get(sets[0].key)?.[key] ?? []).map((value, round) => value + (totals.get(sets[1].key)?.[key][round] ?? 0));
  }
  section(
    `Parser throughput, whole corpus (${sets.reduce((sum, set) => sum + set.files.length, 0)} logs, ${((sets[0].bytes + sets[1].bytes) / (1024 * 1024)).toFixed(1)} MB)`,
    both,
    sets[0].bytes + sets[1].bytes,
    [`parseLog gave the same ParsedLog as the plain reference on all ${checked} logs`],
  );
  return sections;
}

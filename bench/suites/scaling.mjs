// How the analysis grows with the size of one log. A log whose battery
// records all carry different values and device identifiers is the hardest
// case for every step that keeps distinct values: parse, snapshot, history and
// trend run on one log of n records and on one of 4n, side by side in every
// round. Work that grows in step with the records makes the larger log cost
// about four times the smaller one; a look-up that grows with the list of
// values already kept shows up here as a ratio far above four.

import { parseLog } from '../../frontend/log-parser.js';
import { folderHistory, metrics, snapshot, trend } from '../../frontend/battery-report.js';
import { batteryRecord, seededRandom } from '../../tests/js/fixtures/analytics-log.js';
import { median, ratios } from '../report.mjs';
import { collector } from './parser.mjs';

/** @typedef {import('../report.mjs').Section} Section */

/** The stages of the chain, in order. */
const stages = /** @type {const} */ (['parse', 'snapshot', 'history', 'trend']);

/**
 * The wall-clock time of each stage, and the processor time of the whole
 * chain, in milliseconds.
 * @typedef {Record<typeof stages[number], number> & {processor: number}} StageTimes
 */

/**
 * A log of `count` battery records in which no two records share a value of
 * any figure or a device identifier. Values are spread over a seeded
 * permutation, so they arrive in no particular order, as the sort would meet
 * them in a real log.
 * @param {number} count
 * @returns {string}
 */
export function distinctLogText(count) {
  const random = seededRandom(count);
  const order = Array.from({ length: count }, (_, index) => index);
  for (let index = count - 1; index > 0; index -= 1) {
    const other = Math.floor(random() * (index + 1));
    [order[index], order[other]] = [order[other], order[index]];
  }
  const records = order.map((rank, index) => batteryRecord({
    AppleRawMaxCapacity: 3000 + rank,
    BatteryCellDisconnectCount: rank,
    BatterySerialChanged: rank % 2 === 0,
    CycleCount: rank,
    DailyMaxSoc: 50 + rank / count,
    DailyMinSoc: rank / count,
    DesignCapacity: 3500 + rank,
    LifetimeUPOCount: rank,
    MaximumCapacityPercent: 80 + rank / count,
    MaximumFCC: 3600 + rank,
    MinimumFCC: 3400 + rank,
    NominalChargeCapacity: 3100 + rank,
    QmaxCell0: 3200 + rank,
  }, { deviceId: `d${rank.toString(16).padStart(39, '0')}`, uuid: `${index.toString(16)}_3` }));
  // Joined here rather than spread into the fixture's `lines`, which would
  // pass every record as an argument and run out of stack on a large log.
  return [
    { bug_type: '211', timestamp: '2025-03-01 10:14:09.00 +0100', os_version: 'iPhone OS 18.3 (22D63)' },
    { _marker: '<metadata>', productSku: 'LZ/A', version: '2.4' },
    ...records,
  ].map((value) => JSON.stringify(value)).join('\n') + '\n';
}

const metricKeys = Object.keys(metrics);

/**
 * Runs the chain once on a text and times each stage. Checks that nothing was
 * lost on the way: every record's value and identifier must come out.
 * @param {string} text
 * @param {number} count the number of records in the text
 * @returns {StageTimes}
 */
function runChain(text, count) {
  const processorAtStart = process.cpuUsage();
  const started = performance.now();
  const parsed = parseLog(text);
  const parsedAt = performance.now();
  const taken = snapshot(parsed);
  const snapshotAt = performance.now();
  const history = folderHistory([taken]);
  const historyAt = performance.now();
  const entries = trend(history.logs, metricKeys);
  const trendAt = performance.now();
  const processor = process.cpuUsage(processorAtStart);

  const kept = [
    parsed.records.length,
    taken.deviceIds.length,
    history.deviceIdCount,
    taken.readings.health?.values.length,
    history.latest.readings.cycles?.values.length,
    entries[0]?.summary.extras.upoCount?.values.length,
  ];
  if (kept.some((value) => value !== count) || entries.length !== 1) {
    throw new Error(`the analysis of ${count} distinct records kept ${kept.join(', ')} and ${entries.length} trend entries`);
  }
  return {
    parse: parsedAt - started,
    snapshot: snapshotAt - parsedAt,
    history: historyAt - snapshotAt,
    trend: trendAt - historyAt,
    processor: (processor.user + processor.system) / 1000,
  };
}

/**
 * @param {StageTimes} times
 * @returns {number}
 */
function total(times) {
  return stages.reduce((sum, stage) => sum + times[stage], 0);
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<Section[]>}
 */
export async function run(context) {
  const gc = collector();
  const small = context.smoke ? 250 : 10_000;
  const sizes = [small, small * 4];
  const texts = sizes.map((count) => distinctLogText(count));
  const bytes = texts.map((text) => text.length);

  // Warm up on the small log so that the first round is not measuring the compiler.
  for (let repeat = 0; repeat < 2; repeat += 1) runChain(texts[0], sizes[0]);

  /** @type {StageTimes[][]} */
  const measured = [[], []];
  for (let round = 0; round < context.rounds; round += 1) {
    for (let step = 0; step < 2; step += 1) {
      const which = (round + step) % 2;
      gc();
      measured[which].push(runChain(texts[which], sizes[which]));
    }
    context.progress(`scaling: round ${round + 1}/${context.rounds} done`);
  }

  const totals = measured.map((rounds) => rounds.map(total));
  const processor = measured.map((rounds) => rounds.map((times) => times.processor));
  const count = (/** @type {number} */ value) => value.toLocaleString('en-US');
  const stageRatios = stages.map((stage) => {
    const ratio = median(ratios(measured[1].map((times) => times[stage]), measured[0].map((times) => times[stage])));
    return `${stage} ${ratio.toFixed(2)}×`;
  });
  return [{
    title: 'Analysis of one log with distinct values and device identifiers (parse, snapshot, history, trend)',
    figures: [
      { kind: 'time', label: `n = ${count(sizes[0])} records`, samples: totals[0], bytes: bytes[0] },
      { kind: 'time', label: `4n = ${count(sizes[1])} records`, samples: totals[1], bytes: bytes[1] },
      { kind: 'ratio', label: '4n vs n', samples: ratios(totals[1], totals[0]), reads: 'slower', target: { atMost: 6 } },
      { kind: 'ratio', label: '4n vs n, processor time', samples: ratios(processor[1], processor[0]), reads: 'slower', target: { atMost: 6 } },
    ],
    notes: [
      `per stage, 4n vs n (medians of per-round ratios): ${stageRatios.join(', ')}`,
      'records, values and identifiers all came out of the chain complete',
      'processor time is the whole process\'s (user and system, the collector\'s threads included); on a loaded machine it is the steadier of the two ratios',
    ],
  }];
}

// The benchmark's corpus: a year of daily iPhone logs and a Mac's diagnostic
// reports folder, written by the shared fixture builder at the sizes and line
// mixes of real exports. Everything comes from seeded random sources, so the
// same version of this file always writes the same bytes; the corpus is kept
// under bench/corpus/ and written again only when this file's version or the
// files on disk no longer match the manifest.

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { hexText, logText, macEventNames, phoneEventNames, seededRandom } from '../tests/js/fixtures/analytics-log.js';
import { batteryRecord, between, macFigures, pad, phoneFigures } from '../samples/battery-figures.mjs';

/** @typedef {import('../samples/battery-figures.mjs').Random} Random */

/**
 * @typedef {object} CorpusFile
 * @property {string} name the file name
 * @property {string} path the absolute path
 * @property {number} bytes the size on disk
 */

/**
 * @typedef {object} CorpusSet
 * @property {string} key "iphone" or "mac"
 * @property {string} title
 * @property {string} dir the folder a user would choose (Mac: the reports folder)
 * @property {CorpusFile[]} files every log of the set, in name order per folder
 * @property {number} bytes
 */

/**
 * @typedef {object} Corpus
 * @property {string} root
 * @property {{iphone: CorpusSet, mac: CorpusSet}} sets
 * @property {boolean} generated whether this run wrote it
 * @property {number} seconds how long writing it took (0 when reused)
 */

/**
 * @typedef {object} CorpusShape
 * @property {number} iphoneDays
 * @property {number} macLogs
 * @property {number} scale multiplies every file's size (1 for the real corpus)
 */

/** The full corpus: 365 daily iPhone logs and 60 Mac logs. */
export const fullShape = Object.freeze({ iphoneDays: 365, macLogs: 60, scale: 1 });

/** A tiny corpus that only shows that the benchmark starts and runs. */
export const smokeShape = Object.freeze({ iphoneDays: 2, macLogs: 1, scale: 0.01 });

const MB = 1024 * 1024;

/** About ninety figures a record, as real battery records carry. */
const corpusFigures = Object.freeze({ cells: 45, healthMetric: true, histogramBuckets: 12 });

/**
 * Lines that devices write besides the builder's compact events: larger
 * nested messages, paths written with "\/" as Apple's JSON writer does, now
 * and then a control character written as a \u escape, and in some files a
 * name with a character outside ASCII.
 * @param {Random} random
 * @param {string} deviceId
 * @param {{nonAscii: boolean}} options
 * @returns {string}
 */
function extraLine(random, deviceId, options) {
  const roll = random();
  const uuid = `${hexText(random, 8)}-${hexText(random, 4)}-${hexText(random, 4)}-${hexText(random, 4)}-${hexText(random, 12)}`;
  if (roll < 0.55) {
    /** @type {Record<string, unknown>} */
    const message = { Count: between(random, 1, 90) };
    for (let index = between(random, 8, 60); index > 0; index -= 1) {
      message[`bucket_${hexText(random, 4)}`] = random() < 0.5 ? between(random, 0, 1e6) : Math.round(random() * 1e6) / 100;
    }
    return JSON.stringify({ aggregationPeriod: 'Daily', deviceId, message, name: 'PowerLog_Aggregate_Histogram', numDaysAggregated: 1, sampling: 100.0, uuid });
  }
  if (roll < 0.97) {
    const path = `/private/var/mobile/Containers/Data/Application/${hexText(random, 8).toUpperCase()}/Library/Caches`;
    const app = options.nonAscii && random() < 0.2 ? 'Anna\u2019s iPhone' : 'com.apple.mobilesafari';
    return JSON.stringify({ deviceId, message: { Count: 1, bundleId: app, path }, name: 'Storage_CacheDelete_Path', sampling: 10.0, uuid })
      .replaceAll('/', '\\/');
  }
  return JSON.stringify({ message: { Count: 1, reason: 'timeout\u0007' }, name: 'Daemon_ExitReason', sampling: 1.0, uuid });
}

/**
 * @typedef {object} LogPlan
 * @property {string} name file name
 * @property {string} folder folder inside the set, "" for the set's own folder
 * @property {import('../tests/js/fixtures/analytics-log.js').LogOptions} options
 * @property {number} extras how many extra lines to mix in
 * @property {boolean} nonAscii
 * @property {number} seed
 */

/**
 * Where a log lies in time: its file name stamp and its header timestamp.
 * @param {number} dayIndex days after 2025-03-01
 * @param {number} seconds seconds after local midnight
 * @param {string} zone
 */
function logTime(dayIndex, seconds, zone) {
  const local = new Date(Date.UTC(2025, 2, 1 + dayIndex) + seconds * 1000);
  const date = `${local.getUTCFullYear()}-${pad(local.getUTCMonth() + 1)}-${pad(local.getUTCDate())}`;
  const clock = [local.getUTCHours(), local.getUTCMinutes(), local.getUTCSeconds()].map((part) => pad(part));
  return { stamp: `${date}-${clock.join('')}`, timestamp: `${date} ${clock.join(':')}.00 ${zone}` };
}

/** The average length of one of the builder's event lines, for sizing. */
const eventLineBytes = 200;
/** The average length of one extra line. */
const extraLineBytes = 700;

/**
 * How many event and extra lines make a file of about `bytes`.
 * @param {Random} random
 * @param {number} bytes
 */
function lineCounts(random, bytes) {
  const extrasShare = 0.05 + random() * 0.1;
  const extras = Math.round((bytes * extrasShare) / extraLineBytes);
  const events = Math.max(0, Math.round((bytes - extras * extraLineBytes) / eventLineBytes));
  return { events, extras };
}

/**
 * The plan of a year of daily iPhone logs: mostly 1 to 3 MB, a few small
 * ones, a few of 16 MB and more, a few days without any battery record,
 * health slowly falling and cycles rising.
 * @param {CorpusShape} shape
 * @returns {LogPlan[]}
 */
export function iphonePlans(shape) {
  const random = seededRandom(20250301);
  const deviceId = hexText(random, 40);
  const big = new Set([40, 121, 200, 288, 351].filter((day) => day < shape.iphoneDays));
  const small = new Set([7, 66, 150, 233, 310].filter((day) => day < shape.iphoneDays));
  const uncharged = new Set([19, 97, 180, 181, 266, 333].filter((day) => day < shape.iphoneDays));
  const doubled = new Set([55, 140, 222, 301].filter((day) => day < shape.iphoneDays));
  const designCapacity = 3349;
  let cycles = 251;
  /** @type {LogPlan[]} */
  const plans = [];
  for (let day = 0; day < shape.iphoneDays; day += 1) {
    const time = logTime(day, between(random, 8 * 3600, 11 * 3600), '-0800');
    let bytes = (1 + 2 * random() ** 1.4) * MB;
    if (big.has(day)) bytes = (16.5 + random() * 4.5) * MB;
    if (small.has(day)) bytes = (0.4 + random() * 0.5) * MB;
    bytes *= shape.scale;
    /** @type {Array<Record<string, unknown>>} */
    const battery = [];
    if (!uncharged.has(day)) {
      cycles += random() < 0.1 ? 0 : random() < 0.9 ? 1 : 2;
      const nominal = Math.round(3300 - day * 0.55 + (random() - 0.5) * 6);
      const figures = batteryRecord(random, {
        device: phoneFigures, background: corpusFigures, nominal, cycles, powerOffs: day > 200 ? 1 : 0,
        healthPercent: Math.round((nominal / designCapacity) * 100),
      });
      if (random() < 0.3) figures.DesignCapacity = designCapacity;
      battery.push(figures);
      if (doubled.has(day)) battery.push({ ...figures, CycleCount: cycles + 1 });
    }
    const counts = lineCounts(random, bytes);
    // Split exports carry a part number in the name.
    const suffix = day % 97 === 45 ? '.000.ips.ca.synced' : '.ips.ca.synced';
    plans.push({
      name: `Analytics-${time.stamp}${suffix}`,
      folder: '',
      options: {
        flavour: 'iPhone', timestamp: time.timestamp, osVersion: day < 190 ? 'iPhone OS 18.3.2 (22D82)' : 'iPhone OS 18.6 (22G86)',
        headerExtra: { incident_id: hexText(random, 32).toUpperCase() }, metadataExtra: { productSku: 'LL/A' },
        battery, deviceId, events: counts.events, malformed: between(random, 0, 2), eventNames: [...phoneEventNames], seed: 10_000 + day,
      },
      extras: counts.extras,
      nonAscii: random() < 0.125,
      seed: 20_000 + day,
    });
  }
  return plans;
}

/**
 * The plan of a Mac's reports folder: 60 logs of 0.5 to 3 MB, a quarter of
 * them already moved to the Retired folder, a few without a battery record.
 * @param {CorpusShape} shape
 * @returns {LogPlan[]}
 */
export function macPlans(shape) {
  const random = seededRandom(20250615);
  const deviceId = hexText(random, 40);
  let cycles = 187;
  /** @type {LogPlan[]} */
  const plans = [];
  for (let index = 0; index < shape.macLogs; index += 1) {
    const time = logTime(100 + index, between(random, 17 * 3600, 22 * 3600), '+0100');
    const bytes = (0.5 + 2.5 * random() * random()) * MB * shape.scale;
    cycles += random() < 0.25 ? 0 : 1;
    const nominal = 4411 - Math.round(index / 3) + between(random, -2, 2);
    const battery = index % 23 === 11 ? [] : [batteryRecord(random, {
      device: macFigures, background: corpusFigures, nominal, cycles, powerOffs: 0, healthPercent: 91, designCapacity: 4790,
    })];
    const counts = lineCounts(random, bytes);
    plans.push({
      name: `Analytics-${time.stamp}.core_analytics`,
      folder: index < Math.floor(shape.macLogs / 4) ? 'Retired' : '',
      options: {
        flavour: 'Mac', timestamp: time.timestamp, osVersion: 'macOS 15.3 (24D60)',
        headerExtra: { incident_id: hexText(random, 32).toUpperCase() }, metadataExtra: { productSku: 'LL/A' },
        battery, deviceId, events: counts.events, malformed: between(random, 0, 1), eventNames: [...macEventNames], seed: 30_000 + index,
      },
      extras: counts.extras,
      nonAscii: false,
      seed: 40_000 + index,
    });
  }
  return plans;
}

/**
 * The text of one planned log: the builder's log with the extra lines mixed
 * in after the metadata record, at seeded places.
 * @param {LogPlan} plan
 * @returns {string}
 */
export function planText(plan) {
  const base = logText(plan.options);
  if (plan.extras === 0) return base;
  const random = seededRandom(plan.seed);
  const deviceId = plan.options.deviceId ?? '';
  const lines = base.split('\n');
  // Lines 0 and 1 are the header and the metadata, the last piece is empty,
  // and a Mac log's end-of-file record stays last: extras go before a line of
  // the body other than the header, the metadata and that record.
  const body = lines.slice(2, -1);
  /** @type {string[][]} */
  const inserts = Array.from({ length: body.length + 1 }, () => []);
  for (let count = 0; count < plan.extras; count += 1) {
    inserts[Math.floor(random() * body.length)].push(extraLine(random, deviceId, plan));
  }
  const out = [lines[0], lines[1]];
  for (let index = 0; index <= body.length; index += 1) {
    for (const line of inserts[index]) out.push(line);
    if (index < body.length) out.push(body[index]);
  }
  return `${out.join('\n')}\n`;
}

/**
 * A small log per iPhone day with only the header, the metadata and the
 * battery records: the same dates and figures as the corpus, for benchmarks
 * that need the readings but not the bulk.
 * @param {CorpusShape} [shape]
 * @returns {string[]}
 */
export function iphoneReadingTexts(shape = fullShape) {
  return iphonePlans(shape).map((plan) => logText({ ...plan.options, events: 0, malformed: 0 }));
}

/**
 * @param {string} root
 * @param {CorpusShape} shape
 * @returns {{iphone: Array<LogPlan & {path: string}>, mac: Array<LogPlan & {path: string}>}}
 */
function layout(root, shape) {
  const place = (/** @type {string} */ set) => (/** @type {LogPlan} */ plan) => ({ ...plan, path: join(root, set, plan.folder, plan.name) });
  return { iphone: iphonePlans(shape).map(place('iphone')), mac: macPlans(shape).map(place('mac')) };
}

/**
 * @param {string} root
 * @param {Array<LogPlan & {path: string}>} files
 * @param {string} key
 * @param {string} title
 * @returns {CorpusSet}
 */
function describeSet(root, files, key, title) {
  const entries = files.map((file) => ({ name: file.name, path: file.path, bytes: statSync(file.path).size }));
  return { key, title, dir: join(root, key), files: entries, bytes: entries.reduce((sum, file) => sum + file.bytes, 0) };
}

/**
 * A digest of the sources that decide the corpus's bytes: this file, the
 * figures it shares with the samples and the fixture builder, which other
 * work changes now and then.
 * @returns {string}
 */
function sourcesDigest() {
  const hash = createHash('sha256');
  for (const source of ['./corpus.mjs', '../samples/battery-figures.mjs', '../tests/js/fixtures/analytics-log.js']) {
    hash.update(readFileSync(fileURLToPath(new URL(source, import.meta.url))));
  }
  return hash.digest('hex');
}

/**
 * The manifest that tells whether a cached corpus is still the right one.
 * @param {CorpusShape} shape
 * @param {Record<string, number>} sizes
 */
function manifestText(shape, sizes) {
  return `${JSON.stringify({ sources: sourcesDigest(), shape, sizes }, null, 1)}\n`;
}

/**
 * Reuses the corpus under `root` when its manifest matches, otherwise writes
 * it there afresh (into a side folder first, so an interrupted run leaves no
 * half corpus behind).
 * @param {string} root
 * @param {CorpusShape} shape
 * @param {{regenerate?: boolean, log?: (message: string) => void}} [options]
 * @returns {Corpus}
 */
export function ensureCorpus(root, shape, options = {}) {
  const log = options.log ?? (() => {});
  const plans = layout(root, shape);
  const all = [...plans.iphone, ...plans.mac];
  const manifestPath = join(root, 'manifest.json');
  if (!options.regenerate && existsSync(manifestPath)) {
    try {
      const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
      const sizes = manifest.sizes ?? {};
      const same = manifest.sources === sourcesDigest()
        && JSON.stringify(manifest.shape) === JSON.stringify(shape)
        && Object.keys(sizes).length === all.length
        && all.every((file) => existsSync(file.path) && statSync(file.path).size === sizes[relative(root, file.path)]);
      if (same) {
        return {
          root,
          sets: { iphone: describeSet(root, plans.iphone, 'iphone', 'iPhone'), mac: describeSet(root, plans.mac, 'mac', 'Mac') },
          generated: false,
          seconds: 0,
        };
      }
    } catch {
      // An unreadable manifest means writing the corpus again.
    }
  }

  const started = performance.now();
  const staging = `${root}.partial-${process.pid}`;
  rmSync(staging, { recursive: true, force: true });
  /** @type {Record<string, number>} */
  const sizes = {};
  let written = 0;
  for (const file of all) {
    const relativePath = relative(root, file.path);
    const target = join(staging, relativePath);
    mkdirSync(dirname(target), { recursive: true });
    const text = planText(file);
    writeFileSync(target, text);
    sizes[relativePath] = Buffer.byteLength(text);
    written += sizes[relativePath];
    if (all.length > 20 && (Object.keys(sizes).length % 50 === 0 || Object.keys(sizes).length === all.length)) {
      log(`corpus: ${Object.keys(sizes).length}/${all.length} logs, ${(written / MB).toFixed(0)} MB written`);
    }
  }
  writeFileSync(join(staging, 'manifest.json'), manifestText(shape, sizes));
  rmSync(root, { recursive: true, force: true });
  mkdirSync(dirname(root), { recursive: true });
  renameSync(staging, root);
  return {
    root,
    sets: { iphone: describeSet(root, plans.iphone, 'iphone', 'iPhone'), mac: describeSet(root, plans.mac, 'mac', 'Mac') },
    generated: true,
    seconds: (performance.now() - started) / 1000,
  };
}


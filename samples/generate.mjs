// Writes the sample exported-log folders that a new user can open to see what
// Quorvane shows: three weeks of an iPhone, one week of a Mac, and the last
// week of the same iPhone as a copy over USB leaves it, among the phone's
// other diagnostic reports. Everything comes from a seeded random source, so
// running it again gives the same bytes.
//
//   node samples/generate.mjs            rewrites samples/iphone, samples/mac and samples/iphone-usb
//   node samples/generate.mjs <folder>   writes the three folders into <folder>
//   node samples/generate.mjs --help     says so

import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { hexText, logText, macEventNames, phoneEventNames, seededRandom } from '../tests/js/fixtures/analytics-log.js';
import { batteryRecord, between, macFigures, pad, phoneFigures } from './battery-figures.mjs';

/** @typedef {import('./battery-figures.mjs').Random} Random */

/** A small resistance table: the samples are for reading, not for weight. */
const sampleBackground = Object.freeze({ cells: 15 });

/**
 * @typedef {object} SampleFile
 * @property {string} name the file's path inside its folder ("Retired/x.ips" lies in a sub-folder)
 * @property {string} text the whole log text
 */

/**
 * An upper-case UUID, as in a header's incident id.
 * @param {Random} random
 * @returns {string}
 */
function incidentId(random) {
  const hex = hexText(random, 32).toUpperCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * The texts that place one log in time: its file name stamp, its header
 * timestamp in local time with the zone, and the instant in milliseconds.
 * @param {number} year
 * @param {number} month 1 to 12
 * @param {number} day
 * @param {number} seconds seconds after local midnight
 * @param {number} zoneMinutes offset east of UTC
 * @returns {{stamp: string, timestamp: string, instant: number}}
 */
function logTime(year, month, day, seconds, zoneMinutes) {
  const local = new Date(Date.UTC(year, month - 1, day) + seconds * 1000);
  const date = `${local.getUTCFullYear()}-${pad(local.getUTCMonth() + 1)}-${pad(local.getUTCDate())}`;
  const hh = pad(local.getUTCHours());
  const mm = pad(local.getUTCMinutes());
  const ss = pad(local.getUTCSeconds());
  const zone = `${zoneMinutes < 0 ? '-' : '+'}${pad(Math.floor(Math.abs(zoneMinutes) / 60))}${pad(Math.abs(zoneMinutes) % 60)}`;
  return {
    stamp: `${date}-${hh}${mm}${ss}`,
    timestamp: `${date} ${hh}:${mm}:${ss}.00 ${zone}`,
    instant: local.getTime() - zoneMinutes * 60000,
  };
}

/**
 * An instant as the metadata record writes it.
 * @param {number} instant
 * @returns {string}
 */
function utcText(instant) {
  return `${new Date(instant).toISOString().slice(0, 19)}Z`;
}

/**
 * @typedef {object} SampleDay
 * @property {'iPhone' | 'Mac'} flavour
 * @property {string} timestamp the header's local time
 * @property {string} osVersion
 * @property {number} since the instant the log's period starts: the end of the day before
 * @property {Array<Record<string, unknown>>} battery the day's battery records
 * @property {string} deviceId
 * @property {ReadonlyArray<string>} eventNames
 * @property {number} seed
 */

/**
 * One day's log of a sample device, with a few hundred unrelated events.
 * @param {Random} random
 * @param {SampleDay} day
 * @returns {string}
 */
function dayLogText(random, { flavour, timestamp, osVersion, since, battery, deviceId, eventNames, seed }) {
  return logText({
    flavour,
    timestamp,
    osVersion,
    headerExtra: { incident_id: incidentId(random) },
    metadataExtra: { productSku: 'LL/A', startTimestamp: utcText(since) },
    battery,
    deviceId,
    events: between(random, 420, 640),
    eventNames: [...eventNames],
    seed,
  });
}

/**
 * Three weeks of daily iPhone logs: health slipping from 91% to 90%, one cycle
 * or so a day, one morning whose record lost its health figure, and one day
 * when the phone was never charged, so its log has no battery record.
 * @returns {SampleFile[]}
 */
export function iphoneLogs() {
  const random = seededRandom(20261120);
  const deviceId = hexText(random, 40);
  const designCapacity = 3349;
  const days = 22;
  const unchargedDay = 8;
  const healthLostDay = 15;
  /** @type {SampleFile[]} */
  const files = [];
  let cycles = 418;
  let previous = logTime(2026, 11, 19, 9 * 3600 + 27 * 60 + 41, -480).instant;
  let reading = 0;
  for (let day = 0; day < days; day += 1) {
    const time = logTime(2026, 11, 20 + day, between(random, 8 * 3600 + 40 * 60, 10 * 3600 + 15 * 60), -480);
    /** @type {Array<Record<string, unknown>>} */
    const battery = [];
    if (day !== unchargedDay) {
      cycles += random() < 0.12 ? 0 : random() < 0.9 ? 1 : 2;
      const nominal = Math.round(3053 - 1.75 * reading + (random() - 0.5) * 4);
      const figures = batteryRecord(random, {
        device: phoneFigures, background: sampleBackground, nominal, cycles, powerOffs: 1,
        healthPercent: day === healthLostDay ? null : Math.round((nominal / designCapacity) * 100),
      });
      // The design capacity is only reported now and then.
      if (random() < 0.3) figures.DesignCapacity = designCapacity;
      battery.push(figures);
      reading += 1;
    }
    files.push({
      name: `Analytics-${time.stamp}.ips.ca.synced`,
      text: dayLogText(random, {
        flavour: 'iPhone', timestamp: time.timestamp, osVersion: 'iPhone OS 18.1 (22B83)', since: previous,
        battery, deviceId, eventNames: phoneEventNames, seed: 1000 + day,
      }),
    });
    previous = time.instant;
  }
  return files;
}

/**
 * A week of Mac logs: a laptop kept at 80% most of the time, health steady,
 * a cycle on most days.
 * @returns {SampleFile[]}
 */
export function macLogs() {
  const random = seededRandom(20261201);
  const deviceId = hexText(random, 40);
  /** @type {SampleFile[]} */
  const files = [];
  let cycles = 187;
  let previous = logTime(2026, 11, 30, 19 * 3600 + 2 * 60 + 13, 60).instant;
  for (let day = 0; day < 7; day += 1) {
    const time = logTime(2026, 12, 1 + day, between(random, 17 * 3600, 22 * 3600), 60);
    cycles += random() < 0.25 ? 0 : 1;
    const nominal = 4411 - day + between(random, -2, 2);
    const figures = batteryRecord(random, {
      device: macFigures, background: sampleBackground, nominal, cycles, powerOffs: 0, healthPercent: 91, designCapacity: 4790,
    });
    files.push({
      name: `Analytics-${time.stamp}.core_analytics`,
      text: dayLogText(random, {
        flavour: 'Mac', timestamp: time.timestamp, osVersion: 'macOS 15.3 (24D60)', since: previous,
        battery: [figures], deviceId, eventNames: macEventNames, seed: 2000 + day,
      }),
    });
    previous = time.instant;
  }
  return files;
}

/**
 * A crash report of another app, shaped like the phone's own: a one-line JSON
 * header, then the report itself as indented JSON over many lines. It names
 * no battery record, so the dashboard counts it as a log without readings.
 * @param {Random} random
 * @param {{ app: string, bundleId: string, bugType: string, stamp: string, timestamp: string }} report
 * @returns {SampleFile}
 */
function crashReport(random, { app, bundleId, bugType, stamp, timestamp }) {
  const header = {
    app_name: app, timestamp, app_version: '', slice_uuid: incidentId(random).toLowerCase(), build_version: '',
    bundleID: bundleId, bug_type: bugType, os_version: 'iPhone OS 18.1 (22B83)', incident_id: incidentId(random), name: app,
  };
  const body = {
    uptime: between(random, 20000, 900000),
    procName: app,
    bundleInfo: { CFBundleIdentifier: bundleId },
    captureTime: timestamp.replace(/\.00 /, '.0000 '),
    incident: header.incident_id,
    exception: { type: 'EXC_CRASH', signal: 'SIGABRT' },
    threads: [{ triggered: true, queue: 'com.apple.main-thread', frames: [{ imageOffset: between(random, 4096, 65535), imageIndex: 0 }] }],
  };
  return { name: `${app}-${stamp}.ips`, text: `${JSON.stringify(header)}\n${JSON.stringify(body, null, 2)}\n` };
}

/**
 * The last week of the iPhone sample as a copy over USB leaves it: the
 * phone's newest analytics files, the two newest still without their
 * ".synced" ending, beside other apps' crash reports, a settings file and a
 * text note, with older reports in sub-folders. The analytics files are the
 * iPhone sample's own, byte for byte.
 * @returns {SampleFile[]}
 */
export function iphoneUsbCopy() {
  const random = seededRandom(20261211);
  const phone = iphoneLogs();
  const week = phone.slice(-7).map((file, day) => (day < 5 ? file : { ...file, name: file.name.replace(/\.synced$/, '') }));
  const retired = phone[phone.length - 8];
  return [
    ...week,
    crashReport(random, { app: 'MobileSafari', bundleId: 'com.apple.mobilesafari', bugType: '309', stamp: '2026-12-07-183512', timestamp: '2026-12-07 18:35:12.00 -0800' }),
    crashReport(random, { app: 'Maps', bundleId: 'com.apple.Maps', bugType: '309', stamp: '2026-12-09-031522', timestamp: '2026-12-09 03:15:22.00 -0800' }),
    crashReport(random, { app: 'Weather', bundleId: 'com.apple.weather', bugType: '309', stamp: '2026-12-10-204417', timestamp: '2026-12-10 20:44:17.00 -0800' }),
    {
      name: 'DeviceSettings-2026-12-11.plist',
      text: '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        + '<plist version="1.0">\n<dict>\n\t<key>AutoSubmit</key>\n\t<true/>\n\t<key>ThirdPartyDataSubmit</key>\n\t<false/>\n</dict>\n</plist>\n',
    },
    { name: 'ResetCounter-2026-12-08-221003.txt', text: 'Boot failure count: 0\nBoot attempts: 1\n' },
    { ...retired, name: `Retired/${retired.name}` },
    { ...crashReport(random, { app: 'MobileSafari', bundleId: 'com.apple.mobilesafari', bugType: '309', stamp: '2026-12-02-114017', timestamp: '2026-12-02 11:40:17.00 -0800' }), name: 'Retired/MobileSafari-2026-12-02-114017.ips' },
    { name: 'Assistant/SearchFeedback-2026-12-09-160233.txt', text: 'search feedback: 0 sessions\n' },
  ];
}

/** The sample folders and what fills them. */
export const sampleFolders = { iphone: iphoneLogs, mac: macLogs, 'iphone-usb': iphoneUsbCopy };

/**
 * Rewrites the sample folders under `root`, removing files left from earlier runs.
 * @param {string} root
 */
export function writeSamples(root) {
  for (const [folder, build] of Object.entries(sampleFolders)) {
    const target = join(root, folder);
    rmSync(target, { recursive: true, force: true });
    mkdirSync(target, { recursive: true });
    for (const file of build()) {
      mkdirSync(dirname(join(target, file.name)), { recursive: true });
      writeFileSync(join(target, file.name), file.text);
    }
  }
}

export const usage = `usage: node samples/generate.mjs [FOLDER]

Writes the sample folders iphone/, mac/ and iphone-usb/ (generated
analytics logs, the same bytes on every run) into FOLDER, replacing those folders if they are
there already. Without FOLDER they go to samples/, beside this script.
A FOLDER whose name begins with "-" comes after "--".

  -h, --help   show this text and write nothing
`;

/**
 * What the command line asks for: the usage text, the folder to write into
 * (null for samples/ itself), or why it cannot be done.
 * @param {string[]} args the arguments after the script's name
 * @returns {{help: true} | {folder: string | null} | {error: string}}
 */
export function sampleArguments(args) {
  /** @type {string[]} */
  const folders = [];
  let options = true;
  for (const arg of args) {
    if (options && arg === '--') options = false;
    else if (options && (arg === '-h' || arg === '--help')) return { help: true };
    else if (options && arg.startsWith('-') && arg !== '-') return { error: `unknown option: ${arg}` };
    else folders.push(arg);
  }
  if (folders.length > 1) return { error: `one folder at most, not ${folders.length}: ${folders.join(' ')}` };
  return { folder: folders[0] ?? null };
}

if (process.argv[1] && pathToFileURL(resolve(process.argv[1])).href === import.meta.url) {
  const asked = sampleArguments(process.argv.slice(2));
  if ('help' in asked) {
    process.stdout.write(usage);
  } else if ('error' in asked) {
    process.stderr.write(`${asked.error}\n\n${usage}`);
    process.exitCode = 2;
  } else {
    writeSamples(asked.folder ?? dirname(fileURLToPath(import.meta.url)));
  }
}

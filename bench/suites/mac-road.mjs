// The road of a Mac load through the real app: the page's "Load Mac logs",
// the host's dispatcher reading a reports folder and its Retired folder, the
// reply through the real bridge, and the page parsing the texts and painting
// both charts. The bench host points the dispatcher at a folder of 100 Mac
// logs of about 2 MB each (a quarter in Retired, one in eight with a name
// outside ASCII in it) and times every round from the button press to both
// charts painted, split into:
//
//   host read        the command's arrival at the dispatcher to its reply:
//                    listing and reading the files and building the reply
//   bridge transfer  the rest of the way to the page: the reply's envelope,
//                    the script value, the trip to the web process and the
//                    bridge's JSON.parse (total minus the other two)
//   page work        from the decoded reply to both charts painted
//
// Each round also times collecting the texts alone, without any reply, which
// shows how much of the host read is reading the files.

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { macPlans, planText } from '../corpus.mjs';
import { benchHost, buildHosts, engineText, pageTiming, runHost, startDisplay } from '../host/hosts.mjs';
import { loadText } from '../report.mjs';

/** Raise when the way the folder is written changes, so a cached one is written again. */
const FOLDER_VERSION = 1;
const LOGS = 100;
const MB = 1024 * 1024;

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<string | null>}
 */
export function unavailable(context) {
  return buildHosts(context.progress);
}

/**
 * @typedef {object} RoadFolder
 * @property {string} dir the reports folder; its Retired folder holds a quarter of the logs
 * @property {number} logs
 * @property {number} bytes
 * @property {boolean} generated
 */

/**
 * The reports folder of the Mac road, kept beside the corpus and written
 * again when its sources change: the corpus's Mac plans, each log brought to
 * about 2 MB (times the corpus's scale).
 * @param {import('../run.mjs').BenchContext} context
 * @returns {RoadFolder}
 */
function ensureRoadFolder(context) {
  const dir = join(context.corpus.root, 'mac-road');
  const manifestPath = join(dir, 'manifest.json');
  const hash = createHash('sha256').update(String(FOLDER_VERSION)).update(JSON.stringify(context.shape));
  for (const source of ['../corpus.mjs', '../../tests/js/fixtures/analytics-log.js']) {
    hash.update(readFileSync(fileURLToPath(new URL(source, import.meta.url))));
  }
  const sources = hash.digest('hex');
  try {
    const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
    const sizes = /** @type {Record<string, number>} */ (manifest.sizes);
    if (manifest.sources === sources
      && Object.entries(sizes).every(([name, size]) => existsSync(join(dir, name)) && statSync(join(dir, name)).size === size)) {
      return { dir, logs: Object.keys(sizes).length, bytes: Object.values(sizes).reduce((sum, size) => sum + size, 0), generated: false };
    }
  } catch {
    // No folder yet, or one from other sources: write it.
  }

  context.progress(`mac-road: writing ${LOGS} Mac logs of about 2 MB`);
  const target = 2 * MB * context.shape.scale;
  const plans = macPlans({ iphoneDays: 0, macLogs: LOGS, scale: context.shape.scale });
  /** @param {import('../corpus.mjs').LogPlan} plan @param {number} factor */
  const sized = (plan, factor) => {
    const extras = Math.round((target * 0.08) / 700);
    const events = Math.max(0, Math.round(((target - extras * 700) / 200) * factor));
    return { ...plan, extras, nonAscii: plan.seed % 8 === 3, options: { ...plan.options, events } };
  };
  // The builder's lines are not all the same length: size one log, then
  // scale the others to match.
  const factor = target / Buffer.byteLength(planText(sized(plans[0], 1)));
  const staging = `${dir}.partial-${process.pid}`;
  rmSync(staging, { recursive: true, force: true });
  /** @type {Record<string, number>} */
  const sizes = {};
  for (const plan of plans) {
    const path = join(staging, plan.folder, plan.name);
    mkdirSync(dirname(path), { recursive: true });
    const text = planText(sized(plan, factor));
    writeFileSync(path, text);
    sizes[relative(staging, path)] = Buffer.byteLength(text);
  }
  writeFileSync(join(staging, 'manifest.json'), `${JSON.stringify({ sources, sizes }, null, 1)}\n`);
  rmSync(dir, { recursive: true, force: true });
  renameSync(staging, dir);
  return { dir, logs: plans.length, bytes: Object.values(sizes).reduce((sum, size) => sum + size, 0), generated: true };
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context) {
  const folder = ensureRoadFolder(context);
  const display = await startDisplay();
  const load = loadText();
  try {
    context.progress(`mac-road: the bench host on display ${display.name}, ${context.rounds} rounds after one to warm up`);
    const { lines } = await runHost(benchHost, ['mac-load', folder.dir, String(context.rounds), pageTiming], display, {
      onLine: (line) => {
        if (line.kind !== 'mac-load') return;
        context.progress(`mac-road: round ${line.round}${line.warmup ? ' (warm-up)' : ''}: ${line.page.total.toFixed(0)} ms in all, host ${line.host.dispatch_ms.toFixed(0)} ms, page ${line.page.page.toFixed(0)} ms`);
      },
    });
    const rounds = lines.filter((line) => line.kind === 'mac-load' && !line.warmup);
    if (rounds.length !== context.rounds) throw new Error('the bench host reported too few rounds');
    const first = rounds[0];
    if (first.collect.logs !== folder.logs || rounds.some((round) => round.page.dates !== first.page.dates)) {
      throw new Error(`the host read ${first.collect.logs} of ${folder.logs} logs, or the loads differ`);
    }
    /** @param {(round: Record<string, any>) => number} pick */
    const samples = (pick) => rounds.map(pick);
    const total = samples((round) => round.page.total);
    const host = samples((round) => round.host.dispatch_ms);
    const page = samples((round) => round.page.page);
    const transfer = samples((round) => round.page.total - round.host.dispatch_ms - round.page.page);
    // What the load adds to the host process at its peak: its peak resident
    // size during the load over its resident size just before it.
    const peakGrowth = samples((round) => round.host.resident_peak - round.host.resident_before);
    return [{
      title: `Mac load through the real bridge, ${folder.logs} logs of ${(folder.bytes / folder.logs / MB).toFixed(1)} MB (${(folder.bytes / MB).toFixed(0)} MB), button press to both charts painted (WebKitGTK, Xvfb)`,
      figures: [
        { kind: 'time', label: 'whole road', samples: total, bytes: folder.bytes, target: { atMost: 3000 } },
        { kind: 'time', label: 'host read: listing, reading, building the reply', samples: host },
        { kind: 'time', label: '  of which collecting the texts (timed alone)', samples: samples((round) => round.collect.collect_ms) },
        { kind: 'time', label: 'bridge transfer: envelope to decoded reply', samples: transfer },
        { kind: 'time', label: '  of which envelope and script value in the host', samples: samples((round) => round.host.send_ms) },
        { kind: 'time', label: '  of which JSON.parse of the reply in the page', samples: samples((round) => round.page.decode) },
        { kind: 'time', label: 'page work: parse, history, both charts painted', samples: page },
        { kind: 'value', label: 'host memory: peak resident size during the load over the size before it', samples: peakGrowth.map((bytes) => bytes / MB), unit: 'MB' },
        { kind: 'ratio', label: 'host memory peak growth vs the texts read', samples: peakGrowth.map((bytes) => bytes / folder.bytes), reads: 'of', target: { atMost: 2 } },
      ],
      notes: [
        `reply payload ${(first.host.payload_bytes / MB).toFixed(1)} MB of JSON, ${(first.page.characters / MB).toFixed(1)} M characters with its envelope in the page`,
        `host resident size before the first counted load ${(first.host.resident_before / MB).toFixed(0)} MB, peak ${(first.host.resident_peak / MB).toFixed(0)} MB`,
        `the page showed ${first.page.dates} dates, status "${first.page.status}"`,
        `folder: ${folder.dir}${folder.generated ? ' (written now)' : ''}`,
        `${engineText()}; load average when this began: ${load}`,
      ],
    }];
  } finally {
    await display.close();
  }
}

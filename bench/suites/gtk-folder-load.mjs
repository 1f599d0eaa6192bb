// The same folder load in the real app: the bench host runs the GTK shell,
// page and bridge under Xvfb, its folder chooser answers the iPhone set's
// folder, and the page is timed by the same script as in Chromium, from the
// change event to both charts painted. Reading the same files' texts in the
// page is timed beside it, as in Chromium, for scale.

import { benchHost, buildHosts, engineText, pageTiming, runHost, startDisplay } from '../host/hosts.mjs';
import { loadText, ratios } from '../report.mjs';

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<string | null>}
 */
export function unavailable(context) {
  return buildHosts(context.progress);
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context) {
  const set = context.corpus.sets.iphone;
  const display = await startDisplay();
  const load = loadText();
  try {
    context.progress(`gtk-folder: the bench host on display ${display.name}, ${context.rounds} rounds after one to warm up`);
    const { lines } = await runHost(benchHost, ['folder-load', set.dir, String(context.rounds), pageTiming], display, {
      onLine: (line) => {
        if (line.kind === 'folder-load' || line.kind === 'read-only') {
          context.progress(`gtk-folder: round ${line.round}${line.warmup ? ' (warm-up)' : ''}: ${line.kind} ${line.result.ms.toFixed(0)} ms`);
        }
      },
    });
    const counted = lines.filter((line) => !line.warmup);
    const loads = counted.filter((line) => line.kind === 'folder-load').map((line) => line.result);
    const reads = counted.filter((line) => line.kind === 'read-only').map((line) => line.result);
    if (loads.length !== context.rounds || reads.length !== context.rounds) throw new Error('the bench host reported too few rounds');
    const first = loads[0];
    if (loads.some((load) => load.dates !== first.dates) || reads.some((read) => read.files !== set.files.length)) {
      throw new Error('the loads in WebKitGTK differ from one another or took the wrong files');
    }
    const loadTimes = loads.map((load) => load.ms);
    const readTimes = reads.map((read) => read.ms);
    return [{
      title: `Folder load of the iPhone set (${set.files.length} logs, ${(set.bytes / (1024 * 1024)).toFixed(0)} MB) in the real app, change event to both charts painted (WebKitGTK, Xvfb)`,
      figures: [
        { kind: 'time', label: 'folder load', samples: loadTimes, bytes: set.bytes },
        { kind: 'time', label: 'reading the same files only', samples: readTimes, bytes: set.bytes },
        { kind: 'ratio', label: 'load vs reading only', samples: ratios(loadTimes, readTimes), reads: 'slower' },
      ],
      notes: [
        `the page took ${reads[0].files} of ${first.offered} files the folder chooser offered, showed ${first.dates} dates, status "${first.status}"`,
        'reported without a target; the folder chooser answers at once, so no dialog time is counted',
        `${engineText()}; load average when this began: ${load}`,
      ],
    }];
  } finally {
    await display.close();
  }
}

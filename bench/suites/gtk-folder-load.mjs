// The same folder load in the real app: the bench host runs the GTK shell,
// page and bridge under Xvfb, its folder chooser answers the iPhone set's
// folder, and the page is timed by the same script as in Chromium, from the
// change event to both charts painted. Reading the same files' texts in the
// page is timed beside it, as in Chromium, for scale, and so is the floor:
// Node reading and decoding the same files, while the app waits. The user's
// whole wait runs from the chooser's answer (the host's wall clock) to both
// charts painted (the page's), and so holds the host's listing of the folder
// and the engine's handing of its files to the page.

import { benchHost, buildHosts, engineText, pageTiming, runHost, startDisplay } from '../host/hosts.mjs';
import { loadText, ratios } from '../report.mjs';
import { floorFigures, readFloor } from './read-floor.mjs';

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
    const paths = set.files.map((file) => file.path);
    /** @type {import('./read-floor.mjs').Floor[]} */
    const floors = [];
    const { lines } = await runHost(benchHost, ['folder-load', set.dir, String(context.rounds), pageTiming], display, {
      onLine: (line) => {
        if (line.kind === 'folder-load' || line.kind === 'read-only') {
          context.progress(`gtk-folder: round ${line.round}${line.warmup ? ' (warm-up)' : ''}: ${line.kind} ${line.result.ms.toFixed(0)} ms`);
        }
      },
      onPause: async (line) => {
        if (line.round === 0) return;
        const floor = await readFloor(paths, line.round);
        floors.push(floor);
        context.progress(`gtk-folder: round ${line.round}: floor ${floor.sequentialMs.toFixed(0)} ms one by one, ${floor.parallelMs.toFixed(0)} ms in parallel`);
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
    if (floors.length !== context.rounds) throw new Error('the floor was measured in too few rounds');
    const loadTimes = loads.map((load) => load.ms);
    const readTimes = reads.map((read) => read.ms);
    const floorTimes = floors.map((floor) => floor.ms);
    const loadLines = counted.filter((line) => line.kind === 'folder-load');
    const waits = loadLines.map((line) => line.result.paintedEpochMs - line.answered_epoch_ms);
    const handovers = loadLines.map((line) => line.result.changeEpochMs - line.answered_epoch_ms);
    return [{
      title: `Folder load of the iPhone set (${set.files.length} logs, ${(set.bytes / (1024 * 1024)).toFixed(0)} MB) in the real app, change event to both charts painted (WebKitGTK, Xvfb)`,
      figures: [
        { kind: 'time', label: 'folder load', samples: loadTimes, bytes: set.bytes },
        { kind: 'time', label: 'reading the same files only', samples: readTimes, bytes: set.bytes },
        { kind: 'ratio', label: 'load vs reading only', samples: ratios(loadTimes, readTimes), reads: 'slower' },
        ...floorFigures(floors, set.bytes),
        { kind: 'ratio', label: 'load vs the floor (the faster of the two)', samples: ratios(loadTimes, floorTimes), reads: 'slower', target: { atMost: 1.5 } },
        { kind: 'time', label: "the user's whole wait: the chooser's answer to both charts painted", samples: waits, bytes: set.bytes },
        { kind: 'time', label: '— of which the answer to the change event (listing, handing the files over)', samples: handovers },
        { kind: 'ratio', label: 'whole wait vs the floor', samples: ratios(waits, floorTimes), reads: 'slower' },
      ],
      notes: [
        `the page took ${reads[0].files} of ${first.offered} files the folder chooser offered, showed ${first.dates} dates, status "${first.status}"`,
        'the folder chooser answers at once, so no time in the dialog is counted; the whole wait is timed across the host and the page on the wall clock',
        'floor: Node reading the same files from the page cache as UTF-8 text, while the app waits between rounds',
        `${engineText()}; load average when this began: ${load}`,
      ],
    }];
  } finally {
    await display.close();
  }
}

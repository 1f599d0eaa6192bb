// Start-up under Xvfb: from starting the process to the page's first module
// running, against the least a GTK 4 + WebKitGTK program can do to show a page.
//
// - The app: the bench host's start-up mode runs the product's own start-up
//   (hooks, menu, window, asset scheme, bridge, page, stylesheet and modules)
//   and notes when the entry module's first command reaches the dispatcher.
// - The bare window: one window of the same size with a web view, a custom
//   scheme serving a one-line page from memory and a script-message handler;
//   it notes when the page's message arrives.
//
// Both print the monotonic clock, which is the clock Node's hrtime reads, so
// the time is taken from just before the process is spawned. The two are
// started one after the other, in turns, each on the same display and bus,
// and every pair gives one ratio.

import { bareWindow, benchHost, buildHosts, engineText, runHost, startDisplay } from '../host/hosts.mjs';
import { loadText, median, ratios } from '../report.mjs';

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<string | null>}
 */
export function unavailable(context) {
  return buildHosts(context.progress);
}

/**
 * Starts a program and gives the milliseconds from the spawn to its note.
 * @param {string} program
 * @param {string[]} args
 * @param {import('../host/hosts.mjs').Display} display
 * @returns {Promise<number>}
 */
async function startOnce(program, args, display) {
  // The last start's web and network processes end just after it: let them go.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const { lines, spawned } = await runHost(program, args, display, { timeoutMs: 60_000 });
  const note = lines.find((line) => line.kind === 'startup');
  if (!note) throw new Error(`${program} quit without noting its start`);
  return Number(BigInt(note.monotonic_ns) - spawned) / 1e6;
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context) {
  // Starts are short and, on a shared machine, vary far more than loads:
  // many more of them.
  const pairs = context.smoke ? 3 : Math.max(10, context.rounds * 4);
  const display = await startDisplay();
  const load = loadText();
  try {
    // One pair first, uncounted: it loads the libraries into the file cache
    // and starts the accessibility bus that both then share.
    await startOnce(benchHost, ['startup'], display);
    await startOnce(bareWindow, [], display);
    /** @type {number[]} */
    const app = [];
    /** @type {number[]} */
    const bare = [];
    for (let pair = 0; pair < pairs; pair += 1) {
      if (pair % 2 === 0) {
        app.push(await startOnce(benchHost, ['startup'], display));
        bare.push(await startOnce(bareWindow, [], display));
      } else {
        bare.push(await startOnce(bareWindow, [], display));
        app.push(await startOnce(benchHost, ['startup'], display));
      }
      context.progress(`startup: pair ${pair + 1}/${pairs}: app ${app[pair].toFixed(0)} ms, bare ${bare[pair].toFixed(0)} ms`);
    }
    return [{
      title: 'Start-up to the first module running, from the process start (WebKitGTK, Xvfb)',
      figures: [
        { kind: 'time', label: 'the app, to its first command at the dispatcher', samples: app, samplesAre: 'starts' },
        { kind: 'time', label: 'a bare GTK 4 + WebKitGTK window, to its page\'s message', samples: bare, samplesAre: 'starts' },
        { kind: 'ratio', label: 'app vs bare window', samples: ratios(app, bare), reads: 'of', target: { atMost: 1.25 }, samplesAre: 'pairs' },
      ],
      notes: [
        `${pairs} pairs after one uncounted pair, started one after the other in turns on one Xvfb display and session bus`,
        `ratio of the two medians: ${(median(app) / median(bare)).toFixed(2)}×`,
        `${engineText()}; load average when this began: ${load}`,
      ],
    }];
  } finally {
    await display.close();
  }
}

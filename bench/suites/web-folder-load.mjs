// The folder load of the year of iPhone logs in the web edition (the one file
// scripts/web writes), opened from disk in Chromium and in Firefox the way
// the web edition's tests open it (tests/web/engines.js): in Chromium the
// folder goes to the file chooser "Open folder" opens; in Firefox it is
// chosen in GTK's folder dialog with real input and confirmed in Firefox's
// upload prompt, on an Xvfb display of the suite's own. Timed in the page by
// the same script as the desktop rows (bench/host/page-timing.js), from the
// input's change event to both charts painted, against reading the same
// files' texts one after another in the same page, in turns.

import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { pageTiming, startDisplay } from '../host/hosts.mjs';
import { loadText, ratios } from '../report.mjs';

/** @typedef {'chromium' | 'firefox'} Engine */

/**
 * Why the web edition cannot be timed in `engine` here, or null.
 * @param {Engine} engine
 * @returns {Promise<string | null>}
 */
export async function unavailable(engine) {
  const { unavailable: missing } = await import('../../tests/web/engines.js');
  if (engine === 'firefox') {
    for (const tool of ['Xvfb', 'dbus-daemon']) {
      if (!['/usr/bin', '/bin'].some((folder) => existsSync(path.join(folder, tool)))) return `${tool} is not installed (run scripts/setup)`;
    }
    // The suite brings its own display; the rest is what the tests need.
    const display = process.env.DISPLAY;
    process.env.DISPLAY = display ?? ':0';
    try {
      return await missing(engine);
    } finally {
      if (display === undefined) delete process.env.DISPLAY;
      else process.env.DISPLAY = display;
    }
  }
  return missing(engine);
}

/**
 * The reference in the page: only reading the texts of the files of the
 * last choice that the page's own name test keeps, one after another, as
 * the desktop rows' reference does.
 * @param {import('../../tests/web/engines.js').WebSession} session
 * @param {string} nameTest  the page's isFolderLogFile, as source text
 * @returns {Promise<{ ms: number, files: number, characters: number }>}
 */
function readOnly(session, nameTest) {
  return session.run(`const keep = ${nameTest};
    const files = window.__benchChosen.filter(keep);
    const started = performance.now();
    let characters = 0;
    for (const file of files) characters += (await file.text()).length;
    return { ms: performance.now() - started, files: files.length, characters };`);
}

/**
 * One folder load, timed in the page.
 * @param {import('../../tests/web/engines.js').WebSession} session
 * @param {string} dir
 * @returns {Promise<{ ms: number, offered: number, dates: number, status: string | null, device: string | null }>}
 */
async function loadFolder(session, dir) {
  // The page lets go of the input's files after a load; the reference
  // reads the ones this choice offered, as the timing script does.
  await session.run(`window.__benchLoad = window.__quorvaneBench.folderLoad();
    window.addEventListener('change', (event) => { window.__benchChosen = Array.from(event.target.files ?? []); }, { capture: true, once: true });
    return true;`);
  await session.chooseFolder(dir);
  return session.run('return await window.__benchLoad;');
}

/**
 * Times the web edition's folder load in one engine.
 * @param {import('../run.mjs').BenchContext} context
 * @param {Engine} engine
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context, engine) {
  const set = context.corpus.sets.iphone;
  const key = `web-${engine}`;
  const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-bench-web-'));
  const display = engine === 'firefox' ? await startDisplay() : null;
  /** @type {Record<string, string | undefined>} */
  const saved = {};
  if (display) {
    for (const [name, value] of Object.entries(display.env)) {
      saved[name] = process.env[name];
      process.env[name] = value;
    }
  }
  try {
    const { writeWebEdition } = await import('../../scripts/web.mjs');
    const { open } = await import('../../tests/web/engines.js');
    const { isFolderLogFile } = await import('../../frontend/main.js');
    const file = path.join(scratch, 'quorvane.html');
    const built = writeWebEdition(file);
    const load = loadText();
    const session = await open(engine, { url: pathToFileURL(file).href, profile: path.join(scratch, 'profile') });
    try {
      // The timing script is the desktop rows'; it is handed to the page as
      // the tests' scripts are, which the page's policy does not govern.
      await session.run(`${readFileSync(pageTiming, 'utf8')}\nreturn true;`);
      context.progress(`${key}: warming up`);
      const first = await loadFolder(session, set.dir);
      const firstRead = await readOnly(session, isFolderLogFile.toString());
      /** @type {number[]} */
      const loads = [];
      /** @type {number[]} */
      const reads = [];
      for (let round = 0; round < context.rounds; round += 1) {
        const readFirst = round % 2 === 1;
        let read = readFirst ? await readOnly(session, isFolderLogFile.toString()) : null;
        const loaded = await loadFolder(session, set.dir);
        if (!readFirst) read = await readOnly(session, isFolderLogFile.toString());
        const done = /** @type {{ ms: number, files: number }} */ (read);
        if (loaded.dates !== first.dates || done.files !== set.files.length) {
          throw new Error(`the loads differ: ${loaded.dates} dates against ${first.dates}, ${done.files} files read of ${set.files.length}`);
        }
        loads.push(loaded.ms);
        reads.push(done.ms);
        context.progress(`${key}: round ${round + 1}/${context.rounds}: load ${loaded.ms.toFixed(0)} ms, read only ${done.ms.toFixed(0)} ms`);
      }
      const name = engine === 'chromium' ? 'Chromium, headless' : 'Firefox, on Xvfb';
      return [{
        title: `Folder load of the iPhone set (${set.files.length} logs, ${(set.bytes / (1024 * 1024)).toFixed(0)} MB) in the web edition opened from disk, change event to both charts painted (${name})`,
        figures: [
          { kind: 'time', label: 'folder load', samples: loads, bytes: set.bytes },
          { kind: 'time', label: 'reading the same files only', samples: reads, bytes: set.bytes },
          { kind: 'ratio', label: 'load vs reading only', samples: ratios(loads, reads), reads: 'slower', target: { atMost: 1.5 } },
        ],
        notes: [
          `the page took ${firstRead.files} of ${first.offered} files offered, showed ${first.dates} dates, status "${first.status}"`,
          `the web edition: ${Buffer.byteLength(built.html).toLocaleString('en-US')} bytes, one file; no dialog or prompt time is counted`,
          `${session.name} ${session.version}; load average when this began: ${load}`,
        ],
      }];
    } finally {
      await session.close();
    }
  } finally {
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    await display?.close();
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// What the real-engine scenarios do with the real app, the way a user does
// it: the native folder dialog, loads, clicks on the charts, scrolling, and
// waiting for the page to paint. Shared by run.js's own table and by every
// scenario file under scenarios/.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from './app.js';
import { READING_FOLDER, SAMPLES, chartPaintingInPage, dashboardState } from '../browser/fixtures/controller-page.js';
import { folderTexts } from './parity.js';

/** @typedef {import('./app.js').RealApp} RealApp */
export const began = Date.now();
/** With QUORVANE_REAL_TRACE set, says what the scenario is doing, and when. */
export const trace = (/** @type {string} */ what) => {
  if (process.env.QUORVANE_REAL_TRACE) process.stderr.write(`${((Date.now() - began) / 1000).toFixed(1)} s: ${what}\n`);
};

export const DIALOG_TITLE = '^Open folder$';
export const dialogOpen = () => spawnSync('xdotool', ['search', '--onlyvisible', '--name', DIALOG_TITLE]).status === 0;

/**
 * What the page readers below need of an engine: the real app or the web
 * edition in any engine.
 * @typedef {{ evaluate: RealApp['evaluate'] }} PageEngine
 */

/**
 * Records every status line the user is shown from now on, in the page.
 * @param {PageEngine} app
 */
export const recordStatuses = (app) => app.evaluate(() => {
  const page = /** @type {any} */ (window);
  if (page.__statuses) {
    page.__statuses.length = 0;
    return;
  }
  const status = /** @type {HTMLElement} */ (document.getElementById('status'));
  const seen = /** @type {string[]} */ ([]);
  page.__statuses = seen;
  new MutationObserver(() => seen.push(status.hidden ? '' : status.textContent ?? ''))
    .observe(status, { childList: true, characterData: true, subtree: true, attributes: true });
});

/** @param {PageEngine} app */
export const statuses = (app) => app.evaluate(() => /** @type {string[]} */ (/** @type {any} */ (window).__statuses));

/**
 * Presses "Open folder" and waits for the native dialog.
 * @param {RealApp} app
 */
export async function openDialog(app) {
  await app.click('#open-folder');
  await until(dialogOpen, 'the folder dialog');
  // The dialog takes the keyboard once it is mapped and focused.
  await sleep(300);
}

/** Where the dialog is shown the folders it is to choose; see chooseInDialog. */
let choices = '';
let choiceCount = 0;

/**
 * A path to `folder` that the folder dialog's location field cannot complete:
 * a link to it in a folder of the test's own, beside an empty folder whose
 * name begins with the link's.
 * @param {string} folder
 */
function uncompletablePath(folder) {
  if (!choices) {
    choices = mkdtempSync(path.join(tmpdir(), 'quorvane-choices-'));
    // An app run as an unprivileged user goes through here too.
    chmodSync(choices, 0o755);
    process.on('exit', () => rmSync(choices, { recursive: true, force: true }));
  }
  choiceCount += 1;
  const parent = path.join(choices, String(choiceCount));
  mkdirSync(parent, { mode: 0o755 });
  chmodSync(parent, 0o755);
  mkdirSync(path.join(parent, 'chosen-not'), { mode: 0o755 });
  symlinkSync(path.resolve(folder), path.join(parent, 'chosen'));
  return path.join(parent, 'chosen');
}

/**
 * Chooses `folder` in the native dialog the way a user types it: the
 * location field, the path, Enter.
 *
 * The location field completes what is typed inline, and Enter takes the
 * completion too: after "…/name/" GTK 4.18 adds the common start of the
 * names in that folder (files as well as folders; GTK 4.8 offers only
 * folders), after "…/name" it adds "/" and goes on into the folder. So the
 * path typed is one that the folder's full listing gives nothing to add to:
 * a link to the folder named "chosen", beside a folder "chosen-not", with no
 * closing slash. A completion made from a listing still partly read (the
 * field lists a folder in steps, and completes after each key) can still add
 * "/"; it is taken away again, as a user would, before Enter.
 * @param {RealApp} app
 * @param {string} folder
 */
export async function chooseInDialog(app, folder) {
  trace(`choose ${folder}`);
  await openDialog(app);
  trace('dialog open');
  await answerDialog(app, folder);
}

/**
 * Chooses `folder` in the folder dialog that is open, as chooseInDialog does.
 * @param {RealApp} app
 * @param {string} folder
 */
export async function answerDialog(app, folder) {
  const typed = uncompletablePath(folder);
  app.key('ctrl+l');
  await sleep(150);
  app.type(typed);
  // Every key has reached the field (its completion runs right after each
  // key, before anything else the dialog does).
  const shown = await until(async () => {
    const field = await app.typedText();
    return field && field.text.startsWith(typed) ? field : null;
  }, `${typed} in the location field`);
  // The listing may go on arriving after a completion was taken away, and
  // complete again: take each one away until the field has held the path
  // alone for a moment.
  let text = shown.text;
  let alone = 0;
  await until(async () => {
    if (text === typed) {
      alone += 1;
    } else if (text.startsWith(typed)) {
      alone = 0;
      trace(`completed to ${text}`);
      app.key('End');
      app.key(...Array(text.length - typed.length).fill('BackSpace'));
    } else {
      alone = 0;
    }
    if (alone >= 2) return true;
    await sleep(150);
    text = (await app.typedText())?.text ?? '';
    return false;
  }, `${typed} alone in the location field`);
  trace('typed');
  app.key('Return');
  await until(() => !dialogOpen(), 'the dialog to close');
  trace('dialog closed');
}

/**
 * Chooses a folder and waits for its load to end.
 * @param {RealApp} app
 * @param {string} folder
 */
export async function loadFolder(app, folder) {
  await recordStatuses(app);
  await chooseInDialog(app, folder);
  // A load shows "Reading logs…" first and enables "Clear history" at its end.
  await until(async () => (await statuses(app)).includes(READING_FOLDER)
    && await app.evaluate(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled), 'the load to end');
  await painted(app);
}

/**
 * Waits until both shown canvases carry a bitmap of their laid-out size with
 * something painted on it.
 * @param {PageEngine} app
 */
export const painted = (app) => until(() => app.evaluate(() => Array.from(document.querySelectorAll('canvas')).every((canvas) => {
  if (canvas.closest('[hidden]') !== null) return true;
  const { width } = canvas.getBoundingClientRect();
  if (canvas.width !== Math.round(width * devicePixelRatio) || canvas.width === 0) return false;
  const pixels = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(0, 0, canvas.width, canvas.height).data;
  let inked = 0;
  for (let at = 3; at < pixels.length; at += 4) if (pixels[at] !== 0) inked += 1;
  return inked > 1000;
})), 'both charts painted');

/**
 * Writes a folder of files (a name with "/" lands in a sub-folder) under a
 * scratch root that every user may enter.
 * @param {string} root
 * @param {string} name
 * @param {Record<string, string | Buffer>} files
 */
export function makeFolder(root, name, files) {
  const folder = path.join(root, name);
  mkdirSync(folder, { recursive: true });
  for (const [relative, content] of Object.entries(files)) {
    const file = path.join(folder, relative);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, content);
  }
  return folder;
}

/** @param {RealApp} app */
export const scrollY = (app) => app.evaluate(() => window.scrollY);

/**
 * Where the page is scrolled to its end, and the largest offset it can have.
 * @param {RealApp} app
 */
export async function scrollToEnd(app) {
  // The End key scrolls the document, as a user would.
  app.key('End');
  return until(() => app.evaluate(() => {
    const end = document.documentElement.scrollHeight - innerHeight;
    return end > 0 && Math.abs(window.scrollY - end) < 1 ? end : null;
  }), 'the end of the page');
}

/**
 * Clicks a chart at one date and checks that the date is picked and the view
 * did not move; keeps screenshots of before and after when asked.
 * @param {RealApp} app
 * @param {{ canvasId: 'line-chart' | 'capacity-chart', texts: string[], index: number, viewIndex?: number, shots?: string }} click
 */
export async function clickDate(app, { canvasId, texts, index, viewIndex = 0, shots }) {
  const painting = await app.evaluate(chartPaintingInPage,
    { texts, days: null, viewIndex, canvasIds: [canvasId], picked: false, scroll: false });
  const box = painting.charts[canvasId];
  const height = await app.evaluate(() => innerHeight);
  assert.ok(box.top > -1 && box.top + box.height < height + 1, `${canvasId} at ${box.top}..${box.top + box.height} is in view`);
  const before = await scrollY(app);
  const pageHeight = () => app.evaluate(() => document.documentElement.scrollHeight);
  const heightBefore = await pageHeight();
  if (shots) await app.snapshot(`${shots}-before.png`);
  await app.pointAt(box.left + box.positions[index], box.top + box.height / 2);
  await until(() => app.evaluate((wanted) => /** @type {HTMLSelectElement} */ (document.getElementById('chart-date')).selectedIndex === wanted, index),
    `date ${index} picked on ${canvasId}`);
  await painted(app);
  if (shots) await app.snapshot(`${shots}-after.png`);
  // The clicked chart stays where it was; so does the view, unless the lists
  // above the chart changed length with the date.
  const top = await app.evaluate((id) => document.getElementById(id)?.getBoundingClientRect().top, canvasId);
  assert.ok(Math.abs((top ?? NaN) - box.top) <= 3, `a click on ${canvasId} at date ${index} moved it from ${box.top} to ${top}`);
  const after = await scrollY(app);
  if ((await pageHeight()) === heightBefore) {
    assert.ok(Math.abs(after - before) <= 3, `a click on ${canvasId} at date ${index} moved the view from ${before} to ${after}`);
  }
}

/** Where screenshots go, if anywhere. */
export const shotsDir = process.env.QUORVANE_SCREENSHOTS || null;

/**
 * Clicks on both charts and the metric buttons with the page scrolled to its
 * end (or with each chart just scrolled into view from the top).
 * @param {RealApp} app
 * @param {{ atEnd: boolean, name: string }} options
 */
export async function chartClicks(app, { atEnd, name }) {
  await loadFolder(app, SAMPLES.iphone);
  const texts = folderTexts(SAMPLES.iphone);
  /** @param {string} what */
  const shots = (what) => (shotsDir ? path.join(shotsDir, `${name}-${what}`) : undefined);
  for (const [canvasId, index] of /** @type {const} */ ([['capacity-chart', 4], ['line-chart', 9], ['capacity-chart', 17]])) {
    if (atEnd) await scrollToEnd(app);
    else await app.evaluate((id) => { scrollTo(0, 0); document.getElementById(id)?.scrollIntoView({ block: 'nearest' }); }, canvasId);
    await clickDate(app, { canvasId, texts, index, shots: shots(`${canvasId}-${index}`) });
  }
  // The metric buttons sit above the trend chart: near the end of the page,
  // with the buttons at the top of the window.
  /** @type {Array<[string, string[][]]>} */
  const presses = [['Cycles', [['Health', 'false'], ['Cycles', 'true']]], ['Health', [['Health', 'true'], ['Cycles', 'false']]]];
  for (const [title, pressed] of presses) {
    if (atEnd) await app.evaluate(() => document.getElementById('metrics')?.scrollIntoView({ block: 'start' }));
    else await app.evaluate(() => { scrollTo(0, 0); document.getElementById('metrics')?.scrollIntoView({ block: 'nearest' }); });
    const before = await scrollY(app);
    const selected = (await app.evaluate(dashboardState)).selected;
    if (shots(title)) await app.snapshot(`${shots(title)}-before.png`);
    await app.click(`#metrics > button:nth-child(${title === 'Cycles' ? 2 : 1})`);
    await until(async () => JSON.stringify((await app.evaluate(dashboardState)).tabs) === JSON.stringify(pressed), `${title} pressed`);
    await painted(app);
    if (shots(title)) await app.snapshot(`${shots(title)}-after.png`);
    const after = await scrollY(app);
    assert.ok(Math.abs(after - before) <= 3, `pressing ${title} moved the view from ${before} to ${after}`);
    assert.equal((await app.evaluate(dashboardState)).selected, selected, `${title} keeps the picked date`);
  }
  // The click really was near the end: the old fault moved the view there.
  if (atEnd) assert.ok((await scrollY(app)) > 400, 'the buttons were pressed near the end of the page');
}


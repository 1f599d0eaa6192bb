// The File menu's entries that act on the page, driven with real input: Ctrl+O
// opens the folder dialog as the "Open folder" button does (and does nothing
// while the button is disabled), "Export History as CSV…" chosen in the menu
// bar with the keyboard saves the history through the save dialog and asks
// before replacing a file, and Ctrl+P opens the print dialog, which a
// cancel closes with the page painted for the screen again.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from '../app.js';
import { READING_FOLDER, SAMPLES, dashboardState } from '../../browser/fixtures/controller-page.js';
import { SAMPLE_DASHBOARDS } from '../../browser/fixtures/dashboard-expectations.js';
import { answerDialog, dialogOpen, makeFolder, painted, recordStatuses, statuses, trace } from '../driving.js';

/** @param {string} name a window title, as a pattern */
const windowShown = (name) => spawnSync('xdotool', ['search', '--onlyvisible', '--name', name]).status === 0;

/** @typedef {import('../app.js').RealApp} RealApp */

/**
 * Chooses "Export History as CSV…" in the menu bar with the keyboard: F10
 * opens the first menu, Right moves to File, Down to the entry.
 * @param {RealApp} app
 */
async function chooseExport(app) {
  app.key('F10');
  await sleep(300);
  app.key('Right');
  await sleep(300);
  // File: Open Folder… (selected as the menu opens from the keyboard),
  // Export History as CSV…, Print…
  app.key('Down');
  await sleep(200);
  app.key('Return');
  await until(() => windowShown('^Export History as CSV$'), 'the save dialog');
  await sleep(300);
}

/**
 * Types where to save in the save dialog's name field and presses Enter.
 * @param {RealApp} app
 * @param {string} file
 */
async function saveAs(app, file) {
  app.key('ctrl+a');
  await sleep(100);
  app.type(file);
  await sleep(150);
  app.key('Return');
}

export default {
  /** @param {RealApp} app @param {string} scratch */
  run: async (app, scratch) => {
    // Ctrl+O does what "Open folder" does.
    await recordStatuses(app);
    app.key('ctrl+o');
    await until(dialogOpen, 'the folder dialog after Ctrl+O');
    await sleep(300);
    await answerDialog(app, SAMPLES.iphone);
    await until(async () => (await statuses(app)).includes(READING_FOLDER)
      && await app.evaluate(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled), 'the load to end');
    await painted(app);
    SAMPLE_DASHBOARDS.iphone(await app.evaluate(dashboardState));
    trace('loaded with Ctrl+O');

    // While "Open folder" is disabled (the help view is open), Ctrl+O does nothing.
    await app.click('#open-help');
    await until(() => app.evaluate(() => (/** @type {HTMLButtonElement} */ (document.getElementById('open-folder'))).disabled), 'Open folder disabled');
    app.key('ctrl+o');
    await sleep(1500);
    assert.equal(dialogOpen(), false, 'Ctrl+O opened the folder dialog while "Open folder" was disabled');
    await app.click('#open-help');
    await until(() => app.evaluate(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('open-folder'))).disabled), 'Open folder enabled');
    await painted(app);

    // Export through the menu bar and the save dialog; a second save to the
    // same file asks first.
    const records = makeFolder(scratch, 'records', {});
    const file = path.join(records, 'history.csv');
    await chooseExport(app);
    await saveAs(app, file);
    await until(() => existsSync(file), 'the saved history');
    const saved = readFileSync(file, 'utf8');
    assert.match(saved, /^Log date,Battery health \(Reported\) \(%\),/);
    assert.equal(saved.split('\r\n').length, 23, 'a header, 21 dates and the final line end');
    assert.deepEqual(readdirSync(records), ['history.csv']);
    // The save is not recorded among the desktop's recently used files. GTK
    // writes that list a moment after a change.
    await sleep(1500);
    const recent = path.join(process.env.XDG_DATA_HOME ?? path.join(process.env.HOME ?? '', '.local/share'), 'recently-used.xbel');
    assert.ok(!existsSync(recent) || !readFileSync(recent, 'utf8').includes('history.csv'), 'the save was recorded as a recent file');
    trace('saved');

    await chooseExport(app);
    await saveAs(app, file);
    await until(() => windowShown('^Replace File$'), 'the question before replacing');
    assert.deepEqual(readdirSync(records), ['history.csv']);
    app.key('Escape');
    await until(() => !windowShown('^Replace File$'), 'the question to close');
    assert.ok(windowShown('^Export History as CSV$'), 'the save dialog stays after a "no"');
    app.key('Escape');
    await until(() => !windowShown('^Export History as CSV$'), 'the save dialog to close');
    trace('replace declined');

    // Ctrl+P opens GTK's print dialog; cancelling it brings the screen back.
    app.key('ctrl+p');
    await until(() => windowShown('^Print$'), 'the print dialog after Ctrl+P');
    assert.equal(await app.evaluate(() => document.documentElement.classList.contains('printing')), true);
    app.key('Escape');
    await until(() => !windowShown('^Print$'), 'the print dialog to close');
    await until(() => app.evaluate(() => !document.documentElement.classList.contains('printing')), 'the page back on screen');
    await painted(app);
  },
};

// Where the native folder dialog opens, driven with real keys: in the home
// folder at first; in the folder chosen last once one was chosen, so that
// Open alone reads it again; still there after a cancelled dialog; in the
// home folder again after a restart, since nothing of the choice is kept,
// and when the folder chosen last has gone.

import assert from 'node:assert/strict';
import { realpathSync, rmSync, writeFileSync } from 'node:fs';
import { userInfo } from 'node:os';
import path from 'node:path';
import { startApp, until } from '../app.js';
import { dialogOpen, loadFolder, makeFolder, openDialog, painted, recordStatuses, statuses } from '../driving.js';
import { READING_FOLDER, dashboardState, dayLog } from '../../browser/fixtures/controller-page.js';

/** @typedef {import('../app.js').RealApp} RealApp */

/**
 * @param {number} day
 * @param {number} health
 */
const log = (day, health) => dayLog({ date: `2026-02-0${day} 08:00:00.00 +0000`, health, raw: 3300, cycles: 100 + day });

/**
 * Presses Enter in the open dialog, which answers with the folder it shows,
 * and waits for that folder's load to end.
 * @param {RealApp} app
 */
async function openRightAway(app) {
  await recordStatuses(app);
  app.key('Return');
  await until(() => !dialogOpen(), 'the dialog to close');
  await until(async () => (await statuses(app)).includes(READING_FOLDER)
    && await app.evaluate(() => !(/** @type {HTMLButtonElement} */ (document.getElementById('clear'))).disabled), 'the load to end');
  await painted(app);
  return (await app.evaluate(dashboardState)).options.map(([text]) => text);
}

/**
 * The folder a path shown by the dialog leads to: the dialog is typed a link
 * to the folder (see chooseInDialog) and shows the path as typed.
 * @param {string | null} shown
 */
const real = (shown) => (shown ? realpathSync(shown) : shown);

/**
 * Opens the dialog, says which folder it shows, and cancels it.
 * @param {RealApp} app
 */
async function shownThenCancel(app) {
  await openDialog(app);
  const folder = await app.folderDialog();
  app.key('Escape');
  await until(() => !dialogOpen(), 'the dialog to close');
  return folder;
}

export default {
  /**
   * @param {RealApp} app
   * @param {string} scratch
   */
  run: async (app, scratch) => {
    const home = process.env.HOME ?? '';
    // The scenario writes into the home folder, which must be its own.
    assert.ok(home !== '' && path.resolve(home) !== path.resolve(userInfo().homedir), 'a home folder of its own (run_under_display)');
    writeFileSync(path.join(home, 'Analytics-2026-02-01.ips'), log(1, 99));
    const chosen = makeFolder(scratch, 'phone', { 'Analytics-2026-02-02.ips': log(2, 98), 'Analytics-2026-02-03.ips': log(3, 97) });

    // At first the dialog shows the home folder, and Open reads it.
    await openDialog(app);
    assert.equal(await app.folderDialog(), home);
    assert.deepEqual(await openRightAway(app), ['2026-02-01 08:00:00.00 +0000']);

    // Once a folder was chosen, the dialog opens in it.
    await loadFolder(app, chosen);
    await openDialog(app);
    assert.equal(real(await app.folderDialog()), real(chosen));
    assert.deepEqual(await openRightAway(app), ['2026-02-02 08:00:00.00 +0000', '2026-02-03 08:00:00.00 +0000']);
    assert.equal(real(await shownThenCancel(app)), real(chosen));
    assert.equal(real(await shownThenCancel(app)), real(chosen), 'a cancelled dialog forgets nothing');

    // A new run starts from the home folder again.
    await app.close();
    const again = await startApp({ host: /** @type {string} */ (process.env.QUORVANE_DRIVEN_HOST) });
    try {
      assert.equal(await shownThenCancel(again), home);
      // A folder chosen last that has since gone leaves the dialog in the home folder.
      await loadFolder(again, chosen);
      assert.equal(real(await shownThenCancel(again)), real(chosen));
      rmSync(chosen, { recursive: true, force: true });
      assert.equal(await shownThenCancel(again), home);
    } finally {
      await again.close();
    }
  },
};

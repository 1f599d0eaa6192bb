// Escape in the help view, in Chromium: it does what the view's Back button
// does, wherever the focus is, also during a load, and nothing outside the
// help view.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import {
  chooseFolder, dayLog, holdReads, loadEnded, readDashboard, readToolbar, releaseReads, tempFolders, useController,
} from './fixtures/controller-page.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

const WEEK = Object.fromEntries([1, 2, 3, 4, 5, 6, 7].map((day) => [
  `Analytics-2026-03-0${day}.ips`,
  dayLog({ date: `2026-03-0${day} 09:00:00.00 +0000`, health: 96 - day / 7, raw: 3300 - day, cycles: 200 + day }),
]));

test('Escape in the help view acts as its Back button', async (t) => {
  await session.restart({ arm64: true });
  const { page } = session;
  await chooseFolder(page, await folders.make(WEEK));
  const toolbar = await readToolbar(page);
  const dashboard = await readDashboard(page);

  for (const focus of ['the Back button', 'the help text']) {
    await t.test(`with the focus on ${focus}`, async () => {
      await page.click('#open-help');
      if (focus === 'the help text') await page.click('#help-view h1');
      const back = await readToolbar(page);
      assert.deepEqual([back.help, back.helpView], ['Back', true]);
      await page.keyboard.press('Escape');
      assert.deepEqual(await readToolbar(page), toolbar);
      assert.deepEqual(await readDashboard(page), dashboard);
      // The charts, unpaintable while the help view was open, are painted again.
      assert.ok(await page.evaluate(() => Array.from(document.querySelectorAll('canvas'))
        .every((canvas) => canvas.width === Math.round(canvas.getBoundingClientRect().width))));
    });
  }

  await t.test('outside the help view Escape changes nothing', async () => {
    await page.focus('#chart-date');
    await page.keyboard.press('Escape');
    assert.deepEqual(await readToolbar(page), toolbar);
    assert.deepEqual(await readDashboard(page), dashboard);
  });

  await t.test('during a folder load it leaves the load buttons locked, as Back does', async () => {
    await holdReads(page);
    await page.setInputFiles('#folder', await folders.make(WEEK));
    await page.click('#open-help');
    await page.keyboard.press('Escape');
    const during = await readToolbar(page);
    assert.deepEqual([during.help, during.appView, during.loadMac.enabled, during.openFolder.enabled], ['Help', true, false, false]);
    await releaseReads(page);
    await loadEnded(page);
    assert.deepEqual(await readToolbar(page), toolbar);
  });
  assert.deepEqual(session.errors, []);
});

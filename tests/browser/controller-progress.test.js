// The folder load's progress bar in Chromium: hidden while a load is young,
// shown once it has lasted a moment with the files read of the files to read,
// gone when the load ends whatever its outcome, and, before the files arrive,
// shown without a value while the desktop host lists the chosen folder. The
// status line says what it always said.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { NARROW_VIEWPORT, useHarness } from './harness.js';
import {
  NO_FILES, READING_FOLDER,
  afterTasks, dayLog, emptyLog, emptyText, holdReads, loadEnded, readDashboard, releaseReads, tempFolders, unreadableText,
  useController,
} from './fixtures/controller-page.js';

const harness = useHarness();
const folders = tempFolders();
const session = useController(harness);

/** @param {number} day */
const phoneDay = (day) => dayLog({
  date: `2026-03-${String(day).padStart(2, '0')} 09:00:00.00 +0000`,
  health: 96 - (day % 3), raw: 3300, nominal: 3280, qmax: 3400, cycles: 200 + day,
});

/**
 * Records every change of the bar from now on: shown or not, its value (null
 * without one) and its largest value.
 * @param {import('playwright-core').Page} page
 */
const watchBar = (page) => page.evaluate(() => {
  const bar = /** @type {HTMLProgressElement} */ (document.getElementById('load-progress'));
  const seen = /** @type {Array<{shown: boolean, value: number | null, max: number}>} */ ([]);
  /** @type {any} */ (window).__bar = seen;
  const note = () => seen.push({ shown: !bar.hidden, value: bar.hasAttribute('value') ? bar.value : null, max: bar.max });
  new MutationObserver(note).observe(bar, { attributes: true });
});

/** @param {import('playwright-core').Page} page */
const barChanges = (page) => page.evaluate(() => /** @type {Array<{shown: boolean, value: number | null, max: number}>} */ (/** @type {any} */ (window).__bar));

/** @param {import('playwright-core').Page} page */
const bar = (page) => page.evaluate(() => {
  const element = /** @type {HTMLProgressElement} */ (document.getElementById('load-progress'));
  const box = element.getBoundingClientRect();
  return {
    shown: !element.hidden && box.height > 0,
    value: element.hasAttribute('value') ? element.value : null,
    max: element.max,
    label: element.getAttribute('aria-label'),
    left: box.left,
    right: box.right,
  };
});

/** @param {import('playwright-core').Page} page */
const barShown = (page) => page.waitForFunction(() => {
  const element = /** @type {HTMLElement} */ (document.getElementById('load-progress'));
  return !element.hidden && element.getBoundingClientRect().height > 0;
});

test('a long load shows the files read of the files to read, in order, and hides the bar at its end', async () => {
  /** @type {Record<string, string>} */
  const files = {};
  for (let day = 1; day <= 9; day += 1) files[`Analytics-${day}.ips`] = phoneDay(day);
  files['Analytics-10.ips'] = emptyLog();
  files['notes.txt'] = 'not a log';
  const folder = await folders.make(files);
  await session.restart();
  const { page, errors } = session;
  await watchBar(page);
  await holdReads(page);
  await page.setInputFiles('#folder', folder);
  // At first only the status line says that the load runs.
  assert.equal((await readDashboard(page)).status, READING_FOLDER);
  assert.equal((await bar(page)).shown, false);
  await barShown(page);
  assert.deepEqual(await bar(page), { ...(await bar(page)), shown: true, value: 0, max: 10, label: 'Logs read' });
  await releaseReads(page);
  await loadEnded(page);
  assert.equal((await bar(page)).shown, false);
  const dashboard = await readDashboard(page);
  assert.equal(dashboard.status, emptyText(1));
  assert.equal(dashboard.options.length, 9);
  // The bar counted from none to all ten, never backwards (a few times a
  // second, so not every file need show).
  const values = (await barChanges(page)).map((change) => change.value).filter((value) => value !== null);
  assert.equal(values[0], 0);
  assert.equal(values.at(-1), 10);
  assert.ok(values.every((value, at) => at === 0 || value >= values[at - 1]), values.join(', '));
  assert.deepEqual(errors, []);
});

test('the bar goes when a load ends with nothing to show, and a quick choice of no files never shows it', async (t) => {
  await t.test('every file unreadable or empty', async () => {
    const folder = await folders.make({ 'Analytics-1.ips': phoneDay(1), 'Analytics-2.ips': emptyLog(), 'Analytics-3.ips': phoneDay(3) });
    await session.restart();
    const { page, errors } = session;
    await page.evaluate(() => { /** @type {any} */ (window).__test.holdChange = true; });
    await page.setInputFiles('#folder', folder);
    await page.waitForFunction(() => /** @type {any} */ (window).__test.heldChanges === 1);
    for (const name of ['Analytics-1.ips', 'Analytics-3.ips']) await rm(path.join(folder, name));
    await holdReads(page);
    await page.evaluate(() => {
      /** @type {any} */ (window).__test.holdChange = false;
      document.getElementById('folder')?.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await barShown(page);
    await releaseReads(page);
    await loadEnded(page);
    assert.equal((await bar(page)).shown, false);
    const dashboard = await readDashboard(page);
    assert.equal(dashboard.status, `${unreadableText(2)} ${emptyText(1)}`);
    assert.equal(dashboard.dashboard, false);
    assert.deepEqual(errors, []);
  });

  await t.test('a folder without analytics files', async () => {
    await session.restart();
    const { page } = session;
    await watchBar(page);
    await page.setInputFiles('#folder', await folders.make({ 'photo.jpg': 'not a log' }));
    await afterTasks(page);
    assert.equal((await readDashboard(page)).status, NO_FILES);
    assert.deepEqual((await barChanges(page)).filter((change) => change.shown), []);
  });
});

test('while the host lists a chosen folder the bar shows without a value, until the files or a cancel arrive', async (t) => {
  /** @param {import('playwright-core').Page} page */
  const listing = (page) => page.evaluate(() => document.getElementById('folder')?.dispatchEvent(new Event('folderlisting')));
  /** @param {import('playwright-core').Page} page @param {'cancel' | 'change'} kind */
  const report = (page, kind) => page.evaluate((name) => {
    const input = /** @type {HTMLInputElement} */ (document.getElementById('folder'));
    input.value = '';
    input.dispatchEvent(new Event(name, { bubbles: true }));
  }, kind);

  await t.test('the files arrive: the bar counts them and goes at the end', async () => {
    await session.restart();
    const { page, errors } = session;
    await listing(page);
    assert.equal((await bar(page)).shown, false);
    await barShown(page);
    assert.equal((await bar(page)).value, null);
    await holdReads(page);
    await page.setInputFiles('#folder', await folders.make({ 'Analytics-1.ips': phoneDay(1), 'Analytics-2.ips': phoneDay(2) }));
    // Shown already, it stays and turns to a count at once.
    assert.deepEqual({ ...(await bar(page)), left: 0, right: 0 }, { shown: true, value: 0, max: 2, label: 'Logs read', left: 0, right: 0 });
    await releaseReads(page);
    await loadEnded(page);
    assert.equal((await bar(page)).shown, false);
    assert.equal((await readDashboard(page)).options.length, 2);
    assert.deepEqual(errors, []);
  });

  for (const [kind, status] of /** @type {const} */ ([['cancel', null], ['change', NO_FILES]])) {
    await t.test(`a ${kind} arrives: the bar goes`, async () => {
      await session.restart();
      const { page, errors } = session;
      const before = await readDashboard(page);
      await listing(page);
      await barShown(page);
      await report(page, kind);
      await afterTasks(page);
      assert.equal((await bar(page)).shown, false);
      assert.deepEqual(await readDashboard(page), status === null ? before : { ...before, status, statusShown: true });
      assert.deepEqual(errors, []);
    });
  }
});

test('the bar fits a narrow window in both schemes, in the accent colour, and moves only without a value', async (t) => {
  /** @param {string} rgb */
  const hex = (rgb) => `#${(rgb.match(/\d+/g) ?? []).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
  for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
    await t.test(colorScheme, async () => {
      const { page } = await harness.open({ viewport: NARROW_VIEWPORT, colorScheme });
      const look = () => page.evaluate(() => {
        const element = /** @type {HTMLProgressElement} */ (document.getElementById('load-progress'));
        const root = getComputedStyle(document.documentElement);
        return {
          accent: root.getPropertyValue('--accent').trim(),
          line: root.getPropertyValue('--line').trim(),
          animation: getComputedStyle(element).animationName,
        };
      });
      await page.evaluate(() => {
        const element = /** @type {HTMLProgressElement} */ (document.getElementById('load-progress'));
        element.max = 4;
        element.value = 1;
        element.hidden = false;
      });
      const box = await bar(page);
      assert.ok(box.left >= 0 && box.right <= NARROW_VIEWPORT.width, `${box.left}..${box.right}`);
      assert.ok(box.right - box.left > 200, `${box.right - box.left} px wide`);
      const counting = await look();
      assert.equal(counting.accent, colorScheme === 'light' ? '#145e51' : '#94ddc9');
      assert.equal(counting.animation, 'none');
      // What the bar shows at one file of four: the accent over its first
      // quarter, the line colour after it.
      const shot = (await page.locator('#load-progress').screenshot()).toString('base64');
      const pixels = await page.evaluate(async (png) => {
        const image = new Image();
        image.src = `data:image/png;base64,${png}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
        context.drawImage(image, 0, 0);
        const at = (/** @type {number} */ x) => `rgb(${Array.from(context.getImageData(Math.round(x), Math.floor(image.height / 2), 1, 1).data.slice(0, 3)).join(', ')})`;
        return { done: at(image.width / 8), left: at(image.width * 3 / 4) };
      }, shot);
      assert.equal(hex(pixels.done), counting.accent);
      assert.equal(hex(pixels.left), counting.line);
      // Without a value a band moves along it, unless the user asks for less
      // motion (as the test pages do).
      await page.evaluate(() => document.getElementById('load-progress')?.removeAttribute('value'));
      assert.equal((await look()).animation, 'none');
      await page.emulateMedia({ reducedMotion: 'no-preference' });
      assert.equal((await look()).animation, 'load-progress-band');
    });
  }
});

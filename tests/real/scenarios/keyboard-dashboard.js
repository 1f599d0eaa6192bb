// On a dashboard, Tab and Shift+Tab go round every control of the page, and
// after a round the page keys still scroll it: Page Down, Page Up, End, Home
// and the arrows, down to the capacity chart at the end of the page.

import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from '../app.js';
import { SAMPLES } from '../../browser/fixtures/controller-page.js';
import { scrollY } from '../driving.js';
import { loadFolderFiles } from '../page-files.js';
import { focusStop, walkAround } from '../keyboard.js';

/** @typedef {import('../app.js').RealApp} RealApp */

/**
 * Presses `key` and waits for the page to scroll to where `arrived` says and
 * stop there (the engine animates the scrolling).
 * @param {RealApp} app
 * @param {string} key
 * @param {(now: number, before: number, end: number) => boolean} arrived
 */
async function scrollWith(app, key, arrived) {
  const before = await scrollY(app);
  app.key(key);
  const where = () => app.evaluate(() => ({ now: window.scrollY, end: document.documentElement.scrollHeight - innerHeight }));
  return until(async () => {
    const { now, end } = await where();
    await sleep(250);
    if ((await where()).now !== now) return null;
    return arrived(now, before, end) ? now : null;
  }, `${key} to scroll the page from ${before}`, 5_000);
}

export default {
  /** @param {RealApp} app */
  run: async (app) => {
    await loadFolderFiles(app, SAMPLES.iphone);
    await app.evaluate(() => scrollTo(0, 0));
    await app.click('#summary-title');
    const forward = await walkAround(app, 'Tab');
    // The last control is the last metric button, as the page's order has it.
    assert.equal(forward.order.at(-1), 'button Cycles');
    assert.ok(forward.order.includes('select #chart-date') && forward.order.length > 10, forward.order.join(', '));
    await walkAround(app, 'shift+Tab');

    // Round once more past the last control: the page keeps the keyboard.
    await walkAround(app, 'Tab');
    assert.equal(await focusStop(app), 'button #open-help');
    await app.evaluate(() => scrollTo(0, 0));
    await scrollWith(app, 'Next', (now, before) => now > before + 100);
    await scrollWith(app, 'Prior', (now) => now === 0);
    await scrollWith(app, 'Down', (now, before) => now > before);
    await scrollWith(app, 'Up', (now) => now === 0);
    await scrollWith(app, 'End', (now, _, end) => end > 0 && Math.abs(now - end) < 1);
    const capacity = await app.evaluate(() => {
      const box = /** @type {HTMLElement} */ (document.getElementById('capacity-chart')).getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: innerHeight };
    });
    assert.ok(capacity.top >= 0 && capacity.bottom <= capacity.height, `the capacity chart is in view: ${JSON.stringify(capacity)}`);
    await scrollWith(app, 'Home', (now) => now === 0);
    // Page Down alone reaches the end too.
    let presses = 0;
    for (;;) {
      const at = await app.evaluate(() => ({ now: window.scrollY, end: document.documentElement.scrollHeight - innerHeight }));
      if (Math.abs(at.now - at.end) < 1) break;
      assert.ok((presses += 1) <= 20, 'Page Down reaches the end of the page');
      await scrollWith(app, 'Next', (now, before) => now > before);
    }
    assert.equal(await focusStop(app), 'button #open-help', 'scrolling keeps the focus where it was');
  },
};

// Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the page, as do the keypad's keys,
// Ctrl+= and Control with the wheel; the page lays itself out again at each
// step, and the wheel with Control does not scroll it.

import assert from 'node:assert/strict';
import { until, xdotool } from '../app.js';
import { SAMPLES } from '../../browser/fixtures/controller-page.js';
import { painted, scrollY } from '../driving.js';
import { loadFolderFiles } from '../page-files.js';

/** @typedef {import('../app.js').RealApp} RealApp */

/**
 * Waits until the web view is at `level` and the page is laid out for it.
 * @param {RealApp} app
 * @param {number} level
 * @param {string} what
 */
async function zoomedTo(app, level, what) {
  await until(async () => Math.abs((await app.zoom()) - level) < 0.001, `${what}: zoom ${level}`, 5_000);
  const { width } = await app.frame();
  await until(async () => Math.abs((await app.evaluate(() => innerWidth)) - width / level) <= 1,
    `${what}: the page ${width / level} CSS pixels wide`, 5_000);
}

/**
 * Turns the wheel over the page with Control held.
 * @param {RealApp} app
 * @param {'up' | 'down'} direction
 */
async function controlWheel(app, direction) {
  const frame = await app.frame();
  xdotool('mousemove', '--window', String(frame.xid), '--sync', String(Math.round(frame.x + 300)), String(Math.round(frame.y + 300)));
  xdotool('keydown', 'ctrl');
  try {
    xdotool('click', direction === 'up' ? '4' : '5');
  } finally {
    xdotool('keyup', 'ctrl');
  }
}

export default {
  /** @param {RealApp} app */
  run: async (app) => {
    await loadFolderFiles(app, SAMPLES.iphone);
    await app.click('#summary-title');
    assert.equal(await app.zoom(), 1);
    const steps = /** @type {const} */ ([
      ['ctrl+plus', 1.1], ['ctrl+plus', 1.25], ['ctrl+minus', 1.1], ['ctrl+0', 1],
      ['ctrl+minus', 0.9], ['ctrl+minus', 0.8], ['ctrl+0', 1],
      ['ctrl+equal', 1.1], ['ctrl+KP_Add', 1.25], ['ctrl+KP_Subtract', 1.1], ['ctrl+KP_0', 1],
    ]);
    for (const [key, level] of steps) {
      app.key(key);
      await zoomedTo(app, level, key);
    }
    // The charts are painted again at the new size.
    app.key('ctrl+plus');
    await zoomedTo(app, 1.1, 'ctrl+plus');
    await painted(app);

    // Control with the wheel zooms and does not scroll: at the top of the
    // page, the wheel turned down would scroll it.
    await app.evaluate(() => scrollTo(0, 0));
    const before = await scrollY(app);
    await controlWheel(app, 'up');
    await zoomedTo(app, 1.25, 'Control with the wheel up');
    await controlWheel(app, 'down');
    await controlWheel(app, 'down');
    await zoomedTo(app, 1, 'Control with the wheel down twice');
    assert.equal(await scrollY(app), before, 'Control with the wheel leaves the page where it was');
    // Without Control, the wheel scrolls as before and leaves the zoom alone.
    const frame = await app.frame();
    xdotool('mousemove', '--window', String(frame.xid), '--sync', String(Math.round(frame.x + 300)), String(Math.round(frame.y + 300)));
    xdotool('click', '5');
    await until(async () => (await scrollY(app)) > before, 'the wheel to scroll the page', 5_000);
    assert.equal(await app.zoom(), 1);
  },
};

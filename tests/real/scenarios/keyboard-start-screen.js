// On the start screen, Tab and Shift+Tab go round the toolbar's controls and
// never strand the focus outside the page.

import assert from 'node:assert/strict';
import { focusStop, walkAround } from '../keyboard.js';

export default {
  /** @param {import('../app.js').RealApp} app */
  run: async (app) => {
    // A click on the page's text, as a user gives it the keyboard.
    await app.click('#status');
    assert.equal(await focusStop(app), 'body');
    const forward = await walkAround(app, 'Tab');
    assert.deepEqual(forward.order, ['button #open-help', 'button #open-folder']);
    await walkAround(app, 'shift+Tab');
  },
};

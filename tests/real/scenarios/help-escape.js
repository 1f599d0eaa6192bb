// Escape in the help view, pressed on the real keyboard: the app view comes
// back as with the Back button, charts painted, and the toolbar as before.

import assert from 'node:assert/strict';
import { until } from '../app.js';
import { loadFolder, painted } from '../driving.js';
import { SAMPLES, dashboardState, toolbarState } from '../../browser/fixtures/controller-page.js';

export default {
  /** @param {import('../app.js').RealApp} app */
  run: async (app) => {
    await loadFolder(app, SAMPLES.iphone);
    const toolbar = await app.evaluate(toolbarState);
    const shown = await app.evaluate(dashboardState);
    for (const focus of ['back', 'page']) {
      await app.click('#open-help');
      await until(async () => (await app.evaluate(toolbarState)).helpView, 'the help view');
      // The focus stays on the Back button, or goes to the help text with a click on it.
      if (focus === 'page') await app.click('#help-view h1');
      app.key('Escape');
      await until(async () => (await app.evaluate(toolbarState)).appView, `the app view after Escape (${focus})`);
      await painted(app);
      assert.deepEqual(await app.evaluate(toolbarState), toolbar);
      assert.deepEqual(await app.evaluate(dashboardState), shown);
    }
  },
};

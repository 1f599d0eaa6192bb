// A folder as a copy over USB leaves it: the phone's analytics files beside
// other apps' crash reports, a settings file, a text file and sub-folders.
// The real app hands the page only the folder's own files; the dashboard must
// be the one of the analytics files alone, the crash reports counted.

import { SAMPLES, dashboardState } from '../../browser/fixtures/controller-page.js';
import { assertUsbCopyDashboard, usbCopyAnalyticsFiles } from '../../browser/fixtures/dashboard-expectations.js';
import { loadFolder, makeFolder } from '../driving.js';

/** @type {{ run: (app: import('../app.js').RealApp, scratch: string) => Promise<void> }} */
export default {
  run: async (app, scratch) => {
    await loadFolder(app, SAMPLES.iphoneUsb);
    const copy = await app.evaluate(dashboardState);
    await loadFolder(app, makeFolder(scratch, 'iphone', usbCopyAnalyticsFiles()));
    assertUsbCopyDashboard(copy, await app.evaluate(dashboardState));
  },
};

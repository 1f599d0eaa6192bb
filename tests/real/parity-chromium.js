// The parity table's Chromium half: the same folders and actions through the
// page harness of the browser suite (Playwright and Debian's Chromium).

import { startHarness } from '../browser/harness.js';
import { SAMPLES, chartPositions, chooseFolder, openController, readDashboard } from '../browser/fixtures/controller-page.js';
import { folderTexts } from './parity.js';

/**
 * @param {Array<{ sample?: 'iphone' | 'mac' | 'iphoneUsb', run: (engine: import('./parity.js').Engine) => Promise<any[]> }>} cases
 * @param {string} week the folder of the cases without a sample
 */
export async function runInChromium(cases, week) {
  const harness = await startHarness();
  try {
    const results = [];
    for (const parityCase of cases) {
      const folder = parityCase.sample ? SAMPLES[parityCase.sample] : week;
      const texts = folderTexts(folder);
      const { page, close } = await openController(harness);
      try {
        results.push(await parityCase.run({
          load: () => chooseFolder(page, folder),
          state: () => readDashboard(page),
          async pick(canvasId, index, viewIndex) {
            const box = await chartPositions(page, canvasId, texts, viewIndex);
            await page.mouse.click(box.left + box.positions[index], box.top + box.height / 2);
            await page.waitForFunction((wanted) => /** @type {HTMLSelectElement} */ (document.getElementById('chart-date')).selectedIndex === wanted, index);
          },
          async metric(position) {
            await page.click(`#metrics > button:nth-child(${position + 1})`);
          },
        }));
      } finally {
        await close();
      }
    }
    return results;
  } finally {
    await harness.close();
  }
}

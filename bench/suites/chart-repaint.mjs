// Repaint of both charts with a year of entries, in headless Chromium: what
// the page does when the user picks another date or resizes the window. The
// page builds the trend from the corpus's readings with its own modules, then
// paints the health line chart and the capacity bar chart again and again.
// Two times are taken per repaint: the painter's own script time, and the
// time until a pixel of each canvas can be read back, which includes turning
// the drawing into pixels.

import { chromiumMissing } from '../chromium.mjs';
import { iphoneReadingTexts } from '../corpus.mjs';

/**
 * Why the suite cannot run here, or null.
 * @returns {Promise<string | null>}
 */
export async function unavailable() {
  /** @type {Record<string, unknown>} */
  let painter;
  try {
    painter = await import('../../frontend/trend-chart.js');
  } catch (error) {
    return `frontend/trend-chart.js does not load in Node (${error instanceof Error ? error.message : String(error)})`;
  }
  if (typeof painter.paintChart !== 'function') return 'frontend/trend-chart.js does not export paintChart yet';
  const missing = await chromiumMissing();
  if (missing !== null) return missing;
  return null;
}

/**
 * @param {import('../run.mjs').BenchContext} context
 * @returns {Promise<import('../report.mjs').Section[]>}
 */
export async function run(context) {
  const { bridgeStub, launchBrowser, startServer, WINDOW_VIEWPORT } = await import('../../tests/browser/harness.js');
  const texts = iphoneReadingTexts(context.shape);
  const repaints = context.smoke ? 3 : 40;
  const server = await startServer();
  const launched = await launchBrowser();
  /** @type {import('../report.mjs').Section[]} */
  const sections = [];
  try {
    for (const deviceScaleFactor of [1, 2]) {
      const browserContext = await launched.browser.newContext({ viewport: WINDOW_VIEWPORT, deviceScaleFactor, colorScheme: 'light' });
      try {
        await browserContext.addInitScript({ content: bridgeStub() });
        const page = await browserContext.newPage();
        await page.goto(new URL('index.html', server.url).href, { waitUntil: 'load' });
        context.progress(`chart: painting at pixel ratio ${deviceScaleFactor}`);
        const measured = await page.evaluate(async ({ texts, repaints }) => {
          // The page's own modules, from where the page has them.
          const base = location.href;
          const { parseLog } = /** @type {typeof import('../../frontend/log-parser.js')} */ (await import(new URL('./log-parser.js', base).href));
          const report = /** @type {typeof import('../../frontend/battery-report.js')} */ (await import(new URL('./battery-report.js', base).href));
          const painter = /** @type {any} */ (await import(new URL('./trend-chart.js', base).href));
          const snapshots = texts.map((text) => report.snapshot(parseLog(text)));
          const history = report.folderHistory(snapshots);
          const entries = report.trend(history.logs, Object.keys(report.metrics));
          // Show the dashboard so that both canvases are laid out at their
          // real size, as after a load.
          const dashboard = document.getElementById('dashboard');
          if (dashboard) dashboard.hidden = false;
          const line = /** @type {HTMLCanvasElement} */ (document.getElementById('line-chart'));
          const bars = /** @type {HTMLCanvasElement} */ (document.getElementById('capacity-chart'));
          const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
          /** @type {number[]} */
          const script = [];
          /** @type {number[]} */
          const pixels = [];
          let painted = 0;
          for (let index = 0; index < repaints + 3; index += 1) {
            await nextFrame();
            const selected = entries.length - 1 - (index % 7);
            const started = performance.now();
            const linePositions = painter.paintChart(line, entries, report.views[0], selected);
            const barPositions = painter.paintChart(bars, entries, report.capacityView, selected);
            const drawn = performance.now();
            line.getContext('2d')?.getImageData(0, 0, 1, 1);
            bars.getContext('2d')?.getImageData(0, 0, 1, 1);
            const read = performance.now();
            painted = Math.min(linePositions.length, barPositions.length);
            // The first repaints warm up the painter.
            if (index >= 3) {
              script.push(drawn - started);
              pixels.push(read - started);
            }
          }
          return {
            entries: entries.length, painted, script, pixels,
            size: `${line.clientWidth}×${line.clientHeight} and ${bars.clientWidth}×${bars.clientHeight} CSS px`,
          };
        }, { texts, repaints });
        if (measured.painted !== measured.entries) {
          throw new Error(`the charts placed ${measured.painted} of ${measured.entries} entries; are the canvases laid out?`);
        }
        sections.push({
          title: `Repaint of both charts, ${measured.entries} entries, pixel ratio ${deviceScaleFactor} (headless Chromium)`,
          figures: [
            { kind: 'time', label: 'paintChart × 2, script time', samples: measured.script, samplesAre: 'repaints', target: { atMost: 16 } },
            { kind: 'time', label: 'paintChart × 2 until pixels read back', samples: measured.pixels, samplesAre: 'repaints', target: { atMost: 16 } },
          ],
          notes: [`canvases ${measured.size}; median of ${measured.script.length} repaints after 3 for warming up`],
        });
      } finally {
        await browserContext.close();
      }
    }
  } finally {
    await launched.close();
    await server.close();
  }
  return sections;
}

// Both charts painted on the real page's canvases in Chromium, in each colour
// scheme and at pixel ratios 1 and 2: the bitmap follows the ratio and the
// pixels carry the scheme's colours where the geometry says they must.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fillSampleDashboard, screenshotDir, useHarness } from './harness.js';

const harness = useHarness();

const TOKENS = {
  light: { series1: '#087460', line: '#dce2e9', surface: '#ffffff' },
  dark: { series1: '#82ddc6', line: '#3c4655', surface: '#1d232c' },
};

/** @param {string} hex */
function rgb(hex) {
  return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

/**
 * Asserts a pixel's colour within a small tolerance (the canvas stores
 * premultiplied colours, so partly covered pixels come back a little off).
 * @param {number[]} pixel RGBA
 * @param {string} hex
 * @param {[number, number]} alpha the accepted range of the pixel's alpha
 * @param {string} what
 */
function assertColour(pixel, hex, alpha, what) {
  const expected = rgb(hex);
  const off = Math.max(...expected.map((value, index) => Math.abs(value - pixel[index])));
  assert.ok(off <= 3, `${what}: rgba(${pixel.join(', ')}) is not ${hex}`);
  assert.ok(pixel[3] >= alpha[0] && pixel[3] <= alpha[1], `${what}: alpha ${pixel[3]} outside ${alpha.join('–')}`);
}

/**
 * Runs in the page: paints a week of health and capacity readings on the two
 * canvases and reads back the pixels at a few places the geometry fixes.
 */
async function paintAndSample() {
  const base = location.href;
  const { paintChart } = await import(new URL('./trend-chart.js', base).href);
  const { views, capacityView } = await import(new URL('./battery-report.js', base).href);
  // Let the shown dashboard settle first, so nothing resizes the canvases after painting.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

  const health = [95, 96, 97, 98, 99, 100, 99, 98];
  const selected = 5;
  const data = health.map((value, index) => ({
    time: Date.UTC(2024, 4, 1 + index, 9),
    date: `2024-05-0${index + 1} 09:00:00.00 +0000`,
    summary: { extras: { designCapacity: { values: [4790] } } },
    points: {
      health: { value, context: 'daily' },
      raw: { value: 4000 + 10 * index, context: 'daily' },
      nominal: { value: 4400, context: 'daily' },
      qmax: { value: 4500, context: 'daily' },
    },
  }));
  const line = /** @type {HTMLCanvasElement} */ (document.getElementById('line-chart'));
  const bars = /** @type {HTMLCanvasElement} */ (document.getElementById('capacity-chart'));
  const linePositions = paintChart(line, data, views[0], selected);
  const barPositions = paintChart(bars, data, capacityView, selected);
  const ratio = devicePixelRatio;

  /** @param {HTMLCanvasElement} canvas @param {number} x @param {number} y CSS pixels */
  const pixel = (canvas, x, y) => Array.from(
    /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')).getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data,
  );
  /** @param {HTMLCanvasElement} canvas */
  const size = (canvas) => {
    const { width, height } = canvas.getBoundingClientRect();
    return { width, height, bitmapWidth: canvas.width, bitmapHeight: canvas.height };
  };

  // Line chart: health from 95 to 100 puts the axis at 94 to 102.
  const lineSize = size(line);
  const lineFloor = lineSize.height - 33;
  const lineY = (/** @type {number} */ value) => lineFloor - ((value - 94) / 8) * (lineFloor - 24);
  const dotX = linePositions[selected];
  const dotY = lineY(100);

  // Bar chart: 4000 to 4790 puts the axis at 0 to 6000; the first series'
  // bar of an entry spans 1.5 to 0.62 bar widths left of the entry.
  const barSize = size(bars);
  const slot = barPositions[1] - barPositions[0];
  const barWidth = Math.min(30, (slot * 0.8) / 3);
  const barFloor = barSize.height - 33;
  const barY = (/** @type {number} */ value) => barFloor - (value / 6000) * (barFloor - 24);
  const inBar = (/** @type {number} */ index) => pixel(bars, barPositions[index] - 1.06 * barWidth, barY((4000 + 10 * index) / 4));

  return {
    ratio,
    lineSize,
    barSize,
    positions: { line: linePositions.length, bars: barPositions.length },
    dotCentre: pixel(line, dotX, dotY),
    dotRing: pixel(line, dotX, dotY - 4.5),
    topGrid: pixel(line, lineSize.width - 21, 24),
    selectedBar: inBar(selected),
    otherBar: inBar(0),
  };
}

for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
  for (const deviceScaleFactor of [1, 2]) {
    test(`paints both charts in the ${colorScheme} scheme at pixel ratio ${deviceScaleFactor}`, async () => {
      const { page, errors } = await harness.open({ colorScheme, deviceScaleFactor });
      await fillSampleDashboard(page);
      const sample = await page.evaluate(paintAndSample);
      const tokens = TOKENS[colorScheme];

      assert.equal(sample.ratio, deviceScaleFactor);
      for (const size of [sample.lineSize, sample.barSize]) {
        assert.ok(size.width > 0 && size.height >= 180, `laid out at ${size.width} × ${size.height}`);
        assert.equal(size.bitmapWidth, Math.round(size.width * deviceScaleFactor));
        assert.equal(size.bitmapHeight, Math.round(size.height * deviceScaleFactor));
      }
      assert.deepEqual(sample.positions, { line: 8, bars: 8 });

      assertColour(sample.dotCentre, tokens.series1, [255, 255], 'selected dot');
      assertColour(sample.dotRing, tokens.surface, [200, 255], 'ring of the selected dot');
      // A one-pixel line on a whole CSS pixel straddles two rows at ratio 1.
      assertColour(sample.topGrid, tokens.line, deviceScaleFactor === 1 ? [100, 160] : [255, 255], 'top grid line');
      assertColour(sample.selectedBar, tokens.series1, [255, 255], 'selected bar');
      assertColour(sample.otherBar, tokens.series1, [176, 181], 'other bar');
      assert.deepEqual(errors, []);

      const folder = screenshotDir();
      if (folder) await mkdir(folder, { recursive: true });
      for (const id of ['plot', 'capacity-plot']) {
        const file = folder ? path.join(folder, `chart-${id}-${colorScheme}-x${deviceScaleFactor}.png`) : undefined;
        const shot = await page.locator(`#${id}`).screenshot({ path: file });
        assert.ok(shot.length > 0);
      }
    });
  }
}

test('repaints in the new colours after the scheme changes', async () => {
  const { page } = await harness.open({ colorScheme: 'light' });
  await fillSampleDashboard(page);
  const before = await page.evaluate(paintAndSample);
  await page.emulateMedia({ colorScheme: 'dark' });
  const after = await page.evaluate(paintAndSample);
  assertColour(before.dotCentre, TOKENS.light.series1, [255, 255], 'light dot');
  assertColour(after.dotCentre, TOKENS.dark.series1, [255, 255], 'dark dot');
  assertColour(after.topGrid, TOKENS.dark.line, [100, 160], 'dark grid line');
});

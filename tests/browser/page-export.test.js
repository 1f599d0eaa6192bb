// Export and print in Chromium. Without a host bridge (the web edition) the
// page offers "Export CSV" and "Print" beside the summary; with a host the
// host's menu does it and the page shows nothing new. A printed page is a
// light report of at most two pages on A4 and US Letter.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { useHarness } from './harness.js';
import { SAMPLES, chooseFolder, useController } from './fixtures/controller-page.js';
import { folderHistory, historyCsv, metrics, snapshot, trend } from '../../frontend/battery-report.js';
import { parseLog } from '../../frontend/log-parser.js';

const harness = useHarness();
const session = useController(harness);

/** @param {string} folder */
function sampleCsv(folder) {
  const snapshots = readdirSync(folder).sort()
    .map((name) => snapshot(parseLog(readFileSync(path.join(folder, name), 'utf8'))))
    .filter((entry) => Object.values(entry.readings).some(Boolean));
  return historyCsv(trend(folderHistory(snapshots).logs, Object.keys(metrics)));
}

/**
 * Where every element with an id lies, and the texts the page shows.
 * @param {import('playwright-core').Page} page
 */
const layout = (page) => page.evaluate(() => ({
  boxes: [...document.querySelectorAll('[id]')].map((element) => {
    const { left, top, width, height } = element.getBoundingClientRect();
    return [element.id, left, top, width, height];
  }),
  text: (() => {
    const view = /** @type {HTMLElement} */ (document.getElementById('app-view')?.cloneNode(true));
    view.querySelector('.page-actions')?.remove();
    return view.textContent;
  })(),
}));

/** @param {import('playwright-core').Page} page */
const pageActions = (page) => page.evaluate(() => [...document.querySelectorAll('.page-actions button')]
  .map((button) => ({ text: button.textContent, shown: button.getClientRects().length > 0 })));

test('with a host the page offers no export or print of its own', async () => {
  await session.restart({ bridge: 'internal' });
  const { page, errors } = session;
  await chooseFolder(page, SAMPLES.iphone);
  assert.deepEqual(await pageActions(page), []);
  assert.deepEqual(errors, []);
});

test('without a host "Export CSV" downloads the history and moves nothing the page shows', async () => {
  await session.restart({ bridge: 'internal' });
  await chooseFolder(session.page, SAMPLES.iphone);
  const withHost = await layout(session.page);

  await session.restart({ bridge: 'none' });
  const { page, errors } = session;
  assert.deepEqual(await pageActions(page), [{ text: 'Export CSV', shown: false }, { text: 'Print', shown: false }],
    'hidden with the dashboard at start');
  await chooseFolder(page, SAMPLES.iphone);
  assert.deepEqual(await pageActions(page), [{ text: 'Export CSV', shown: true }, { text: 'Print', shown: true }]);
  // The summary's heading row keeps its height, and every element its place.
  assert.deepEqual(await layout(page), withHost);

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('.page-actions button:nth-child(1)')]);
  assert.equal(download.suggestedFilename(), 'Battery history 2026-11-20 to 2026-12-11.csv');
  const saved = await download.path();
  assert.equal(readFileSync(/** @type {string} */ (saved), 'utf8'), sampleCsv(SAMPLES.iphone));

  await page.evaluate(() => { /** @type {any} */ (window).__printed = 0; window.print = () => { /** @type {any} */ (window).__printed += 1; }; });
  await page.click('.page-actions button:nth-child(2)');
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).__printed), 1);
  assert.deepEqual(errors, []);
});

test('a print is a light report without controls, with sharp charts, on at most two pages', async () => {
  await session.restart({ bridge: 'none' });
  const { page, errors } = session;
  await page.emulateMedia({ colorScheme: 'dark' });
  await chooseFolder(page, SAMPLES.iphone);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
  const printed = await page.evaluate(() => {
    const shown = (/** @type {string} */ selector) => [...document.querySelectorAll(selector)]
      .some((element) => element.getClientRects().length > 0 && getComputedStyle(element).display !== 'none');
    const image = /** @type {HTMLImageElement} */ (document.querySelector('#plot .print-chart'));
    return {
      toolbar: shown('.toolbar'),
      canvases: shown('canvas'),
      images: shown('.print-chart'),
      buttons: shown('#app-view button'),
      tooltips: shown('[role="tooltip"]'),
      datePicker: shown('#date-picker'),
      reportLine: document.querySelector('.report-line')?.textContent,
      reportLineShown: shown('.report-line'),
      canvas: getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim(),
      ratio: image.naturalWidth / image.getBoundingClientRect().width,
    };
  });
  assert.deepEqual({ ...printed, ratio: undefined }, {
    toolbar: false, canvases: false, images: true, buttons: false, tooltips: false, datePicker: false,
    reportLine: 'Log dates 2026-11-20 09:01:50.00 -0800 to 2026-12-11 10:13:19.00 -0800 \u00b7 21 logs',
    reportLineShown: true, canvas: '#f5f7f8', ratio: undefined,
  });
  assert.ok(printed.ratio > 3, `charts printed at ${printed.ratio} pixels per CSS pixel`);

  const scratch = mkdtempSync(path.join(tmpdir(), 'quorvane-print-'));
  try {
    for (const format of /** @type {const} */ (['A4', 'Letter'])) {
      const pdf = path.join(scratch, `${format}.pdf`);
      writeFileSync(pdf, await page.pdf({ format, printBackground: true }));
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))?.[1]);
      assert.ok(pages >= 1 && pages <= 2, `${format}: ${pages} pages`);
      const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      for (const expected of ['iPhone', 'Battery summary', 'Overall averages', 'Battery habits & reliability',
        'Capacity estimates', '2026-11-20 09:01:50.00 -0800 to 2026-12-11 10:13:19.00 -0800', '21 logs']) {
        assert.ok(text.includes(expected), `${format} holds "${expected}"`);
      }
      assert.ok(!text.includes('Open folder') && !text.includes('Export CSV'), `${format} shows no controls`);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }

  await page.emulateMedia({ media: 'screen', colorScheme: 'dark' });
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  const after = await page.evaluate(() => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('line-chart'));
    return {
      canvas: getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim(),
      ratio: canvas.width / canvas.getBoundingClientRect().width,
    };
  });
  assert.equal(after.canvas, '#13171d');
  assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), 0, 'the print images are let go');
  assert.ok(Math.abs(after.ratio - 1) < 0.01, `charts painted again at ${after.ratio} pixels per CSS pixel`);
  assert.deepEqual(errors, []);
});

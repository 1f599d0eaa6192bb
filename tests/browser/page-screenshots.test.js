// The start page, a filled dashboard and the help view in both schemes, at
// the window's opening size and at its narrowest: nothing may stick out of
// the window, spill out of its box or overlap a neighbour. Each state is also
// photographed; set QUORVANE_SCREENSHOTS to a folder to keep the pictures.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { NARROW_VIEWPORT, WINDOW_VIEWPORT, fillSampleDashboard, screenshotDir, useHarness } from './harness.js';

const harness = useHarness();

/** @type {Record<string, (page: import('playwright-core').Page) => Promise<void>>} */
const STATES = {
  start: async () => {},
  dashboard: (page) => fillSampleDashboard(page),
  'card-tooltip': async (page) => {
    await fillSampleDashboard(page);
    // The last card of the first row, where a tooltip is most at risk.
    await page.focus('#readings > [data-metric="qmax"]');
  },
  'gap-tooltip': async (page) => {
    await fillSampleDashboard(page);
    await page.focus('.gap-badge');
  },
  help: async (page) => {
    await page.evaluate(() => {
      /** @type {HTMLElement} */ (document.getElementById('app-view')).hidden = true;
      /** @type {HTMLElement} */ (document.getElementById('help-view')).hidden = false;
      /** @type {HTMLElement} */ (document.getElementById('open-help')).textContent = 'Back';
    });
  },
};

/**
 * Everything that is drawn and sticks out of the window, spills out of its
 * own box, or overlaps a sibling. Hidden tooltips are left out: they keep a
 * box on purpose; a shown one must lie inside the window.
 * @param {import('playwright-core').Page} page
 */
function findFaults(page) {
  return page.evaluate(() => {
    /** @param {Element} el */
    const name = (el) => el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '') + [...el.classList].map((c) => `.${c}`).join('')
      + (el instanceof HTMLElement && el.dataset.metric ? `[${el.dataset.metric}]` : '');
    const faults = [];
    const shownTips = [...document.querySelectorAll('[role="tooltip"]')].filter((tip) => getComputedStyle(tip).visibility === 'visible');
    for (const tip of shownTips) {
      const r = tip.getBoundingClientRect();
      if (r.left < -0.5 || r.right > innerWidth + 0.5) faults.push(`shown ${name(tip)} leaves the window: ${r.left}..${r.right}`);
    }
    const probe = document.createElement('style');
    probe.textContent = '[role="tooltip"] { display: none !important; }';
    document.head.append(probe);
    try {
      if (document.documentElement.scrollWidth > innerWidth) faults.push(`page is ${document.documentElement.scrollWidth}px wide`);
      const drawn = [...document.body.querySelectorAll('*')].filter((el) => el.getClientRects().length > 0
        && getComputedStyle(el).visibility === 'visible' && !(el instanceof HTMLScriptElement));
      for (const el of drawn) {
        const r = el.getBoundingClientRect();
        if (r.left < -0.5 || r.right > innerWidth + 0.5) faults.push(`${name(el)} leaves the window: ${r.left}..${r.right}`);
        const style = getComputedStyle(el);
        if (style.display !== 'inline' && el.scrollWidth > el.clientWidth + 1 && !(el instanceof HTMLSelectElement) && !(el instanceof HTMLCanvasElement)) {
          faults.push(`${name(el)} content is ${el.scrollWidth}px in ${el.clientWidth}px`);
        }
        const boxes = [...el.children].filter((child) => child.getClientRects().length > 0
          && !['inline', 'contents'].includes(getComputedStyle(child).display)
          && getComputedStyle(child).position !== 'absolute');
        for (let i = 0; i < boxes.length; i += 1) {
          for (let j = i + 1; j < boxes.length; j += 1) {
            const a = boxes[i].getBoundingClientRect();
            const b = boxes[j].getBoundingClientRect();
            const overlapX = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const overlapY = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (overlapX > 0.5 && overlapY > 0.5) faults.push(`${name(boxes[i])} overlaps ${name(boxes[j])}`);
          }
        }
      }
    } finally {
      probe.remove();
    }
    return faults;
  });
}

for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
  for (const viewport of [WINDOW_VIEWPORT, NARROW_VIEWPORT]) {
    test(`${colorScheme}, ${viewport.width} × ${viewport.height}: every state fits the window without overlaps`, async (t) => {
      const { page, errors } = await harness.open({ viewport, colorScheme });
      const dir = screenshotDir();
      for (const [state, enter] of Object.entries(STATES)) {
        await page.reload({ waitUntil: 'load' });
        await enter(page);
        assert.deepEqual(await findFaults(page), [], state);
        const picture = await page.screenshot({ fullPage: !state.endsWith('tooltip') });
        assert.ok(picture.length > 1000, `${state} was photographed`);
        if (dir) {
          await mkdir(dir, { recursive: true });
          const file = path.join(dir, `${state}-${colorScheme}-${viewport.width}.png`);
          await writeFile(file, picture);
          t.diagnostic(file);
        }
      }
      assert.deepEqual(errors, []);
    });
  }
}

test('the About document fits a small window in both schemes', async (t) => {
  const { page } = await harness.open({ path: 'about.html', viewport: { width: 360, height: 420 } });
  const dir = screenshotDir();
  for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
    await page.emulateMedia({ colorScheme });
    assert.deepEqual(await findFaults(page), [], colorScheme);
    const picture = await page.screenshot();
    if (dir) {
      const file = path.join(dir, `about-${colorScheme}.png`);
      await mkdir(dir, { recursive: true });
      await writeFile(file, picture);
      t.diagnostic(file);
    }
  }
});

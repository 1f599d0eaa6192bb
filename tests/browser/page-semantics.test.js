// What a screen reader reads of a loaded dashboard in Chromium, from the
// browser's own accessibility tree: headings read as their visible words, the
// explanations are descriptions of their buttons, the date picker has the
// picked date as its value, and each chart is described by what it shows,
// following the picked date and the metric.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';
import { SAMPLES, chooseFolder, spokenState, useController } from './fixtures/controller-page.js';

const harness = useHarness();
const session = useController(harness);

const GAP_TEXT = 'A gap in the line means a log on that date had a missing or conflicting reading, so the chart leaves it disconnected instead of guessing.';

/**
 * The nodes of Chromium's accessibility tree that a screen reader meets.
 * @param {import('playwright-core').Page} page
 */
async function readTree(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('Accessibility.enable');
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes.filter((node) => !node.ignored).map((node) => ({
      role: String(node.role?.value ?? ''),
      name: String(node.name?.value ?? ''),
      description: String(node.description?.value ?? ''),
      value: String(node.value?.value ?? ''),
    }));
  } finally {
    await cdp.detach();
  }
}

/**
 * What the page shows that the tree should say.
 * @param {import('playwright-core').Page} page
 */
const shown = (page) => page.evaluate(spokenState);

test('a loaded dashboard reads as it shows, and its chart descriptions follow the date and the metric', async () => {
  await session.restart();
  const { page } = session;
  // Three weeks of an iPhone, with a gap in the health line and an inferred device name.
  await chooseFolder(page, SAMPLES.iphone);
  const first = await shown(page);
  assert.equal(first.device, 'iPhone (inferred)');
  const tree = await readTree(page);
  const withRole = (/** @type {string} */ role) => tree.filter((node) => node.role === role);

  const headings = withRole('heading').map((node) => node.name);
  for (const title of [first.device, 'Battery summary', 'Overall averages', 'Battery habits & reliability', 'Battery trend', 'Capacity estimates']) {
    assert.ok(headings.includes(title), `a heading "${title}" among ${headings.join(' | ')}`);
  }
  assert.ok(withRole('region').some((node) => node.name === 'Battery trend'), 'the trend section is a region named "Battery trend"');
  for (const node of tree.filter((found) => ['heading', 'region', 'article'].includes(found.role))) {
    assert.ok(!node.name.includes(GAP_TEXT) && !node.name.includes(first.inference) && !node.name.includes('Why '),
      `${node.role} "${node.name}" reads only its visible words`);
  }

  const buttons = withRole('button');
  assert.equal(buttons.find((node) => node.name === 'Why there is a gap in the line')?.description, GAP_TEXT);
  assert.equal(buttons.find((node) => node.name === 'Why this label is inferred')?.description, first.inference);

  const picker = withRole('combobox');
  assert.deepEqual(picker.map(({ name, value, description }) => ({ name, value, description })),
    [{ name: 'Log date', value: first.date, description: `Log date \u00b7 ${first.date}` }]);

  const images = withRole('image');
  assert.deepEqual(images.map(({ name, description }) => ({ name, description })), [
    { name: 'Health by log date (%)', description: first.lineDescription },
    { name: 'Capacity estimates by log date (mAh)', description: first.capacityDescription },
  ]);
  assert.match(first.lineDescription, /^21 log dates from \S+ .* Latest date .*: Battery health \(Reported\) [\d.]+%\.$/);
  assert.ok(first.lineDescription.includes(`Latest date ${first.date}: `));

  // Another metric and an earlier date: the charts say so.
  await page.click('#metrics > button:nth-child(2)');
  await page.selectOption('#chart-date', { index: 3 });
  const second = await shown(page);
  assert.equal(second.lineName, 'Cycles by log date (cycles)');
  assert.ok(second.lineDescription.includes(`Picked date ${second.date}: Charge cycles `), second.lineDescription);
  assert.ok(second.capacityDescription.includes(`Picked date ${second.date}: Live hardware capacity `), second.capacityDescription);
  const later = await readTree(page);
  assert.deepEqual(later.filter((node) => node.role === 'image').map(({ name, description }) => ({ name, description })), [
    { name: 'Cycles by log date (cycles)', description: second.lineDescription },
    { name: 'Capacity estimates by log date (mAh)', description: second.capacityDescription },
  ]);
  assert.deepEqual(later.filter((node) => node.role === 'combobox').map(({ value, description }) => [value, description]),
    [[second.date, `Log date \u00b7 ${second.date}`]]);
});

// What a screen reader reads of the page in the real app: the AT-SPI tree of
// the running program, read with pyatspi on the session's accessibility bus
// while the app shows the iPhone sample.
//
//   node tests/a11y/page-tree.js
//
// WebKitGTK hands the page's tree to AT-SPI through a socket that GTK has
// only from 4.14 on; with an older GTK the tree holds no page, and the test
// says so and is skipped (CTest reads the "SKIPPED:" line). The app comes
// from QUORVANE_DRIVEN_HOST, on the display the test was started on. With
// QUORVANE_A11Y_TREE naming a file, the tree as first read is written there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startApp, until } from '../real/app.js';
import { clickDate, painted } from '../real/driving.js';
import { loadFolderFiles } from '../real/page-files.js';
import { SAMPLES, spokenState } from '../browser/fixtures/controller-page.js';
import { folderTexts } from '../real/parity.js';

/**
 * @typedef {object} Node
 * @property {string} role
 * @property {string} name
 * @property {string} description
 * @property {string[]} states
 * @property {string} [text]
 * @property {Node[]} children
 */

const reader = fileURLToPath(new URL('./atspi_tree.py', import.meta.url));

/** @param {string[]} args */
function python(...args) {
  const run = spawnSync('python3', [reader, ...args], { encoding: 'utf8', timeout: 60_000 });
  if (run.status !== 0) throw new Error(`atspi_tree.py ${args.join(' ')} failed: ${run.stderr || run.error}`);
  return run.stdout.trim();
}

const version = python('gtk-version');
const [major, minor] = version.split('.').map(Number);
if (major === 4 && minor < 14) {
  process.stdout.write(`SKIPPED: GTK ${version} cannot hand the page's accessibility tree to AT-SPI; WebKitGTK needs GTK 4.14 or later for that\n`);
  process.exit(0);
}

/**
 * Every node of the tree, depth first.
 * @param {Node} node
 * @returns {Node[]}
 */
const nodes = (node) => [node, ...node.children.flatMap(nodes)];

/** @param {number} pid */
const readTree = (pid) => /** @type {Node | null} */ (JSON.parse(python('tree', String(pid))));

const host = process.env.QUORVANE_DRIVEN_HOST;
if (!host) {
  process.stderr.write('QUORVANE_DRIVEN_HOST names no driven host\n');
  process.exit(2);
}
// The display's runner switches accessibility off for the other GTK tests.
delete process.env.GTK_A11Y;
delete process.env.NO_AT_BRIDGE;

const GAP_TEXT = 'A gap in the line means a log on that date had a missing or conflicting reading, so the chart leaves it disconnected instead of guessing.';

const app = await startApp({ host });
try {
  await loadFolderFiles(app, SAMPLES.iphone);
  const page = () => app.evaluate(spokenState);

  /**
   * Waits until the tree holds the page as it is now, and returns its nodes.
   * @param {Awaited<ReturnType<typeof page>>} shown
   */
  const treeShowing = (shown) => until(() => {
    const tree = readTree(app.pid);
    if (tree === null) return null;
    const all = nodes(tree);
    const chart = all.find((node) => node.role === 'image' && node.name === shown.lineName);
    return chart && chart.description === shown.lineDescription ? all : null;
  }, `the accessibility tree to show ${shown.lineName}: ${shown.lineDescription}`);

  const first = await page();
  const all = await treeShowing(first);
  if (process.env.QUORVANE_A11Y_TREE) writeFileSync(process.env.QUORVANE_A11Y_TREE, JSON.stringify(all, null, 1));
  const named = (/** @type {string} */ role) => all.filter((node) => node.role === role).map((node) => node.name);

  // Headings read as their visible words, and so do the regions named after them.
  assert.ok(named('heading').includes(first.device), `the device heading reads "${first.device}": ${named('heading').join(' | ')}`);
  for (const title of ['Battery summary', 'Overall averages', 'Battery habits & reliability', 'Battery trend', 'Capacity estimates']) {
    assert.ok(named('heading').includes(title), `a heading "${title}": ${named('heading').join(' | ')}`);
  }
  for (const node of all.filter((found) => !/button$/.test(found.role))) {
    assert.ok(!node.name.includes(GAP_TEXT), `${node.role} "${node.name}" reads the gap explanation in its name`);
    if (first.inference !== '') assert.ok(!node.name.includes(first.inference), `${node.role} "${node.name}" reads the inference in its name`);
  }

  // The explanations are the descriptions of their buttons.
  // AT-SPI calls a plain button "push button" or "button", after its version.
  const buttons = all.filter((node) => /button$/.test(node.role));
  const gap = buttons.find((node) => node.name === 'Why there is a gap in the line');
  assert.ok(gap, `the "!" button: ${buttons.map((node) => node.name).join(' | ')}`);
  assert.equal(gap.description, GAP_TEXT);
  if (first.inference !== '') {
    const why = buttons.find((node) => node.name === 'Why this label is inferred');
    assert.equal(why?.description, first.inference);
  }
  for (const title of ['Help', 'Open folder', 'Clear history', 'Health', 'Cycles']) {
    assert.ok(buttons.some((node) => node.name === title), `a button "${title}"`);
  }

  // The date picker says which date is picked, in its description, and its
  // list marks that date as selected.
  const picker = all.find((node) => node.role === 'combo box');
  assert.ok(picker, 'a combo box');
  assert.equal(picker.name, 'Log date');
  assert.equal(picker.description, `Log date \u00b7 ${first.date}`);
  assert.deepEqual(nodes(picker).filter((node) => node.states.includes('selected')).map((node) => node.name), [first.date]);

  // Both charts are images named by what they plot and described by what they show.
  const images = all.filter((node) => node.role === 'image');
  const capacity = images.find((node) => node.name === 'Capacity estimates by log date (mAh)');
  assert.equal(capacity?.description, first.capacityDescription);
  assert.match(first.lineDescription, new RegExp(`^\\d+ log dates from .+ Latest date ${first.date.replace(/[.+]/g, '\\$&')}: Battery health \\(Reported\\) `));

  // The menu bar is there.
  assert.ok(all.some((node) => node.role === 'menu bar'), 'a menu bar');

  // The descriptions follow the metric and the picked date.
  await app.click('#metrics > button:nth-child(2)');
  // The click is taken in its own time on a busy machine; the chart it asks
  // for is painted after that.
  await until(() => app.evaluate(() => document.querySelector('#metrics > button:nth-child(2)')?.getAttribute('aria-pressed') === 'true'),
    'the Cycles button to be pressed');
  await painted(app);
  await app.evaluate(() => document.getElementById('line-chart')?.scrollIntoView({ block: 'nearest' }));
  await clickDate(app, { canvasId: 'line-chart', texts: folderTexts(SAMPLES.iphone), index: 3, viewIndex: 1 });
  const second = await page();
  assert.equal(second.lineName, 'Cycles by log date (cycles)');
  assert.match(second.lineDescription, new RegExp(`Picked date ${second.date.replace(/[.+]/g, '\\$&')}: Charge cycles `));
  const later = await treeShowing(second);
  assert.equal(later.find((node) => node.role === 'image' && node.name === 'Capacity estimates by log date (mAh)')?.description,
    second.capacityDescription);
  const laterPicker = later.find((node) => node.role === 'combo box');
  assert.equal(laterPicker?.description, `Log date \u00b7 ${second.date}`, 'the date picker follows the picked date');
  process.stdout.write('passed: the page reads as it shows\n');
} finally {
  await app.close();
}

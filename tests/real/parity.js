// The parity table: folders and what the user does with them, run the same in
// the real engine (tests/real/run.js) and in Chromium (parity-chromium.js).
// After the load and after every action each engine reads the page as the
// Chromium suite reads it (status line, device, summary, insights, averages,
// legends, picked date, buttons and charts' labels); the two must be equal.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { isFolderLogFile } from '../../frontend/main.js';
import { AVERAGES, BY_DATE } from '../browser/fixtures/dashboard-expectations.js';

/**
 * The log texts of a folder in the order the app reads them: its analytics
 * files by name, compared as bytes, as the folder chooser lists them.
 * @param {string} folder
 */
export const folderTexts = (folder) => readdirSync(folder)
  .filter((name) => isFolderLogFile({ name, webkitRelativePath: '' }))
  .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)))
  .map((name) => readFileSync(path.join(folder, name), 'utf8'));

/**
 * What a case can ask of an engine.
 * @typedef {object} Engine
 * @property {() => Promise<void>} load  chooses the case's folder and waits for the load
 * @property {() => Promise<any>} state  the page as `dashboardState` reads it
 * @property {(canvasId: 'line-chart' | 'capacity-chart', index: number, viewIndex: number) => Promise<void>} pick
 *   a click on a chart at one date
 * @property {(position: number) => Promise<void>} metric  a press of a metric button (0 Health, 1 Cycles)
 */

/**
 * @typedef {object} ParityCase
 * @property {string} name
 * @property {'iphone' | 'mac' | 'iphoneUsb'} [sample]  a committed sample folder; none for the week of the dashboard suite
 * @property {Array<['pick', 'line-chart' | 'capacity-chart', number, number] | ['metric', number]>} actions
 */

/** @type {ParityCase[]} */
const CASES = [
  {
    name: 'the iPhone sample: dates on both charts, then Cycles',
    sample: 'iphone',
    actions: [['pick', 'capacity-chart', 3, 0], ['pick', 'line-chart', 12, 0], ['metric', 1], ['pick', 'line-chart', 19, 1], ['metric', 0]],
  },
  {
    name: 'the Mac sample: the first and the last date',
    sample: 'mac',
    actions: [['pick', 'line-chart', 0, 0], ['pick', 'capacity-chart', 6, 0]],
  },
  {
    // WebKitGTK hands over only the folder's own files, Chromium every file
    // with its path; the page must read the same ones in both.
    name: 'a copy over USB among other reports and sub-folders: the first and the last date',
    sample: 'iphoneUsb',
    actions: [['pick', 'line-chart', 0, 0], ['pick', 'capacity-chart', 6, 0]],
  },
  {
    name: 'a week with every insight: each date',
    actions: [['pick', 'capacity-chart', 0, 0], ['pick', 'line-chart', 1, 0], ['pick', 'capacity-chart', 2, 0]],
  },
];

/**
 * Runs a case on an engine and returns the page after the load and after
 * each action.
 * @param {ParityCase} parityCase
 * @param {Engine} engine
 */
async function run(parityCase, engine) {
  await engine.load();
  const states = [await engine.state()];
  for (const action of parityCase.actions) {
    if (action[0] === 'pick') await engine.pick(action[1], action[2], action[3]);
    else await engine.metric(action[1]);
    states.push(await engine.state());
  }
  return states;
}

export const PARITY_CASES = CASES.map((parityCase) => ({
  ...parityCase,
  /** @param {Engine} engine */
  run: (engine) => run(parityCase, engine),
}));

/**
 * Holds the week's states (the case without a sample folder) to the
 * dashboard suite's own table: each picked date as that suite expects it.
 * @param {any[][]} results  the states of every case, in the table's order
 */
export function assertWeekGivesItsTable(results) {
  const weekStates = results[PARITY_CASES.findIndex((found) => !found.sample)];
  for (const [step, index] of [0, 1, 2].entries()) {
    const state = weekStates[step + 1];
    assert.equal(state.selected, index);
    assert.deepEqual(state.readings, BY_DATE[index].readings);
    assert.deepEqual(state.insights, BY_DATE[index].insights);
    assert.deepEqual(state.legend, BY_DATE[index].legend);
    assert.deepEqual(state.capacityLegend, BY_DATE[index].capacityLegend);
    assert.deepEqual(state.averages, AVERAGES);
  }
}

/**
 * Runs the table in Chromium and holds an engine's states to its states,
 * case by case and step by step.
 * @param {any[][]} results  the states of every case, in the table's order
 * @param {string} week  the folder of the case without a sample
 */
export async function assertSameAsChromium(results, week) {
  // Loaded only here: the module imports this one, and it brings Playwright.
  const { runInChromium } = await import('./parity-chromium.js');
  const expected = await runInChromium(PARITY_CASES, week);
  for (const [at, parityCase] of PARITY_CASES.entries()) {
    assert.equal(results[at].length, expected[at].length);
    for (const [step, state] of results[at].entries()) {
      assert.deepEqual(state, expected[at][step], `${parityCase.name}, step ${step}`);
    }
  }
}

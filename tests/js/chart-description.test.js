// The text that tells a screen reader what a chart shows: its dates and its
// readings at the picked date, for the trend views and the capacity view.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { chartDescription } from '../../frontend/main.js';
import { capacityView, views } from '../../frontend/battery-report.js';

/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */

const [health, cycles] = views;

/**
 * A trend entry with the given points; keys left out have none.
 * @param {string} date
 * @param {Record<string, number>} values
 * @returns {TrendEntry}
 */
const entry = (date, values) => /** @type {TrendEntry} */ (/** @type {unknown} */ ({
  time: Date.parse(date),
  date,
  summary: {},
  points: Object.fromEntries(['health', 'raw', 'nominal', 'qmax', 'cycles'].map((key) => [
    key, key in values ? { value: values[key], context: '{}' } : null,
  ])),
}));

const week = [
  entry('2026-03-01', { health: 96, cycles: 101, raw: 3550, nominal: 3480, qmax: 3612 }),
  entry('2026-03-02', { cycles: 102, raw: 3548.5 }),
  entry('2026-03-03', { health: 95.5, cycles: 1203, raw: 3541, nominal: 3470, qmax: 3600 }),
];

test('says the span of dates, which date is picked and the readings there', () => {
  const cases = [
    { view: health, selected: 2, text: '3 log dates from 2026-03-01 to 2026-03-03. Latest date 2026-03-03: Battery health (Reported) 95.5%.' },
    { view: health, selected: 0, text: '3 log dates from 2026-03-01 to 2026-03-03. Picked date 2026-03-01: Battery health (Reported) 96%.' },
    { view: health, selected: 1, text: '3 log dates from 2026-03-01 to 2026-03-03. Picked date 2026-03-02: Battery health (Reported) Unavailable.' },
    { view: cycles, selected: 2, text: '3 log dates from 2026-03-01 to 2026-03-03. Latest date 2026-03-03: Charge cycles 1,203.' },
    {
      view: capacityView, selected: 1,
      text: '3 log dates from 2026-03-01 to 2026-03-03. Picked date 2026-03-02: Live hardware capacity 3,548.5 mAh, OS baseline capacity Unavailable, Physical cell capacity Unavailable.',
    },
    {
      view: capacityView, selected: 2,
      text: '3 log dates from 2026-03-01 to 2026-03-03. Latest date 2026-03-03: Live hardware capacity 3,541 mAh, OS baseline capacity 3,470 mAh, Physical cell capacity 3,600 mAh.',
    },
  ];
  for (const { view, selected, text } of cases) {
    assert.equal(chartDescription(week, view, selected), text, `${view.title} at ${selected}`);
  }
});

test('a single log date is both the span and the latest date', () => {
  assert.equal(chartDescription(week.slice(0, 1), health, 0),
    '1 log date, 2026-03-01. Latest date 2026-03-01: Battery health (Reported) 96%.');
});

test('with a range, the span is the painted dates and the picked date may lie before them', () => {
  const cases = [
    { selected: 2, from: 1, text: '2 log dates from 2026-03-02 to 2026-03-03. Latest date 2026-03-03: Battery health (Reported) 95.5%.' },
    { selected: 2, from: 2, text: '1 log date, 2026-03-03. Latest date 2026-03-03: Battery health (Reported) 95.5%.' },
    { selected: 0, from: 1, text: '2 log dates from 2026-03-02 to 2026-03-03. Picked date 2026-03-01: Battery health (Reported) 96%.' },
    { selected: 0, from: 3, text: '' },
  ];
  for (const { selected, from, text } of cases) {
    assert.equal(chartDescription(week, health, selected, from), text, `${selected} from ${from}`);
  }
});

test('says nothing without a picked entry', () => {
  assert.equal(chartDescription([], health, -1), '');
  assert.equal(chartDescription(week, health, -1), '');
  assert.equal(chartDescription(week, health, 3), '');
});

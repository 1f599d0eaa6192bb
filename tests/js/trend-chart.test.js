import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  axisFormatter, chartLayout, chartRanges, dateTick, joinsPrevious, lineIsBroken, offeredRanges, paintChart, rangeStart, scale,
} from '../../frontend/trend-chart.js';
import { capacityView, views } from '../../frontend/battery-report.js';
import { asCanvas, fakeCanvas, palettes } from './fixtures/recording-canvas.js';

/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */
/** @typedef {import('../../frontend/battery-report.js').ChartView} ChartView */
/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */
/** @typedef {import('./fixtures/recording-canvas.js').DrawCall} DrawCall */

const [healthView, cyclesView] = views;
const day = 86_400_000;
// Entries are dated from 2024-05-01 00:00:00 UTC on, as real logs are: a
// painter that only works for times near zero must not pass.
const start = 1_714_521_600_000;
const light = Object.fromEntries(Object.entries(palettes.light).map(([name, value]) => [name, value.trim()]));
const dark = Object.fromEntries(Object.entries(palettes.dark).map(([name, value]) => [name, value.trim()]));

/**
 * A trend entry. A point is a value, or a value with its context; null or
 * left out means no point.
 * @param {number} offset milliseconds after 2024-05-01 00:00:00 UTC
 * @param {Record<string, number | [number, string] | null>} [points]
 * @param {{date?: string, design?: number[]}} [options]
 * @returns {TrendEntry}
 */
function entry(offset, points = {}, options = {}) {
  const time = start + offset;
  const date = options.date ?? new Date(time).toISOString().replace('T', ' ').slice(0, 19) + 'Z';
  return /** @type {TrendEntry} */ (/** @type {unknown} */ ({
    time,
    date,
    summary: { extras: { designCapacity: options.design ? { values: options.design } : null } },
    points: Object.fromEntries(Object.entries(points).map(([key, point]) => [
      key,
      point === null ? null : Array.isArray(point) ? { value: point[0], context: point[1] } : { value: point, context: 'daily' },
    ])),
  }));
}

/**
 * Daily entries with one value each for a metric.
 * @param {string} key
 * @param {number[]} values
 * @returns {TrendEntry[]}
 */
function daily(key, values) {
  return values.map((value, index) => entry(index * day, { [key]: value }));
}

/**
 * Paints on a fresh 400 × 200 fake canvas (7 pixels per character) unless told otherwise.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ChartView} view
 * @param {number} selected
 * @param {import('./fixtures/recording-canvas.js').FakeCanvasOptions} [options]
 */
function paint(data, view, selected, options = {}) {
  const canvas = fakeCanvas(options);
  const positions = paintChart(asCanvas(canvas), data, view, selected);
  return { canvas, positions, calls: canvas.context.calls };
}

/**
 * Texts drawn with one alignment.
 * @param {DrawCall[]} calls
 * @param {string} align
 */
function texts(calls, align) {
  return calls.flatMap((call) => (call.kind === 'text' && call.state.textAlign === align ? [call] : []));
}

/**
 * The tick labels, bottom to top.
 * @param {DrawCall[]} calls
 */
function tickLabels(calls) {
  return texts(calls, 'right').filter((call) => !call.text.startsWith('Design')).map((call) => call.text);
}

/**
 * Drawing calls of one kind.
 * @template {DrawCall['kind']} K
 * @param {DrawCall[]} calls
 * @param {K} kind
 * @returns {Array<Extract<DrawCall, {kind: K}>>}
 */
function only(calls, kind) {
  return /** @type {Array<Extract<DrawCall, {kind: K}>>} */ (calls.filter((call) => call.kind === kind));
}

/**
 * The arcs of a path as [x, y, radius].
 * @param {import('./fixtures/recording-canvas.js').PathPiece[]} path
 */
function arcs(path) {
  return path.flatMap((piece) => ('arc' in piece ? [piece.arc] : []));
}

/**
 * Rounds every number of a value to 6 decimals (and negative zero to zero),
 * so geometry compares without floating-point noise.
 * @param {unknown} value
 * @returns {unknown}
 */
function near(value) {
  if (typeof value === 'number') return Math.round(value * 1e6) / 1e6 + 0;
  if (Array.isArray(value)) return value.map(near);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, near(v)]));
  return value;
}

describe('scale and the grid it gives', () => {
  /** @type {Array<[string, number[], ChartView, {bottom: number, top: number, step: number, digits: number}, string[]]>} */
  const cases = [
    ['health from 95 to 100', [95, 97, 100], healthView, { bottom: 94, top: 102, step: 2, digits: 1 }, ['94', '96', '98', '100', '102']],
    ['health all 100', [100, 100], healthView, { bottom: 99.5, top: 100.5, step: 0.25, digits: 2 },
      ['99.5', '99.75', '100', '100.25', '100.5']],
    ['equal large values with a relative headroom', [1000, 1000], healthView, { bottom: 995, top: 1005, step: 2.5, digits: 1 },
      ['995', '997.5', '1,000', '1,002.5', '1,005']],
    // Values one or a few units in the last place apart are one reading worked
    // out along two paths: they get the axis of equal values, not one of no height.
    ['health of 10 and the double after it, as alike', [10, 10.000000000000002], healthView,
      { bottom: 9.5, top: 10.5, step: 0.25, digits: 2 }, ['9.5', '9.75', '10', '10.25', '10.5']],
    ['cycles all 5', [5, 5], cyclesView, { bottom: 4, top: 6, step: 1, digits: 1 }, ['4', '5', '6']],
    ['cycles from 120 to 480', [480, 120, 300], cyclesView, { bottom: 0, top: 600, step: 200, digits: 0 }, ['0', '200', '400', '600']],
    // Headroom 1 below a count of 0 would start the axis at -1.
    ['a single cycle count of 0, from 0', [0], cyclesView, { bottom: 0, top: 1, step: 1, digits: 1 }, ['0', '1']],
    // Headroom 1.2 below 0 in steps of 5 would start the axis at -5.
    ['cycle counts of 0 and 10, from 0', [0, 10], cyclesView, { bottom: 0, top: 15, step: 5, digits: 1 }, ['0', '5', '10', '15']],
    // Counts below zero come only from broken logs; the axis still runs upwards around them.
    ['a cycle count of -5', [-5], cyclesView, { bottom: -6, top: -4, step: 1, digits: 1 }, ['-6', '-5', '-4']],
    ['a cycle count of -1, up to 0', [-1], cyclesView, { bottom: -2, top: 0, step: 1, digits: 1 }, ['-2', '-1', '0']],
    ['cycle counts from -480 to -120', [-480, -120, -300], cyclesView, { bottom: -600, top: 0, step: 200, digits: 0 },
      ['-600', '-400', '-200', '0']],
    ['capacity bars from 4000 to 4500', [4000, 4500], capacityView, { bottom: 0, top: 6000, step: 2000, digits: 0 },
      ['0', '2,000', '4,000', '6,000']],
    ['bars below zero, reaching down from zero', [-30, 10], capacityView, { bottom: -40, top: 20, step: 20, digits: 0 },
      ['-40', '-20', '0', '20']],
  ];
  for (const [name, values, view, expected, labels] of cases) {
    test(name, () => {
      assert.deepEqual(near(scale(values, view)), expected);
      // Painted as one entry per value, a day apart.
      assert.deepEqual(tickLabels(paint(daily(view.keys[0], values), view, 0).calls), labels);
    });
  }
});

test('scale gives values a hair apart the axis of the lower one alone, also where the spacing of doubles changes', () => {
  // At a power of two the doubles above lie twice as far apart as those
  // below, so a spread of a few units may widen the range on one side only.
  /** @type {Array<[string, number, number]>} */
  const pairs = [
    ['10 and the double after it', 10, 10.000000000000002],
    ['8 and the third double above it', 8, 8.000000000000005],
    ['the fifth double below 8, and 8', 7.999999999999996, 8],
    ['-8 and the fifth double above it', -8, -7.999999999999996],
  ];
  for (const [name, low, high] of pairs) {
    const axis = scale([low, high], healthView);
    assert.deepEqual(axis, scale([low], healthView), name);
    assert.ok(axis.top > axis.bottom, name);
  }
});

describe('axisFormatter', () => {
  /** @type {Array<[number, number, string]>} */
  const cases = [
    [2, 0.6000000000000001, '0.6'], [1, 102, '102'], [0, 6000, '6,000'], [0, 2.5, '3'],
    [0, -2.5, '-3'], [2, 1234567.125, '1,234,567.13'], [1, -1e-17, '0'], [25, 0.1, '0.1'],
  ];
  for (const [digits, value, expected] of cases) {
    test(`writes ${value} with ${digits} digits as ${expected}`, () => assert.equal(axisFormatter(digits)(value), expected));
  }
});

test('dateTick gives the hour and minute on one day and the date otherwise', () => {
  assert.equal(dateTick('2024-05-01 09:30:12.00 +0200', true), '09:30');
  assert.equal(dateTick('2024-05-01 09:30:12.00 +0200', false), '2024-05-01');
});

describe('paintChart axis', () => {
  test('draws each grid line across the plot with its label right-aligned beside it', () => {
    const { calls } = paint(daily('health', [95, 100]), healthView, 0);
    const grid = only(calls, 'stroke').filter((call) => call.state.strokeStyle === light['--line']);
    assert.equal(grid.length, 1);
    assert.equal(grid[0].state.lineWidth, 1);
    // floor 167, ceiling 24; 94 to 102 in steps of 2.
    const ys = [167, 131.25, 95.5, 59.75, 24];
    assert.deepEqual(near(grid[0].path), ys.map((y) => ({ points: [[50, y], [382, y]] })));
    assert.deepEqual(near(texts(calls, 'right').map((call) => [call.x, call.y, call.state.textBaseline, call.state.fillStyle])),
      ys.map((y) => [42, y, 'middle', light['--secondary']]));
  });

  test('moves the plot right to make room for wide end labels', () => {
    // "6,000" is 35 wide here, so the plot starts at 51.
    const { calls } = paint([entry(0, { raw: 4000 }), entry(day, { raw: 4500 })], capacityView, 0);
    assert.equal(texts(calls, 'right')[0].x, 51 - 8);
    const wide = paint(daily('health', [95, 100]), healthView, 0, { charWidth: 30 }).calls;
    assert.equal(texts(wide, 'right')[0].x, 3 * 30 + 16 - 8);
  });

  test('captions the unit above the plot', () => {
    const { calls } = paint(daily('cycles', [1, 2]), cyclesView, 0);
    const caption = texts(calls, 'left');
    assert.deepEqual(caption.map((call) => [call.text, call.x, call.y, call.state.textBaseline, call.state.fillStyle, call.state.font]),
      [['cycles', 50, 10, 'middle', light['--secondary'], '12px system-ui']]);
  });
});

describe('paintChart positions', () => {
  test('dates its entries as real logs are', () => {
    assert.deepEqual([entry(0).time, entry(0).date], [Date.UTC(2024, 4, 1), '2024-05-01 00:00:00Z']);
  });

  // The plot runs from 50 to 382; bars leave room for "6,000" and start at 51.
  /** @type {Array<[string, number[], ChartView, number[]]>} */
  const cases = [
    ['places line entries of 2024-05-01, -02 and -05 by their dates, first and last at the plot edges',
      [0, day, 4 * day], healthView, [50, 133, 382]],
    ['places line entries of one day at 09:00, 09:30 and 11:00 by their times',
      [9 * 3_600_000, 9.5 * 3_600_000, 11 * 3_600_000], healthView, [50, 133, 382]],
    ['puts a single line entry in the middle of the plot', [day], healthView, [216]],
    ['centres bar entries in equal slots, whatever their dates', [0, day, 5 * day, 6 * day], capacityView,
      [92.375, 175.125, 257.875, 340.625]],
  ];
  for (const [name, offsets, view, expected] of cases) {
    test(name, () => {
      const data = offsets.map((offset) => entry(offset, { [view.keys[0]]: view.bars ? 4000 : 90 }));
      assert.deepEqual(near(paint(data, view, 0).positions), expected);
    });
  }
});

describe('paintChart date labels', () => {
  /**
   * The date labels of a line chart whose entries sit at the given x
   * positions on a 400-wide canvas (plot from 50 to 382).
   * @param {number[]} xs from 50 to 382, ascending
   * @param {{charWidth?: number}} [options]
   */
  function labelsAt(xs, options = {}) {
    // Values of 10 and 20 keep the tick labels short, so the plot starts at 50.
    const data = xs.map((x, index) => entry((x - 50) * day, { health: 10 + (index % 2) * 10 }));
    return texts(paint(data, healthView, 0, options).calls, 'center').map((call) => [call.text.slice(5), call.x]);
  }

  test('label the hour and minute when every entry is on one day', () => {
    const data = [entry(0, { health: 90 }, { date: '2024-05-01 08:05:00Z' }), entry(1, { health: 91 }, { date: '2024-05-01 23:59:59Z' })];
    const labels = texts(paint(data, healthView, 0).calls, 'center');
    assert.deepEqual(labels.map((call) => [call.text, call.y, call.state.textBaseline, call.state.fillStyle]),
      [['08:05', 188, 'middle', light['--secondary']], ['23:59', 188, 'middle', light['--secondary']]]);
  });

  test('label the date when the entries span days, or for a single entry', () => {
    const data = [entry(0, { health: 90 }, { date: '2024-05-01 23:00:00Z' }), entry(1, { health: 91 }, { date: '2024-05-02 01:00:00Z' })];
    assert.deepEqual(texts(paint(data, healthView, 0).calls, 'center').map((call) => call.text), ['2024-05-01', '2024-05-02']);
    assert.deepEqual(texts(paint(data.slice(1), healthView, 0).calls, 'center').map((call) => [call.text, call.x]), [['2024-05-02', 216]]);
  });

  /** @type {Array<[string, number[], Array<[string, number]>]>} */
  const spacing = [
    ['keep a middle label 89 after the first', [50, 139, 382], [['05-01', 50], ['07-29', 139], ['03-29', 364]]],
    ['drop a middle label 88 after the first', [50, 138, 382], [['05-01', 50], ['03-29', 364]]],
    ['keep a middle label 89 before the right edge', [50, 293, 382], [['05-01', 50], ['12-30', 293], ['03-29', 364]]],
    ['drop a middle label 88 before the right edge', [50, 294, 382], [['05-01', 50], ['03-29', 364]]],
    ['space many close labels at least 89 apart', [50, 91.5, 133, 174.5, 216, 257.5, 299, 340.5, 382],
      [['05-01', 50], ['09-02', 174.5], ['03-29', 364]]],
  ];
  for (const [name, xs, expected] of spacing) {
    test(name, () => assert.deepEqual(labelsAt(xs), expected));
  }

  test('give the last label a place 75 after the previous one, but not 74', () => {
    /** @param {number} plot the plot's width */
    const labels = (plot) => {
      const data = [entry(0, { health: 90 }), entry(plot * day, { health: 91 })];
      return texts(paint(data, healthView, 0, { width: 68 + plot, charWidth: 2 }).calls, 'center').length;
    };
    assert.equal(labels(75), 2);
    assert.equal(labels(74), 1);
  });

  test('move labels inside the canvas edges, measuring from where the entry sits', () => {
    // Dates are 120 wide here, so a label's centre stays 61 from either edge.
    assert.deepEqual(labelsAt([50, 139, 382], { charWidth: 12 }), [['05-01', 61], ['07-29', 139], ['03-29', 339]]);
    // A canvas narrower than a label keeps the label's left end whole.
    const narrow = paint([entry(0, { health: 90 })], healthView, 0, { width: 100, charWidth: 12 }).calls;
    assert.deepEqual(texts(narrow, 'center').map((call) => call.x), [61]);
  });

  test('measure only the labels they draw', () => {
    const data = Array.from({ length: 365 }, (_, index) => entry(index * day, { health: 90 + (index % 7) }));
    const { canvas } = paint(data, healthView, 0, { width: 800 });
    const drawn = texts(canvas.context.calls, 'center').length;
    assert.ok(drawn >= 2 && drawn <= 9, `${drawn} labels`);
    assert.equal(canvas.context.measured, 2 + drawn);
  });
});

describe('paintChart bars', () => {
  test('stand three series side by side in each slot, the selected entry opaque', () => {
    const data = [entry(0, { raw: 4000, nominal: 4500, qmax: 4200 }), entry(day, { raw: 3000, nominal: null, qmax: 4400 })];
    const { calls, positions, canvas } = paint(data, capacityView, 1);
    // Plot from 51 to 382: slots of 165.5, bars 30 wide (26.4 drawn), their
    // left sides 45 and 15 before and 15 after the slot's centre. The axis
    // runs from 0 at y 167 to 6,000 at y 24: 4,000 stands 95.33 high.
    assert.deepEqual(near(positions), [133.75, 299.25]);
    const rects = only(calls, 'rect').map((call) => [call.x, call.y, call.width, call.height, call.state.fillStyle, call.state.globalAlpha]);
    assert.deepEqual(near(rects), [
      [88.75, 71.666667, 26.4, 95.333333, light['--series-1'], 0.7],
      [118.75, 59.75, 26.4, 107.25, light['--series-2'], 0.7],
      [148.75, 66.9, 26.4, 100.1, light['--series-3'], 0.7],
      [254.25, 95.5, 26.4, 71.5, light['--series-1'], 1],
      [314.25, 62.133333, 26.4, 104.866667, light['--series-3'], 1],
    ]);
    assert.equal(canvas.context.globalAlpha, 1);
  });

  test('narrow the bars to fit many slots and hang negative ones below zero', () => {
    const data = Array.from({ length: 40 }, (_, index) => entry(index * day, { raw: index === 0 ? -200 : 4000 }));
    const { calls } = paint(data, capacityView, -1);
    const rects = only(calls, 'rect');
    // The axis runs from -2,000 to 6,000, so "-2,000" puts the plot from 58 to
    // 382: slots of 8.1, bars 8.1 × 0.8 / 3 = 2.16 wide (1.9008 drawn). Zero
    // lies at y 131.25; -200 hangs 3.575 below it, 4,000 stands 71.5 above it.
    assert.equal(rects.length, 40);
    assert.ok(rects.every((call) => call.state.globalAlpha === 0.7));
    assert.deepEqual(near(rects.slice(0, 2).map((call) => [call.x, call.y, call.width, call.height])), [
      [58.81, 131.25, 1.9008, 3.575],
      [66.91, 59.75, 1.9008, 71.5],
    ]);
  });

  test('draw the design line dashed from the last entry that has a design, then restore the settings', () => {
    const data = [
      entry(0, { raw: 4000 }, { design: [4000] }),
      entry(day, { raw: 4100 }, { design: [4100, 4790] }),
      entry(2 * day, { raw: 4200 }),
    ];
    const { calls } = paint(data, capacityView, 2);
    // 4,790 of 6,000 lies 114.16 above the floor at 167.
    const y = 52.838333;
    const line = only(calls, 'stroke').filter((call) => call.state.lineDash.length > 0);
    assert.deepEqual(near(line.map((call) => [call.path, call.state.lineDash, call.state.lineWidth, call.state.globalAlpha, call.state.strokeStyle])),
      [[[{ points: [[51, y], [382, y]] }], [5, 4], 1, 0.85, light['--secondary']]]);
    const text = texts(calls, 'right').filter((call) => call.text.startsWith('Design'));
    assert.deepEqual(near(text.map((call) => [call.text, call.x, call.y, call.state.textBaseline, call.state.globalAlpha, call.state.fillStyle])),
      [['Design: 4,790 mAh', 382, 48.838333, 'bottom', 0.85, light['--secondary']]]);
    const after = paint(data, capacityView, 2).canvas.context;
    assert.deepEqual([after.globalAlpha, after.getLineDash(), after.textAlign, after.textBaseline],
      [1, [], 'center', 'middle']);
  });

  /** @type {Array<[string, TrendEntry[], string[]]>} */
  const designs = [
    ['take the design of a single entry', [entry(0, { raw: 4000 }, { design: [4790] })], ['Design: 4,790 mAh']],
    ['take the design of the first entry when no later one has one',
      [entry(0, { raw: 4000 }, { design: [4790] }), entry(day, { raw: 4100 }), entry(2 * day, { raw: 4200 })], ['Design: 4,790 mAh']],
    // The axis labels need no fraction digits here, so the design gets none either.
    ['take the design of the last entry over earlier ones, written like the axis',
      [entry(0, { raw: 4000 }, { design: [3000] }), entry(day, { raw: 4100 }, { design: [3100.5] })], ['Design: 3,101 mAh']],
    ['look past a later entry whose summary has no extras',
      [entry(0, { raw: 4000 }, { design: [4790] }), { ...entry(day, { raw: 4100 }), summary: /** @type {Snapshot} */ ({}) }],
      ['Design: 4,790 mAh']],
    // A later design capacity that is no number must neither hide the earlier one nor reach the axis.
    ['look past a later design capacity that is not a number',
      [entry(0, { raw: 4000 }, { design: [4790] }), entry(day, { raw: 4100 }, { design: [NaN] })], ['Design: 4,790 mAh']],
    ['look past a later design capacity without values',
      [entry(0, { raw: 4000 }, { design: [4790] }), entry(day, { raw: 4100 }, { design: [] })], ['Design: 4,790 mAh']],
    ['draw no design line without a design capacity', [entry(0, { raw: 4000 }), entry(day, { raw: 4100 })], []],
  ];
  for (const [name, data, expected] of designs) {
    test(name, () => {
      const { calls } = paint(data, capacityView, 0);
      assert.deepEqual(texts(calls, 'right').filter((call) => !/^[-\d]/.test(call.text)).map((call) => call.text), expected);
      assert.equal(only(calls, 'stroke').filter((call) => call.state.lineDash.length > 0).length, expected.length);
    });
  }

  test('with a design but no capacity point still paint axis, dates and design line', () => {
    const data = [entry(0, {}, { design: [4000] }), entry(day, { raw: null }, { design: [4000] })];
    const { calls, positions } = paint(data, capacityView, 0);
    assert.deepEqual(tickLabels(calls), ['0', '2,000', '4,000', '6,000']);
    assert.deepEqual(near(positions), [133.75, 299.25]);
    assert.equal(texts(calls, 'center').length, 2);
    assert.equal(only(calls, 'rect').length, 0);
    assert.ok(texts(calls, 'right').some((call) => call.text === 'Design: 4,000 mAh'));
  });

  test('a line chart ignores the design capacity', () => {
    const { calls } = paint([entry(0, { health: 95 }, { design: [4000] }), entry(day, { health: 100 }, { design: [4000] })], healthView, 0);
    assert.deepEqual(tickLabels(calls), ['94', '96', '98', '100', '102']);
    assert.equal(calls.filter((call) => call.kind === 'text' && call.text.startsWith('Design')).length, 0);
  });
});

describe('paintChart lines', () => {
  test('break the line at a missing point and at a change of context, yet draw every dot', () => {
    const data = [
      entry(0, { health: [90, 'a'] }),
      entry(1 * day, { health: [92, 'a'] }),
      entry(2 * day, { health: null }),
      entry(3 * day, { health: [94, 'a'] }),
      entry(4 * day, { health: [96, 'b'] }),
      entry(5 * day, { health: [98, 'b'] }),
    ];
    const { calls, positions } = paint(data, healthView, 1);
    const series = only(calls, 'stroke').filter((call) => call.state.strokeStyle === light['--series-1']);
    assert.equal(series.length, 1);
    assert.equal(series[0].state.lineWidth, 2);
    assert.deepEqual(series[0].state.lineDash, []);
    const pieces = series[0].path.map((piece) => ('points' in piece ? piece.points.map(([x]) => positions.indexOf(x)) : []));
    assert.deepEqual(pieces, [[0, 1], [3], [4, 5]]);
    const dots = only(calls, 'fill').flatMap((call) => arcs(call.path).map(([x, , radius]) => [positions.indexOf(x), radius, call.state.fillStyle]));
    assert.deepEqual(dots.sort((a, b) => Number(a[0]) - Number(b[0])),
      [[0, 3], [1, 4.5], [3, 3], [4, 3], [5, 3]].map(([index, radius]) => [index, radius, light['--series-1']]));
  });

  test('ring the selected dot and guide the eye to it with a dashed line under the series', () => {
    const data = daily('health', [90, 92, 94]);
    const { calls, positions } = paint(data, healthView, 1);
    const strokes = only(calls, 'stroke');
    const guide = strokes.findIndex((call) => call.state.lineDash.length > 0);
    // The selected entry sits in the middle, at 216; the guide runs from the ceiling to the floor.
    assert.deepEqual(near([strokes[guide].path, strokes[guide].state.lineDash, strokes[guide].state.lineWidth, strokes[guide].state.strokeStyle]),
      [[{ points: [[216, 24], [216, 167]] }], [3, 4], 1, light['--secondary']]);
    assert.ok(guide < strokes.findIndex((call) => call.state.strokeStyle === light['--series-1']));
    const ring = strokes.filter((call) => call.state.strokeStyle === light['--surface']);
    assert.deepEqual(ring.map((call) => [arcs(call.path).map(([x, , radius]) => [positions.indexOf(x), radius]), call.state.lineWidth]),
      [[[[1, 4.5]], 2]]);
  });

  test('draw each dot as a whole circle, the pen first moved to where its circle starts', () => {
    // 88 to 96 in steps of 2: the points sit at y 131.25, 95.5 and 59.75, at x 50, 216 and 382.
    const { calls } = paint(daily('health', [90, 92, 94]), healthView, 1);
    const turn = 6.283185;
    assert.deepEqual(only(calls, 'fill').map((call) => near(call.path)), [
      [{ points: [[53, 131.25]] }, { arc: [50, 131.25, 3, 0, turn] }, { points: [[385, 59.75]] }, { arc: [382, 59.75, 3, 0, turn] }],
      [{ arc: [216, 95.5, 4.5, 0, turn] }],
    ]);
    const ring = only(calls, 'stroke').filter((call) => call.state.strokeStyle === light['--surface']);
    assert.deepEqual(ring.map((call) => [near(call.path), call.state.lineWidth]), [[[{ arc: [216, 95.5, 4.5, 0, turn] }], 2]]);
  });

  /** @type {Array<[string, number]>} */
  const outside = [['before the first entry', -1], ['past the last entry', 3], ['between entries', 0.5]];
  for (const [name, selected] of outside) {
    test(`with the selection ${name} draw no guide and no large dot`, () => {
      const { calls } = paint(daily('health', [90, 92, 94]), healthView, selected);
      assert.equal(only(calls, 'stroke').filter((call) => call.state.lineDash.length > 0).length, 0);
      assert.ok(only(calls, 'fill').every((call) => arcs(call.path).every(([, , radius]) => radius === 3)));
      assert.equal(only(calls, 'stroke').filter((call) => call.state.strokeStyle === light['--surface']).length, 0);
    });
  }

  test('draw a single selected entry as a large dot without a guide', () => {
    const { calls } = paint([entry(0, { health: 90 })], healthView, 0);
    assert.equal(only(calls, 'stroke').filter((call) => call.state.lineDash.length > 0).length, 0);
    assert.deepEqual(only(calls, 'fill').flatMap((call) => arcs(call.path)).map(([x, , radius]) => [x, radius]), [[216, 4.5]]);
  });

  test('paint several series in key order, each in its own colour', () => {
    const view = { title: 'Both', unit: 'mAh', keys: /** @type {const} */ (['raw', 'nominal']) };
    const { calls } = paint([0, day].map((offset, index) => entry(offset, { raw: index + 1, nominal: index + 3 })), view, 0);
    const order = only(calls, 'stroke').map((call) => call.state.strokeStyle).filter((colour) => colour.startsWith('#') && colour !== light['--line']);
    assert.deepEqual(order, [light['--secondary'], light['--series-1'], light['--surface'], light['--series-2'], light['--surface']]);
  });
});

describe('joinsPrevious', () => {
  const data = [
    entry(0, { health: [90, 'a'] }), entry(day, { health: [91, 'a'] }), entry(2 * day, { health: [92, 'b'] }),
    entry(3 * day, { health: null }), entry(4 * day, { health: null }), entry(5 * day, { health: [93, 'b'] }),
    entry(6 * day, { health: [NaN, 'b'] }),
  ];
  /** @type {Array<[string, number, boolean]>} */
  const cases = [
    ['the first entry', 0, false],
    ['a point after a point measured alike', 1, true],
    ['a point after one measured differently', 2, false],
    ['a missing point after a point', 3, false],
    ['a missing point after a missing point', 4, false],
    ['a point after a missing point', 5, false],
    ['a value that is not a number after a point measured alike', 6, false],
  ];
  for (const [name, index, joins] of cases) {
    test(`is ${joins} for ${name}`, () => assert.equal(joinsPrevious(data, index, 'health'), joins));
  }
});

describe('lineIsBroken', () => {
  /** @type {Array<[string, TrendEntry[], boolean]>} */
  const cases = [
    ['no entries', [], false],
    ['a single point', [entry(0, { health: 90 })], false],
    ['points measured alike on every date', [entry(0, { health: 90 }), entry(day, { health: 91 }), entry(2 * day, { health: 92 })], false],
    ['dates without a point only before the first point and after the last',
      [entry(0, { health: null }), entry(day, { health: 90 }), entry(2 * day, { health: 91 }), entry(3 * day, {})], false],
    ['a date without a point between two points', [entry(0, { health: 90 }), entry(day, { health: null }), entry(2 * day, { health: 91 })], true],
    ['a change of context between neighbours', [entry(0, { health: [90, 'a'] }), entry(day, { health: [91, 'b'] })], true],
    ['a change of context after a run measured alike',
      [entry(0, { health: [90, 'a'] }), entry(day, { health: [91, 'a'] }), entry(2 * day, { health: [92, 'b'] })], true],
    ['a value that is not a number between two points',
      [entry(0, { health: 90 }), entry(day, { health: NaN }), entry(2 * day, { health: 91 })], true],
    ['a gap in another metric only', [entry(0, { health: 90, cycles: 1 }), entry(day, { health: 91 }), entry(2 * day, { health: 92, cycles: 3 })], false],
  ];
  for (const [name, data, broken] of cases) {
    test(`is ${broken} for ${name}, as the painted line shows`, () => {
      assert.equal(lineIsBroken(data, 'health'), broken);
      const line = only(paint(data, healthView, -1).calls, 'stroke').filter((call) => call.state.strokeStyle === light['--series-1']);
      assert.equal(line.flatMap((call) => call.path).length > 1, broken);
    });
  }
});

/**
 * Every number in a value, however deep.
 * @param {unknown} value
 * @returns {number[]}
 */
function numbersIn(value) {
  if (typeof value === 'number') return [value];
  if (value && typeof value === 'object') return Object.values(value).flatMap(numbersIn);
  return [];
}

describe('paintChart canvas', () => {
  test('returns nothing when the canvas gives no 2D context', () => {
    const canvas = fakeCanvas();
    canvas.getContext = () => null;
    assert.deepEqual(paintChart(asCanvas(canvas), daily('health', [90, 92]), healthView, 0), []);
  });

  test('leaves a canvas without size exactly as it was', () => {
    for (const size of [{ width: 0 }, { height: 0 }]) {
      const canvas = fakeCanvas();
      const data = daily('health', [90, 92]);
      paintChart(asCanvas(canvas), data, healthView, 0);
      const before = { width: canvas.width, height: canvas.height, calls: canvas.context.calls };
      Object.assign(canvas.layout, size);
      assert.deepEqual(paintChart(asCanvas(canvas), data, healthView, 0), []);
      assert.deepEqual({ width: canvas.width, height: canvas.height, calls: canvas.context.calls }, before);
      assert.equal(before.calls.length > 0, true);
    }
  });

  test('clears the canvas and returns nothing when there is nothing to paint', () => {
    /** @type {Array<[TrendEntry[], ChartView]>} */
    const nothing = [
      [[], healthView],
      [daily('cycles', [1, 2]), healthView],
      [[entry(0, { raw: null })], capacityView],
    ];
    for (const [data, view] of nothing) {
      const canvas = fakeCanvas();
      paintChart(asCanvas(canvas), daily('health', [90, 91]), healthView, 0);
      assert.deepEqual(paintChart(asCanvas(canvas), data, view, 0), []);
      assert.deepEqual([canvas.width, canvas.height, canvas.context.calls], [400, 200, []]);
    }
  });

  // A canvas laid out 300.25 by 150.5 CSS pixels.
  /** @type {Array<[number | undefined, number, [number, number]]>} */
  const ratios = [[2, 2, [601, 301]], [1.5, 1.5, [450, 226]], [0, 1, [300, 151]], [undefined, 1, [300, 151]], [NaN, 1, [300, 151]],
    [Infinity, 1, [300, 151]]];
  for (const [ratio, used, bitmap] of ratios) {
    test(`sizes the bitmap at a pixel ratio of ${ratio} and draws in CSS pixels`, () => {
      const data = daily('health', [90, 95, 93]);
      const base = paint(data, healthView, 1, { width: 300.25, height: 150.5 });
      const scaled = paint(data, healthView, 1, { width: 300.25, height: 150.5, ratio });
      assert.deepEqual([scaled.canvas.width, scaled.canvas.height], bitmap);
      assert.deepEqual(scaled.canvas.context.transform, [used, 0, 0, used, 0, 0]);
      assert.deepEqual(scaled.calls, base.calls);
      assert.deepEqual(scaled.positions, base.positions);
    });
  }

  test('rounds half bitmap pixels up and reads the layout size without a bounding box', () => {
    const { canvas } = paint(daily('health', [90, 95]), healthView, 0, { width: 301, height: 151, ratio: 0.5, boundingBox: false });
    assert.deepEqual([canvas.width, canvas.height], [151, 76]);
  });

  test('takes its colours from the scheme in force at each call, changing nothing else', () => {
    const data = daily('health', [90, 95, 93]);
    const canvas = fakeCanvas();
    paintChart(asCanvas(canvas), data, healthView, 1);
    const inLight = canvas.context.calls;
    canvas.setScheme('dark');
    paintChart(asCanvas(canvas), data, healthView, 1);
    const inDark = canvas.context.calls;
    const used = new Set(inDark.flatMap((call) => [call.state.fillStyle, call.state.strokeStyle]));
    for (const token of ['--secondary', '--line', '--surface', '--series-1']) assert.ok(used.has(dark[token]), token);
    const toLight = Object.fromEntries(Object.keys(dark).map((token) => [dark[token], light[token]]));
    const recoloured = inDark.map((call) => ({
      ...call, state: { ...call.state, fillStyle: toLight[call.state.fillStyle] ?? call.state.fillStyle, strokeStyle: toLight[call.state.strokeStyle] ?? call.state.strokeStyle },
    }));
    assert.deepEqual(recoloured, inLight);
    assert.equal(canvas.view.styleReads, 2);
  });

  test('returns from health points of 1e308 and 1.7e308, drawing no grid it cannot place', () => {
    // The axis top overflows to infinity there; a grid loop that trusted it would never end.
    const { positions, calls } = paint(daily('health', [1e308, 1.7e308]), healthView, 1);
    assert.equal(positions.length, 2);
    assert.deepEqual(tickLabels(calls), []);
    assert.equal(only(calls, 'stroke').filter((call) => call.state.strokeStyle === light['--line']).length, 0);
    assert.ok(numbersIn(calls).every(Number.isFinite));
  });
});

describe('chart ranges', () => {
  const hour = 3_600_000;
  /**
   * Entries at the given offsets in days from the first, with a health point each.
   * @param {number[]} days
   */
  const at = (days) => days.map((offset) => entry(offset * day, { health: 90 }));
  /** @param {number} count */
  const dailyFor = (count) => at(Array.from({ length: count }, (_, index) => index));

  test('rangeStart keeps the dates of the latest calendar day and the days before it', () => {
    /** @type {Array<[string, TrendEntry[], number | null, number]>} */
    const cases = [
      ['every date', dailyFor(100), null, 0],
      ['no entries', [], 30, 0],
      ['one entry', dailyFor(1), 30, 0],
      // Day 69 lies exactly 30 days before day 99 and is left out.
      ['a hundred daily dates, 30 days', dailyFor(100), 30, 70],
      ['a hundred daily dates, 90 days', dailyFor(100), 90, 10],
      ['a range longer than the history', dailyFor(20), 30, 0],
      ['29 days before, to the millisecond', [entry(0, { health: 90 }), entry(30 * day - 1, { health: 91 })], 30, 0],
      ['30 days before, to the millisecond', [entry(0, { health: 90 }), entry(30 * day, { health: 91 })], 30, 1],
      // Calendar days count, not the hours between the logs.
      ['30 days before, though 29 days and 2 hours earlier', [entry(23 * hour, { health: 90 }), entry(30 * day + hour, { health: 91 })], 30, 1],
      ['29 days before, though 29 days and 22 hours earlier', [entry(hour, { health: 90 }), entry(29 * day + 23 * hour, { health: 91 })], 30, 0],
      // The day a log's own text names, in its own time zone.
      ['the day the log date names', [
        entry(0, { health: 90 }, { date: '2024-05-01 23:30:00.00 -0500' }),
        entry(29 * day + 2 * hour, { health: 91 }, { date: '2024-05-30 02:00:00.00 +0000' }),
      ], 30, 0],
      ['several dates on one day', at([0, 40, 40 + 1 / 24, 40 + 2 / 24]), 30, 1],
      ['every date at one instant', [entry(5 * hour), entry(5 * hour)], 30, 0],
    ];
    for (const [name, data, days, first] of cases) assert.equal(rangeStart(data, days), first, name);
  });

  test('are offered once a history has more than 30 dates, each only when it leaves some out', () => {
    const [all, ninety, thirty] = chartRanges;
    assert.deepEqual(chartRanges.map((range) => [range.title, range.days]),
      [['All', null], ['Last 90 days', 90], ['Last 30 days', 30]]);
    /** @type {Array<[string, TrendEntry[], ReadonlyArray<unknown>]>} */
    const cases = [
      ['no history', [], []],
      ['30 daily dates', dailyFor(30), []],
      ['31 daily dates', dailyFor(31), [all, thirty]],
      ['100 daily dates', dailyFor(100), [all, ninety, thirty]],
      ['a year of daily dates', dailyFor(365), [all, ninety, thirty]],
      // Many dates, but all within the shortest range: no range changes a thing.
      ['40 dates within 20 days', at(Array.from({ length: 40 }, (_, index) => index / 2)), []],
      // A long span, but few dates: every date still gets room.
      ['20 dates over a year', at(Array.from({ length: 20 }, (_, index) => index * 19)), []],
      ['35 dates over 60 days', at(Array.from({ length: 35 }, (_, index) => index * (60 / 34))), [all, thirty]],
      // Thirty dates are still readable however far apart they lie: a range would only hide some.
      ['30 dates over a hundred days', at(Array.from({ length: 30 }, (_, index) => index * (99 / 29))), []],
    ];
    for (const [name, data, offered] of cases) assert.deepEqual(offeredRanges(data), offered, name);
  });

  test('a year painted whole gives hairline bars; its last 30 days paint readable bars dated from the range', () => {
    const year = Array.from({ length: 365 }, (_, index) => entry(index * day,
      { raw: 4000 - index, nominal: 4100 - index, qmax: 4200 - index }, { design: [4300] }));
    const width = 800;
    const whole = paint(year, capacityView, 364, { width });
    const first = rangeStart(year, 30);
    const range = paint(year.slice(first), capacityView, 364 - first, { width });
    const barWidths = (/** @type {DrawCall[]} */ calls) => only(calls, 'rect').map((call) => call.width);
    assert.ok(Math.max(...barWidths(whole.calls)) < 1.5, 'a year leaves each bar under a pixel and a half');
    assert.equal(only(range.calls, 'rect').length, 30 * 3);
    assert.ok(Math.min(...barWidths(range.calls)) > 5, 'thirty days give each bar room');
    assert.equal(range.positions.length, 30);
    // The range's first date is labelled at its left, and the newest date is still the one picked.
    assert.equal(texts(range.calls, 'center')[0].text, year[first].date.slice(0, 10));
    const opaque = only(range.calls, 'rect').filter((call) => call.state.globalAlpha === 1);
    const slot = range.positions[29] - range.positions[28];
    assert.equal(opaque.length, 3);
    assert.ok(opaque.every((call) => Math.abs(call.x - range.positions[29]) < slot / 2), 'the newest slot is opaque');
    // The design line still comes from the newest entry.
    assert.ok(texts(range.calls, 'right').some((call) => call.text === 'Design: 4,300 mAh'));
  });
});

describe('chartLayout', () => {
  // The recording canvas's font: 7 pixels per character.
  const measure = (/** @type {string} */ text) => text.length * 7;
  const size = { width: 400, height: 200 };

  test('places a line chart: plot box, value labels, date labels and points', () => {
    const layout = chartLayout(daily('health', [95, 100]), healthView, size, measure);
    assert.ok(layout);
    // 94 to 102 in steps of 2 from y 167 up to 24; labels end 8 left of the plot.
    const ys = [167, 131.25, 95.5, 59.75, 24];
    assert.deepEqual(near({
      plot: layout.plot, slot: layout.slot, positions: layout.positions, unit: layout.unit, ticks: layout.ticks,
      bars: layout.bars, design: layout.design,
    }), {
      plot: { left: 50, right: 382, top: 24, bottom: 167 },
      slot: 166,
      positions: [50, 382],
      unit: { text: '%', x: 50, y: 10 },
      ticks: ['94', '96', '98', '100', '102'].map((text, index) => ({ text, x: 42, y: ys[index] })),
      bars: [],
      design: null,
    });
    assert.deepEqual(layout.scale, scale([95, 100], healthView));
    // "2024-05-02" is 70 wide: the last label is pulled in to end 1 before the canvas's edge.
    assert.deepEqual(layout.dates, [
      { index: 0, text: '2024-05-01', x: 50, y: 188 },
      { index: 1, text: '2024-05-02', x: 364, y: 188 },
    ]);
    assert.deepEqual(near(layout.lines), [[{ x: 50, y: 149.125, joins: false }, { x: 382, y: 59.75, joins: true }]]);
  });

  test('widens the value labels\' strip for the wider end label, never below 50', () => {
    /** @type {Array<[string, number, number]>} */
    const cases = [['narrow labels', 7, 50], ['"102" at 12 a character', 12, 52], ['"102" at 30 a character', 30, 106]];
    for (const [name, charWidth, left] of cases) {
      const layout = chartLayout(daily('health', [95, 100]), healthView, size, (text) => text.length * charWidth);
      assert.equal(layout?.plot.left, left, name);
      assert.equal(layout?.ticks[0].x, left - 8, name);
      assert.equal(layout?.unit.x, left, name);
    }
  });

  test('stands the bars of each entry side by side in its slot, with the design capacity above', () => {
    const data = [
      entry(0, { raw: 4000, nominal: 4500, qmax: 4200 }, { design: [5000] }),
      entry(day, { raw: 3000, nominal: null, qmax: 4400 }),
    ];
    const layout = chartLayout(data, capacityView, size, measure);
    assert.ok(layout);
    // "6,000" is 35 wide, so the plot starts at 51: slots of 165.5, bars 30 wide
    // (0.8 of a slot over three would be 44.1), each filling 26.4; 0 to 6,000 mAh
    // from y 167 up to 24.
    const yOf = (/** @type {number} */ value) => 167 - (value / 6000) * 143;
    const bar = (/** @type {number} */ x, /** @type {number} */ value) => ({ x, y: yOf(value), width: 26.4, height: 167 - yOf(value) });
    assert.deepEqual(near({ plot: layout.plot, slot: layout.slot, positions: layout.positions, bars: layout.bars, lines: layout.lines }), near({
      plot: { left: 51, right: 382, top: 24, bottom: 167 },
      slot: 165.5,
      positions: [133.75, 299.25],
      bars: [
        [bar(88.75, 4000), bar(118.75, 4500), bar(148.75, 4200)],
        [bar(254.25, 3000), null, bar(314.25, 4400)],
      ],
      lines: [],
    }));
    assert.deepEqual(near(layout.design), near({ y: yOf(5000), label: { text: 'Design: 5,000 mAh', x: 382, y: yOf(5000) - 4 } }));
    assert.deepEqual(layout.ticks.map((tick) => tick.text), ['0', '2,000', '4,000', '6,000']);
  });

  test('hangs bars below zero down from the zero line', () => {
    const layout = chartLayout([entry(0, { raw: -30 }), entry(day, { raw: 10 })], capacityView, size, measure);
    // -40 to 20: zero sits at y 71.667.
    const zero = 167 - (40 / 60) * 143;
    assert.deepEqual(near(layout?.bars.map((bars) => bars[0] && [bars[0].y, bars[0].height])),
      near([[zero, (30 / 60) * 143], [zero - (10 / 60) * 143, (10 / 60) * 143]]));
  });

  test('keeps only the date labels that have room, measuring only those', () => {
    const xs = [50, 91.5, 133, 174.5, 216, 257.5, 299, 340.5, 382];
    const data = xs.map((x, index) => entry((x - 50) * day, { health: 10 + (index % 2) * 10 }));
    /** @type {string[]} */
    const measured = [];
    const layout = chartLayout(data, healthView, size, (text) => {
      measured.push(text);
      return measure(text);
    });
    assert.deepEqual(layout?.dates.map((label) => [label.index, label.x]), [[0, 50], [3, 174.5], [8, 364]]);
    // The axis's two end labels (5 to 25 around values of 10 and 20), then the three dates.
    assert.deepEqual(measured, ['5', '25', '2024-05-01', '2024-09-02', '2025-03-29']);
  });

  test('draws values a hair apart as a level line in the middle of the plot', () => {
    // 9.5 to 10.5 from y 167 up to 24: 10 sits halfway, at 95.5.
    const layout = chartLayout(daily('health', [10, 10.000000000000002]), healthView, size, measure);
    assert.deepEqual(near(layout?.lines), [[{ x: 50, y: 95.5, joins: false }, { x: 382, y: 95.5, joins: true }]]);
    assert.deepEqual(near(layout?.ticks.map((tick) => tick.y)), [167, 131.25, 95.5, 59.75, 24]);
  });

  test('breaks a line where a point is missing or measured otherwise', () => {
    const data = [entry(0, { health: 90 }), entry(day, { health: 91 }), entry(2 * day, { health: null }),
      entry(3 * day, { health: 92 }), entry(4 * day, { health: [93, 'weekly'] })];
    const layout = chartLayout(data, healthView, size, measure);
    assert.deepEqual(layout?.lines.map((points) => points.map((point) => point && point.joins)), [[false, true, null, false, false]]);
    assert.deepEqual(layout?.lines[0].map((point) => point && point.x), [50, 133, null, 299, 382]);
  });

  test('gives no grid for an axis it cannot place, and nothing at all without a value', () => {
    assert.deepEqual(chartLayout(daily('health', [1e308, 1.7e308]), healthView, size, measure)?.ticks, []);
    assert.equal(chartLayout([], healthView, size, measure), null);
    assert.equal(chartLayout([entry(0, { health: null }), entry(day)], healthView, size, measure), null);
    // An entry that carries no points at all has none to show either.
    const bare = /** @type {TrendEntry} */ (/** @type {unknown} */ ({ time: start, date: '2024-05-01 00:00:00Z', summary: {} }));
    assert.equal(chartLayout([bare], healthView, size, measure), null);
    assert.deepEqual(chartLayout([bare, entry(day, { health: 90 })], healthView, size, measure)?.lines, [[null, { x: 382, y: 95.5, joins: false }]]);
    // A design capacity alone is a value to show.
    assert.equal(chartLayout([entry(0, {}, { design: [4000] })], capacityView, size, measure)?.design?.label.text, 'Design: 4,000 mAh');
  });

  test('is what paintChart draws', () => {
    /** @type {Array<[string, TrendEntry[], ChartView]>} */
    const charts = [
      ['a line chart', daily('health', [95, 100, 97]), healthView],
      ['a bar chart with its design capacity', [entry(0, { raw: 4000, nominal: 4500 }, { design: [5000] }), entry(day, { raw: 3900, qmax: 4100 })], capacityView],
    ];
    for (const [name, data, view] of charts) {
      const { calls, positions } = paint(data, view, 1);
      const layout = chartLayout(data, view, size, measure);
      assert.ok(layout, name);
      assert.deepEqual(positions, layout.positions, name);
      const placed = [layout.unit, ...layout.ticks, ...layout.dates, ...(layout.design ? [layout.design.label] : [])];
      assert.deepEqual(only(calls, 'text').map((call) => [call.text, call.x, call.y]), placed.map((text) => [text.text, text.x, text.y]), name);
      assert.deepEqual(only(calls, 'rect').map((call) => [call.x, call.y, call.width, call.height]),
        layout.bars.flat().flatMap((bar) => (bar ? [[bar.x, bar.y, bar.width, bar.height]] : [])), name);
    }
  });
});

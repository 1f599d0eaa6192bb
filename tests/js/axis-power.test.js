// The value axis takes its step from a power of ten, and that power must be
// the double nearest to 10^n in every engine: `10 ** n` is not (V8 misses it
// for exponents such as -17, -5, -4, 26 and many above, JavaScriptCore for
// many from 33 upwards), which gave the app and the browser different steps
// and label digits for the same history.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { decade, paintChart, powerOfTen, scale } from '../../frontend/trend-chart.js';
import { views } from '../../frontend/battery-report.js';
import { asCanvas, fakeCanvas } from './fixtures/recording-canvas.js';

/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */

const [healthView, cyclesView] = views;

/**
 * A double as an exact fraction: numerator and a power-of-two denominator.
 * @param {number} value a finite positive double
 * @returns {{numerator: bigint, denominator: bigint}}
 */
function exactFraction(value) {
  const bits = new DataView(new ArrayBuffer(8));
  bits.setFloat64(0, value);
  const high = bits.getUint32(0);
  const low = bits.getUint32(4);
  const biased = (high >>> 20) & 0x7ff;
  let mantissa = (BigInt(high & 0xfffff) << 32n) | BigInt(low);
  let exponent = biased - 1075;
  if (biased === 0) exponent = -1074;
  else mantissa |= 1n << 52n;
  return exponent >= 0
    ? { numerator: mantissa << BigInt(exponent), denominator: 1n }
    : { numerator: mantissa, denominator: 1n << BigInt(-exponent) };
}

/**
 * The neighbouring double below or above a positive double.
 * @param {number} value
 * @param {-1 | 1} direction
 * @returns {number}
 */
function neighbour(value, direction) {
  const bits = new DataView(new ArrayBuffer(8));
  bits.setFloat64(0, value);
  bits.setBigUint64(0, bits.getBigUint64(0) + BigInt(direction));
  return bits.getFloat64(0);
}

/**
 * How far a double lies from 10^exponent, as an exact fraction scaled so
 * that distances of different doubles to the same power compare directly.
 * @param {number} value
 * @param {number} exponent
 * @returns {bigint} |value − 10^exponent| × 10^max(0, −exponent) × 2^1074
 */
function distanceToPower(value, exponent) {
  const { numerator, denominator } = exactFraction(value);
  const scaleUp = (1n << 1074n) / denominator;
  const scaled = numerator * scaleUp;
  const power = 10n ** BigInt(Math.abs(exponent));
  const difference = exponent >= 0 ? scaled - power * (1n << 1074n) : scaled * power - (1n << 1074n);
  return difference < 0n ? -difference : difference;
}

describe('powerOfTen', () => {
  test('gives the double nearest to 10^n for every exponent of the normal range', () => {
    // Checked in exact arithmetic against both neighbours, so the test does
    // not lean on the engine's own reading of decimal numbers.
    for (let exponent = -307; exponent <= 308; exponent += 1) {
      const power = powerOfTen(exponent);
      const own = distanceToPower(power, exponent);
      for (const direction of /** @type {const} */ ([-1, 1])) {
        const other = neighbour(power, direction);
        if (!Number.isFinite(other)) continue;
        assert.ok(own <= distanceToPower(other, exponent), `10^${exponent}: ${power} is not the nearest double`);
      }
    }
  });

  test('matches the literals that V8 or JavaScriptCore miss with **', () => {
    /** @type {Array<[number, number]>} */
    const cases = [
      [-29, 1e-29], [-24, 1e-24], [-23, 1e-23], [-21, 1e-21], [-20, 1e-20], [-17, 1e-17],
      [-5, 0.00001], [-4, 0.0001], [0, 1], [22, 1e22], [26, 1e26], [29, 1e29], [33, 1e33],
      [34, 1e34], [37, 1e37], [98, 1e98], [100, 1e100], [120, 1e120], [308, 1e308],
    ];
    for (const [exponent, expected] of cases) assert.equal(powerOfTen(exponent), expected, `10^${exponent}`);
  });

  test('runs out to infinity above the double range and to zero below it', () => {
    assert.equal(powerOfTen(309), Infinity);
    assert.equal(powerOfTen(-324), 0);
    assert.equal(powerOfTen(-323), 1e-323);
  });
});

describe('decade', () => {
  /** @type {Array<[string, number, number]>} */
  const cases = [
    ['one', 1, 0],
    ['just below ten', neighbour(10, -1), 0],
    ['ten', 10, 1],
    ['a thousandth', 0.001, -3],
    ['the double just below a thousandth', neighbour(0.001, -1), -4],
    ['the double just above a thousandth', neighbour(0.001, 1), -3],
    ['half a thousandth', 0.0005, -4],
    ['10^26', 1e26, 26],
    ['the double just below 10^26', neighbour(1e26, -1), 25],
    ['1.75 × 10^98', 1.75e98, 98],
    ['the largest double', Number.MAX_VALUE, 308],
    // V8's log10 comes out a whole unit low for these powers only (below the
    // normal range); another engine may do so for ordinary ones.
    ['10^-323, below the normal range', 1e-323, -323],
    ['10^-320, below the normal range', 1e-320, -320],
    ['the smallest double', Number.MIN_VALUE, -324],
  ];
  for (const [name, value, expected] of cases) {
    test(`${name} lies in decade ${expected}`, () => assert.equal(decade(value), expected));
  }
});

/**
 * One trend entry per value, a day apart, each with a point for `key`.
 * @param {string} key
 * @param {number[]} values
 * @returns {TrendEntry[]}
 */
function entries(key, values) {
  return values.map((value, index) => /** @type {TrendEntry} */ (/** @type {unknown} */ ({
    time: index * 86_400_000,
    date: `2024-05-0${index + 1} 10:00:00 +0000`,
    summary: { extras: {} },
    points: { [key]: { value, context: '["f","Daily",1,null]' } },
  })));
}

/**
 * The tick labels the painter writes, bottom to top.
 * @param {TrendEntry[]} data
 * @param {import('../../frontend/battery-report.js').ChartView} view
 * @returns {string[]}
 */
function tickLabels(data, view) {
  const canvas = fakeCanvas({ width: 400, height: 200 });
  paintChart(asCanvas(canvas), data, view, 0);
  return canvas.context.calls
    .filter((call) => call.kind === 'text' && call.state.textAlign === 'right')
    .map((call) => /** @type {{text: string}} */ (call).text);
}

/**
 * A whole number written with thousands separators: `digits` then `zeros` zeros.
 * @param {string} digits
 * @param {number} zeros
 * @returns {string}
 */
function grouped(digits, zeros) {
  const whole = digits + '0'.repeat(zeros);
  return whole.replace(/\B(?=(\d{3})+$)/g, ',');
}

describe('the axis of values whose step rests on a power of ten', () => {
  test('health points 0 and 0.0016129032258064516 step by 0.0005 from -0.0005 to 0.002', () => {
    // Range 0.002 with the headroom, a quarter of it 0.0005: the magnitude is
    // 10^-4 and the step exactly five of it. With 10^-4 a hair too small the
    // ratio passed 5 and the step became 0.001.
    assert.deepEqual(scale([0, 0.0016129032258064516], healthView), { bottom: -0.0005, top: 0.002, step: 0.0005, digits: 5 });
    assert.deepEqual(
      tickLabels(entries('health', [0, 0.0016129032258064516]), healthView),
      ['-0.0005', '0', '0.0005', '0.001', '0.0015', '0.002'],
    );
  });

  test('a cycle count of 7e100 steps by 2e98 from 6.96e100 to 7.04e100', () => {
    // Headroom 0.5 % each way, a quarter of the range 1.75e98: magnitude
    // 10^98, step two of it. With 10^98 a few units too large every grid value
    // and its label came out with stray digits.
    assert.deepEqual(scale([7e100], cyclesView), { bottom: 6.96e100, top: 7.04e100, step: 2e98, digits: 0 });
    assert.deepEqual(
      tickLabels(entries('cycles', [7e100]), cyclesView),
      [grouped('696', 98), grouped('698', 98), grouped('7', 100), grouped('702', 98), grouped('704', 98)],
    );
  });

  test('a narrow health range far from zero takes its step from the same power', () => {
    // Health 50 to 50.001: the range with headroom is 0.00124, a quarter of it
    // 0.00031, so the magnitude is again 10^-4 and the step five of it.
    assert.deepEqual(scale([50, 50.001], healthView), { bottom: 49.9995, top: 50.0015, step: 0.0005, digits: 5 });
  });
});

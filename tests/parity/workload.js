// The work that both engines do for the engine comparison: generated folders
// of analytics logs run through the whole analysis (parse, snapshot, history,
// trend, insight and average rows) and painted on a recording canvas, and
// generated chart scenes whose values range over every decade a double has.
// Everything comes from seeded random sources and is written out with
// `canonical`, one line per result, so that any difference between the
// engines shows as a differing line. This module uses nothing but the
// language itself: it runs unchanged in Node and in JavaScriptCore's shell.

import { parseLog } from '../../frontend/log-parser.js';
import { capacityView, folderHistory, metrics, snapshot, trend, views } from '../../frontend/battery-report.js';
import { lineIsBroken, paintChart } from '../../frontend/trend-chart.js';
import { averageRows, insightRows } from '../../frontend/main.js';
import { batteryRecord, hexText, lines, logText, seededRandom } from '../js/fixtures/analytics-log.js';
import { asCanvas, fakeCanvas } from '../js/fixtures/recording-canvas.js';
import { canonical } from './canonical.js';

/** @typedef {import('../../frontend/battery-report.js').Snapshot} Snapshot */
/** @typedef {import('../../frontend/battery-report.js').TrendEntry} TrendEntry */
/** @typedef {import('../../frontend/battery-report.js').ChartView} ChartView */
/** @typedef {import('../js/fixtures/analytics-log.js').Flavour} Flavour */
/** @typedef {() => number} Random */

/**
 * How much to generate.
 * @typedef {object} WorkloadSize
 * @property {number} folders folders of logs, each analysed as one import
 * @property {number} logsPerFolder logs in each folder
 * @property {number} scenes generated chart scenes besides those of the folders
 */

/** @type {WorkloadSize} */
export const defaultSize = Object.freeze({ folders: 300, logsPerFolder: 10, scenes: 1500 });

const metricKeys = Object.keys(metrics);
const chartViews = [...views, capacityView];

// Values that JSON.stringify cannot write as a device may: the placeholder
// strings are replaced in the text by the numbers themselves.
const negativeZero = '__negative_zero__';
const beyondDouble = '__beyond_double__';

/**
 * @template T
 * @param {Random} random
 * @param {ReadonlyArray<T>} choices
 * @returns {T}
 */
function pick(random, choices) {
  return choices[Math.floor(random() * choices.length)];
}

/**
 * A whole number from `low` to `high`, both included.
 * @param {Random} random
 * @param {number} low
 * @param {number} high
 */
function between(random, low, high) {
  return low + Math.floor(random() * (high - low + 1));
}

/**
 * @param {number} value
 * @param {number} [width]
 */
function padded(value, width = 2) {
  return String(value).padStart(width, '0');
}

/**
 * A figure's value: mostly a plausible number, now and then one of the odd
 * things logs hold (a text, null, a boolean, -0, a number beyond the double
 * range, or a value of a far-off magnitude).
 * @param {Random} random
 * @param {number} low
 * @param {number} high
 * @param {boolean} [fraction]
 * @returns {unknown}
 */
function figure(random, low, high, fraction = false) {
  const roll = random();
  if (roll < 0.86) {
    const whole = between(random, low, high);
    return fraction && random() < 0.4 ? whole + between(random, 0, 9) / 10 : whole;
  }
  if (roll < 0.88) return String(between(random, low, high));
  if (roll < 0.9) return null;
  if (roll < 0.91) return random() < 0.5;
  if (roll < 0.93) return negativeZero;
  if (roll < 0.94) return beyondDouble;
  return pick(random, [0, 1e-7, 0.0016129032258064516, 0.1 + 0.2, 1e21, 7e100, -3, 123456.789, 5e-324]);
}

/**
 * The message figures of one battery record, without the `last_value_` prefix.
 * @param {Random} random
 * @param {Flavour} flavour
 * @returns {Record<string, unknown>}
 */
function batteryFigures(random, flavour) {
  const capacity = flavour === 'iPad' ? [7000, 13000] : [1500, 5500];
  /** @type {Record<string, unknown>} */
  const figures = {};
  const maybe = (/** @type {string} */ name, /** @type {() => unknown} */ make, chance = 0.85) => {
    if (random() < chance) figures[name] = make();
  };
  maybe('MaximumCapacityPercent', () => figure(random, 70, 100, true));
  maybe('AppleRawMaxCapacity', () => figure(random, capacity[0], capacity[1]));
  maybe('NominalChargeCapacity', () => figure(random, capacity[0], capacity[1]));
  maybe(random() < 0.8 ? 'QmaxCell0' : 'Qmax', () => figure(random, capacity[0], capacity[1]));
  maybe('CycleCount', () => figure(random, 0, 1500));
  maybe('DesignCapacity', () => pick(random, [3227, 4790, 6000, 8600, 0, 3000, figure(random, capacity[0], capacity[1])]), 0.5);
  maybe('MinimumFCC', () => figure(random, capacity[0], capacity[1]), 0.6);
  maybe('MaximumFCC', () => figure(random, capacity[0], capacity[1]), 0.6);
  maybe('DailyMinSoc', () => figure(random, 0, 60), 0.7);
  maybe('DailyMaxSoc', () => figure(random, 60, 100), 0.7);
  maybe('LifetimeUPOCount', () => figure(random, 0, 3), 0.5);
  maybe('BatteryCellDisconnectCount', () => figure(random, 0, 2), 0.4);
  maybe('BatterySerialChanged', () => pick(random, [false, false, true, 0, 1, null]), 0.6);
  maybe('bin', () => pick(random, [3, [0, 10], { low: 0 }, 'b']), 0.15);
  return figures;
}

/**
 * A log date as devices write them, in one of the accepted shapes, now and
 * then one that does not pass.
 * @param {Random} random
 * @param {number} day days after the folder's first day
 * @param {{year: number, month: number, day: number}} start
 * @returns {string | null}
 */
function logDate(random, day, start) {
  const roll = random();
  if (roll < 0.02) return null;
  if (roll < 0.04) return pick(random, ['2023-02-29 00:00:00 +0000', '2024-05-01 24:00:00 +0000', '2024-05-01 09:30:12', ' 2024-05-01 09:30:12Z']);
  // Whole days from the start, counted on a 28-day month so every date exists.
  const total = start.day - 1 + day;
  const month = ((start.month - 1 + Math.floor(total / 28)) % 12) + 1;
  const year = start.year + Math.floor((start.month - 1 + Math.floor(total / 28)) / 12);
  const date = `${padded(year, 4)}-${padded(month)}-${padded((total % 28) + 1)}`;
  const time = `${padded(between(random, 0, 23))}:${padded(between(random, 0, 59))}:${padded(between(random, 0, 59))}`;
  const fraction = pick(random, ['', '', '.00', '.5', '.34', '.9999']);
  const zone = pick(random, ['Z', ' +0000', ' +0200', '+02:00', ' -05:30', ' +1400', '-0000']);
  return `${date}${pick(random, [' ', 'T'])}${time}${fraction}${zone}`;
}

/**
 * One generated log text of a folder.
 * @param {Random} random
 * @param {Flavour} flavour
 * @param {string} deviceId
 * @param {string | null} timestamp
 * @returns {string}
 */
function generatedLog(random, flavour, deviceId, timestamp) {
  const battery = Array.from({ length: pick(random, [0, 1, 1, 1, 1, 2, 3]) }, () => batteryFigures(random, flavour));
  const id = pick(random, [deviceId, deviceId, deviceId, ` ${deviceId} `, '00000000-0000-0000-0000-000000000000', 'UNKNOWN', deviceId.toUpperCase()]);
  const osVersion = random() < 0.9
    ? undefined
    : pick(random, ['Darwin 23', 'iPadOS 17.4', 'MACOS 15', 'macOS15', '', 'iOS 18.0', 'iPhone OS 17.5.1 (21F90)']);
  let text;
  if (random() < 0.15) {
    // Records measured over other periods, written without the fixture's events.
    const header = { timestamp: timestamp ?? undefined, os_version: osVersion ?? 'iPhone OS 17.7 (21H16)' };
    text = lines(
      header,
      ...battery.map((figures) => batteryRecord(figures, {
        deviceId: id,
        lastValue: random() < 0.7,
        aggregationPeriod: pick(random, ['Daily', 'Daily', 'Weekly', null, 7]),
        numDaysAggregated: pick(random, [1, 1, 7, null]),
      })),
    );
  } else {
    text = logText({
      flavour,
      timestamp,
      osVersion,
      headerExtra: random() < 0.1 ? pick(random, [{ deviceModel: 'iPhone15,2' }, { productType: '  ' }, { modelIdentifier: ' Mac14,2 ' }]) : {},
      battery,
      lastValue: random() < 0.8,
      deviceId: id,
      events: between(random, 0, 25),
      malformed: between(random, 0, 5),
      lineEnding: random() < 0.2 ? '\r\n' : '\n',
      seed: between(random, 1, 1 << 30),
    });
  }
  return text.split(`"${negativeZero}"`).join('-0').split(`"${beyondDouble}"`).join('1e400');
}

/**
 * A recording canvas of a random size, pixel ratio and scheme.
 * @param {Random} random
 */
function randomCanvas(random) {
  return fakeCanvas({
    width: pick(random, [between(random, 200, 900), between(random, 200, 900) + 0.25, 80]),
    height: pick(random, [between(random, 120, 320), 150.5]),
    ratio: /** @type {number} */ (pick(random, [1, 1, 2, 1.5, 0, undefined])),
    scheme: pick(random, ['light', 'dark']),
    charWidth: pick(random, [7, 6.5]),
  });
}

/**
 * Paints one chart and writes everything it drew.
 * @param {Random} random
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ChartView} view
 * @returns {string}
 */
function paintedScene(random, data, view) {
  const canvas = randomCanvas(random);
  const selected = pick(random, [0, data.length - 1, between(random, 0, Math.max(0, data.length - 1)), -1, data.length]);
  const positions = paintChart(asCanvas(canvas), data, view, selected);
  return canonical({
    view: view.title,
    selected,
    positions,
    bitmap: [canvas.width, canvas.height],
    transform: canvas.context.transform,
    calls: canvas.context.calls,
    broken: view.keys.map((key) => lineIsBroken(data, key)),
  });
}

/**
 * One folder: its logs analysed one by one, then as an import.
 * @param {number} seed
 * @param {number} folder
 * @param {number} count logs in the folder
 * @param {(line: string) => void} emit
 */
function runFolder(seed, folder, count, emit) {
  const random = seededRandom(seed * 7919 + folder);
  const flavour = pick(random, /** @type {Flavour[]} */ (['iPhone', 'iPad', 'Mac']));
  const deviceId = hexText(random, 40);
  const start = { year: pick(random, [1969, 1999, 2023, 2024, 2025, 30]), month: between(random, 1, 12), day: between(random, 1, 28) };

  /** @type {Snapshot[]} */
  const kept = [];
  /** @type {string | null} */
  let previous = null;
  for (let index = 0; index < count; index += 1) {
    // Now and then two logs of one instant, to form a group.
    /** @type {string | null} */
    const timestamp = previous !== null && random() < 0.1 ? previous : logDate(random, index, start);
    previous = timestamp;
    const parsed = parseLog(generatedLog(random, flavour, deviceId, timestamp));
    emit(`folder ${folder} log ${index} parsed ${canonical(parsed)}`);
    const taken = snapshot(parsed);
    emit(`folder ${folder} log ${index} snapshot ${canonical(taken)}`);
    if (metricKeys.some((key) => taken.readings[/** @type {keyof typeof taken.readings} */ (key)] !== null)) kept.push(taken);
  }
  if (kept.length === 0) return;

  const history = folderHistory(kept);
  emit(`folder ${folder} history ${canonical({
    order: history.logs.map((log) => kept.indexOf(log)),
    latest: history.latest,
    deviceIdCount: history.deviceIdCount,
    insights: insightRows(history.latest),
  })}`);
  const entries = trend(history.logs, metricKeys);
  emit(`folder ${folder} trend ${canonical({ entries, averages: averageRows(entries), insights: entries.map((entry) => insightRows(entry.summary)) })}`);
  for (const view of chartViews) emit(`folder ${folder} chart ${paintedScene(random, entries, view)}`);
}

/**
 * A value of a chart scene: a few significant digits at a decade drawn from
 * the whole range of doubles, but mostly the decades of real figures.
 * @param {Random} random
 * @param {number} exponent
 * @returns {number}
 */
function sceneValue(random, exponent) {
  const digits = pick(random, ['1', '2', '25', '5', '7', '1.75', '3.1', '9.99', '1.0000000000000002', String(between(random, 1, 999))]);
  const sign = random() < 0.1 ? '-' : '';
  return Number(`${sign}${digits}e${exponent}`);
}

/**
 * The points of one generated scene entry.
 * @param {Random} random
 * @param {ChartView} view
 * @param {number} exponent
 * @param {number | null} same a value every point takes, or null
 * @returns {Record<string, {value: number, context: string} | null>}
 */
function scenePoints(random, view, exponent, same) {
  /** @type {Record<string, {value: number, context: string} | null>} */
  const points = {};
  for (const key of view.keys) {
    const value = same ?? sceneValue(random, exponent + between(random, -1, 1));
    points[key] = random() < 0.1 ? null : { value, context: random() < 0.9 ? 'daily' : 'weekly' };
  }
  return points;
}

/**
 * A generated chart scene: entries with values around a chosen decade.
 * @param {Random} random
 * @returns {{data: TrendEntry[], view: ChartView}}
 */
function generatedScene(random) {
  const view = pick(random, chartViews);
  const exponent = random() < 0.5 ? between(random, -30, 30) : between(random, -300, 300);
  const count = pick(random, [1, 2, 3, between(random, 4, 40)]);
  const same = random() < 0.15 ? sceneValue(random, exponent) : null;
  const sameDay = random() < 0.2;
  let time = between(random, -20000, 20000) * 86_400_000;
  /** @type {TrendEntry[]} */
  const data = [];
  for (let index = 0; index < count; index += 1) {
    const date = new Date(time).toISOString().replace('T', ' ').slice(0, 19) + ' +0000';
    const design = view.bars && random() < 0.5 ? { values: [sceneValue(random, exponent)] } : null;
    data.push(/** @type {TrendEntry} */ (/** @type {unknown} */ ({
      time,
      date,
      summary: { extras: { designCapacity: design } },
      points: scenePoints(random, view, exponent, same),
    })));
    time += sameDay ? between(random, 1, 60) * 60_000 : between(random, 1, 40) * 86_400_000;
  }
  return { data, view };
}

/**
 * Runs the whole workload and gives each result line to `emit`.
 * @param {number} seed
 * @param {WorkloadSize} size
 * @param {(line: string) => void} emit
 */
export function runWorkload(seed, size, emit) {
  for (let folder = 0; folder < size.folders; folder += 1) runFolder(seed, folder, size.logsPerFolder, emit);

  const random = seededRandom(seed);
  // The two histories that once got another step in one engine than in the other.
  const fixed = [
    { data: [[0, 0], [1, 0.0016129032258064516]], view: views[0] },
    { data: [[0, 7e100]], view: views[1] },
  ];
  for (const { data, view } of fixed) {
    const entries = data.map(([day, value]) => /** @type {TrendEntry} */ (/** @type {unknown} */ ({
      time: day * 86_400_000,
      date: `2024-05-0${day + 1} 10:00:00 +0000`,
      summary: { extras: {} },
      points: { [view.keys[0]]: { value, context: 'daily' } },
    })));
    emit(`fixed scene ${paintedScene(random, entries, view)}`);
  }
  for (let scene = 0; scene < size.scenes; scene += 1) {
    const { data, view } = generatedScene(random);
    emit(`scene ${scene} ${paintedScene(random, data, view)}`);
  }
}

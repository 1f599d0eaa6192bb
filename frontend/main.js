// Entry module of the page: the dashboard controller, the only code that
// touches the document. Beside it live the pure computations of the "Battery
// habits & reliability" and "Overall averages" rows and the controller's small
// pure helpers; they touch no document, so the module loads in Node (where the
// controller does not start) and they are tested directly.

import { parseLog } from './log-parser.js';
import {
  capacityView,
  extraMetrics,
  folderHistory,
  formatReading,
  historyCsv,
  metrics,
  quantity,
  snapshot,
  trend,
  views,
} from './battery-report.js';
import { chartRanges, lineIsBroken, offeredRanges, paintChart, rangeStart } from './trend-chart.js';

/** @typedef {import('./battery-report.js').Snapshot} Snapshot */
/** @typedef {import('./battery-report.js').TrendEntry} TrendEntry */
/** @typedef {import('./battery-report.js').ExtraKey} ExtraKey */
/** @typedef {import('./battery-report.js').Reading} Reading */
/** @typedef {import('./battery-report.js').MetricKey} MetricKey */
/** @typedef {import('./battery-report.js').ChartView} ChartView */
/** @typedef {import('./trend-chart.js').ChartRange} ChartRange */

/**
 * One labelled row of the dashboard. The metric key, when present, picks the
 * row's tooltip and its card colour.
 * @typedef {object} ReadingRow
 * @property {string} [metric]
 * @property {string} label
 * @property {string} value
 */

/**
 * Sends a command to the desktop host.
 * @param {string} name
 * @returns {Promise<unknown>}
 */
export function invokeHost(name) {
  const internals = /** @type {any} */ (globalThis).__QUORVANE_INTERNALS__;
  if (internals && typeof internals.invoke === 'function') return internals.invoke(name);
  const api = /** @type {any} */ (globalThis).__QUORVANE__;
  if (api && typeof api.invoke === 'function') return api.invoke(name);
  return Promise.reject(new Error('The desktop runtime is unavailable.'));
}

const dash = '\u2013';
const separator = ' \u00b7 ';

/**
 * The arithmetic mean, summed from the first value to the last; null for an
 * empty list.
 * @param {ReadonlyArray<number>} values
 * @returns {number | null}
 */
export function mean(values) {
  if (values.length === 0) return null;
  let sum = 0;
  for (const value of values) sum += value;
  return sum / values.length;
}

/**
 * Rounds to the nearest integer, halves towards positive infinity. A result
 * of zero is always plain zero, so a tiny negative mean never reads "-0".
 * @param {number} value
 * @returns {number}
 */
function roundHalfUp(value) {
  return Math.round(value) + 0;
}

/**
 * The smallest value of a reading (its values are ascending).
 * @param {{values: ReadonlyArray<number>}} reading
 * @returns {number}
 */
function smallest(reading) {
  return reading.values[0];
}

/**
 * The largest value of a reading (its values are ascending).
 * @param {{values: ReadonlyArray<number>}} reading
 * @returns {number}
 */
function largest(reading) {
  return reading.values[reading.values.length - 1];
}

/**
 * A reading that is there and holds at least one value.
 * @template {{values: ReadonlyArray<unknown>}} T
 * @param {T | null | undefined} reading
 * @returns {T | null}
 */
function present(reading) {
  return reading !== null && reading !== undefined && Array.isArray(reading.values) && reading.values.length > 0
    ? reading
    : null;
}

/**
 * One extra reading of a summary; a summary without extras has none.
 * @template {ExtraKey} K
 * @param {Snapshot} summary
 * @param {K} key
 * @returns {NonNullable<Snapshot['extras'][K]> | null}
 */
function extra(summary, key) {
  const extras = /** @type {Partial<Snapshot['extras']> | undefined} */ (summary.extras);
  return /** @type {NonNullable<Snapshot['extras'][K]> | null} */ (present(extras?.[key]));
}

/**
 * One main reading of a summary.
 * @param {Snapshot} summary
 * @param {'nominal' | 'raw'} key
 * @returns {Reading | null}
 */
function mainReading(summary, key) {
  const readings = /** @type {Partial<Snapshot['readings']> | undefined} */ (summary.readings);
  return present(readings?.[key]);
}

/**
 * "1 power-off", "2 power-offs".
 * @param {number} count
 * @param {string} noun
 * @returns {string}
 */
function counted(count, noun) {
  return `${quantity(count)} ${noun}${count === 1 ? '' : 's'}`;
}

/**
 * The row of a span from the lowest of one reading to the highest of another,
 * with its width: "12–98% (86% swing)". None unless both readings are there.
 * @param {string} metric
 * @param {string} label
 * @param {{values: ReadonlyArray<number>} | null} lows
 * @param {{values: ReadonlyArray<number>} | null} highs
 * @param {string} suffix the unit after each number, with its space if it takes one
 * @param {string} width the word for the span's width
 * @returns {ReadingRow | null}
 */
function spanRow(metric, label, lows, highs, suffix, width) {
  if (!lows || !highs) return null;
  const low = smallest(lows);
  const high = largest(highs);
  return { metric, label, value: `${quantity(low)}${dash}${quantity(high)}${suffix} (${quantity(high - low)}${suffix} ${width})` };
}

/**
 * The battery habits and reliability rows of one summary, in display order:
 * charge range, capacity against design, full-charge spread, a reliability
 * verdict, then one row per extra reading.
 * @param {Snapshot} summary
 * @returns {ReadingRow[]}
 */
export function insightRows(summary) {
  /** @type {ReadingRow[]} */
  const rows = [];

  const chargeRange = spanRow('chargeSwing', 'Daily charge range', extra(summary, 'dailyMinSoc'), extra(summary, 'dailyMaxSoc'), '%', 'swing');
  if (chargeRange) rows.push(chargeRange);

  const design = extra(summary, 'designCapacity');
  // The OS baseline is what the user sees as health, so it speaks for the
  // battery even when the live hardware figure lies closer to the design.
  const current = mainReading(summary, 'nominal') ?? mainReading(summary, 'raw');
  if (design && current) {
    const diff = largest(current) - largest(design);
    let value = 'Matches original design';
    if (diff < 0) value = `${quantity(-diff)} mAh below original design`;
    else if (diff > 0) value = `${quantity(diff)} mAh above original design`;
    rows.push({ metric: 'designDiff', label: 'Capacity vs. original design', value });
  }

  const fccRange = spanRow('fccRange', 'Full-charge estimate range', extra(summary, 'minimumFCC'), extra(summary, 'maximumFCC'), ' mAh', 'spread');
  if (fccRange) rows.push(fccRange);

  const upoCount = extra(summary, 'upoCount');
  const disconnects = extra(summary, 'disconnects');
  const serialChanged = extra(summary, 'serialChanged');
  if (upoCount || disconnects || serialChanged) {
    /** @type {string[]} */
    const issues = [];
    if (upoCount && largest(upoCount) > 0) issues.push(counted(largest(upoCount), 'power-off'));
    if (disconnects && largest(disconnects) > 0) issues.push(counted(largest(disconnects), 'disconnect'));
    if (serialChanged && serialChanged.values.includes(true)) issues.push('Replacement detected');
    rows.push({
      metric: 'reliability',
      label: 'Battery reliability',
      value: issues.length > 0 ? issues.join(separator) : 'No issues recorded',
    });
  }

  for (const key of /** @type {ExtraKey[]} */ (Object.keys(extraMetrics))) {
    const spec = extraMetrics[key];
    if (key === 'serialChanged') {
      if (serialChanged) {
        rows.push({
          metric: key,
          label: spec.label,
          value: serialChanged.values.map((value) => (value ? 'Yes' : 'No')).join(' / '),
        });
      }
      continue;
    }
    const found = /** @type {Reading | null} */ (extra(summary, key));
    if (found) rows.push({ metric: key, label: spec.label, value: formatReading(found, spec.suffix ?? '') });
  }

  return rows;
}

/**
 * An average row, when its input holds at least one value.
 * @param {ReadingRow[]} rows
 * @param {string} metric
 * @param {string} label
 * @param {number[]} values
 * @param {(average: number) => string} write
 */
function pushAverage(rows, metric, label, values, write) {
  const average = mean(values);
  if (average !== null) rows.push({ metric, label, value: write(average) });
}

/**
 * The overall averages over every log date of the trend, in display order.
 * Health and capacities average the trend points, so a date with conflicting
 * readings stays out of them; the charge figures average the merged summaries.
 * @param {ReadonlyArray<TrendEntry>} entries
 * @returns {ReadingRow[]}
 */
export function averageRows(entries) {
  /** @type {ReadingRow[]} */
  const rows = [];
  if (entries.length > 1) rows.push({ metric: 'avgDays', label: 'Days analyzed', value: quantity(entries.length) });

  /**
   * The point values of one metric, in entry order.
   * @param {string} key
   * @returns {number[]}
   */
  const pointValues = (key) => {
    /** @type {number[]} */
    const values = [];
    for (const entry of entries) {
      const point = entry.points?.[key];
      if (point !== null && point !== undefined) values.push(point.value);
    }
    return values;
  };

  /** @type {number[]} */
  const lows = [];
  /** @type {number[]} */
  const highs = [];
  /** @type {number[]} */
  const swings = [];
  for (const entry of entries) {
    const low = entry.summary ? extra(entry.summary, 'dailyMinSoc') : null;
    const high = entry.summary ? extra(entry.summary, 'dailyMaxSoc') : null;
    if (low) lows.push(smallest(low));
    if (high) highs.push(largest(high));
    if (low && high) swings.push(largest(high) - smallest(low));
  }

  const mAh = (/** @type {number} */ average) => quantity(roundHalfUp(average), ' mAh');
  const percent = (/** @type {number} */ average) => quantity(roundHalfUp(average), '%');

  // Health keeps one decimal: the mean is rounded in tenths.
  pushAverage(rows, 'avgHealth', 'Average battery health', pointValues('health'),
    (average) => quantity(roundHalfUp(average * 10) / 10, '%'));
  pushAverage(rows, 'avgNominal', 'Average OS baseline capacity', pointValues('nominal'), mAh);
  pushAverage(rows, 'avgRaw', 'Average live hardware capacity', pointValues('raw'), mAh);
  pushAverage(rows, 'avgMinSoc', 'Average lowest charge', lows, percent);
  pushAverage(rows, 'avgMaxSoc', 'Average highest charge', highs, percent);
  pushAverage(rows, 'avgSwing', 'Average daily swing', swings, percent);
  return rows;
}

/**
 * What a chart of `view` shows, as text for those who cannot see it: the span
 * of log dates it paints (from the entry at `from` to the last) and its
 * readings at the picked entry `selected`, which may lie before the painted
 * span. The canvas says what it plots in its name; this is its description.
 * Empty when there is no such entry.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ChartView} view
 * @param {number} selected
 * @param {number} [from]
 * @returns {string}
 */
export function chartDescription(data, view, selected, from = 0) {
  const entry = data[selected];
  if (entry === undefined || from >= data.length) return '';
  const first = data[from].date;
  const last = data[data.length - 1].date;
  const count = data.length - from;
  const span = count === 1 ? `1 log date, ${first}.` : `${count} log dates from ${first} to ${last}.`;
  const readings = view.keys.map((key) => {
    const point = entry.points[key];
    const spec = metrics[key];
    return `${spec.label} ${point == null ? 'Unavailable' : quantity(point.value, spec.suffix)}`;
  });
  const which = selected === data.length - 1 ? 'Latest' : 'Picked';
  return `${span} ${which} date ${entry.date}: ${readings.join(', ')}.`;
}

// ---------------------------------------------------------------------------
// The dashboard controller: the only code that touches the document.

/**
 * The tooltip text of the reading rows that carry each metric key.
 * @type {Readonly<Record<string, string>>}
 */
export const metricDescriptions = (() => {
  const own = {
    health:
      'Apple’s reported maximum battery capacity relative to its reference capacity. Can exceed 100% on newer batteries.',
    raw: 'The direct, unsmoothed pack-level reading reported straight from the battery hardware at a specific moment, which fluctuates with temperature and recent power draw.',
    nominal:
      'The smoothed, stabilized capacity baseline (in mAh) that iOS or macOS uses to calculate the user-facing Battery Health percentage in Settings.',
    qmax: "The battery controller's underlying model of the physical lithium-ion cell's true chemical capacity (in mAh) before pack-level buffers or OS rounding are applied.",
    cycles: 'Total full charge-discharge cycle equivalents accumulated by the battery over its lifetime.',
    avgDays: 'Number of distinct log dates included in these overall averages.',
    dailyMinSoc: 'The lowest battery percentage recorded during the day.',
    dailyMaxSoc: 'The highest battery percentage recorded during the day.',
    chargeSwing:
      'The difference between the highest and lowest charge percentage in a day—shows how deeply the battery is cycled daily.',
    designCapacity: 'The battery’s original factory-rated capacity (in mAh) when brand new.',
    designDiff: 'How much capacity has changed compared to the original factory design capacity.',
    minimumFCC: 'The lowest full-charge capacity estimate recorded for that day.',
    maximumFCC: 'The highest full-charge capacity estimate recorded for that day.',
    fccRange:
      'The spread between the lowest and highest full-charge capacity estimates—wide spreads can reflect temperature or heavy load.',
    reliability: 'Combined summary of unexpected power-offs, battery disconnects, and replacement detection.',
    upoCount: 'Number of lifetime unexpected power-offs recorded by the system.',
    disconnects: 'Number of recorded battery-cell disconnection events.',
    serialChanged:
      'Indicates whether the system detected a battery serial number change (for example, after a battery replacement).',
  };
  return Object.freeze({
    ...own,
    avgHealth: own.health,
    avgRaw: own.raw,
    avgNominal: own.nominal,
    avgMinSoc: own.dailyMinSoc,
    avgMaxSoc: own.dailyMaxSoc,
    avgSwing: own.chargeSwing,
  });
})();

const metricKeys = /** @type {MetricKey[]} */ (Object.keys(metrics));

/**
 * True when a snapshot has a reading for at least one main metric; extras
 * alone do not make a log count.
 * @param {Snapshot} log
 */
function hasDashboardReading(log) {
  return metricKeys.some((key) => log.readings[key] != null);
}

/**
 * True for a file of a chosen folder that lies directly in it and has an
 * analytics name. WebKitGTK hands over a folder's files with an empty relative
 * path; those lie directly in the folder by construction.
 * @param {{ name: string, webkitRelativePath: string }} file
 */
export function isFolderLogFile(file) {
  const relative = file.webkitRelativePath;
  if (relative !== '' && relative.split('/').length !== 2) return false;
  const name = file.name.toLowerCase();
  return (
    name.startsWith('analytics-') ||
    ['.log', '.ips', '.ips.ca.synced', '.core_analytics'].some((ending) => name.endsWith(ending))
  );
}

/**
 * The index of the position nearest to `x`; the earlier one on a tie.
 * @param {ReadonlyArray<number>} positions
 * @param {number} x
 */
export function nearestIndex(positions, x) {
  let best = 0;
  for (let index = 1; index < positions.length; index += 1) {
    if (Math.abs(positions[index] - x) < Math.abs(positions[best] - x)) best = index;
  }
  return best;
}

/**
 * How many columns a laid-out grid has, from its computed
 * `grid-template-columns` (one length per track, collapsed tracks included);
 * null while the grid is not laid out, when the value is not a track list.
 * @param {string} template
 * @returns {number | null}
 */
export function gridColumnCount(template) {
  const tracks = template.trim().split(/\s+/);
  return tracks.every((track) => /^\d+(\.\d+)?px$/.test(track)) ? tracks.length : null;
}

/**
 * The status line's text after a load.
 * @param {number} unreadable
 * @param {number} empty
 */
export function loadCountsText(unreadable, empty) {
  const sentences = [];
  if (unreadable > 0) sentences.push(`Logs that could not be read: ${unreadable}.`);
  if (empty > 0) sentences.push(`Logs with no recognized dashboard readings: ${empty}.`);
  return sentences.join(' ');
}

/** How long a folder load runs before its progress bar shows, in ms. */
export const progressDelay = 400;

/** How often at most the progress bar's count moves, in ms. */
export const progressStep = 200;

/**
 * How far a folder load reads ahead of the log it is parsing: several reads
 * in flight keep the engine's file reads busy while a text is parsed, and the
 * byte limit keeps the memory they hold bounded (a read always starts when
 * none is in flight, whatever the file's size).
 */
export const readAhead = Object.freeze({ files: 6, bytes: 48 * 1024 * 1024 });

/**
 * A file's text, or null when it cannot be read (gone since the choice, no
 * right to read it, not a file).
 * @param {Blob} file
 * @returns {Promise<string | null>}
 */
function fileText(file) {
  return file.text().then((text) => text, () => null);
}

/**
 * Reads `files` with a window of reads in flight and hands each text to
 * `take` strictly in the files' order, each as soon as it and every file
 * before it are read; a file that cannot be read is handed over as null in
 * its place. A text is let go once taken, so no more than the window's texts
 * are held at once.
 * @param {ReadonlyArray<Blob>} files
 * @param {(text: string | null, index: number) => void} take
 * @param {{files: number, bytes: number}} [window]
 * @param {(file: Blob) => Promise<string | null>} [read] never rejects
 * @returns {Promise<void>}
 */
export async function readInOrder(files, take, window = readAhead, read = fileText) {
  /** @type {{size: number, text: Promise<string | null>}[]} */
  const inFlight = [];
  let bytes = 0;
  let next = 0;
  for (let index = 0; index < files.length; index += 1) {
    while (next < files.length && (inFlight.length === 0
      || (inFlight.length < window.files && bytes + files[next].size <= window.bytes))) {
      const file = files[next];
      inFlight.push({ size: file.size, text: read(file) });
      bytes += file.size;
      next += 1;
    }
    const first = /** @type {{size: number, text: Promise<string | null>}} */ (inFlight[0]);
    take(await first.text, index);
    inFlight.shift();
    bytes -= first.size;
  }
}

/**
 * The report's line under the device: the range of log dates and how many
 * logs the history holds.
 * @param {ReadonlyArray<TrendEntry>} entries ascending in time
 * @param {number} logCount every log of the history, dated or not
 */
export function reportLineText(entries, logCount) {
  const logs = `${logCount} ${logCount === 1 ? 'log' : 'logs'}`;
  if (entries.length === 0) return `No dated logs${separator}${logs}`;
  const first = entries[0].date;
  const last = entries[entries.length - 1].date;
  return entries.length === 1 ? `Log date ${first}${separator}${logs}` : `Log dates ${first} to ${last}${separator}${logs}`;
}

/**
 * The name a saved history is offered under: the calendar days it spans.
 * @param {ReadonlyArray<TrendEntry>} entries ascending in time
 */
export function historyFileName(entries) {
  const day = (/** @type {TrendEntry} */ entry) => entry.date.slice(0, 10);
  if (entries.length === 0) return 'Battery history.csv';
  const first = day(entries[0]);
  const last = day(entries[entries.length - 1]);
  return first === last ? `Battery history ${first}.csv` : `Battery history ${first} to ${last}.csv`;
}

/** Bitmap pixels per CSS pixel of a chart painted for print: 300 dots per inch. */
export const printPixelRatio = 300 / 96;

/**
 * Wires the page. Runs once, when the page has loaded.
 * @param {Document} doc
 */
function startController(doc) {
  /** @param {string} id */
  const byId = (id) => /** @type {HTMLElement} */ (doc.getElementById(id));

  const elements = {
    openHelp: /** @type {HTMLButtonElement} */ (byId('open-help')),
    loadMacLogs: /** @type {HTMLButtonElement} */ (byId('load-mac-logs')),
    openFolder: /** @type {HTMLButtonElement} */ (byId('open-folder')),
    clear: /** @type {HTMLButtonElement} */ (byId('clear')),
    folder: /** @type {HTMLInputElement} */ (byId('folder')),
    appView: byId('app-view'),
    helpView: byId('help-view'),
    status: byId('status'),
    dashboard: byId('dashboard'),
    device: byId('device'),
    deviceInference: byId('device-inference'),
    inferenceTooltip: byId('inference-tooltip'),
    osVersion: byId('os-version'),
    datePicker: byId('date-picker'),
    chartDate: /** @type {HTMLSelectElement} */ (byId('chart-date')),
    idWarning: byId('id-warning'),
    logDate: byId('log-date'),
    readings: byId('readings'),
    reference: byId('reference'),
    overallAverages: byId('overall-averages'),
    averageReadings: byId('average-readings'),
    extraInsights: byId('extra-insights'),
    insightReadings: byId('insight-readings'),
    gapAlert: byId('gap-alert'),
    metricButtons: byId('metrics'),
    chartStatus: byId('chart-status'),
    capacityStatus: byId('capacity-status'),
    chartRange: byId('chart-range'),
    rangeButtons: byId('chart-ranges'),
    rangeNote: byId('chart-range-note'),
    loadProgress: /** @type {HTMLProgressElement} */ (byId('load-progress')),
  };

  /**
   * @typedef {object} ChartRecord
   * @property {HTMLCanvasElement} canvas
   * @property {HTMLElement} plot
   * @property {HTMLElement} legend
   * @property {HTMLElement} status
   * @property {ChartView} view
   * @property {number[] | undefined} positions
   * @property {number} from The index in `data` of the first entry painted.
   */

  // Everything the page keeps: the history on show and the two charts.
  const state = {
    /** @type {TrendEntry[]} */
    data: [],
    /** @type {ChartRecord} */
    line: {
      canvas: /** @type {HTMLCanvasElement} */ (byId('line-chart')),
      plot: byId('plot'),
      legend: byId('legend'),
      status: elements.chartStatus,
      view: views[0],
      positions: undefined,
      from: 0,
    },
    /** @type {ChartRecord} */
    capacity: {
      canvas: /** @type {HTMLCanvasElement} */ (byId('capacity-chart')),
      plot: byId('capacity-plot'),
      legend: byId('capacity-legend'),
      status: elements.capacityStatus,
      view: capacityView,
      positions: undefined,
      from: 0,
    },
    intro: elements.status.textContent ?? '',
    /** @type {HTMLButtonElement[]} */
    tabs: [],
    // The span of the history both charts paint; every date unless the user
    // chose a shorter one for this history.
    /** @type {Readonly<ChartRange>} */
    range: chartRanges[0],
    /** @type {HTMLButtonElement[]} */
    rangeTabs: [],
    // Whether the Mac's own load is running; it alone frees its button then.
    macLoading: false,
    // Whether the page is being printed: the charts are painted for paper.
    printing: false,
  };
  const charts = () => [state.line, state.capacity];

  /**
   * @param {string} tag
   * @param {string} text
   */
  const element = (tag, text) => {
    const node = doc.createElement(tag);
    node.textContent = text;
    return node;
  };

  /**
   * @param {string} label
   * @param {string} value
   * @param {string} [metric]
   */
  const readingRow = (label, value, metric) => {
    const row = doc.createElement('div');
    row.append(element('dt', label), element('dd', value));
    if (metric !== undefined) {
      row.dataset.metric = metric;
      const description = Object.prototype.hasOwnProperty.call(metricDescriptions, metric)
        ? metricDescriptions[metric]
        : undefined;
      if (description !== undefined) {
        row.tabIndex = 0;
        const tooltip = element('span', description);
        tooltip.className = 'card-tooltip';
        tooltip.setAttribute('role', 'tooltip');
        row.append(tooltip);
      }
    }
    return row;
  };

  /**
   * @param {HTMLElement} node
   * @param {string} text
   */
  const message = (node, text) => {
    node.textContent = text;
    node.hidden = text === '';
  };

  /**
   * @param {HTMLElement} list
   * @param {ReadonlyArray<ReadingRow>} rows
   */
  const fillRows = (list, rows) => {
    list.replaceChildren(...rows.map((row) => readingRow(row.label, row.value, row.metric)));
  };

  const selectedIndex = () => elements.chartDate.selectedIndex;

  // The index of the first entry the charts paint: 0 for every date.
  const paintedFrom = () => rangeStart(state.data, state.range.days);

  const redraw = () => {
    if (elements.dashboard.hidden) return;
    const from = paintedFrom();
    const painted = state.data.slice(from);
    for (const chart of charts()) {
      if (chart.plot.hidden) continue;
      chart.positions = paintChart(chart.canvas, painted, chart.view, selectedIndex() - from,
        state.printing ? printPixelRatio : undefined);
      chart.from = from;
    }
  };

  /** @param {Snapshot} summary */
  const renderExtraInsights = (summary) => {
    const rows = insightRows(summary);
    fillRows(elements.insightReadings, rows);
    elements.extraInsights.hidden = rows.length === 0;
  };

  /** @param {ReadonlyArray<TrendEntry>} entries */
  const renderOverallAverages = (entries) => {
    const rows = averageRows(entries);
    fillRows(elements.averageReadings, rows);
    elements.overallAverages.hidden = rows.length === 0;
  };

  /** @param {Snapshot} summary */
  const renderSummary = (summary) => {
    elements.device.textContent = summary.device;
    const inference = typeof summary.deviceInference === 'string' ? summary.deviceInference : '';
    elements.deviceInference.hidden = inference === '';
    elements.inferenceTooltip.textContent = inference;
    // The heading, and the dashboard named after it, read as its visible
    // words; the explanation is the "?" button's description.
    const heading = `${summary.device}${inference === '' ? '' : elements.deviceInference.textContent}`;
    elements.device.parentElement?.setAttribute('aria-label', heading);
    elements.dashboard.setAttribute('aria-label', heading);
    elements.osVersion.textContent = `OS version · ${summary.osVersion ? summary.osVersion : 'Unavailable'}`;
    elements.logDate.textContent = `Log date · ${summary.date ?? 'Unavailable'}`;
    const rows = [];
    for (const key of metricKeys) {
      const reading = summary.readings[key];
      if (reading == null) continue;
      rows.push(readingRow(metrics[key].label, formatReading(reading, metrics[key].suffix), key));
    }
    elements.readings.replaceChildren(...rows);
    const health = summary.readings.health;
    elements.reference.hidden = !(health != null && health.values[health.values.length - 1] > 100);
    renderExtraInsights(summary);
  };

  const inspect = () => {
    const entry = state.data[selectedIndex()];
    if (entry === undefined) return;
    renderSummary(entry.summary);
    for (const chart of charts()) {
      if (chart.plot.hidden) continue;
      chart.legend.replaceChildren(
        ...chart.view.keys.map((key, place) => {
          const point = entry.points[key];
          const spec = metrics[key];
          const row = readingRow(spec.label, point == null ? 'Unavailable' : quantity(point.value, spec.suffix));
          row.style.setProperty('--series', `var(--series-${place + 1})`);
          return row;
        }),
      );
      // What the chart shows, for those who cannot see it.
      const description = doc.getElementById(chart.canvas.getAttribute('aria-describedby') ?? '');
      if (description) description.textContent = chartDescription(state.data, chart.view, selectedIndex(), paintedFrom());
    }
    redraw();
  };

  // The range buttons: only those worth offering for this history, the
  // range on show pressed, and what it leaves out said in words.
  const renderRange = () => {
    const offered = offeredRanges(state.data);
    if (!offered.includes(state.range)) state.range = chartRanges[0];
    state.rangeTabs.forEach((tab, index) => {
      tab.hidden = !offered.includes(chartRanges[index]);
      tab.setAttribute('aria-pressed', chartRanges[index] === state.range ? 'true' : 'false');
    });
    elements.chartRange.hidden = offered.length === 0;
    const from = paintedFrom();
    const total = state.data.length;
    message(
      elements.rangeNote,
      from === 0 ? '' : `Showing ${total - from} of ${total} log dates, within ${state.range.days} days of the latest.`,
    );
  };

  const renderChart = () => {
    state.tabs.forEach((tab, index) => {
      tab.setAttribute('aria-pressed', views[index] === state.line.view ? 'true' : 'false');
    });
    renderRange();
    // Points, plots and the gap alert describe what the charts paint.
    const painted = state.data.slice(paintedFrom());
    for (const chart of charts()) {
      const hasPoints = painted.some((entry) => chart.view.keys.some((key) => entry.points[key] != null));
      chart.plot.hidden = !hasPoints;
      message(chart.status, hasPoints ? '' : 'No dated, comparable readings for this chart.');
    }
    elements.datePicker.hidden = state.data.length === 0;
    // The alert shows exactly when the painted line has a gap.
    elements.gapAlert.hidden = !state.line.view.keys.some((key) => lineIsBroken(painted, key));
    const view = state.line.view;
    state.line.canvas.setAttribute('aria-label', `${view.title} by log date (${view.unit})`);
    if (state.data.length > 0) inspect();
  };

  /** @param {Snapshot[]} snapshots */
  const showHistory = (snapshots) => {
    elements.dashboard.hidden = false;
    elements.clear.hidden = false;
    const history = folderHistory(snapshots);
    const count = history.deviceIdCount;
    message(
      elements.idWarning,
      count > 1
        ? `This folder contains ${count} different device IDs. The charts combine the logs into one history. Only compare logs from the same device.`
        : '',
    );
    state.line.view =
      views.find((view) => history.logs.some((log) => view.keys.some((key) => log.readings[key] != null))) ??
      views[0];
    state.data = trend(history.logs, metricKeys);
    state.range = chartRanges[0];
    elements.chartDate.replaceChildren(
      ...state.data.map((entry) => {
        const option = /** @type {HTMLOptionElement} */ (element('option', entry.date));
        option.value = String(entry.time);
        return option;
      }),
    );
    elements.chartDate.selectedIndex = state.data.length - 1;
    reportLine.textContent = reportLineText(state.data, history.logs.length);
    if (state.data.length === 0) renderSummary(history.latest);
    renderOverallAverages(state.data);
    renderChart();
  };

  /** @param {boolean} visible */
  const showHelp = (visible) => {
    elements.appView.hidden = visible;
    const locked = visible || elements.clear.disabled;
    elements.openFolder.disabled = locked;
    elements.loadMacLogs.disabled = locked;
    elements.openHelp.textContent = visible ? 'Back' : 'Help';
    elements.helpView.hidden = !visible;
    if (!visible) redraw();
  };

  const initPlatformControls = async () => {
    try {
      if ((await invokeHost('is_arm64_macos')) === true) elements.loadMacLogs.hidden = false;
    } catch {
      // No host, or no answer: the Mac button stays hidden.
    }
  };

  /**
   * Turns log texts into the snapshots that have dashboard readings.
   * @param {Snapshot[]} kept
   * @param {string} text
   * @returns {boolean} whether the log counted
   */
  const takeLog = (kept, text) => {
    const log = snapshot(parseLog(text));
    if (!hasDashboardReading(log)) return false;
    kept.push(log);
    return true;
  };

  const loadMacLogs = async () => {
    state.macLoading = true;
    elements.openFolder.disabled = true;
    elements.loadMacLogs.disabled = true;
    elements.clear.disabled = true;
    message(elements.status, 'Reading Mac analytics logs…');
    try {
      const texts = await invokeHost('read_macos_analytics_logs');
      if (!Array.isArray(texts)) throw new Error('Could not read Mac analytics logs.');
      /** @type {Snapshot[]} */
      const kept = [];
      let empty = 0;
      for (const text of texts) {
        if (!takeLog(kept, typeof text === 'string' ? text : '')) empty += 1;
      }
      if (kept.length > 0) showHistory(kept);
      message(elements.status, loadCountsText(0, empty));
    } catch (failure) {
      message(elements.status, failureText(failure, 'Could not read Mac analytics logs.'));
    } finally {
      state.macLoading = false;
      elements.clear.disabled = false;
      const helpShown = !elements.helpView.hidden;
      elements.openFolder.disabled = helpShown;
      elements.loadMacLogs.disabled = helpShown;
    }
  };

  // The folder load's progress bar, shown only once a load has lasted a
  // moment, so that a quick one does not flash it. Without a value it says
  // only that something is under way: while the host lists a chosen folder,
  // before the page has its files.
  const progress = {
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    timer: undefined,
    soon() {
      if (this.timer !== undefined || !elements.loadProgress.hidden) return;
      this.timer = setTimeout(() => {
        this.timer = undefined;
        elements.loadProgress.hidden = false;
      }, progressDelay);
    },
    stop() {
      clearTimeout(this.timer);
      this.timer = undefined;
      elements.loadProgress.hidden = true;
    },
  };

  const loadFolder = async () => {
    const files = Array.from(elements.folder.files ?? []).filter(isFolderLogFile);
    elements.folder.value = '';
    if (files.length === 0) {
      progress.stop();
      message(elements.status, 'No Apple Analytics files found in this folder.');
      return;
    }
    elements.openFolder.disabled = true;
    elements.clear.disabled = true;
    message(elements.status, 'Reading logs…');
    try {
      /** @type {Snapshot[]} */
      const kept = [];
      let unreadable = 0;
      let empty = 0;
      elements.loadProgress.max = files.length;
      elements.loadProgress.value = 0;
      progress.soon();
      let counted = performance.now();
      await readInOrder(files, (text, index) => {
        if (text === null) unreadable += 1;
        else if (!takeLog(kept, text)) empty += 1;
        // Every new value repaints the window, which costs the engine more
        // than reading a small log: the count moves a few times a second.
        const now = performance.now();
        if (now - counted >= progressStep || index + 1 === files.length) {
          elements.loadProgress.value = index + 1;
          counted = now;
        }
      });
      if (kept.length > 0) showHistory(kept);
      message(elements.status, loadCountsText(unreadable, empty));
    } catch {
      // Only a failure outside reading one file lands here; the status line
      // keeps what it last said and the buttons come back below.
    } finally {
      progress.stop();
      elements.clear.disabled = false;
      elements.openFolder.disabled = !elements.helpView.hidden;
      // Leaving the help view during this load locked "Load Mac logs" as well;
      // free it now, unless the help view is open again or the Mac's own load
      // still runs.
      if (elements.helpView.hidden && !state.macLoading) elements.loadMacLogs.disabled = false;
    }
  };

  const clearHistory = () => {
    state.data = [];
    elements.dashboard.hidden = true;
    elements.clear.hidden = true;
    message(elements.status, state.intro);
    elements.openFolder.focus();
  };

  /**
   * @param {ChartRecord} chart
   * @param {MouseEvent} event
   */
  const pickDate = (chart, event) => {
    if (!chart.positions || chart.positions.length === 0) return;
    const box = chart.canvas.getBoundingClientRect();
    elements.chartDate.selectedIndex = chart.from + nearestIndex(chart.positions, event.clientX - box.left);
    inspect();
    // The lists above the chart may change length with the date. Keep the
    // clicked chart where it was on screen: WebKit does not anchor scrolling
    // to what the user looks at, as Chromium does. (This can go once every
    // engine the page runs in anchors scrolling.)
    const moved = chart.canvas.getBoundingClientRect().top - box.top;
    if (moved !== 0) doc.defaultView?.scrollBy(0, moved);
  };

  // The report's line of dates and logs shows on paper only.
  const reportLine = element('p', '');
  reportLine.className = 'report-line muted';
  elements.osVersion.after(reportLine);

  /** The history on show as a file to save, while a dashboard is shown. */
  const historyFile = () => (dashboardShown() ? { name: historyFileName(state.data), text: historyCsv(state.data) } : null);
  const dashboardShown = () => !elements.dashboard.hidden && !elements.appView.hidden;

  // Printing paints the charts again, light and at print resolution, for the
  // box they print in, and prints them as images of those paintings: WebKitGTK
  // prints a canvas as a black box (this can go once it prints canvases as
  // they are painted). Afterwards they are painted for the screen again.
  /** @type {HTMLImageElement[]} */
  let printImages = [];
  /** @param {boolean} printing */
  const preparePrint = (printing) => {
    if (state.printing === printing) return;
    state.printing = printing;
    doc.documentElement.classList.toggle('printing', printing);
    redraw();
    for (const image of printImages) image.remove();
    printImages = [];
    if (!printing) return;
    for (const chart of charts()) {
      if (chart.plot.hidden) continue;
      const image = /** @type {HTMLImageElement} */ (doc.createElement('img'));
      image.className = 'print-chart';
      image.alt = chart.canvas.getAttribute('aria-label') ?? '';
      image.src = chart.canvas.toDataURL('image/png');
      chart.canvas.after(image);
      printImages.push(image);
    }
  };

  /**
   * Connects the page to a desktop host: the host's menu asks for the history
   * and opens the folder dialog, and follows what the page allows.
   * @param {any} internals
   */
  const connectHost = (internals) => {
    if (typeof internals.attachPage !== 'function') return;
    const pageState = () => ({ dashboardShown: dashboardShown(), folderCanOpen: !elements.openFolder.disabled });
    const report = internals.attachPage({
      historyFile,
      openFolder: () => {
        if (!elements.openFolder.disabled) elements.openFolder.click();
      },
    });
    if (typeof report !== 'function') return;
    let last = '';
    const tell = () => {
      const now = pageState();
      if (JSON.stringify(now) === last) return;
      last = JSON.stringify(now);
      report(now);
    };
    new MutationObserver(tell).observe(doc.body, { subtree: true, attributes: true, attributeFilter: ['hidden', 'disabled'] });
    tell();
  };

  // Without a host (the web edition) the page offers the same two actions
  // itself, beside the summary: the browser's download and print.
  const offerPageActions = () => {
    const exportButton = /** @type {HTMLButtonElement} */ (element('button', 'Export CSV'));
    const printButton = /** @type {HTMLButtonElement} */ (element('button', 'Print'));
    for (const button of [exportButton, printButton]) button.type = 'button';
    exportButton.addEventListener('click', () => {
      const file = historyFile();
      if (file === null) return;
      const link = /** @type {HTMLAnchorElement} */ (doc.createElement('a'));
      link.href = `data:text/csv;charset=utf-8,${encodeURIComponent(file.text)}`;
      link.download = file.name;
      link.click();
    });
    printButton.addEventListener('click', () => doc.defaultView?.print());
    const actions = doc.createElement('div');
    actions.className = 'controls page-actions';
    actions.append(exportButton, printButton);
    byId('summary-title').closest('header')?.append(actions);
  };

  // Start-up, in this order.
  state.line.view = views[0];
  state.tabs = views.map((view) => {
    const tab = /** @type {HTMLButtonElement} */ (element('button', view.title));
    tab.type = 'button';
    tab.addEventListener('click', () => {
      state.line.view = view;
      renderChart();
    });
    return tab;
  });
  elements.metricButtons.append(...state.tabs);
  state.rangeTabs = chartRanges.map((range) => {
    const tab = /** @type {HTMLButtonElement} */ (element('button', range.title));
    tab.type = 'button';
    tab.addEventListener('click', () => {
      state.range = range;
      renderChart();
    });
    return tab;
  });
  elements.rangeButtons.append(...state.rangeTabs);
  void initPlatformControls();

  elements.loadMacLogs.addEventListener('click', () => void loadMacLogs());
  elements.openFolder.addEventListener('click', () => elements.folder.click());
  elements.folder.addEventListener('change', () => void loadFolder());
  // The desktop host lists a chosen folder before the page gets its files,
  // which takes a while for a large folder, and says so with this event;
  // browsers give no sign before `change`.
  elements.folder.addEventListener('folderlisting', () => {
    elements.loadProgress.removeAttribute('value');
    progress.soon();
  });
  elements.folder.addEventListener('cancel', () => progress.stop());
  elements.clear.addEventListener('click', clearHistory);
  elements.chartDate.addEventListener('change', () => {
    // A date outside the range on show brings every date back, so that the
    // picked date is on the charts.
    if (selectedIndex() < paintedFrom()) {
      state.range = chartRanges[0];
      renderChart();
    } else {
      inspect();
    }
  });
  for (const chart of charts()) {
    chart.canvas.addEventListener('click', (event) => pickDate(chart, event));
  }
  const resizes = new ResizeObserver(() => redraw());
  for (const chart of charts()) resizes.observe(chart.canvas);
  // A reading list's column count depends on its width alone; the stylesheet
  // hangs the tooltips of the last column from their card's right edge. A
  // size container query would tell the stylesheet the same, but WebKit lays
  // the page out once with a container's rebuilt rows left out, and near the
  // end of the page that shorter layout pulls the view up by the lists'
  // height. (This can go once WebKit keeps the scroll offset through it.)
  const gridWidths = new ResizeObserver((entries) => {
    for (const { target } of entries) {
      const list = /** @type {HTMLElement} */ (target);
      const columns = gridColumnCount(getComputedStyle(list).gridTemplateColumns);
      if (columns !== null && list.dataset.columns !== String(columns)) list.dataset.columns = String(columns);
    }
  });
  for (const list of [elements.readings, elements.averageReadings, elements.insightReadings]) gridWidths.observe(list);
  elements.openHelp.addEventListener('click', () => showHelp(elements.helpView.hidden));
  // Escape in the help view does what its Back button does.
  doc.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !event.isComposing && !elements.helpView.hidden) showHelp(false);
  });
  doc.defaultView?.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', redraw);
  doc.defaultView?.addEventListener('beforeprint', () => preparePrint(true));
  doc.defaultView?.addEventListener('afterprint', () => preparePrint(false));
  const internals = /** @type {any} */ (globalThis).__QUORVANE_INTERNALS__;
  if (internals) connectHost(internals);
  else offerPageActions();
}

/**
 * What the status line says about a failed load: the host's own text
 * unchanged, else the failure's message, else `fallback`.
 * @param {unknown} failure
 * @param {string} fallback
 */
export function failureText(failure, fallback) {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error && failure.message !== '') return failure.message;
  if (failure && typeof failure === 'object' && 'message' in failure) {
    const text = /** @type {{ message: unknown }} */ (failure).message;
    if (typeof text === 'string' && text !== '') return text;
  }
  return fallback;
}

if (typeof document !== 'undefined') startController(document);

// Paints one chart of the trend on a canvas: a line chart of one metric across
// the log dates, or a bar chart of the capacity estimates with a dashed line at
// the design capacity. Each call repaints everything from nothing at the
// canvas's current size, pixel density and colour scheme, and returns where
// each log date sits so that a click can be mapped back to a date.
//
// The page is reached in one place only, `openCanvas`: size, pixel ratio,
// colours, bitmap and context. Where everything goes is worked out by
// `chartLayout` over plain numbers, without a canvas; `drawFrame`, `drawBars`
// and `drawLines` then only turn its numbers into drawing calls.

/** @typedef {import('./battery-report.js').ChartView} ChartView */
/** @typedef {import('./battery-report.js').TrendEntry} TrendEntry */

/**
 * The value axis: its range (both ends multiples of the step), the value
 * between grid lines, and how many fraction digits its labels may need.
 * @typedef {object} Scale
 * @property {number} bottom
 * @property {number} top
 * @property {number} step
 * @property {number} digits
 */

/**
 * The theme colours of one painting.
 * @typedef {object} ChartColors
 * @property {string} secondary Texts, the selection guide and the design line.
 * @property {string} line Grid lines.
 * @property {string} surface The ring around the selected dot.
 * @property {string[]} series The colours of the first, second and third series.
 */

/**
 * A canvas ready to paint on, in CSS pixels.
 * @typedef {object} OpenCanvas
 * @property {CanvasRenderingContext2D} context
 * @property {number} width
 * @property {number} height
 * @property {ChartColors} colors
 */

/**
 * The plot box: the area the grid, bars and lines fill, in CSS pixels from the
 * canvas's top left. `top` and `bottom` are the y of the axis's top and bottom
 * values; left of `left` stand the value labels, below `bottom` the date labels.
 * @typedef {object} PlotBox
 * @property {number} left
 * @property {number} right
 * @property {number} top
 * @property {number} bottom
 */

/**
 * A text and the point it is drawn at.
 * @typedef {object} PlacedText
 * @property {string} text
 * @property {number} x
 * @property {number} y
 */

/**
 * A date label: where it is drawn, and the entry it names.
 * @typedef {PlacedText & {index: number}} DateLabel
 */

/**
 * A point of a line: where its dot sits, and whether the line runs into it
 * from the point before (see `joinsPrevious`).
 * @typedef {object} LinePoint
 * @property {number} x
 * @property {number} y
 * @property {boolean} joins
 */

/**
 * A capacity bar, as the rectangle it fills.
 * @typedef {object} Bar
 * @property {number} x
 * @property {number} y
 * @property {number} width
 * @property {number} height
 */

/**
 * Where everything of one chart goes, worked out before anything is drawn.
 * @typedef {object} ChartLayout
 * @property {Scale} scale
 * @property {PlotBox} plot
 * @property {number} slot the width each entry has: the plot's width over the number of entries
 * @property {number[]} positions the x of each entry
 * @property {PlacedText} unit the unit caption above the value labels
 * @property {PlacedText[]} ticks the value labels, bottom to top, each level with its grid
 *   line; none for an axis that cannot hold a grid
 * @property {DateLabel[]} dates the date labels that have room, left to right
 * @property {Array<Array<LinePoint | null>>} lines for a line chart, per series the point
 *   of each entry, null where it has none; empty for a bar chart
 * @property {Array<Array<Bar | null>>} bars for a bar chart, per entry the bar of each
 *   series, null where it has none; empty for a line chart
 * @property {{y: number, label: PlacedText} | null} design the design capacity's dashed
 *   line and its caption on a bar chart, when a log names the design capacity
 */

const font = '12px system-ui';

// The value axis: it reaches beyond the values by this share of their spread,
// and aims at about this many grid steps over its range, each step one of the
// choices times a power of ten.
const headroomShare = 0.12;
const targetSteps = 4;
const stepChoices = [1, 2, 2.5, 5, 10];
// Values that are all alike have no spread: the axis then reaches beyond them
// by this share of their size, and at least by a cycle or by half a unit.
const flatHeadroomShare = 0.005;
const flatHeadroomCycles = 1;
const flatHeadroom = 0.5;
// However odd the values, a grid never needs more lines than this; it keeps a
// rounding accident from turning into a long loop.
const maxTicks = 1000;

// The plot box, in CSS pixels: `plotTop` from the canvas's top edge, and
// `plotBottomInset` and `plotRightInset` from its bottom and right edges.
// Above it stands the unit caption, centred on `unitCaptionY`; below it the
// date labels, centred `dateLabelInset` above the canvas's bottom edge.
const plotTop = 24;
const plotBottomInset = 33;
const plotRightInset = 18;
const unitCaptionY = 10;
const dateLabelInset = 12;
// Value labels end `valueLabelGap` left of the grid. The strip they stand in
// is as wide as the wider of the axis's end labels plus `valueLabelRoom`
// (the gap and as much again to the canvas's edge), and never narrower than
// `minAxisWidth`.
const valueLabelGap = 8;
const valueLabelRoom = 16;
const minAxisWidth = 50;

// Date labels are centred on their entry. Each keeps `dateLabelSpacing` from
// the centre of the label before it; one between the first and the last keeps
// `dateLabelClearance` from the label before it and from the plot's right end,
// where the last label goes. A label pushed in from the canvas's edge keeps
// `dateLabelEdgeMargin` from it.
const dateLabelSpacing = 75;
const dateLabelClearance = 89;
const dateLabelEdgeMargin = 1;

// The bars of one entry share `barSlotShare` of its slot, none wider than
// `maxBarWidth`; each fills `barFillShare` of its width, so that bars side by
// side stay apart. The bars of entries not selected are drawn faded.
const barSlotShare = 0.8;
const maxBarWidth = 30;
const barFillShare = 0.88;
const fadedBarAlpha = 0.7;
// The design capacity's dashed line, its caption `designCaptionLift` above it.
const designLineAlpha = 0.85;
const designLineDash = [5, 4];
const designCaptionLift = 4;

// Lines: the dashed guide at the selected entry, the series' lines and dots,
// and the larger dot of the selected entry with its ring.
const thinLineWidth = 1;
const selectionGuideDash = [3, 4];
const seriesLineWidth = 2;
const dotRadius = 3;
const selectedDotRadius = 4.5;
const selectedRingWidth = 2;

/**
 * Ten raised to a whole number, as the double nearest to it. `10 ** exponent`
 * is not that in every engine: V8 misses it for exponents such as -17, -5, -4,
 * 26 and many above, JavaScriptCore for many from 33 upwards, so the same
 * history would get another step or other label digits in the app than in a
 * browser. Reading the text "1e<exponent>" as a number is rounded correctly
 * everywhere: the language requires the nearest double for a decimal of so
 * few digits. This can go once every engine the page runs in gives the nearest
 * double for `10 ** exponent`.
 * @param {number} exponent
 * @returns {number}
 */
export function powerOfTen(exponent) {
  return Number.isInteger(exponent) ? Number(`1e${exponent}`) : 10 ** exponent;
}

/**
 * The whole part of the decimal logarithm of a positive value: the exponent of
 * the largest power of ten (as `powerOfTen` gives it) that is not above the
 * value. `Math.log10` may come out a hair on either side of a whole number for
 * values close to a power of ten, and not alike in every engine, so its guess
 * is settled by comparing with the powers themselves.
 * @param {number} value
 * @returns {number}
 */
export function decade(value) {
  const guess = Math.floor(Math.log10(value));
  if (!Number.isFinite(guess)) return guess;
  if (powerOfTen(guess) > value) return guess - 1;
  if (powerOfTen(guess + 1) <= value) return guess + 1;
  return guess;
}

/**
 * Works out the value axis for a set of values.
 * @param {ReadonlyArray<number>} values at least one finite number
 * @param {Pick<ChartView, 'unit' | 'bars'>} view
 * @returns {Scale}
 */
export function scale(values, view) {
  let min = Infinity;
  let max = -Infinity;
  for (const value of values) {
    if (value < min) min = value;
    if (value > max) max = value;
  }
  const integer = view.unit === 'cycles';
  let headroom = (max - min) * headroomShare;
  // Values a few units in the last place apart (one reading worked out along
  // two paths) are alike to any reader and get the axis of equal values: a
  // headroom from their spread is too small to widen the range at their size,
  // and an axis of no height would place nothing.
  if (min - headroom === min || max + headroom === max) max = min;
  if (max === min) headroom = Math.max(Math.abs(min) * flatHeadroomShare, integer ? flatHeadroomCycles : flatHeadroom);

  let low = min - headroom;
  let high = max + headroom;
  if (view.bars) {
    low = Math.min(0, min);
    high = Math.max(0, high);
  } else if (integer && high > 0) {
    // Cycle counts never go below zero, so the axis starts there at the
    // lowest. Counts that are all negative (broken logs only) keep their own
    // range, or the axis would run backwards.
    low = Math.max(0, low);
  }

  const target = (high - low) / targetSteps;
  const magnitude = powerOfTen(decade(target));
  const ratio = target / magnitude;
  let step = (stepChoices.find((choice) => choice >= ratio) ?? 10) * magnitude;
  if (integer) step = Math.max(1, step);
  return {
    bottom: Math.floor(low / step) * step,
    top: Math.ceil(high / step) * step,
    step,
    // ⌈−log10(step)⌉ + 1, with the whole part of the logarithm settled as for the magnitude.
    digits: Math.max(0, 1 - decade(step)),
  };
}

/**
 * The label of a log date: "HH:MM" when all dates share one day, otherwise
 * "YYYY-MM-DD". Log dates always begin "YYYY-MM-DD HH:MM".
 * @param {string} date
 * @param {boolean} sameDay
 * @returns {string}
 */
export function dateTick(date, sameDay) {
  return sameDay ? date.slice(11, 16) : date.slice(0, 10);
}

/**
 * The writer of axis numbers: English style with thousands separators, at
 * most `digits` fraction digits (never more than 20), no trailing zeros,
 * halves away from zero. A grid value that lands a hair below zero still
 * reads "0", never "-0".
 * @param {number} digits
 * @returns {(value: number) => string}
 */
export function axisFormatter(digits) {
  const format = new Intl.NumberFormat('en-US', {
    maximumFractionDigits: Math.min(20, Math.max(0, digits)),
    useGrouping: true,
  });
  return (value) => {
    const text = format.format(value);
    return text === '-0' ? '0' : text;
  };
}

/**
 * The value of an entry's point for a metric, when there is one.
 * @param {TrendEntry} entry
 * @param {string} key
 * @returns {number | null}
 */
function pointValue(entry, key) {
  const point = entry.points?.[key];
  return point !== null && point !== undefined && Number.isFinite(point.value) ? point.value : null;
}

/**
 * Whether the line of `key` runs on from the entry before `index` to this
 * one: both have a point, measured alike (the same context). A missing point
 * or a change of context starts a new piece, so values measured differently
 * are never joined.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {number} index
 * @param {string} key
 * @returns {boolean}
 */
export function joinsPrevious(data, index, key) {
  if (index === 0 || pointValue(data[index], key) === null || pointValue(data[index - 1], key) === null) return false;
  return data[index].points[key]?.context === data[index - 1].points[key]?.context;
}

/**
 * Whether the line of `key` is painted in more than one piece: a gap shows
 * wherever a point does not join the one before it.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {string} key
 * @returns {boolean}
 */
export function lineIsBroken(data, key) {
  let pieces = 0;
  for (let index = 0; index < data.length; index += 1) {
    if (pointValue(data[index], key) !== null && !joinsPrevious(data, index, key)) pieces += 1;
    if (pieces > 1) return true;
  }
  return false;
}

/**
 * A span of the history that the charts can be limited to: every log date,
 * or those of the latest calendar day and the `days` − 1 days before it.
 * @typedef {object} ChartRange
 * @property {string} title The button's text.
 * @property {number | null} days null for every log date.
 */

/**
 * The ranges the charts offer, "All" first.
 * @type {ReadonlyArray<Readonly<ChartRange>>}
 */
export const chartRanges = Object.freeze([
  Object.freeze({ title: 'All', days: null }),
  Object.freeze({ title: 'Last 90 days', days: 90 }),
  Object.freeze({ title: 'Last 30 days', days: 30 }),
]);

const dayLength = 86_400_000;

// Up to this many log dates a chart stays readable at the window's narrowest
// (360 px): each capacity bar is still about two pixels wide. A longer
// history is where a shorter range starts to matter.
const readableDates = 30;

/**
 * The calendar day of a log date, as days since 1970-01-01. The day is the
 * one the log's own text names ("YYYY-MM-DD …"), the day the user reads.
 * @param {string} date
 * @returns {number}
 */
function calendarDay(date) {
  return Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) / dayLength;
}

/**
 * The index of the first entry that `days` paints: the first whose calendar
 * day lies less than `days` days before the latest's, so that "30 days" are
 * the latest day and the 29 before it, whatever the hour of each log. 0 for
 * every log date.
 * @param {ReadonlyArray<TrendEntry>} data ascending in time
 * @param {number | null} days
 * @returns {number}
 */
export function rangeStart(data, days) {
  if (days === null || data.length === 0) return 0;
  const latest = calendarDay(data[data.length - 1].date);
  let first = data.length - 1;
  while (first > 0 && latest - calendarDay(data[first - 1].date) < days) first -= 1;
  return first;
}

/**
 * The ranges worth offering for a history: none while every date fits a
 * chart readably; otherwise "All" and each range that leaves out at least
 * one date, since one that paints every date is no choice.
 * @param {ReadonlyArray<TrendEntry>} data ascending in time
 * @returns {Array<Readonly<ChartRange>>}
 */
export function offeredRanges(data) {
  if (data.length <= readableDates) return [];
  const shorter = chartRanges.filter((range) => range.days !== null && rangeStart(data, range.days) > 0);
  return shorter.length === 0 ? [] : chartRanges.filter((range) => range.days === null || shorter.includes(range));
}

/**
 * The design capacity of the last entry that has one, as its largest value.
 * @param {ReadonlyArray<TrendEntry>} data
 * @returns {number | null}
 */
function designCapacity(data) {
  for (let index = data.length - 1; index >= 0; index -= 1) {
    const values = data[index].summary?.extras?.designCapacity?.values;
    if (values && values.length > 0) {
      const value = values[values.length - 1];
      if (Number.isFinite(value)) return value;
    }
  }
  return null;
}

/**
 * The only place that touches the page: reads the canvas's laid-out size,
 * the display's pixel ratio and the theme colours, sizes the bitmap to match
 * (which clears it and resets every drawing setting) and sets the transform
 * so that everything after works in CSS pixels. A canvas without size is left
 * exactly as it is. A pixel ratio given by the caller (a print's) stands in
 * for the display's.
 * @param {HTMLCanvasElement} canvas
 * @param {number} [pixelRatio]
 * @returns {OpenCanvas | null}
 */
function openCanvas(canvas, pixelRatio) {
  let width;
  let height;
  if (typeof canvas.getBoundingClientRect === 'function') {
    // The bounding box keeps fractional sizes, which clientWidth rounds away.
    ({ width, height } = canvas.getBoundingClientRect());
  } else {
    width = canvas.clientWidth;
    height = canvas.clientHeight;
  }
  if (!(width > 0 && height > 0)) return null;

  const page = /** @type {Window & typeof globalThis} */ (canvas.ownerDocument?.defaultView ?? globalThis);
  const density = Number(pixelRatio ?? page.devicePixelRatio);
  const ratio = density > 0 && Number.isFinite(density) ? density : 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);

  const style = page.getComputedStyle(canvas);
  const color = (/** @type {string} */ name) => style.getPropertyValue(name).trim();
  return {
    context,
    width,
    height,
    colors: {
      secondary: color('--secondary'),
      line: color('--line'),
      surface: color('--surface'),
      series: [color('--series-1'), color('--series-2'), color('--series-3')],
    },
  };
}

/**
 * The x of each entry: the middle of its slot on a bar chart; on a line chart
 * its place in time between the first entry at the plot's left end and the
 * last at its right end, or the plot's middle when all share one time.
 * @param {ReadonlyArray<TrendEntry>} data at least one entry, ascending in time
 * @param {Pick<ChartView, 'bars'>} view
 * @param {PlotBox} plot
 * @param {number} slot
 * @returns {number[]}
 */
function entryPositions(data, view, plot, slot) {
  const { left, right } = plot;
  const count = data.length;
  /** @type {number[]} */
  const positions = new Array(count);
  const first = data[0];
  const last = data[count - 1];
  if (view.bars) {
    for (let index = 0; index < count; index += 1) positions[index] = left + (index + 0.5) * slot;
  } else if (last.time !== first.time) {
    const per = (right - left) / (last.time - first.time);
    for (let index = 0; index < count; index += 1) positions[index] = left + (data[index].time - first.time) * per;
  } else {
    positions.fill((left + right) / 2);
  }
  return positions;
}

/**
 * The value labels, one at each grid line from the axis's bottom to its top.
 * A degenerate axis (only from broken values) gets none rather than a hang.
 * @param {Scale} axis
 * @param {(value: number) => string} format
 * @param {PlotBox} plot
 * @param {(value: number) => number} yOf
 * @returns {PlacedText[]}
 */
function valueTicks(axis, format, plot, yOf) {
  const { bottom, top, step } = axis;
  const ticks = Math.round((top - bottom) / step);
  /** @type {PlacedText[]} */
  const placed = [];
  if (!(step > 0 && Number.isFinite(step) && ticks >= 0 && ticks <= maxTicks)) return placed;
  for (let tick = 0; tick <= ticks; tick += 1) {
    const value = bottom + step * tick;
    placed.push({ text: format(value), x: plot.left - valueLabelGap, y: yOf(value) });
  }
  return placed;
}

/**
 * The date labels that have room, measuring only those: a label needs room
 * after the previous one, and the ones in between also keep clear of the last
 * label's place at the right edge. A label near an edge of the canvas is
 * moved inside it.
 * @param {ReadonlyArray<TrendEntry>} data at least one entry
 * @param {number[]} positions
 * @param {PlotBox} plot
 * @param {{width: number, height: number}} size
 * @param {(text: string) => number} measure
 * @returns {DateLabel[]}
 */
function dateLabels(data, positions, plot, size, measure) {
  const count = data.length;
  const sameDay = count > 1 && data[0].date.slice(0, 10) === data[count - 1].date.slice(0, 10);
  /** @type {DateLabel[]} */
  const labels = [];
  // Where the last label placed stands; the first entry is always labelled.
  /** @type {number | null} */
  let lastLabel = null;
  for (let index = 0; index < count; index += 1) {
    const x = positions[index];
    if (lastLabel !== null) {
      if (index < count - 1 && (x - lastLabel < dateLabelClearance || plot.right - x < dateLabelClearance)) continue;
      if (x - lastLabel < dateLabelSpacing) continue;
    }
    const text = dateTick(data[index].date, sameDay);
    const half = measure(text) / 2 + dateLabelEdgeMargin;
    labels.push({ index, text, x: Math.max(half, Math.min(x, size.width - half)), y: size.height - dateLabelInset });
    lastLabel = x;
  }
  return labels;
}

/**
 * The bars of a bar chart: per entry one bar a series, side by side around
 * the entry's position, each from zero to its value.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ReadonlyArray<string>} keys
 * @param {number[]} positions
 * @param {number} slot
 * @param {(value: number) => number} yOf
 * @returns {Array<Array<Bar | null>>}
 */
function barRects(data, keys, positions, slot, yOf) {
  const barWidth = Math.min(maxBarWidth, (slot * barSlotShare) / keys.length);
  const zero = yOf(0);
  return data.map((entry, index) => keys.map((key, series) => {
    const value = pointValue(entry, key);
    if (value === null) return null;
    const y = yOf(value);
    return {
      x: positions[index] + (series - keys.length / 2) * barWidth,
      y: Math.min(y, zero),
      width: barWidth * barFillShare,
      height: Math.abs(zero - y),
    };
  }));
}

/**
 * The points of a line chart, per series.
 * @param {ReadonlyArray<TrendEntry>} data
 * @param {ReadonlyArray<string>} keys
 * @param {number[]} positions
 * @param {(value: number) => number} yOf
 * @returns {Array<Array<LinePoint | null>>}
 */
function linePoints(data, keys, positions, yOf) {
  return keys.map((key) => data.map((entry, index) => {
    const value = pointValue(entry, key);
    return value === null ? null : { x: positions[index], y: yOf(value), joins: joinsPrevious(data, index, key) };
  }));
}

/**
 * Works out where everything of the chart of `view` for `data` goes on a
 * canvas of `size` CSS pixels, without drawing: the painter's geometry, apart
 * so that it can be checked as plain numbers.
 * @param {ReadonlyArray<TrendEntry>} data ascending in time
 * @param {ChartView} view
 * @param {{width: number, height: number}} size
 * @param {(text: string) => number} measure the width of a text in the chart's font
 * @returns {ChartLayout | null} null when there is nothing to paint
 */
export function chartLayout(data, view, size, measure) {
  const keys = view.keys;
  /** @type {number[]} */
  const values = [];
  for (const entry of data) {
    for (const key of keys) {
      const value = pointValue(entry, key);
      if (value !== null) values.push(value);
    }
  }
  const design = view.bars ? designCapacity(data) : null;
  if (design !== null) values.push(design);
  // No entries give no values either.
  if (values.length === 0) return null;

  const axis = scale(values, view);
  const format = axisFormatter(axis.digits);
  /** @type {PlotBox} */
  const plot = {
    left: Math.max(
      minAxisWidth,
      measure(format(axis.bottom)) + valueLabelRoom,
      measure(format(axis.top)) + valueLabelRoom,
    ),
    right: size.width - plotRightInset,
    top: plotTop,
    bottom: size.height - plotBottomInset,
  };
  const span = axis.top - axis.bottom;
  const yOf = (/** @type {number} */ value) => plot.bottom - ((value - axis.bottom) / span) * (plot.bottom - plot.top);
  const slot = (plot.right - plot.left) / data.length;
  const positions = entryPositions(data, view, plot, slot);

  return {
    scale: axis,
    plot,
    slot,
    positions,
    unit: { text: view.unit, x: plot.left, y: unitCaptionY },
    ticks: valueTicks(axis, format, plot, yOf),
    dates: dateLabels(data, positions, plot, size, measure),
    lines: view.bars ? [] : linePoints(data, keys, positions, yOf),
    bars: view.bars ? barRects(data, keys, positions, slot, yOf) : [],
    design: design === null ? null : {
      y: yOf(design),
      label: { text: `Design: ${format(design)} mAh`, x: plot.right, y: yOf(design) - designCaptionLift },
    },
  };
}

/**
 * Draws what every chart has: the unit caption, the grid with its value
 * labels, and the date labels.
 * @param {CanvasRenderingContext2D} context
 * @param {ChartLayout} layout
 * @param {ChartColors} colors
 */
function drawFrame(context, layout, colors) {
  const { plot } = layout;
  context.fillStyle = colors.secondary;
  context.textAlign = 'left';
  context.textBaseline = 'middle';
  context.fillText(layout.unit.text, layout.unit.x, layout.unit.y);

  if (layout.ticks.length > 0) {
    context.strokeStyle = colors.line;
    context.lineWidth = thinLineWidth;
    context.textAlign = 'right';
    context.beginPath();
    for (const tick of layout.ticks) {
      context.moveTo(plot.left, tick.y);
      context.lineTo(plot.right, tick.y);
    }
    context.stroke();
    for (const tick of layout.ticks) context.fillText(tick.text, tick.x, tick.y);
  }

  context.textAlign = 'center';
  for (const label of layout.dates) context.fillText(label.text, label.x, label.y);
}

/**
 * Draws the bars, the selected entry's opaque and the others faded, and the
 * design capacity's dashed line with its caption.
 * @param {CanvasRenderingContext2D} context
 * @param {ChartLayout} layout
 * @param {ChartColors} colors
 * @param {number} selected
 */
function drawBars(context, layout, colors, selected) {
  layout.bars.forEach((bars, index) => {
    context.globalAlpha = index === selected ? 1 : fadedBarAlpha;
    bars.forEach((bar, series) => {
      if (bar === null) return;
      context.fillStyle = colors.series[series];
      context.fillRect(bar.x, bar.y, bar.width, bar.height);
    });
  });
  context.globalAlpha = 1;

  const { design, plot } = layout;
  if (design === null) return;
  context.save();
  context.globalAlpha = designLineAlpha;
  context.strokeStyle = colors.secondary;
  context.fillStyle = colors.secondary;
  context.lineWidth = thinLineWidth;
  context.setLineDash(designLineDash);
  context.beginPath();
  context.moveTo(plot.left, design.y);
  context.lineTo(plot.right, design.y);
  context.stroke();
  context.textAlign = 'right';
  context.textBaseline = 'bottom';
  context.fillText(design.label.text, design.label.x, design.label.y);
  context.restore();
}

/**
 * Draws the dashed guide at the selected entry, then each series: its line,
 * in pieces where it breaks, its dots, and the selected entry's larger dot
 * with its ring.
 * @param {CanvasRenderingContext2D} context
 * @param {ChartLayout} layout
 * @param {ChartColors} colors
 * @param {number} selected
 */
function drawLines(context, layout, colors, selected) {
  const { plot, positions } = layout;
  const count = positions.length;
  const hasSelection = Number.isInteger(selected) && selected >= 0 && selected < count;
  if (count > 1 && hasSelection) {
    context.strokeStyle = colors.secondary;
    context.lineWidth = thinLineWidth;
    context.setLineDash(selectionGuideDash);
    context.beginPath();
    context.moveTo(positions[selected], plot.top);
    context.lineTo(positions[selected], plot.bottom);
    context.stroke();
    context.setLineDash([]);
  }

  layout.lines.forEach((points, series) => {
    context.strokeStyle = colors.series[series];
    context.fillStyle = colors.series[series];
    context.lineWidth = seriesLineWidth;

    // One path for the whole series, in pieces where the line breaks.
    context.beginPath();
    for (const point of points) {
      if (point === null) continue;
      if (point.joins) context.lineTo(point.x, point.y);
      else context.moveTo(point.x, point.y);
    }
    context.stroke();

    // The ordinary dots share one fill; the selected one goes on top of them
    // with its ring, so no neighbour can cover it.
    context.beginPath();
    points.forEach((point, index) => {
      if (index === selected || point === null) return;
      context.moveTo(point.x + dotRadius, point.y);
      context.arc(point.x, point.y, dotRadius, 0, Math.PI * 2);
    });
    context.fill();

    const chosen = hasSelection ? points[selected] : null;
    if (chosen !== null) {
      context.beginPath();
      context.arc(chosen.x, chosen.y, selectedDotRadius, 0, Math.PI * 2);
      context.fill();
      context.strokeStyle = colors.surface;
      context.lineWidth = selectedRingWidth;
      context.stroke();
    }
  });
}

/**
 * Paints the chart of `view` for the entries `data` with the entry at
 * `selected` highlighted.
 * @param {HTMLCanvasElement} canvas
 * @param {ReadonlyArray<TrendEntry>} data ascending in time
 * @param {ChartView} view
 * @param {number} selected index into `data`; any other number highlights nothing
 * @param {number} [pixelRatio] bitmap pixels per CSS pixel; the display's when not given
 * @returns {number[]} the x position of each entry in CSS pixels from the
 *   canvas's left edge; empty when nothing was painted
 */
export function paintChart(canvas, data, view, selected, pixelRatio) {
  const open = openCanvas(canvas, pixelRatio);
  if (open === null) return [];
  const { context, width, height, colors } = open;
  // Texts are measured in the font they are drawn in.
  context.font = font;
  const layout = chartLayout(data, view, { width, height }, (text) => context.measureText(text).width);
  if (layout === null) return [];
  drawFrame(context, layout, colors);
  if (view.bars) drawBars(context, layout, colors, selected);
  else drawLines(context, layout, colors, selected);
  return layout.positions;
}

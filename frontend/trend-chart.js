// Paints one chart of the trend on a canvas: a line chart of one metric across
// the log dates, or a bar chart of the capacity estimates with a dashed line at
// the design capacity. Each call repaints everything from nothing at the
// canvas's current size, pixel density and colour scheme, and returns where
// each log date sits so that a click can be mapped back to a date.
//
// The page is reached in one place only, `openCanvas`: size, pixel ratio,
// colours, bitmap and context. The rest is geometry over plain numbers.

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

const font = '12px system-ui';
const ceiling = 24;
const stepChoices = [1, 2, 2.5, 5, 10];
// However odd the values, a grid never needs more lines than this; it keeps a
// rounding accident from turning into a long loop.
const maxTicks = 1000;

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
  let headroom = (max - min) * 0.12;
  if (headroom === 0) headroom = Math.max(Math.abs(min) * 0.005, integer ? 1 : 0.5);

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

  const target = (high - low) / 4;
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
  const keys = view.keys;
  const count = data.length;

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
  if (values.length === 0 || count === 0) return [];

  const { bottom, top, step, digits } = scale(values, view);
  const format = axisFormatter(digits);
  context.font = font;
  const left = Math.max(
    50,
    context.measureText(format(bottom)).width + 16,
    context.measureText(format(top)).width + 16,
  );
  const right = width - 18;
  const floor = height - 33;
  const span = top - bottom;
  const yOf = (/** @type {number} */ value) => floor - ((value - bottom) / span) * (floor - ceiling);

  /** @type {number[]} */
  const positions = new Array(count);
  const first = data[0];
  const last = data[count - 1];
  const slot = (right - left) / count;
  if (view.bars) {
    for (let index = 0; index < count; index += 1) positions[index] = left + (index + 0.5) * slot;
  } else if (last.time !== first.time) {
    const per = (right - left) / (last.time - first.time);
    for (let index = 0; index < count; index += 1) positions[index] = left + (data[index].time - first.time) * per;
  } else {
    positions.fill((left + right) / 2);
  }

  // Unit caption.
  context.fillStyle = colors.secondary;
  context.textAlign = 'left';
  context.textBaseline = 'middle';
  context.fillText(view.unit, left, 10);

  // Grid lines and their labels. A degenerate axis (only from broken values)
  // gets no grid rather than a hang.
  const ticks = Math.round(span / step);
  if (step > 0 && Number.isFinite(step) && ticks >= 0 && ticks <= maxTicks) {
    context.strokeStyle = colors.line;
    context.lineWidth = 1;
    context.textAlign = 'right';
    context.beginPath();
    for (let tick = 0; tick <= ticks; tick += 1) {
      const y = yOf(bottom + step * tick);
      context.moveTo(left, y);
      context.lineTo(right, y);
    }
    context.stroke();
    for (let tick = 0; tick <= ticks; tick += 1) {
      const value = bottom + step * tick;
      context.fillText(format(value), left - 8, yOf(value));
    }
  }

  // Date labels: a label needs room after the previous one, and the ones in
  // between also keep clear of the last label's place at the right edge.
  const sameDay = count > 1 && first.date.slice(0, 10) === last.date.slice(0, 10);
  context.textAlign = 'center';
  let lastLabel = -Infinity;
  for (let index = 0; index < count; index += 1) {
    const x = positions[index];
    if (index > 0) {
      if (index < count - 1 && (x - lastLabel < 89 || right - x < 89)) continue;
      if (x - lastLabel < 75) continue;
    }
    const text = dateTick(data[index].date, sameDay);
    const half = context.measureText(text).width / 2 + 1;
    context.fillText(text, Math.max(half, Math.min(x, width - half)), height - 12);
    lastLabel = x;
  }

  if (view.bars) {
    const barWidth = Math.min(30, (slot * 0.8) / keys.length);
    const zero = yOf(0);
    for (let index = 0; index < count; index += 1) {
      context.globalAlpha = index === selected ? 1 : 0.7;
      for (let series = 0; series < keys.length; series += 1) {
        const value = pointValue(data[index], keys[series]);
        if (value === null) continue;
        const y = yOf(value);
        context.fillStyle = colors.series[series];
        context.fillRect(
          positions[index] + (series - keys.length / 2) * barWidth,
          Math.min(y, zero),
          barWidth * 0.88,
          Math.abs(zero - y),
        );
      }
    }
    context.globalAlpha = 1;

    if (design !== null) {
      const y = yOf(design);
      context.save();
      context.globalAlpha = 0.85;
      context.strokeStyle = colors.secondary;
      context.fillStyle = colors.secondary;
      context.lineWidth = 1;
      context.setLineDash([5, 4]);
      context.beginPath();
      context.moveTo(left, y);
      context.lineTo(right, y);
      context.stroke();
      context.textAlign = 'right';
      context.textBaseline = 'bottom';
      context.fillText(`Design: ${format(design)} mAh`, right, y - 4);
      context.restore();
    }
    return positions;
  }

  const hasSelection = Number.isInteger(selected) && selected >= 0 && selected < count;
  if (count > 1 && hasSelection) {
    context.strokeStyle = colors.secondary;
    context.lineWidth = 1;
    context.setLineDash([3, 4]);
    context.beginPath();
    context.moveTo(positions[selected], ceiling);
    context.lineTo(positions[selected], floor);
    context.stroke();
    context.setLineDash([]);
  }

  for (let series = 0; series < keys.length; series += 1) {
    const key = keys[series];
    context.strokeStyle = colors.series[series];
    context.fillStyle = colors.series[series];
    context.lineWidth = 2;

    // One path for the whole series, in pieces where the line breaks.
    context.beginPath();
    for (let index = 0; index < count; index += 1) {
      const value = pointValue(data[index], key);
      if (value === null) continue;
      if (joinsPrevious(data, index, key)) context.lineTo(positions[index], yOf(value));
      else context.moveTo(positions[index], yOf(value));
    }
    context.stroke();

    // The ordinary dots share one fill; the selected one goes on top of them
    // with its ring, so no neighbour can cover it.
    context.beginPath();
    for (let index = 0; index < count; index += 1) {
      if (index === selected) continue;
      const value = pointValue(data[index], key);
      if (value === null) continue;
      const x = positions[index];
      const y = yOf(value);
      context.moveTo(x + 3, y);
      context.arc(x, y, 3, 0, Math.PI * 2);
    }
    context.fill();

    const value = hasSelection ? pointValue(data[selected], key) : null;
    if (value !== null) {
      context.beginPath();
      context.arc(positions[selected], yOf(value), 4.5, 0, Math.PI * 2);
      context.fill();
      context.strokeStyle = colors.surface;
      context.lineWidth = 2;
      context.stroke();
    }
  }
  return positions;
}

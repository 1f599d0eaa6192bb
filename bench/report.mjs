// Figures and how they are printed. A figure is measured over several rounds
// and printed as the median round with its spread; a comparison is a ratio
// taken inside each round, between two things measured side by side, and
// printed as the median of those per-round ratios, with its target.

import { cpus, freemem, loadavg, release, totalmem, type } from 'node:os';

/**
 * A time measured once per round, in milliseconds, optionally over a known
 * number of bytes (then printed as throughput too).
 * @typedef {object} TimeFigure
 * @property {'time'} kind
 * @property {string} label
 * @property {number[]} samples milliseconds, one per round
 * @property {number} [bytes]
 * @property {Target} [target] an upper bound in milliseconds
 * @property {string} [samplesAre] what one sample is, "rounds" unless said
 */

/**
 * A ratio between two measurements of the same round.
 * @typedef {object} RatioFigure
 * @property {'ratio'} kind
 * @property {string} label what is compared, e.g. "parseLog vs plain reference"
 * @property {number[]} samples one ratio per round
 * @property {'faster' | 'slower' | 'of'} reads how the ratio reads: "21× faster", "1.4× slower", "1.1× of"
 * @property {Target} [target]
 * @property {string} [samplesAre]
 */

/**
 * Any other quantity, such as a heap size.
 * @typedef {object} ValueFigure
 * @property {'value'} kind
 * @property {string} label
 * @property {number[]} samples
 * @property {string} unit
 * @property {Target} [target]
 * @property {string} [samplesAre]
 */

/**
 * A bound that a figure's median should keep.
 * @typedef {{atLeast?: number, atMost?: number}} Target
 */

/** @typedef {TimeFigure | RatioFigure | ValueFigure} Figure */

/**
 * A titled list of figures, or the reason it was not measured.
 * @typedef {object} Section
 * @property {string} title
 * @property {Figure[]} figures
 * @property {string[]} [notes]
 * @property {string} [skipped]
 */

/**
 * @param {number[]} values
 * @returns {number}
 */
export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/**
 * Per-round ratios of two lists of per-round samples.
 * @param {number[]} numerators
 * @param {number[]} denominators
 * @returns {number[]}
 */
export function ratios(numerators, denominators) {
  return numerators.map((value, index) => value / denominators[index]);
}

/**
 * @param {number} value
 * @param {number} [digits]
 */
function number(value, digits = 0) {
  return value.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}

/**
 * A duration with sensible precision.
 * @param {number} ms
 */
function duration(ms) {
  if (ms >= 100) return `${number(ms)} ms`;
  if (ms >= 10) return `${number(ms, 1)} ms`;
  return `${number(ms, 2)} ms`;
}

/**
 * @param {number} bytes
 */
export function megabytes(bytes) {
  return `${number(bytes / (1024 * 1024), 1)} MB`;
}

/**
 * @param {Target | undefined} target
 * @param {number} value
 * @param {(value: number) => string} write
 */
function targetText(target, value, write) {
  if (!target) return '';
  const parts = [];
  let met = true;
  if (target.atLeast !== undefined) {
    parts.push(`≥ ${write(target.atLeast)}`);
    met &&= value >= target.atLeast;
  }
  if (target.atMost !== undefined) {
    parts.push(`≤ ${write(target.atMost)}`);
    met &&= value <= target.atMost;
  }
  return `   target ${parts.join(' and ')}: ${met ? 'met' : 'NOT MET'}`;
}

/**
 * Whether a figure keeps its target (true when it has none).
 * @param {Figure} figure
 */
export function meetsTarget(figure) {
  const value = median(figure.samples);
  const target = figure.target;
  if (!target) return true;
  return (target.atLeast === undefined || value >= target.atLeast) && (target.atMost === undefined || value <= target.atMost);
}

/**
 * The printed line of one figure.
 * @param {Figure} figure
 * @param {number} width the label column's width
 * @returns {string}
 */
export function figureLine(figure, width) {
  const label = figure.label.padEnd(width);
  const value = median(figure.samples);
  const spread = figure.samples.length > 1
    ? `  (${figure.samples.length} ${figure.samplesAre ?? 'rounds'}, ${[Math.min(...figure.samples), Math.max(...figure.samples)].map((sample) => formatSample(figure, sample)).join(' to ')})`
    : '';
  if (figure.kind === 'time') {
    const rate = figure.bytes ? `  ${number(figure.bytes / (1024 * 1024) / (value / 1000))} MB/s` : '';
    return `${label}  ${duration(value)}${rate}${spread}${targetText(figure.target, value, duration)}`;
  }
  if (figure.kind === 'ratio') {
    const write = (/** @type {number} */ ratio) => `${number(ratio, ratio >= 10 ? 1 : 2)}×`;
    return `${label}  ${write(value)} ${figure.reads}${spread}${targetText(figure.target, value, write)}`;
  }
  const write = (/** @type {number} */ amount) => `${number(amount, 1)} ${figure.unit}`;
  return `${label}  ${write(value)}${spread}${targetText(figure.target, value, write)}`;
}

/**
 * @param {Figure} figure
 * @param {number} sample
 */
function formatSample(figure, sample) {
  if (figure.kind === 'time') return duration(sample);
  if (figure.kind === 'ratio') return `${number(sample, sample >= 10 ? 1 : 2)}×`;
  return `${number(sample, 1)}`;
}

/**
 * The printed lines of one section.
 * @param {Section} section
 * @returns {string[]}
 */
export function sectionLines(section) {
  const out = [section.title];
  if (section.skipped) {
    out.push(`  not measured: ${section.skipped}`);
    return out;
  }
  const width = Math.max(...section.figures.map((figure) => figure.label.length));
  for (const figure of section.figures) out.push(`  ${figureLine(figure, width)}`);
  for (const note of section.notes ?? []) out.push(`  note: ${note}`);
  return out;
}

/**
 * The machine the figures come from; with a shared machine, the load average
 * says how much to trust them.
 * @returns {string[]}
 */
export function machineLines() {
  const processors = cpus();
  const gib = (/** @type {number} */ bytes) => `${number(bytes / 1024 ** 3, 1)} GiB`;
  return [
    `Machine: ${processors[0]?.model?.trim() ?? 'unknown CPU'}, ${processors.length} logical cores, ${gib(totalmem())} memory (${gib(freemem())} free)`,
    `System: ${type()} ${release()} ${process.arch}; Node ${process.version} (V8 ${process.versions.v8})`,
    `Load average at start: ${loadText()}`,
  ];
}

/**
 * The 1, 5 and 15 minute load averages against the number of cores.
 */
export function loadText() {
  return `${loadavg().map((value) => number(value, 2)).join(', ')} on ${cpus().length} cores`;
}

// The seeded figures of a battery record: the ones the dashboard shows and
// the many besides. The sample folders and the benchmark's corpus both draw
// them, so the two read like the same devices.

/** @typedef {() => number} Random */

/**
 * @param {number} value
 * @param {number} [width]
 * @returns {string}
 */
export function pad(value, width = 2) {
  return String(value).padStart(width, '0');
}

/**
 * A whole number from `low` to `high`, both included.
 * @param {Random} random
 * @param {number} low
 * @param {number} high
 * @returns {number}
 */
export function between(random, low, high) {
  return low + Math.floor(random() * (high - low + 1));
}

/**
 * @typedef {object} FigureShape
 * @property {number} cells how many resistance table entries to write
 * @property {boolean} [healthMetric] whether to add the health metric, now and then not reported
 * @property {number} [histogramBuckets] how many temperature histogram buckets to write
 */

/**
 * The many figures a battery record carries besides the ones the dashboard
 * shows: temperatures, voltages, currents and resistance estimates, some of
 * them not reported (null) as on real devices. The draws come in the order of
 * the keys, so a shape's figures stay the same for the same seed.
 * @param {Random} random
 * @param {FigureShape} shape
 * @returns {Record<string, unknown>}
 */
export function backgroundFigures(random, { cells, healthMetric = false, histogramBuckets = 0 }) {
  /** @type {Record<string, unknown>} */
  const figures = {
    AverageTemperature: between(random, 24, 31),
    MaximumTemperature: between(random, 34, 41),
    MinimumTemperature: between(random, 11, 19),
    MaximumPackVoltage: between(random, 4370, 4420),
    MinimumPackVoltage: between(random, 3380, 3520),
    MaximumChargeCurrent: between(random, 2400, 4100),
    MaximumDischargeCurrent: -between(random, 2800, 5200),
    AverageDischargeCurrent: -between(random, 180, 420),
    MaximumOverChargedCapacity: between(random, 0, 40),
    MaximumOverDischargedCapacity: between(random, 0, 25),
    WeightedRa: between(random, 88, 118),
    ChemicalWeightedRa: random() < 0.5 ? null : between(random, 90, 120),
    TimeAtHighSoc: between(random, 120, 900),
    TotalOperatingTime: null,
    LowVoltageResidencyCounters: null,
    FlashWriteCount: between(random, 300, 340),
    GasGaugeFirmwareVersion: 1546,
    ChemID: 9046,
    CellCount: 1,
    RSS: between(random, 6, 14),
  };
  if (healthMetric) figures.BatteryHealthMetric = random() < 0.2 ? null : between(random, 80, 100);
  // Cell resistance rises from the full end of the table to the empty end.
  for (let cell = 0; cell < cells; cell += 1) figures[`RaTable${pad(cell)}`] = 70 + cell * 9 + between(random, -6, 6);
  for (let bucket = 0; bucket < histogramBuckets; bucket += 1) {
    figures[`TemperatureHistogram${pad(bucket)}`] = random() < 0.1 ? null : between(random, 0, 5000);
  }
  return figures;
}

/**
 * How a kind of device's records lie around its nominal capacity. Each range
 * is drawn with `between`, both ends included.
 * @typedef {object} DeviceFigures
 * @property {number} rawBelow how far the live capacity lies below the nominal one
 * @property {number} rawJitter
 * @property {(random: Random) => number} dailyMaxSoc the day's highest charge
 * @property {[number, number]} dailyMinSoc the day's lowest charge
 * @property {[number, number]} fccAbove how far the highest full-charge estimate lies above the nominal capacity
 * @property {[number, number]} fccBelow how far the lowest one lies below it
 * @property {number} qmaxAbove how far the cell's capacity lies above the nominal one
 * @property {number} qmaxJitter
 */

/**
 * An iPhone: the charge mostly held at 80%, now and then charged full.
 * @type {Readonly<DeviceFigures>}
 */
export const phoneFigures = Object.freeze(/** @type {DeviceFigures} */ ({
  rawBelow: 31, rawJitter: 5, dailyMaxSoc: (/** @type {Random} */ random) => (random() < 0.6 ? 80 : between(random, 92, 100)),
  dailyMinSoc: [9, 44], fccAbove: [25, 45], fccBelow: [35, 60], qmaxAbove: 182, qmaxJitter: 4,
}));

/**
 * A Mac laptop kept at 80%.
 * @type {Readonly<DeviceFigures>}
 */
export const macFigures = Object.freeze(/** @type {DeviceFigures} */ ({
  rawBelow: 29, rawJitter: 4, dailyMaxSoc: () => 80,
  dailyMinSoc: [28, 62], fccAbove: [50, 70], fccBelow: [100, 130], qmaxAbove: 191, qmaxJitter: 3,
}));

/**
 * @typedef {object} RecordDay
 * @property {DeviceFigures} device
 * @property {FigureShape} background
 * @property {number} nominal the nominal charge capacity
 * @property {number} cycles
 * @property {number} powerOffs lifetime unexpected power-offs
 * @property {number | null} healthPercent null where the record lost it
 * @property {number} [designCapacity] written in the record's own place when given
 */

/**
 * One day's battery record: the background figures, then the ones the
 * dashboard shows, drawn in the order of their keys.
 * @param {Random} random
 * @param {RecordDay} day
 * @returns {Record<string, unknown>}
 */
export function batteryRecord(random, { device, background, nominal, cycles, powerOffs, healthPercent, designCapacity }) {
  return {
    ...backgroundFigures(random, background),
    AppleRawMaxCapacity: nominal - device.rawBelow + between(random, -device.rawJitter, device.rawJitter),
    BatteryCellDisconnectCount: 0,
    BatterySerialChanged: false,
    CycleCount: cycles,
    DailyMaxSoc: device.dailyMaxSoc(random),
    DailyMinSoc: between(random, ...device.dailyMinSoc),
    ...(designCapacity === undefined ? {} : { DesignCapacity: designCapacity }),
    LifetimeUPOCount: powerOffs,
    MaximumCapacityPercent: healthPercent,
    MaximumFCC: nominal + between(random, ...device.fccAbove),
    MinimumFCC: nominal - between(random, ...device.fccBelow),
    NominalChargeCapacity: nominal,
    QmaxCell0: nominal + device.qmaxAbove + between(random, -device.qmaxJitter, device.qmaxJitter),
  };
}

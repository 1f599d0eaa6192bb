// Writes any result of the page's pure modules as one text that two engines
// can compare character for character. Unlike JSON it tells -0 from 0, keeps
// NaN, infinities and undefined apart from null, and writes members in the
// order the engine holds them, so a difference in any of these shows.

/**
 * @param {unknown} value
 * @returns {string}
 */
export function canonical(value) {
  if (typeof value === 'number') return Object.is(value, -0) ? '-0' : String(value);
  if (typeof value === 'string') return JSON.stringify(value);
  if (value === undefined) return 'undefined';
  if (value === null || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) {
    const items = [];
    for (let index = 0; index < value.length; index += 1) {
      items.push(index in value ? canonical(value[index]) : 'hole');
    }
    return `[${items.join(',')}]`;
  }
  if (typeof value === 'object') {
    const record = /** @type {Record<string, unknown>} */ (value);
    return `{${Object.keys(record).map((name) => `${JSON.stringify(name)}:${canonical(record[name])}`).join(',')}}`;
  }
  throw new TypeError(`cannot write a ${typeof value}`);
}

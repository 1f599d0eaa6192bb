// Runs the engine comparison's workload in JavaScriptCore's shell (`jsc -m`)
// and prints its result lines. Arguments after `--`: the seed, then the
// number of folders, of logs per folder and of generated chart scenes.
//
// The shell has `print` and `arguments` but no console and no
// structuredClone, which the recording canvas uses to keep a copy of each
// path; plain arrays and objects are all it ever copies.

const shell = /** @type {any} */ (globalThis);

if (typeof shell.structuredClone !== 'function') {
  /**
   * @param {unknown} value
   * @returns {unknown}
   */
  const copy = (value) => {
    if (Array.isArray(value)) return value.map(copy);
    if (value !== null && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([name, member]) => [name, copy(member)]));
    }
    return value;
  };
  shell.structuredClone = copy;
}

const [seed, folders, logsPerFolder, scenes] = Array.from(shell.arguments, Number);
const { runWorkload } = await import('./workload.js');

/** @type {string[]} */
let batch = [];
runWorkload(seed, { folders, logsPerFolder, scenes }, (line) => {
  batch.push(line);
  if (batch.length === 200) {
    shell.print(batch.join('\n'));
    batch = [];
  }
});
if (batch.length > 0) shell.print(batch.join('\n'));

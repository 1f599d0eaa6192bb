// The floor of a folder load: Node reading the same files from the page
// cache and decoding them as UTF-8 text, with nothing done with the texts.
// Once one file after another, once with several reads in flight; the faster
// of the two in a round is that round's floor. The folder-load suites measure
// it beside each of their loads, so that both see the same machine.

import { readFile } from 'node:fs/promises';

/** Reads in flight in the parallel floor: enough to keep libuv's four file threads busy. */
const parallelReads = 8;

/**
 * @typedef {object} Floor
 * @property {number} sequentialMs one file after another
 * @property {number} parallelMs several reads in flight
 * @property {number} ms the faster of the two
 * @property {number} characters decoded, to show that every text was whole
 */

/**
 * Reads and decodes `paths`, one after another and then with several in
 * flight, in the order that turns with `round`.
 * @param {ReadonlyArray<string>} paths
 * @param {number} round
 * @returns {Promise<Floor>}
 */
export async function readFloor(paths, round) {
  const sequential = async () => {
    const started = performance.now();
    let characters = 0;
    for (const path of paths) {
      const text = await readFile(path, 'utf8');
      characters += text.length;
    }
    return { ms: performance.now() - started, characters };
  };
  const parallel = async () => {
    const started = performance.now();
    let characters = 0;
    let next = 0;
    const worker = async () => {
      while (next < paths.length) {
        const text = await readFile(paths[next++], 'utf8');
        characters += text.length;
      }
    };
    await Promise.all(Array.from({ length: Math.min(parallelReads, paths.length) }, worker));
    return { ms: performance.now() - started, characters };
  };
  const [first, second] = round % 2 === 0 ? [sequential, parallel] : [parallel, sequential];
  const a = await first();
  const b = await second();
  const [one, many] = round % 2 === 0 ? [a, b] : [b, a];
  if (one.characters !== many.characters) throw new Error(`the floor read ${one.characters} and ${many.characters} characters`);
  return { sequentialMs: one.ms, parallelMs: many.ms, ms: Math.min(one.ms, many.ms), characters: one.characters };
}

/**
 * The floor's figures for a section: both ways of reading, per round.
 * @param {Floor[]} floors
 * @param {number} bytes
 * @returns {import('../report.mjs').Figure[]}
 */
export function floorFigures(floors, bytes) {
  return [
    { kind: 'time', label: 'floor: Node reads and decodes the same files, one after another', samples: floors.map((floor) => floor.sequentialMs), bytes },
    { kind: 'time', label: `floor: the same with ${parallelReads} reads in flight`, samples: floors.map((floor) => floor.parallelMs), bytes },
  ];
}

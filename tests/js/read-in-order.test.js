// How a folder load reads its files: several reads in flight, every text
// handed over in the folder's order whatever order the reads end in, a file
// that cannot be read handed over as such in its place, and never more reads
// or bytes in flight than the window allows.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { readAhead, readInOrder } from '../../frontend/main.js';

/**
 * Reads that end only when the test says so, and the most files and bytes
 * held at once: read or being read, and not yet handed over.
 * @param {ReadonlyArray<Blob>} files
 * @param {() => number} handedOver how many texts were handed over so far
 */
function controlledReads(files, handedOver = () => 0) {
  /** @type {Map<number, (text: string | null) => void>} */
  const pending = new Map();
  /** @type {number[]} */
  const started = [];
  const peak = { files: 0, bytes: 0 };
  /** @param {Blob} file */
  const read = (file) => new Promise((resolve) => {
    const index = files.indexOf(file);
    started.push(index);
    pending.set(index, resolve);
    const held = started.filter((each) => each >= handedOver());
    peak.files = Math.max(peak.files, held.length);
    peak.bytes = Math.max(peak.bytes, held.reduce((sum, each) => sum + files[each].size, 0));
  });
  /**
   * Ends the read of file `index` with `text`.
   * @param {number} index
   * @param {string | null} text
   */
  const finish = (index, text) => {
    const resolve = pending.get(index);
    assert.ok(resolve, `file ${index} is being read`);
    pending.delete(index);
    resolve(text);
  };
  /** Ends every read in flight, the newest first. */
  const finishAll = () => {
    for (const index of [...pending.keys()].sort((a, b) => b - a)) finish(index, `text ${index}`);
  };
  return { read, finish, finishAll, started, peak };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

/** @param {number[]} sizes */
const blobs = (sizes) => sizes.map((size, index) => new Blob([String(index).padEnd(size, '.')]));

describe('readInOrder', () => {
  test('hands the texts over in the files\' order when the reads end in reverse', async () => {
    const files = blobs([10, 10, 10, 10]);
    const reads = controlledReads(files);
    /** @type {Array<[string | null, number]>} */
    const taken = [];
    const done = readInOrder(files, (text, index) => taken.push([text, index]), { files: 4, bytes: 1000 }, reads.read);
    await settle();
    assert.deepEqual(reads.started, [0, 1, 2, 3], 'all four in flight at once');
    for (const index of [3, 2, 1]) reads.finish(index, `text ${index}`);
    await settle();
    assert.deepEqual(taken, [], 'nothing is taken before the first file');
    reads.finish(0, 'text 0');
    await done;
    assert.deepEqual(taken, [['text 0', 0], ['text 1', 1], ['text 2', 2], ['text 3', 3]]);
  });

  test('hands an unreadable file over as null in its own place', async () => {
    const files = blobs([5, 5, 5]);
    const reads = controlledReads(files);
    /** @type {Array<string | null>} */
    const taken = [];
    const done = readInOrder(files, (text) => taken.push(text), { files: 3, bytes: 1000 }, reads.read);
    await settle();
    reads.finish(2, 'c');
    reads.finish(1, null);
    reads.finish(0, 'a');
    await done;
    assert.deepEqual(taken, ['a', null, 'c']);
  });

  // files and bytes in flight at most, for a window and the files' sizes
  const windows = [
    { name: 'the file count', sizes: [1, 1, 1, 1, 1, 1, 1], window: { files: 3, bytes: 1000 }, peak: { files: 3, bytes: 3 } },
    { name: 'the byte count', sizes: [40, 40, 40, 40, 40], window: { files: 10, bytes: 100 }, peak: { files: 2, bytes: 80 } },
    { name: 'the byte count, filled to the byte', sizes: [50, 50, 50, 50], window: { files: 10, bytes: 100 }, peak: { files: 2, bytes: 100 } },
    { name: 'one read, alone, for a file above the byte count', sizes: [10, 500, 10, 500, 10], window: { files: 10, bytes: 100 }, peak: { files: 1, bytes: 500 } },
  ];
  for (const { name, sizes, window, peak } of windows) {
    test(`keeps what it holds within ${name}`, async () => {
      const files = blobs(sizes);
      /** @type {number[]} */
      const taken = [];
      const reads = controlledReads(files, () => taken.length);
      const done = readInOrder(files, (_text, index) => taken.push(index), window, reads.read);
      for (let round = 0; taken.length < files.length && round < 100; round += 1) {
        await settle();
        reads.finishAll();
      }
      await done;
      assert.deepEqual(taken, sizes.map((_size, index) => index));
      assert.deepEqual(reads.peak, peak);
    });
  }

  test('reads a real file\'s text, and an empty list takes nothing', async () => {
    /** @type {Array<string | null>} */
    const taken = [];
    await readInOrder([new Blob(['caf\u00e9'])], (text) => taken.push(text));
    await readInOrder([], () => assert.fail('nothing to take'));
    assert.deepEqual(taken, ['caf\u00e9']);
  });

  test('starts the next read as soon as a handed-over text makes room for it', async () => {
    // Two files of 40 bytes fill a window of 100; each text handed over frees room for one more.
    const files = blobs([40, 40, 40, 40]);
    /** @type {number[]} */
    const taken = [];
    const reads = controlledReads(files, () => taken.length);
    const done = readInOrder(files, (_text, index) => taken.push(index), { files: 10, bytes: 100 }, reads.read);
    await settle();
    assert.deepEqual([taken, reads.started], [[], [0, 1]]);
    reads.finish(0, 'text 0');
    await settle();
    assert.deepEqual([taken, reads.started], [[0], [0, 1, 2]]);
    reads.finish(1, 'text 1');
    await settle();
    assert.deepEqual([taken, reads.started], [[0, 1], [0, 1, 2, 3]]);
    reads.finishAll();
    await done;
    assert.deepEqual(taken, [0, 1, 2, 3]);
  });

  test('hands a file the engine cannot read over as null in its place, and reads on', async () => {
    // What a file removed since the choice does: its text() rejects.
    class GoneFile extends Blob {
      text() { return Promise.reject(new DOMException('A requested file could not be found.', 'NotFoundError')); }
    }
    /** @type {Array<[string | null, number]>} */
    const taken = [];
    await readInOrder([new Blob(['a']), new GoneFile(['b']), new Blob(['c'])], (text, index) => taken.push([text, index]));
    assert.deepEqual(taken, [['a', 0], [null, 1], ['c', 2]]);
  });

  test('by default reads ahead several files but bounds their bytes', () => {
    assert.ok(readAhead.files > 1);
    assert.ok(readAhead.bytes >= 16 * 1024 * 1024 && readAhead.bytes <= 128 * 1024 * 1024);
  });
});

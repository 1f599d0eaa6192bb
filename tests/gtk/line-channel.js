// The Node end of the line channel (line_channel.hpp beside this file) through
// which the suites drive a host: each request goes out as one JSON line with
// an id of its own, each answer line settles the request of its id, and the
// host's end settles whatever is still waiting, so no step hangs on a host
// that has gone.

import { createInterface } from 'node:readline';

/**
 * @typedef {object} LineChannel
 * @property {(request: Record<string, unknown>) => Promise<any>} ask
 *   sends `request` and settles with the host's answer to it
 * @property {() => Record<string, any> | null} ready  the host's ready line; null until it has come
 * @property {() => boolean} exited  whether the host has ended
 * @property {() => Promise<void>} close
 *   asks the host to quit and waits for its end; one that does not end in time is killed
 */

/** How long a host that was asked to quit may take to end. */
const QUIT_PATIENCE_MS = 10_000;

/**
 * Drives `child` over its standard streams. A line that is not JSON is the
 * host's own word and goes to the standard error.
 * @param {import('node:child_process').ChildProcess} child  started with piped standard input and output
 * @param {{ name: string, patienceMs?: number }} options
 *   `name` says the host in errors ("the app"); `patienceMs`, when given,
 *   is how long a request may wait for its answer
 * @returns {LineChannel}
 */
export function lineChannel(child, { name, patienceMs }) {
  /** @type {Map<number, { resolve: (value: any) => void, reject: (error: Error) => void }>} */
  const waiting = new Map();
  /** @type {Record<string, any> | null} */
  let ready = null;
  let exited = false;
  let nextId = 1;
  /** @type {Promise<void>} */
  const ended = new Promise((resolve) => {
    child.on('exit', () => {
      exited = true;
      for (const pending of waiting.values()) pending.reject(new Error(`${name} ended`));
      waiting.clear();
      resolve();
    });
  });
  createInterface({ input: /** @type {import('node:stream').Readable} */ (child.stdout) }).on('line', (line) => {
    /** @type {any} */
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      process.stderr.write(`host: ${line}\n`);
      return;
    }
    if (message.ready) {
      ready = message;
      return;
    }
    const pending = waiting.get(message.id);
    if (!pending) return;
    waiting.delete(message.id);
    if (message.ok) pending.resolve(message.value);
    else pending.reject(new Error(String(message.error)));
  });

  /** @type {LineChannel['ask']} */
  const ask = (request) => new Promise((resolve, reject) => {
    if (exited) {
      reject(new Error(`${name} has ended`));
      return;
    }
    const id = nextId++;
    if (patienceMs === undefined) {
      waiting.set(id, { resolve, reject });
    } else {
      const timer = setTimeout(() => {
        waiting.delete(id);
        reject(new Error(`no answer to ${JSON.stringify(request).slice(0, 200)}`));
      }, patienceMs);
      waiting.set(id, {
        resolve: (value) => { clearTimeout(timer); resolve(value); },
        reject: (error) => { clearTimeout(timer); reject(error); },
      });
    }
    /** @type {import('node:stream').Writable} */ (child.stdin).write(`${JSON.stringify({ ...request, id })}\n`);
  });

  return {
    ask,
    ready: () => ready,
    exited: () => exited,
    async close() {
      if (exited) return;
      await ask({ op: 'quit' }).catch(() => {});
      /** @type {NodeJS.Timeout | undefined} */
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(resolve, QUIT_PATIENCE_MS, 'late'); });
      if (await Promise.race([ended, late]) === 'late') child.kill('SIGKILL');
      clearTimeout(timer);
    },
  };
}

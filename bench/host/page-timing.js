// Timing inside the page, the same in both engines: the Chromium suites add
// this script to the page and the bench host (WebKitGTK) evaluates it, so a
// folder load is timed by the same code in either. It is a classic script
// that defines window.__quorvaneBench; it never changes what the page does,
// it only watches.
//
// A load is timed from the folder input's change event, caught in the capture
// phase before the page's own handler, to both charts painted: the load has
// ended (Clear history enabled again, which is the load's last step, with the
// dashboard shown), a frame has gone by and a pixel of each canvas has been
// read back, which waits for the drawing to be turned into pixels.
(() => {
  'use strict';
  /** @param {string} id */
  const byId = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
  // A load that never ends fails the figure instead of hanging the bench.
  const patience = 10 * 60 * 1000;

  /** The files of the last chosen folder, kept for reading them again. */
  /** @type {File[]} */
  let chosen = [];

  /**
   * Resolves when the load that starts now ends with the dashboard shown:
   * every load disables Clear history first and enables it again last.
   * @returns {Promise<void>}
   */
  const loadEnd = () => new Promise((resolve, reject) => {
    const clear = /** @type {HTMLButtonElement} */ (byId('clear'));
    const timer = setTimeout(() => {
      observer.disconnect();
      reject(new Error(`the load did not end within ${patience / 1000} s; status: ${byId('status').textContent}`));
    }, patience);
    const observer = new MutationObserver(() => {
      if (clear.disabled) return;
      observer.disconnect();
      clearTimeout(timer);
      if (byId('dashboard').hidden) reject(new Error(`the load ended without a dashboard; status: ${byId('status').textContent}`));
      else resolve();
    });
    observer.observe(clear, { attributes: true, attributeFilter: ['disabled'] });
  });

  /**
   * After the load: one frame, then a pixel of each chart read back.
   * @returns {Promise<number>} the time both charts were painted
   */
  const painted = async () => {
    await nextFrame();
    for (const id of ['line-chart', 'capacity-chart']) {
      /** @type {HTMLCanvasElement} */ (byId(id)).getContext('2d')?.getImageData(0, 0, 1, 1);
    }
    return performance.now();
  };

  /** What the dashboard shows after a load, to check that it was whole. */
  const shown = () => ({
    dates: /** @type {HTMLSelectElement} */ (byId('chart-date')).options.length,
    status: byId('status').hidden ? '' : byId('status').textContent,
    device: byId('device').textContent,
  });

  /**
   * Arms the timing of the next folder load; resolves when it has painted.
   * @returns {Promise<{ms: number, offered: number, dates: number, status: string | null, device: string | null}>}
   */
  const folderLoad = () => new Promise((resolve, reject) => {
    window.addEventListener('change', (event) => {
      const input = /** @type {HTMLInputElement} */ (byId('folder'));
      if (event.target !== input) return;
      const started = performance.now();
      chosen = Array.from(input.files ?? []);
      loadEnd().then(painted).then((ended) => resolve({
        ms: ended - started,
        offered: chosen.length,
        // The same moments on the wall clock, for a host that times what
        // comes before the change event (its folder dialog's answer).
        changeEpochMs: performance.timeOrigin + started,
        paintedEpochMs: performance.timeOrigin + ended,
        ...shown(),
      }), reject);
    }, { capture: true, once: true });
  });

  /**
   * The reference: only reading the texts of the files the last load took,
   * as the load does, with nothing done with them: by default one after
   * another with `file.text()`; `ahead` keeps that many reads in flight
   * (taken in order), `via: 'arrayBuffer'` reads the bytes and decodes them
   * with a TextDecoder instead.
   * @param {{ahead?: number, via?: 'text' | 'arrayBuffer'}} [how]
   */
  const readOnly = async ({ ahead = 1, via = 'text' } = {}) => {
    const { isFolderLogFile } = await import(new URL('main.js', document.baseURI).href);
    const decoder = new TextDecoder();
    /** @param {File} file */
    const read = via === 'text' ? (file) => file.text() : async (file) => decoder.decode(await file.arrayBuffer());
    const files = chosen.filter(isFolderLogFile);
    const started = performance.now();
    let characters = 0;
    /** @type {Promise<string>[]} */
    const inFlight = [];
    let next = 0;
    for (let index = 0; index < files.length; index += 1) {
      while (next < files.length && inFlight.length < ahead) inFlight.push(read(files[next++]));
      characters += (await /** @type {Promise<string>} */ (inFlight.shift())).length;
    }
    return { ms: performance.now() - started, files: files.length, characters, ahead, via };
  };

  /**
   * A Mac load through the host bridge, from the button press to both charts
   * painted. The bridge unwraps the host's reply with JSON.parse; wrapping it
   * for the length of the load tells when the reply arrived in the page and
   * how long decoding it took, which divides the time between the bridge and
   * the page's own work.
   */
  const macLoad = async () => {
    const parse = JSON.parse;
    /** @type {{arrived: number, decoded: number, characters: number} | null} */
    let reply = null;
    JSON.parse = /** @type {typeof JSON.parse} */ (function (text, reviver) {
      const arrived = performance.now();
      const value = parse.call(JSON, text, reviver);
      if (typeof text === 'string' && text.length > 65536) reply = { arrived, decoded: performance.now(), characters: text.length };
      return value;
    });
    try {
      const ended = loadEnd();
      const started = performance.now();
      byId('load-mac-logs').click();
      await ended;
      const done = await painted();
      if (reply === null) throw new Error('the reply never went through JSON.parse; has the bridge changed?');
      const { arrived, decoded, characters } = reply;
      return { total: done - started, arrived: arrived - started, decode: decoded - arrived, page: done - decoded, characters, ...shown() };
    } finally {
      JSON.parse = parse;
    }
  };

  /** Lets go of the chosen files, so that nothing of the bench stays on the heap. */
  const forget = () => { chosen = []; };

  Object.defineProperty(window, '__quorvaneBench', { value: Object.freeze({ folderLoad, readOnly, macLoad, forget }) });
})();

// Quorvane's bridge between the page and the desktop host. The shell injects
// this script into the main window's page before any of the page's own scripts
// run, so the page's first host call finds it.
//
// The host answers every message with an envelope, {"ok":true,"value":…} or
// {"ok":false,"error":"…"}: script-message replies carry errors differently on
// each web engine, and the page must always receive the plain error text.
(() => {
  'use strict';
  const handlers = /** @type {any} */ (globalThis).webkit?.messageHandlers;
  const channel = handlers?.quorvane;
  if (!channel || typeof channel.postMessage !== 'function') return;

  /**
   * @param {unknown} envelope
   * @returns {unknown}
   */
  const unwrap = (envelope) => {
    const reply = typeof envelope === 'string' ? JSON.parse(envelope) : envelope;
    if (reply && reply.ok === true) return reply.value;
    throw String(reply && 'error' in reply ? reply.error : reply);
  };

  /**
   * Sends a command by name, without arguments.
   * @param {string} name
   * @returns {Promise<unknown>}
   */
  const invoke = (name) =>
    Promise.resolve(channel.postMessage(String(name))).then(unwrap, (failure) => {
      throw typeof failure === 'string' ? failure : String(failure?.message ?? failure);
    });

  Object.defineProperty(globalThis, '__QUORVANE_INTERNALS__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();

// Entry module of the page. Until the dashboard controller lands it only asks
// the host which platform it runs on, so that the bridge is exercised from the
// very first module that runs.

/**
 * Sends a command to the desktop host.
 * @param {string} name
 * @returns {Promise<unknown>}
 */
export function invokeHost(name) {
  const internals = /** @type {any} */ (globalThis).__QUORVANE_INTERNALS__;
  if (internals && typeof internals.invoke === 'function') return internals.invoke(name);
  const api = /** @type {any} */ (globalThis).__QUORVANE__;
  if (api && typeof api.invoke === 'function') return api.invoke(name);
  return Promise.reject(new Error('The desktop runtime is unavailable.'));
}

if (typeof document !== 'undefined') {
  invokeHost('is_arm64_macos').then(
    (answer) => { if (answer === true) document.getElementById('load-mac-logs')?.removeAttribute('hidden'); },
    () => {},
  );
}

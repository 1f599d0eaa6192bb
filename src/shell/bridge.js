// Quorvane's bridge between the page and the desktop host. The shell injects
// this script into the main window's page before any of the page's own scripts
// run, so the page's first host call finds it.
//
// The host answers every message with an envelope: {ok: true, json: "…"}
// (the reply as JSON text), {ok: true, at: "quorvane://…"} (where a long
// reply's JSON text is fetched from, once) or {ok: false, error: "…"}.
// Script-message replies carry errors differently on each web engine, and the
// page must always receive the plain error text.
(() => {
  'use strict';
  const handlers = /** @type {any} */ (globalThis).webkit?.messageHandlers;
  const channel = handlers?.quorvane;
  if (!channel || typeof channel.postMessage !== 'function') return;

  /**
   * @param {unknown} envelope
   * @returns {Promise<unknown>}
   */
  const unwrap = async (envelope) => {
    const reply = /** @type {any} */ (envelope);
    if (reply?.ok === true && typeof reply.json === 'string') return JSON.parse(reply.json);
    if (reply?.ok === true && typeof reply.at === 'string') {
      const response = await fetch(reply.at);
      if (!response.ok) throw "The host's reply did not reach the page.";
      return JSON.parse(await response.text());
    }
    if (reply?.ok === false) throw String(reply.error);
    // No envelope at all: the engine dropped a reply it could not carry.
    throw "The host's reply did not reach the page.";
  };

  /**
   * Sends a command by name, without arguments.
   * @param {string} name
   * @returns {Promise<unknown>}
   */
  const invoke = (name) =>
    Promise.resolve(channel.postMessage(String(name)))
      .then(unwrap)
      .catch((failure) => {
        throw typeof failure === 'string' ? failure : String(failure?.message ?? failure);
      });

  // The file input whose click last opened a file chooser: the host answers
  // choosers natively and may have to report a choice back to it.
  /** @type {HTMLInputElement | null} */
  let chooser = null;
  globalThis.addEventListener('click', (event) => {
    const target = event.target;
    if (target instanceof HTMLInputElement && target.type === 'file') chooser = target;
  }, true);

  /**
   * Called by the host when the user chose a folder in which nothing could be
   * offered to the page (the engine would report an empty choice as a
   * dismissed dialog): the input reports a choice of no files, as a browser
   * does for an empty folder. This can go once the web engine reports such a
   * choice as a `change` itself.
   */
  const folderChosenWithoutFiles = () => {
    const input = chooser;
    chooser = null;
    if (!input || !input.isConnected) return;
    input.value = '';
    input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };

  // The page's own actions behind the host's menu entries, once the page has
  // handed them over, and where the page's state goes: the host enables its
  // entries after it.
  /**
   * @typedef {object} PageActions
   * @property {() => ({ name: string, text: string } | null)} historyFile
   * @property {() => void} openFolder
   */
  /** @type {PageActions | null} */
  let page = null;
  const states = handlers?.quorvaneState;

  /**
   * Called once by the page's controller with its actions; returns where the
   * page reports its state ({dashboardShown, folderCanOpen}) from then on.
   * @param {PageActions} actions
   * @returns {(state: Record<string, boolean>) => void}
   */
  const attachPage = (actions) => {
    page = actions;
    return (state) => {
      if (states && typeof states.postMessage === 'function') states.postMessage(JSON.stringify(state));
    };
  };

  /** Called by the host: the history on show as a file to save, or null. */
  const historyFile = () => page?.historyFile() ?? null;

  /** Called by the host: does what the page's "Open folder" button does. */
  const openFolder = () => page?.openFolder();

  /**
   * Called by the host around its own printing: the page prepares itself for
   * paper and back with the events a browser sends around `print()`, which
   * the web engine does not send when the host prints the view (this can go
   * once the engine sends them for a print it is asked for from outside).
   * Resolves once every image of the page is ready to be printed.
   * @param {boolean} printing
   * @returns {Promise<void>}
   */
  const preparePrint = async (printing) => {
    globalThis.dispatchEvent(new Event(printing ? 'beforeprint' : 'afterprint'));
    if (!printing) return;
    await Promise.all(Array.from(document.images, (image) => image.decode().catch(() => undefined)));
  };

  /**
   * Called by the host when the user chose a folder, before it lists the
   * folder's files, which can take seconds in a large folder: the input
   * reports a `folderlisting` event, so that the page can show that the
   * choice is under way until its `change` (or `cancel`) arrives.
   */
  const folderListing = () => {
    const input = chooser;
    if (!input || !input.isConnected) return;
    input.dispatchEvent(new Event('folderlisting'));
  };

  Object.defineProperty(globalThis, '__QUORVANE_INTERNALS__', {
    value: Object.freeze({ invoke, folderChosenWithoutFiles, folderListing, attachPage, historyFile, openFolder, preparePrint }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();

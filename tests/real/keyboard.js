// What the keyboard scenarios share: where the keyboard focus is, in the
// window and in the page, and a walk through the page with Tab or Shift+Tab.

import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from './app.js';

/** @typedef {import('./app.js').RealApp} RealApp */

/**
 * Where the keyboard focus is: the page's focused control when the web view
 * has the focus ("body" for none, "body, unfocused" while the page holds
 * none either), else the type of the widget that has it.
 * @param {RealApp} app
 * @returns {Promise<string>}
 */
export async function focusStop(app) {
  const window = await app.focus();
  if (!window.page) return `widget ${window.widget}`;
  return app.evaluate(() => {
    const found = document.activeElement;
    if (found === null || found === document.body) return document.hasFocus() ? 'body' : 'body, unfocused';
    const name = found.id ? `#${found.id}` : found.getAttribute('aria-label') ?? found.getAttribute('data-metric') ?? found.textContent ?? '';
    return `${found.tagName.toLowerCase()} ${name.trim()}`;
  });
}

/**
 * The page's controls that Tab should reach, in document order, named as
 * `focusStop` names them: every shown, enabled button and select, and every
 * row that takes the focus.
 * @param {RealApp} app
 */
export const pageControls = (app) => app.evaluate(() => Array.from(document.querySelectorAll('button, select, [tabindex="0"]'))
  .filter((found) => found.getClientRects().length > 0 && !(/** @type {HTMLButtonElement} */ (found)).disabled)
  .map((found) => {
    const name = found.id ? `#${found.id}` : found.getAttribute('aria-label') ?? found.getAttribute('data-metric') ?? found.textContent ?? '';
    return `${found.tagName.toLowerCase()} ${name.trim()}`;
  }));

/**
 * Presses `key` and waits until the focus has moved and stays; returns where
 * to. (Focusing the date picker passes through the page itself first.) From
 * the page itself, with no control focused, a press may leave the focus
 * where it is: then that stop is returned again.
 * @param {RealApp} app
 * @param {string} key
 * @param {string} from
 */
async function step(app, key, from) {
  app.key(key);
  const patience = from.startsWith('body') ? 8_000 : 15_000;
  return until(async () => {
    const now = await focusStop(app);
    if (now === from) return null;
    // The engine may show the page itself for a moment on the way from one
    // control to the next, longer on a busy machine; a stop outside every
    // control counts only once it has lasted. A control reached as the focus
    // comes back into the page is given as long: the engine takes a while to
    // make it the place the next Tab starts from, and a key pressed sooner
    // starts from where the page was last clicked.
    const outside = (/** @type {string} */ stop) => stop.startsWith('body') || stop.startsWith('widget ');
    await sleep(outside(now) || outside(from) ? 1500 : 600);
    return (await focusStop(app)) === now ? now : null;
  }, `${key} to move the focus from ${from}`, patience).catch((error) => {
    if (from.startsWith('body')) return from;
    throw error;
  });
}

/**
 * Presses `key` (Tab or shift+Tab) from the page's first (or last) control
 * until the focus comes back to it, and checks the way: every control of the
 * page once, in order, and between the last and the first at most three
 * presses that rest on the page itself or on the menu bar. (WebKitGTK gives
 * the focus up past the last control and takes it back on the next key, on
 * the page rather than on its first control.) Never a widget outside the page
 * that keeps the focus.
 * @param {RealApp} app
 * @param {'Tab' | 'shift+Tab'} key
 */
export async function walkAround(app, key) {
  const controls = await pageControls(app);
  const order = key === 'Tab' ? controls : [...controls].reverse();
  assert.ok(order.length >= 2, `controls to walk through: ${order.join(', ')}`);
  // Start on the first control of the walk.
  let at = await focusStop(app);
  for (let presses = 0; at !== order[0]; presses += 1) {
    assert.ok(presses <= 2 * order.length + 4, `${key} never reached ${order[0]}; last at ${at}`);
    at = await step(app, key, at);
  }
  const pageStops = [at];
  const elsewhere = [];
  for (let presses = 0; ; presses += 1) {
    assert.ok(presses <= order.length + 4, `${key} never came back to ${order[0]}: ${[...pageStops, ...elsewhere].join(' -> ')}`);
    at = await step(app, key, at);
    if (at === order[0]) break;
    if (at.startsWith('widget ') || at.startsWith('body')) elsewhere.push(at);
    else pageStops.push(at);
  }
  assert.deepEqual(pageStops, order, `${key} goes through the page's controls in order`);
  for (const stop of elsewhere) {
    assert.match(stop, /^(body|body, unfocused|widget GtkPopoverMenuBar.*)$/, `${key} left the page for ${stop}, which is neither the page nor the menu bar`);
  }
  assert.ok(elsewhere.length <= 3, `${key} rests three times at most between the last control and the first: ${elsewhere.join(', ')}`);
  return { order, elsewhere };
}

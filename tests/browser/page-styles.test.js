// The style rules that are easy to break: colour tokens in both schemes,
// `hidden` against display rules, canvas heights, grids, tooltips, buttons.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE_ROWS, fillSampleDashboard, useHarness } from './harness.js';

const harness = useHarness();

/** Every token with its light and its dark value. */
const TOKENS = [
  ['--canvas', '#f5f7f8', '#13171d'],
  ['--surface', '#fff', '#1d232c'],
  ['--text', '#192330', '#eff3f8'],
  ['--secondary', '#526070', '#b4c0ce'],
  ['--line', '#dce2e9', '#3c4655'],
  ['--accent', '#145e51', '#94ddc9'],
  ['--tint', '#e8f4f0', '#203a37'],
  ['--button-text', '#fff', '#142823'],
  ['--mint', '#e6f4f0', '#1d3834'],
  ['--blue', '#eaf0fb', '#24334c'],
  ['--violet', '#f3edfb', '#342b45'],
  ['--peach', '#f9f0e9', '#3a302a'],
  ['--series-1', '#087460', '#82ddc6'],
  ['--series-2', '#3d60ae', '#a8c1ff'],
  ['--series-3', '#a44917', '#ffb885'],
];

/** @param {string} hex */
function rgb(hex) {
  const digits = hex.length === 4 ? [...hex.slice(1)].map((d) => d + d) : [hex.slice(1, 3), hex.slice(3, 5), hex.slice(5, 7)];
  return `rgb(${digits.map((d) => parseInt(d, 16)).join(', ')})`;
}

/** @param {'light' | 'dark'} scheme */
function palette(scheme) {
  return Object.fromEntries(TOKENS.map(([name, light, dark]) => [name.slice(2), rgb(scheme === 'light' ? light : dark)]));
}

/** Sample rows with a metric key, each of which has a card tooltip. */
const TOOLTIP_ROWS = Object.values(SAMPLE_ROWS).flat().filter(([, , metric]) => metric).length;

const LIGHT = palette('light');
const DARK = palette('dark');
const RED = 'rgb(185, 28, 28)';
const SHADOW = 'rgba(0, 0, 0, 0.12) 0px 4px 12px 0px';
const ROOT_FAMILY = '-apple-system, BlinkMacSystemFont, "Segoe UI Variable", "Segoe UI", sans-serif';

/**
 * Computed values of some properties of the first element matching a selector.
 * @param {import('playwright-core').Page} page
 * @param {string} selector
 * @param {string[]} properties
 */
function styleOf(page, selector, properties) {
  return page.evaluate(({ selector, properties }) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`No element matches ${selector}`);
    const style = getComputedStyle(el);
    return Object.fromEntries(properties.map((p) => [p, style.getPropertyValue(p)]));
  }, { selector, properties });
}

/**
 * The box of the first element matching a selector.
 * @param {import('playwright-core').Page} page
 * @param {string} selector
 */
function boxOf(page, selector) {
  return page.evaluate((selector) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`No element matches ${selector}`);
    const { left, top, right, bottom, width, height } = el.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  }, selector);
}

/**
 * Moves the pointer onto the middle of an element, scrolling it into view
 * first if need be (without the waits of `page.hover`).
 * @param {import('playwright-core').Page} page
 * @param {string} selector
 */
async function pointAt(page, selector) {
  const { x, y } = await page.evaluate((selector) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`No element matches ${selector}`);
    let box = el.getBoundingClientRect();
    if (box.top < 0 || box.bottom > innerHeight) {
      el.scrollIntoView({ block: 'center' });
      box = el.getBoundingClientRect();
    }
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, selector);
  await page.mouse.move(x, y);
}

/** Moves the pointer to the view's empty left margin. */
const pointAway = (/** @type {import('playwright-core').Page} */ page) => page.mouse.move(2, 400);

/** @param {{ viewport?: { width: number, height: number }, colorScheme?: 'light' | 'dark' }} [options] */
async function dashboard(options) {
  const opened = await harness.open(options);
  await fillSampleDashboard(opened.page);
  return opened;
}

/** @param {import('playwright-core').Page} page */
async function showHelp(page) {
  await page.evaluate(() => {
    /** @type {HTMLElement} */ (document.getElementById('app-view')).hidden = true;
    /** @type {HTMLElement} */ (document.getElementById('help-view')).hidden = false;
  });
}

test('every colour token takes its light value, then its dark value as soon as the scheme changes', async () => {
  const { page } = await harness.open({ colorScheme: 'light' });
  const read = () => page.evaluate((names) => {
    const root = getComputedStyle(document.documentElement);
    // The chart painter reads the tokens from the canvases.
    const canvas = getComputedStyle(/** @type {Element} */ (document.getElementById('capacity-chart')));
    return names.map((name) => [name, root.getPropertyValue(name).trim(), canvas.getPropertyValue(name).trim()]);
  }, TOKENS.map(([name]) => name));
  assert.deepEqual(await read(), TOKENS.map(([name, light]) => [name, light, light]));
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await read(), TOKENS.map(([name, , dark]) => [name, dark, dark]));
  await page.emulateMedia({ colorScheme: 'light' });
  assert.deepEqual(await read(), TOKENS.map(([name, light]) => [name, light, light]));
});

test('the root declares both schemes and the page is painted with the tokens of the scheme in force', async () => {
  const { page } = await harness.open();
  for (const [scheme, colours] of /** @type {const} */ ([['light', LIGHT], ['dark', DARK]])) {
    await page.emulateMedia({ colorScheme: scheme });
    assert.deepEqual(await styleOf(page, 'html', ['color-scheme']), { 'color-scheme': 'light dark' });
    assert.deepEqual(await styleOf(page, 'body', ['background-color', 'color']), { 'background-color': colours.canvas, color: colours.text }, scheme);
    assert.deepEqual(await styleOf(page, '.toolbar', ['background-color', 'border-bottom-color']), { 'background-color': colours.surface, 'border-bottom-color': colours.line }, scheme);
    assert.deepEqual(await styleOf(page, '#open-folder', ['background-color', 'color']), { 'background-color': colours.accent, color: colours['button-text'] }, scheme);
  }
});

test('the danger red, the step badges, the note, the gap badge and the tooltip shadow keep their colours in both schemes', async () => {
  /** @type {[string, string, string][]} */
  const fixed = [
    ['#clear', 'color', RED],
    ['#clear', 'background-color', 'rgba(185, 28, 28, 0.1)'],
    ['#clear', 'border-top-color', 'rgba(185, 28, 28, 0.35)'],
    ['.step-badge.step-2', 'background-color', 'rgb(59, 130, 246)'],
    ['.step-badge.step-3', 'background-color', 'rgb(139, 92, 246)'],
    ['.help-note', 'background-color', 'rgba(185, 28, 28, 0.12)'],
    ['.help-note', 'border-top-color', 'rgba(185, 28, 28, 0.35)'],
    ['.gap-badge', 'background-color', 'rgba(185, 28, 28, 0.12)'],
    ['.gap-badge', 'border-top-color', 'rgba(185, 28, 28, 0.4)'],
    ['.gap-badge', 'color', RED],
    ['#gap-tooltip', 'box-shadow', SHADOW],
    ['#readings .card-tooltip', 'box-shadow', SHADOW],
  ];
  const { page } = await dashboard({ colorScheme: 'light' });
  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const [selector, property, value] of fixed) {
      assert.equal((await styleOf(page, selector, [property]))[property], value, `${selector} ${property} in ${scheme}`);
    }
  }
});

test('type, base, layout, card, chart and help rules give their sizes and colours', async () => {
  /** @type {[string, Record<string, string>][]} */
  const rules = [
    ['html', { 'font-size': '15px', 'line-height': '22.5px', 'font-family': ROOT_FAMILY }],
    ['body', { 'margin-top': '0px', 'margin-left': '0px' }],
    ['h1.device-heading', { 'font-size': '24.75px', 'letter-spacing': '-0.86625px', 'margin-top': '0px', position: 'relative' }],
    ['#help-view h1', { 'font-size': '24.75px', 'margin-bottom': '0px' }],
    ['#summary-title', { 'font-size': '15px', 'margin-top': '0px', 'margin-bottom': '0px' }],
    ['#readings dt', { color: LIGHT.secondary, 'font-size': '12px' }],
    ['#legend dd', { 'font-weight': '650', 'font-variant-numeric': 'tabular-nums', 'margin-left': '0px' }],
    ['#readings', { display: 'grid', 'row-gap': '7.5px', 'column-gap': '7.5px', 'margin-top': '7.5px', 'margin-bottom': '0px' }],
    ['#readings > [data-metric="raw"]', { 'box-sizing': 'border-box', 'padding-top': '11.25px', 'padding-left': '11.25px', 'border-top': `1px solid ${LIGHT.line}`, 'border-top-left-radius': '11.25px', position: 'relative' }],
    ['#readings > [data-metric="raw"] dd', { 'font-size': '18px', 'overflow-wrap': 'anywhere', color: LIGHT.text }],
    ['#readings > [data-metric="health"] dd', { 'font-size': '23.25px', color: LIGHT.accent }],
    ['#open-help', { 'font-size': '15px', 'font-family': ROOT_FAMILY, color: LIGHT.text, 'background-color': LIGHT.surface, 'border-top': `1px solid ${LIGHT.line}`, 'border-top-left-radius': '7.5px', 'padding-top': '6px', 'padding-left': '10.5px', cursor: 'pointer' }],
    ['#open-folder', { 'border-top-color': LIGHT.accent }],
    ['#chart-date', { 'font-size': '12.75px', color: LIGHT.secondary, 'background-color': LIGHT.surface, cursor: 'pointer' }],
    ['#date-picker', { display: 'flex', 'flex-wrap': 'wrap', 'align-items': 'center', 'row-gap': '6px', 'column-gap': '9.75px', color: LIGHT.secondary, 'font-size': '12.75px' }],
    ['.toolbar', { display: 'flex', 'flex-wrap': 'wrap', 'justify-content': 'space-between', 'align-items': 'center', 'row-gap': '6px', 'column-gap': '9.75px', 'padding-top': '9.75px', 'padding-bottom': '9.75px', 'padding-left': '15px', 'border-bottom': `1px solid ${LIGHT.line}` }],
    ['#dashboard > header.heading', { display: 'flex', 'justify-content': 'space-between', 'margin-bottom': '10.5px' }],
    ['#app-view', { 'max-width': '990px', 'padding-top': '15px', 'padding-left': '15px' }],
    ['#help-view', { 'max-width': '780px', 'padding-top': '15px' }],
    ['#status', { color: LIGHT.secondary, 'font-size': '12.75px', 'margin-bottom': '10.5px' }],
    ['#os-version', { color: LIGHT.secondary, 'font-size': '12.75px' }],
    ['#reference', { 'margin-top': '7.5px' }],
    ['#id-warning', { 'margin-bottom': '11.25px', 'padding-top': '9.75px', 'padding-left': '11.25px', 'border-top-left-radius': '7.5px', 'background-color': LIGHT.peach, 'font-size': '12.75px' }],
    ['section.trend', { 'margin-top': '13.5px', 'padding-top': '11.25px', 'border-top': `1px solid ${LIGHT.line}`, 'border-top-left-radius': '11.25px', 'background-color': LIGHT.surface }],
    ['#metrics', { 'row-gap': '3.75px', 'column-gap': '3.75px' }],
    ['#metrics button[aria-pressed="true"]', { 'background-color': LIGHT.tint, color: LIGHT.accent, 'border-top-color': LIGHT.accent, 'font-size': '12.3px', 'padding-top': '4.2px', 'padding-left': '8.25px' }],
    ['#metrics button[aria-pressed="false"]', { 'background-color': LIGHT.surface, 'border-top-color': LIGHT.line }],
    ['#line-chart', { display: 'block', cursor: 'crosshair' }],
    ['#capacity-legend', { 'border-top': `1px solid ${LIGHT.line}`, 'padding-top': '8.25px', 'margin-top': '8.25px', display: 'flex', 'flex-wrap': 'wrap', 'row-gap': '7.5px', 'column-gap': '21px' }],
    ['#capacity-legend > div:nth-child(1)', { 'border-left': `3px solid ${LIGHT['series-1']}`, 'padding-left': '7.5px' }],
    ['#capacity-legend > div:nth-child(2)', { 'border-left-color': LIGHT['series-2'] }],
    ['#capacity-legend > div:nth-child(3)', { 'border-left-color': LIGHT['series-3'] }],
    ['.inference-help', { 'padding-top': '0px', 'padding-left': '4.8px', 'border-top-left-radius': '50%', 'font-size': '12px' }],
    ['.gap-alert', { display: 'inline-block', 'margin-left': '3.75px', position: 'relative' }],
    ['.gap-badge', { display: 'inline-grid', 'align-items': 'center', 'justify-items': 'center', width: '18.75px', height: '18.75px', 'padding-top': '0px', 'padding-left': '0px', 'border-top-left-radius': '50%', 'font-size': '11.25px', 'font-weight': '700' }],
    ['.help-banner', { 'padding-top': '11.25px', 'padding-left': '15px', 'border-top-left-radius': '11.25px', 'background-color': LIGHT.mint, 'border-top': `1px solid ${LIGHT.line}`, 'margin-top': '9px', 'margin-bottom': '15px' }],
    ['.help-step', { 'padding-top': '15px', 'border-top': `1px solid ${LIGHT.line}`, 'border-top-left-radius': '12.75px', 'background-color': LIGHT.surface, 'margin-bottom': '15px' }],
    ['.help-step-header', { display: 'flex', 'align-items': 'center', 'column-gap': '9px', 'margin-bottom': '7.5px' }],
    ['.help-step-header h2', { 'margin-top': '0px', 'margin-bottom': '0px', 'font-size': '18.75px', 'line-height': '22.5px' }],
    // Declared inline-flex; as an item of its header row it computes to flex.
    ['.step-badge.step-1', { display: 'flex', 'align-items': 'center', 'justify-content': 'center', 'flex-shrink': '0', 'font-size': '11.25px', 'font-weight': '700', 'line-height': '11.25px', 'padding-top': '4.8px', 'padding-left': '9.75px', 'border-top-left-radius': '999px', color: LIGHT['button-text'], 'background-color': LIGHT.accent }],
    ['.help-grid', { display: 'grid', 'row-gap': '11.25px', 'column-gap': '11.25px', 'margin-top': '9.75px' }],
    ['.help-card.help-blue', { 'padding-top': '12.75px', 'padding-left': '15px', 'border-top': `1px solid ${LIGHT.line}`, 'border-top-left-radius': '11.25px', 'background-color': LIGHT.blue }],
    ['.help-card.help-mint', { 'background-color': LIGHT.mint }],
    ['.help-card.help-violet', { 'background-color': LIGHT.violet }],
    ['#help-view .help-step > p:not(.help-note)', { 'margin-top': '9px' }],
    ['.help-card p', { 'margin-top': '9px' }],
    ['#help-view ol', { 'margin-top': '9px', 'margin-bottom': '0px', 'margin-left': '0px', 'padding-left': '21px' }],
    ['#help-view li:first-child', { 'margin-top': '0px' }],
    ['#help-view li:nth-child(2)', { 'margin-top': '5.25px' }],
    ['#help-view h3', { 'margin-top': '12px', 'margin-bottom': '0px', 'margin-left': '0px', 'font-size': '14.25px' }],
    ['#help-view code', { 'background-color': LIGHT.surface, 'border-top-left-radius': '3.75px' }],
    ['.help-note', { 'padding-top': '9.75px', 'padding-left': '12.75px', 'border-top-left-radius': '9.75px', 'border-top-style': 'solid', 'border-top-width': '1px', 'font-size': '12.75px', 'margin-top': '9px' }],
  ];
  const { page } = await dashboard();
  for (const [selector, expected] of rules) {
    assert.deepEqual(await styleOf(page, selector, Object.keys(expected)), expected, selector);
  }
});

test('an element with the hidden attribute is not displayed, even with a flex or inline-block class', async () => {
  const { page } = await dashboard();
  for (const [selector, shown] of [['#date-picker', 'flex'], ['#gap-alert', 'inline-block'], ['#metrics', 'flex'], ['.toolbar .controls', 'flex']]) {
    const states = await page.evaluate((selector) => {
      const el = /** @type {HTMLElement} */ (document.querySelector(selector));
      const state = () => [getComputedStyle(el).display, el.getClientRects().length > 0];
      el.hidden = false;
      const visible = state();
      el.hidden = true;
      const hidden = state();
      return { visible, hidden };
    }, selector);
    assert.deepEqual(states, { visible: [shown, true], hidden: ['none', false] }, selector);
  }
});

test('what starts hidden is not displayed', async () => {
  const { page } = await harness.open();
  const ids = ['load-mac-logs', 'clear', 'folder', 'dashboard', 'device-inference', 'id-warning', 'reference',
    'overall-averages', 'extra-insights', 'gap-alert', 'chart-status', 'capacity-status', 'help-view'];
  const displays = await page.evaluate((ids) => ids.map((id) => [id, getComputedStyle(/** @type {Element} */ (document.getElementById(id))).display]), ids);
  assert.deepEqual(displays, ids.map((id) => [id, 'none']));
});

test('the canvases fill their width and are 34% of the window high, never under 12rem nor over 23rem', async () => {
  const { page } = await dashboard();
  for (const [height, expected] of [[400, 180], [530, 180.2], [680, 231.2], [900, 306], [1014, 344.76], [1200, 345]]) {
    await page.setViewportSize({ width: 800, height });
    for (const [canvas, plot] of [['#line-chart', '#plot'], ['#capacity-chart', '#capacity-plot']]) {
      const box = await boxOf(page, canvas);
      assert.ok(Math.abs(box.height - expected) < 0.05, `${canvas} at ${height}px high is ${box.height}px, not ${expected}px`);
      assert.equal(box.width, (await boxOf(page, plot)).width, `${canvas} spans its plot`);
    }
  }
});

test('a reading grid fills its width with 12rem columns and falls to one full-width column when narrow', async () => {
  const { page } = await dashboard();
  // Main content width is the window less 2rem; two columns need 24rem + 0.5rem.
  // 200px is narrower than the window can be, yet the column still fits.
  for (const [width, columns] of [[200, 1], [360, 1], [397, 1], [398, 2], [555, 2], [800, 4], [1280, 5]]) {
    await page.setViewportSize({ width, height: 680 });
    const grid = await page.evaluate(() => {
      const list = /** @type {Element} */ (document.getElementById('insight-readings'));
      const rows = [...list.children].map((row) => row.getBoundingClientRect());
      const dd = /** @type {Element} */ (list.querySelector('div:last-child dd'));
      return {
        columns: new Set(rows.map((r) => r.left)).size,
        widths: [...new Set(rows.map((r) => Math.round(r.width * 100) / 100))],
        listWidth: list.getBoundingClientRect().width,
        longValueFits: dd.scrollWidth <= dd.clientWidth,
      };
    });
    assert.equal(grid.columns, columns, `columns at ${width}px`);
    assert.equal(grid.widths.length, 1, `equal columns at ${width}px`);
    if (columns === 1) assert.equal(grid.widths[0], grid.listWidth, `one full-width column at ${width}px`);
    assert.ok(grid.longValueFits, `a long value wraps inside its card at ${width}px`);
  }
});

test('the help grid has 16rem columns and falls to one column below two of them', async () => {
  const { page } = await harness.open();
  await showHelp(page);
  // The grid sits in a step (1rem padding and a border) in the view (1rem padding).
  // 240px is narrower than the window can be, yet the column still fits.
  for (const [width, columns] of [[240, 1], [360, 1], [553, 1], [554, 2], [800, 2], [1280, 2]]) {
    await page.setViewportSize({ width, height: 680 });
    const found = await page.evaluate(() => [...document.querySelectorAll('.help-grid')].map((grid) => {
      const cards = [...grid.children].map((card) => card.getBoundingClientRect());
      return { columns: new Set(cards.map((card) => card.left)).size, fits: cards.every((card) => card.right <= grid.getBoundingClientRect().right + 0.01) };
    }));
    assert.deepEqual(found, Array(3).fill({ columns, fits: true }), `columns at ${width}px`);
  }
});

/** The three kinds of tooltip, their triggers and anchors. */
const TOOLTIPS = [
  {
    kind: 'inference', trigger: '.inference-help', tooltip: '#inference-tooltip', anchor: '.device-heading',
    offset: 0, zIndex: '1', font: { 'font-size': '12.75px', 'line-height': '19.125px', 'font-family': ROOT_FAMILY, 'font-weight': '400', 'letter-spacing': 'normal' }, shadow: 'none',
  },
  {
    kind: 'card', trigger: '#insight-readings > [data-metric="designCapacity"]', tooltip: '#insight-readings > [data-metric="designCapacity"] > .card-tooltip', anchor: '#insight-readings > [data-metric="designCapacity"]',
    offset: 5.25, zIndex: '2', font: { 'font-size': '12.3px', 'line-height': '17.835px', 'font-family': 'system-ui, sans-serif', 'font-weight': '400' }, shadow: SHADOW,
  },
  {
    kind: 'gap', trigger: '.gap-badge', tooltip: '#gap-tooltip', anchor: '#gap-alert',
    offset: 4.5, zIndex: '2', font: { 'font-size': '12.3px', 'line-height': '17.835px', 'font-family': 'system-ui, sans-serif', 'font-weight': '400' }, shadow: SHADOW,
  },
];

test('each tooltip hangs below its anchor at its left edge, boxed and set in its own type', async () => {
  const { page } = await dashboard();
  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    const colours = scheme === 'light' ? LIGHT : DARK;
    await page.emulateMedia({ colorScheme: scheme });
    for (const tip of TOOLTIPS) {
      // Measured from the anchor's padding box, which is what an absolutely
      // placed child hangs from (a card's 1px border lies outside it).
      const box = await boxOf(page, tip.tooltip);
      const anchor = await page.evaluate((selector) => {
        const el = /** @type {Element} */ (document.querySelector(selector));
        const r = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        return { left: r.left + parseFloat(style.borderLeftWidth), bottom: r.bottom - parseFloat(style.borderBottomWidth) };
      }, tip.anchor);
      assert.ok(Math.abs(box.left - anchor.left) < 0.05, `${tip.kind}: left edge`);
      assert.ok(Math.abs(box.top - (anchor.bottom + tip.offset)) < 0.05, `${tip.kind}: ${box.top} is ${tip.offset}px below ${anchor.bottom}`);
      assert.deepEqual(await styleOf(page, tip.tooltip, [
        'position', 'z-index', 'padding-top', 'padding-left', 'background-color', 'border-top', 'border-top-left-radius', 'color', 'box-shadow', ...Object.keys(tip.font),
      ]), {
        position: 'absolute', 'z-index': tip.zIndex, 'padding-top': '8.25px', 'padding-left': '10.5px',
        'background-color': colours.surface, 'border-top': `1px solid ${colours.line}`, 'border-top-left-radius': '7.5px',
        color: colours.text, 'box-shadow': tip.shadow, ...tip.font,
      }, `${tip.kind} in ${scheme}`);
    }
  }
});

test('no tooltip is wider than 20rem or than the window less 2rem', async () => {
  const { page } = await dashboard();
  // 300px is narrower than the window can be: there the window, not 20rem, limits.
  for (const width of [300, 360, 420, 800, 1280]) {
    await page.setViewportSize({ width, height: 680 });
    const widths = await page.evaluate(() => [...document.querySelectorAll('[role="tooltip"]')]
      .map((tip) => Math.round(tip.getBoundingClientRect().width * 100) / 100));
    assert.equal(widths.length, 2 + TOOLTIP_ROWS, 'every tooltip is measured');
    assert.deepEqual(new Set(widths), new Set([Math.min(300, width - 30)]), `tooltip widths at ${width}px`);
  }
});

test('every tooltip lies inside the window: a last card\'s hangs from its right edge, the gap tooltip from the heading when narrow', async () => {
  const { page } = await dashboard();
  for (const width of [360, 397, 398, 450, 480, 481, 554, 555, 742, 743, 800, 1000, 1280]) {
    await page.setViewportSize({ width, height: 680 });
    // The page learns a list's column count when the size change is laid
    // out, before that frame is painted: look once it is.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const found = await page.evaluate(() => {
      const faults = [];
      for (const list of document.querySelectorAll('.readings')) {
        const rows = /** @type {HTMLElement[]} */ ([...list.children]);
        const lefts = rows.map((row) => row.getBoundingClientRect().left);
        const lastColumn = Math.max(...lefts);
        const columns = new Set(lefts).size;
        for (const row of rows) {
          const tip = row.querySelector('.card-tooltip');
          if (!tip) continue;
          const r = row.getBoundingClientRect();
          const t = tip.getBoundingClientRect();
          const last = columns > 1 && r.left === lastColumn;
          const edge = last ? Math.abs(t.right - (r.right - 1)) : Math.abs(t.left - (r.left + 1));
          if (edge > 0.05) faults.push(`${row.dataset.metric}: not at its card's ${last ? 'right' : 'left'} edge`);
          if (t.left < 0 || t.right > innerWidth) faults.push(`${row.dataset.metric}: ${t.left}..${t.right}`);
        }
      }
      const gap = /** @type {Element} */ (document.getElementById('gap-tooltip')).getBoundingClientRect();
      if (gap.left < 0 || gap.right > innerWidth) faults.push(`gap: ${gap.left}..${gap.right}`);
      const anchor = /** @type {Element} */ (document.getElementById(innerWidth > 480 ? 'gap-alert' : 'trend-title')).getBoundingClientRect();
      if (Math.abs(gap.left - anchor.left) > 0.05) faults.push(`gap: at ${gap.left}, not ${anchor.left}`);
      return faults;
    });
    assert.deepEqual(found, [], `at ${width}px`);
  }
});

test('the "?" wraps together with "(inferred)", never alone, and its tooltip text still wraps', async () => {
  const { page } = await dashboard({ viewport: { width: 360, height: 680 } });
  /** @type {Array<[number, string]>} */
  const cases = [[360, 'iPhone 14 Pro'], [360, 'iPhone'], [360, 'iPad Pro 12.9-inch (6th generation)'], [800, 'MacBook Pro']];
  for (const [width, device] of cases) {
    await page.setViewportSize({ width, height: 680 });
    const found = await page.evaluate((device) => {
      /** @type {HTMLElement} */ (document.getElementById('device')).textContent = device;
      const mark = /** @type {Element} */ (document.getElementById('device-inference'));
      const range = document.createRange();
      range.selectNodeContents(/** @type {Node} */ (mark.firstChild));
      const lines = [...range.getClientRects()].filter((r) => r.width > 0);
      const text = lines[lines.length - 1];
      const button = /** @type {Element} */ (document.querySelector('.inference-help')).getBoundingClientRect();
      const tip = /** @type {Element} */ (document.getElementById('inference-tooltip'));
      return {
        sameLine: button.top < text.bottom && button.bottom > text.top,
        markOnOneLine: lines.length === 1,
        tipWraps: tip.scrollWidth <= tip.clientWidth && tip.getBoundingClientRect().height > 30,
      };
    }, device);
    assert.deepEqual(found, { sameLine: true, markOnOneLine: true, tipWraps: true }, `${device} at ${width}px`);
  }
});

test('a tooltip stays invisible until its trigger is hovered or focused, and stays while the pointer is on it', async () => {
  const { page } = await dashboard();
  /** @param {string} selector */
  const visibility = async (selector) => (await styleOf(page, selector, ['visibility'])).visibility;
  const layout = () => page.evaluate(() => [...document.querySelectorAll('#dashboard *:not([role="tooltip"])')]
    .filter((el) => el.getClientRects().length > 0)
    .map((el) => { const r = el.getBoundingClientRect(); return `${r.left},${r.top + scrollY},${r.width},${r.height}`; }).join(' '));
  const before = await layout();
  for (const tip of TOOLTIPS) {
    await pointAway(page);
    assert.equal(await visibility(tip.tooltip), 'hidden', `${tip.kind} at rest`);
    await pointAt(page, tip.trigger);
    assert.equal(await visibility(tip.tooltip), 'visible', `${tip.kind} on hover of its trigger`);
    assert.equal(await layout(), before, `${tip.kind} moves nothing when shown`);
    const box = await boxOf(page, tip.tooltip);
    assert.ok(box.width > 0 && box.height > 0, `${tip.kind} has its box`);
    await page.mouse.move(box.left + box.width / 2, box.top + box.height - 4);
    assert.equal(await visibility(tip.tooltip), 'visible', `${tip.kind} with the pointer on it`);
    await pointAway(page);
    assert.equal(await visibility(tip.tooltip), 'hidden', `${tip.kind} after the pointer leaves`);

    await page.focus(tip.trigger);
    assert.equal(await visibility(tip.tooltip), 'visible', `${tip.kind} on focus of its trigger`);
    await page.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
    assert.equal(await visibility(tip.tooltip), 'hidden', `${tip.kind} after focus leaves`);
  }
});

test('hovering a neighbour of a trigger shows no tooltip', async () => {
  const { page } = await dashboard();
  await pointAt(page, '#device');
  await pointAt(page, '#readings > [data-metric="raw"]');
  const visible = await page.evaluate(() => [...document.querySelectorAll('[role="tooltip"]')]
    .filter((tip) => getComputedStyle(tip).visibility === 'visible')
    .map((tip) => /** @type {HTMLElement} */ (tip.parentElement).dataset.metric ?? tip.id));
  assert.deepEqual(visible, ['raw']);
});

test('"Clear history" is red while enabled and looks like any disabled button when disabled', async () => {
  const { page } = await dashboard();
  for (const [scheme, colours] of /** @type {const} */ ([['light', LIGHT], ['dark', DARK]])) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate(() => { /** @type {HTMLButtonElement} */ (document.getElementById('clear')).disabled = false; });
    const look = () => styleOf(page, '#clear', ['background-color', 'border-top-color', 'color', 'opacity', 'cursor']);
    await pointAway(page);
    assert.deepEqual(await look(), { 'background-color': 'rgba(185, 28, 28, 0.1)', 'border-top-color': 'rgba(185, 28, 28, 0.35)', color: RED, opacity: '1', cursor: 'pointer' }, `enabled, ${scheme}`);
    await pointAt(page, '#clear');
    assert.deepEqual(await look(), { 'background-color': 'rgba(185, 28, 28, 0.16)', 'border-top-color': RED, color: RED, opacity: '1', cursor: 'pointer' }, `hovered, ${scheme}`);
    await page.evaluate(() => { /** @type {HTMLButtonElement} */ (document.getElementById('clear')).disabled = true; });
    const disabled = { 'background-color': colours.surface, 'border-top-color': colours.line, color: colours.text, opacity: '0.6', cursor: 'default' };
    assert.deepEqual(await look(), disabled, `disabled and hovered, ${scheme}`);
    await pointAway(page);
    assert.deepEqual(await look(), disabled, `disabled, ${scheme}`);
    const help = await styleOf(page, '#open-help', ['background-color', 'border-top-color', 'color']);
    assert.deepEqual(help, { 'background-color': disabled['background-color'], 'border-top-color': disabled['border-top-color'], color: disabled.color }, 'same as a plain button');
  }
});

test('an enabled button or select takes the accent border on hover; a disabled one does not', async () => {
  const { page } = await dashboard();
  for (const selector of ['#open-help', '#open-folder', '#chart-date', '#metrics button[aria-pressed="false"]', '.gap-badge', '.inference-help']) {
    await pointAt(page, selector);
    assert.equal((await styleOf(page, selector, ['border-top-color']))['border-top-color'], LIGHT.accent, `${selector} hovered`);
  }
  await page.evaluate(() => { /** @type {HTMLButtonElement} */ (document.getElementById('open-help')).disabled = true; });
  await pointAt(page, '#open-help');
  assert.deepEqual(await styleOf(page, '#open-help', ['border-top-color', 'opacity', 'cursor']), { 'border-top-color': LIGHT.line, opacity: '0.6', cursor: 'default' });
});

test('keyboard focus shows a 2px accent ring 3px out, and a focused card takes the accent border', async () => {
  const { page } = await dashboard({ colorScheme: 'dark' });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'open-help');
  assert.deepEqual(await styleOf(page, '#open-help', ['outline-style', 'outline-width', 'outline-color', 'outline-offset']),
    { 'outline-style': 'solid', 'outline-width': '2px', 'outline-color': DARK.accent, 'outline-offset': '3px' });
  await page.focus('#readings > [data-metric="cycles"]');
  assert.deepEqual(await styleOf(page, '#readings > [data-metric="cycles"]', ['border-top-color']), { 'border-top-color': DARK.accent });
});

test('a reading row\'s background follows its metric key, and a row with a tab index shows the accent border on hover', async () => {
  const groups = {
    mint: ['health', 'qmax', 'reliability', 'designCapacity', 'avgHealth', 'avgDays'],
    blue: ['cycles', 'chargeSwing', 'dailyMinSoc', 'dailyMaxSoc', 'avgMinSoc', 'avgMaxSoc', 'avgSwing'],
    violet: ['raw', 'fccRange', 'minimumFCC', 'maximumFCC', 'avgRaw'],
    peach: ['nominal', 'designDiff', 'upoCount', 'disconnects', 'serialChanged', 'avgNominal'],
    surface: ['somethingElse', ''],
  };
  const { page } = await dashboard();
  for (const [scheme, colours] of /** @type {const} */ ([['light', LIGHT], ['dark', DARK]])) {
    await page.emulateMedia({ colorScheme: scheme });
    const found = await page.evaluate((keys) => {
      const list = /** @type {Element} */ (document.getElementById('average-readings'));
      list.replaceChildren(...keys.map((key) => {
        const row = document.createElement('div');
        row.innerHTML = '<dt>Label</dt><dd>Value</dd>';
        if (key) row.dataset.metric = key;
        return row;
      }));
      return [...list.children].map((row) => getComputedStyle(row).backgroundColor);
    }, Object.values(groups).flat());
    const expected = Object.entries(groups).flatMap(([token, keys]) => keys.map(() => colours[/** @type {keyof typeof colours} */ (token)]));
    assert.deepEqual(found, expected, scheme);

    await pointAt(page, '#average-readings > [data-metric="health"]');
    assert.equal((await styleOf(page, '#average-readings > [data-metric="health"]', ['border-top-color']))['border-top-color'], colours.line, 'no tab index, no accent border');
    await pointAt(page, '#readings > [data-metric="health"]');
    assert.equal((await styleOf(page, '#readings > [data-metric="health"]', ['border-top-color']))['border-top-color'], colours.accent, 'tab index, accent border');
  }
});

test('legend marks follow the scheme through their --series reference', async () => {
  const { page } = await dashboard();
  const marks = () => page.evaluate(() => [...document.querySelectorAll('#capacity-legend > div, #legend > div')]
    .map((row) => getComputedStyle(row).borderLeftColor));
  // Document order: the trend legend's one row, then the capacity legend's three.
  assert.deepEqual(await marks(), [LIGHT['series-1'], LIGHT['series-1'], LIGHT['series-2'], LIGHT['series-3']]);
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await marks(), [DARK['series-1'], DARK['series-1'], DARK['series-2'], DARK['series-3']]);
});

test('the toolbar\'s content lines up with the view below, at most 64rem wide and centred', async () => {
  const { page } = await dashboard();
  for (const width of [360, 800, 1400]) {
    await page.setViewportSize({ width, height: 680 });
    const toolbar = { left: (await boxOf(page, '.toolbar > strong')).left, right: (await boxOf(page, '#clear')).right };
    const view = await boxOf(page, '#dashboard');
    assert.ok(Math.abs(toolbar.left - view.left) < 0.05, `left edges at ${width}px`);
    if (width >= 800) assert.ok(Math.abs(toolbar.right - view.right) < 0.05, `right edges at ${width}px`);
    assert.ok(Math.abs(view.width - Math.min(960, width - 30)) < 0.05, `content width at ${width}px`);
  }
  await showHelp(page);
  assert.equal((await boxOf(page, '#help-view')).width, 780);
});

test('the About document has its own colours in both schemes and its fixed texts', async () => {
  const { page } = await harness.open({ path: 'about.html' });
  for (const [scheme, text, background, muted] of [
    ['light', '#192330', '#f5f7f8', '#526070'],
    ['dark', '#eff3f8', '#13171d', '#b4c0ce'],
  ]) {
    await page.emulateMedia({ colorScheme: /** @type {'light' | 'dark'} */ (scheme) });
    const about = await page.evaluate(() => {
      const style = (/** @type {string} */ selector) => getComputedStyle(/** @type {Element} */ (document.querySelector(selector)));
      const img = /** @type {HTMLImageElement} */ (document.querySelector('main > img'));
      const imgBox = img.getBoundingClientRect();
      return {
        lang: document.documentElement.lang,
        title: document.title,
        viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
        stylesheets: document.querySelectorAll('link[rel="stylesheet"]').length,
        main: [...document.querySelectorAll('body > main > *')].map((el) => [el.tagName.toLowerCase(), el.className, el.textContent]),
        img: [img.getAttribute('src'), img.alt, imgBox.width, imgBox.height, style('main > img').display],
        imgCentred: Math.abs(imgBox.left + imgBox.width / 2 - innerWidth / 2) < 0.5,
        colours: [style('html').backgroundColor, style('h1').color, style('p').color, style('.copyright').color],
        sizes: [style('html').fontSize, style('h1').fontSize, style('h1').fontWeight, style('.copyright').fontSize, style('.copyright').marginTop, style('p').marginTop],
        body: [style('body').marginTop, style('body').paddingTop, style('body').display, style('main').textAlign],
      };
    });
    assert.deepEqual(about.main.slice(1, 3), [['h1', '', 'Quorvane'], ['p', '', 'Version 0.1.0']]);
    assert.deepEqual(about.main[0], ['img', '', '']);
    assert.equal(about.main.length, 4);
    assert.equal(about.main[3][1], 'copyright');
    assert.match(about.main[3][2], /^© \d{4} \S/);
    assert.deepEqual(
      { lang: about.lang, title: about.title, viewport: about.viewport, stylesheets: about.stylesheets, img: about.img, imgCentred: about.imgCentred },
      { lang: 'en', title: 'About Quorvane', viewport: 'width=device-width, initial-scale=1', stylesheets: 0, img: ['./assets/about-icon.png', 'Quorvane app icon', 96, 96, 'block'], imgCentred: true },
    );
    assert.deepEqual(about.colours, [rgb(background), rgb(text), rgb(muted), rgb(muted)], scheme);
    assert.deepEqual(about.sizes, ['15px', '18.75px', '650', '12.75px', '24px', '5px']);
    assert.deepEqual(about.body, ['0px', '24px', 'grid', 'center']);
  }
});

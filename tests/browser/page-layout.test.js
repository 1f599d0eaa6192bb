// The page's element tree and fixed texts, as the dashboard controller and
// the reader meet them before any log is loaded.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.js';

const harness = useHarness();

const INTRO = 'Choose a folder containing one or more logs for a device.';
const GAP_TEXT = 'A gap in the line means a log on that date had a missing or conflicting reading, so the chart leaves it disconnected instead of guessing.';
const REFERENCE_TEXT = 'Apple reports maximum battery capacity relative to a reference capacity, so it can exceed 100%.';

const BODY = 'body';
const CONTROLS = 'body > header.toolbar > div.controls';
const APP = 'body > main#app-view';
const DASH = `${APP} > article#dashboard`;
const DEVICE = `${DASH} > header.heading > div > h1.device-heading`;
const SUMMARY = `${DASH} > section > header.heading > div`;

/**
 * Every element with an id, in document order: its ancestors, tag, classes,
 * role, ARIA attributes, type, other attributes, `hidden` and its own text.
 * `text` is the whole text of an element without element children, and the
 * element's own text runs otherwise.
 */
const ELEMENTS = [
  { id: 'open-help', path: CONTROLS, tag: 'button', type: 'button', aria: { 'aria-controls': 'help-view' }, text: 'Help' },
  { id: 'load-mac-logs', path: CONTROLS, tag: 'button', type: 'button', hidden: true, text: 'Load Mac logs' },
  { id: 'open-folder', path: CONTROLS, tag: 'button', type: 'button', classes: ['primary'], text: 'Open folder' },
  { id: 'clear', path: CONTROLS, tag: 'button', type: 'button', classes: ['danger'], hidden: true, text: 'Clear history' },
  { id: 'folder', path: 'body > header.toolbar', tag: 'input', type: 'file', attrs: { webkitdirectory: '' }, hidden: true },
  { id: 'app-view', path: BODY, tag: 'main' },
  { id: 'load-progress', path: APP, tag: 'progress', hidden: true, aria: { 'aria-label': 'Logs read' } },
  { id: 'status', path: APP, tag: 'p', role: 'status', text: INTRO },
  { id: 'dashboard', path: APP, tag: 'article', hidden: true },
  { id: 'device', path: DEVICE, tag: 'span' },
  { id: 'device-inference', path: DEVICE, tag: 'span', hidden: true, text: ' (inferred)' },
  { id: 'inference-tooltip', path: DEVICE, tag: 'span', role: 'tooltip' },
  { id: 'os-version', path: `${DASH} > header.heading > div`, tag: 'p', classes: ['muted'] },
  { id: 'date-picker', path: `${DASH} > header.heading`, tag: 'label', classes: ['controls'], text: 'Log date' },
  { id: 'chart-date', path: `${DASH} > header.heading > label#date-picker.controls`, tag: 'select', aria: { 'aria-describedby': 'log-date' } },
  { id: 'id-warning', path: DASH, tag: 'p', classes: ['warning'], role: 'status', hidden: true },
  { id: 'summary-title', path: SUMMARY, tag: 'h2', text: 'Battery summary' },
  { id: 'log-date', path: SUMMARY, tag: 'p', classes: ['muted'] },
  { id: 'readings', path: `${DASH} > section`, tag: 'dl', classes: ['readings'] },
  { id: 'reference', path: `${DASH} > section`, tag: 'p', classes: ['muted'], hidden: true, text: REFERENCE_TEXT },
  { id: 'overall-averages', path: DASH, tag: 'section', aria: { 'aria-labelledby': 'averages-title' }, hidden: true },
  { id: 'averages-title', path: `${DASH} > section#overall-averages`, tag: 'h2', text: 'Overall averages' },
  { id: 'average-readings', path: `${DASH} > section#overall-averages`, tag: 'dl', classes: ['readings'] },
  { id: 'extra-insights', path: DASH, tag: 'section', aria: { 'aria-labelledby': 'insights-title' }, hidden: true },
  { id: 'insights-title', path: `${DASH} > section#extra-insights`, tag: 'h2', text: 'Battery habits & reliability' },
  { id: 'insight-readings', path: `${DASH} > section#extra-insights`, tag: 'dl', classes: ['readings'] },
  { id: 'chart-range', path: DASH, tag: 'div', classes: ['chart-range'], hidden: true },
  { id: 'chart-ranges', path: `${DASH} > div#chart-range.chart-range`, tag: 'div', classes: ['controls'], role: 'group', aria: { 'aria-label': 'Chart range', 'aria-describedby': 'chart-range-note' } },
  { id: 'chart-range-note', path: `${DASH} > div#chart-range.chart-range`, tag: 'p', classes: ['muted'], hidden: true },
  { id: 'trend-title', path: `${DASH} > section.trend > header.heading`, tag: 'h2', aria: { 'aria-label': 'Battery trend' }, text: 'Battery trend' },
  { id: 'gap-alert', path: `${DASH} > section.trend > header.heading > h2#trend-title`, tag: 'span', classes: ['gap-alert'], hidden: true },
  { id: 'gap-tooltip', path: `${DASH} > section.trend > header.heading > h2#trend-title > span#gap-alert.gap-alert`, tag: 'span', role: 'tooltip', text: GAP_TEXT },
  { id: 'metrics', path: `${DASH} > section.trend > header.heading`, tag: 'div', classes: ['controls'], role: 'group', aria: { 'aria-label': 'Chart metric' } },
  { id: 'chart-status', path: `${DASH} > section.trend`, tag: 'p', classes: ['muted'], hidden: true },
  { id: 'plot', path: `${DASH} > section.trend`, tag: 'div' },
  { id: 'line-chart', path: `${DASH} > section.trend > div#plot`, tag: 'canvas', role: 'img', aria: { 'aria-describedby': 'line-chart-description' } },
  { id: 'legend', path: `${DASH} > section.trend > div#plot`, tag: 'dl', classes: ['legend'], aria: { 'aria-label': 'Trend reading at selected date' } },
  { id: 'line-chart-description', path: `${DASH} > section.trend > div#plot`, tag: 'p', hidden: true },
  { id: 'capacity-title', path: `${DASH} > section.trend`, tag: 'h2', text: 'Capacity estimates' },
  { id: 'capacity-status', path: `${DASH} > section.trend`, tag: 'p', classes: ['muted'], hidden: true },
  { id: 'capacity-plot', path: `${DASH} > section.trend`, tag: 'div' },
  { id: 'capacity-chart', path: `${DASH} > section.trend > div#capacity-plot`, tag: 'canvas', role: 'img', aria: { 'aria-describedby': 'capacity-chart-description', 'aria-label': 'Capacity estimates by log date (mAh)' } },
  { id: 'capacity-legend', path: `${DASH} > section.trend > div#capacity-plot`, tag: 'dl', classes: ['legend'], aria: { 'aria-label': 'Capacity readings at selected date' } },
  { id: 'capacity-chart-description', path: `${DASH} > section.trend > div#capacity-plot`, tag: 'p', hidden: true },
  { id: 'help-view', path: BODY, tag: 'main', hidden: true },
];

/** The shape of the page without its texts: tag#id.classes [attributes]. */
const OUTLINE = `
header.toolbar
  strong
  div.controls
    button#open-help [aria-controls=help-view type=button]
    button#load-mac-logs [hidden type=button]
    button#open-folder.primary [type=button]
    button#clear.danger [hidden type=button]
  input#folder [hidden type=file webkitdirectory]
main#app-view
  progress#load-progress [aria-label=Logs read hidden]
  p#status [role=status]
  article#dashboard [hidden]
    header.heading
      div
        h1.device-heading
          span#device
          span#device-inference [hidden]
          button.inference-help [aria-describedby=inference-tooltip aria-label=Why this label is inferred type=button]
          span#inference-tooltip [role=tooltip]
        p#os-version.muted
      label#date-picker.controls
        select#chart-date [aria-describedby=log-date]
    p#id-warning.warning [hidden role=status]
    section [aria-labelledby=summary-title]
      header.heading
        div
          h2#summary-title
          p#log-date.muted
      dl#readings.readings
      p#reference.muted [hidden]
    section#overall-averages [aria-labelledby=averages-title hidden]
      h2#averages-title
      dl#average-readings.readings
    section#extra-insights [aria-labelledby=insights-title hidden]
      h2#insights-title
      dl#insight-readings.readings
    div#chart-range.chart-range [hidden]
      div#chart-ranges.controls [aria-describedby=chart-range-note aria-label=Chart range role=group]
      p#chart-range-note.muted [hidden]
    section.trend [aria-labelledby=trend-title]
      header.heading
        h2#trend-title [aria-label=Battery trend]
          span#gap-alert.gap-alert [hidden]
            button.gap-badge [aria-describedby=gap-tooltip aria-label=Why there is a gap in the line type=button]
            span#gap-tooltip [role=tooltip]
        div#metrics.controls [aria-label=Chart metric role=group]
      p#chart-status.muted [hidden]
      div#plot
        canvas#line-chart [aria-describedby=line-chart-description role=img]
        dl#legend.legend [aria-label=Trend reading at selected date]
        p#line-chart-description [hidden]
    section.trend [aria-labelledby=capacity-title]
      h2#capacity-title
      p#capacity-status.muted [hidden]
      div#capacity-plot
        canvas#capacity-chart [aria-describedby=capacity-chart-description aria-label=Capacity estimates by log date (mAh) role=img]
        dl#capacity-legend.legend [aria-label=Capacity readings at selected date]
        p#capacity-chart-description [hidden]
main#help-view [hidden]
  header.heading
    h1
  p.help-banner
  section.help-step
    div.help-step-header
      span.step-badge.step-1
      h2
    p
    div.help-grid
      div.help-card.help-blue
        h3
        ol
          li
          li
          li
      div.help-card.help-mint
        h3
        ol
          li
          li
          li
    p.help-note
  section.help-step
    div.help-step-header
      span.step-badge.step-2
      h2
    div.help-grid
      div.help-card.help-blue
        h3
        ol
          li
          li
          li
          li
      div.help-card.help-mint
        h3
        ol
          li
          li
  section.help-step
    div.help-step-header
      span.step-badge.step-3
      h2
    div.help-grid
      div.help-card.help-violet
        h3
        p
      div.help-card.help-blue
        h3
        p
script [src=./main.js type=module]
`.trim();

/**
 * The help view's texts in reading order, each block with its runs marked:
 * **strong**, _emphasis_ and `code`.
 */
const HELP_TEXTS = [
  ['h1', 'How to use Quorvane'],
  ['p.help-banner', '**Local & private app:** Quorvane reads your files locally on your computer and never uploads anything. _Note:_ Turning on Apple Analytics on your device allows Apple to receive diagnostic reports.'],
  ['span.step-badge.step-1', 'Step 1'],
  ['h2', 'Turn On Analytics on Your Apple Device'],
  ['p', 'Before the app can show your battery health, your iPhone, iPad, or Mac needs to save its daily battery reports.'],
  ['h3', 'iPhone or iPad'],
  ['li', 'Open **Settings**.'],
  ['li', 'Tap **Privacy & Security \u2192 Analytics & Improvements**.'],
  ['li', 'Turn on **Share iPhone Analytics** (or **Share iPad Analytics**).'],
  ['h3', 'Mac'],
  ['li', 'Open **System Settings**.'],
  ['li', 'Click **Privacy & Security \u2192 Analytics & Improvements**.'],
  ['li', 'Turn on **Share Mac Analytics**.'],
  ['p.help-note', '**Good to know:** After turning this on, your device creates a new report about once a day. If you just turned it on, wait a day or two for your first reports to appear.'],
  ['span.step-badge.step-2', 'Step 2'],
  ['h2', 'Export & Load Your Battery Reports'],
  ['h3', 'iPhone or iPad'],
  ['li', 'Open **Settings \u2192 Privacy & Security \u2192 Analytics & Improvements \u2192 Analytics Data**.'],
  ['li', 'Find files starting with `Analytics-` (often ending in `.ips.ca.synced`). You can select multiple files to bulk-export them at once.'],
  ['li', 'Tap **Share** and send them via **AirDrop** to your Mac, or choose **Save to Files** (e.g., into an **iCloud Drive** or **OneDrive** folder so they sync to your computer).'],
  ['li', 'Put the files for one device into a single folder, then click **Open folder** at the top of this window.'],
  ['h3', 'Mac (or Windows PC)'],
  ['li', '**Apple Silicon Mac:** Click **Load Mac logs** at the top of this window\u2014your Mac\u2019s history loads automatically.'],
  ['li', '**Intel Mac or Windows PC:** Copy your device\u2019s `Analytics-` files into one folder, click **Open folder**, and select that folder.'],
  ['span.step-badge.step-3', 'Step 3'],
  ['h2', 'Understanding What You See'],
  ['h3', 'Device & Battery summary'],
  ['p', 'Shows your device name, software version, battery health %, charge cycles, and capacity. Seeing over **100%** is normal\u2014Apple measures against a baseline.'],
  ['h3', 'Trends & Overall averages'],
  ['p', 'Click any point on a graph\u2014or pick a date from **Log date**\u2014to inspect that day. Scroll down for your **Overall averages**, or click **Clear history** to check another device.'],
];

test('the document head names the page, its icon and its stylesheet', async () => {
  const { page } = await harness.open();
  const head = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    charset: document.characterSet,
    viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
    title: document.title,
    icon: [...document.querySelectorAll('link[rel="icon"]')].map((link) => [link.getAttribute('href'), link.getAttribute('type')]),
    styles: [...document.querySelectorAll('link[rel="stylesheet"]')].map((link) => link.getAttribute('href')),
    lastOfBody: (() => {
      const last = document.body.lastElementChild;
      return last && [last.tagName.toLowerCase(), last.getAttribute('type'), last.getAttribute('src')];
    })(),
  }));
  assert.deepEqual(head, {
    lang: 'en',
    charset: 'UTF-8',
    viewport: 'width=device-width, initial-scale=1',
    title: 'Quorvane',
    icon: [['./favicon.png', 'image/png']],
    styles: ['./styles.css'],
    lastOfBody: ['script', 'module', './main.js'],
  });
});

test('every element with an id has its place, tag, classes, role, attributes, visibility and text', async () => {
  const { page } = await harness.open();
  const found = await page.evaluate(() => {
    /** @param {Element} el */
    const name = (el) => el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '') + [...el.classList].map((c) => `.${c}`).join('');
    return [...document.body.querySelectorAll('[id]')].map((el) => {
      const ancestors = [];
      for (let up = el.parentElement; up && up !== document.documentElement; up = up.parentElement) ancestors.unshift(name(up));
      /** @type {Record<string, string>} */
      const aria = {};
      /** @type {Record<string, string>} */
      const attrs = {};
      for (const { name: attr, value } of el.attributes) {
        if (attr.startsWith('aria-')) aria[attr] = value;
        else if (!['id', 'class', 'role', 'type', 'hidden'].includes(attr)) attrs[attr] = value;
      }
      const text = el.children.length === 0
        ? el.textContent
        : [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join(' ').replace(/\s+/g, ' ').trim();
      return {
        id: el.id,
        path: ancestors.join(' > '),
        tag: el.tagName.toLowerCase(),
        classes: [...el.classList],
        role: el.getAttribute('role'),
        type: el.getAttribute('type'),
        aria,
        attrs,
        hidden: el.hasAttribute('hidden'),
        text,
      };
    });
  });
  const expected = ELEMENTS.map((row) => ({
    id: row.id,
    path: row.path,
    tag: row.tag,
    classes: row.classes ?? [],
    role: row.role ?? null,
    type: row.type ?? null,
    aria: row.aria ?? {},
    attrs: row.attrs ?? {},
    hidden: row.hidden ?? false,
    text: row.text ?? '',
  }));
  assert.deepEqual(found.map((row) => row.id), expected.map((row) => row.id), 'ids in document order');
  for (const [index, row] of expected.entries()) assert.deepEqual(found[index], row, `#${row.id}`);
});

test('the body has exactly the outline of toolbar, app view, help view and module script', async () => {
  const { page } = await harness.open();
  // The document as served, before the controller adds its metric buttons.
  const outline = await page.evaluate(async () => {
    const served = new DOMParser().parseFromString(await (await fetch('index.html')).text(), 'text/html');
    /** @type {string[]} */
    const lines = [];
    /** @param {Element} el @param {number} depth */
    const walk = (el, depth) => {
      // Emphasis runs in the help view are checked with their texts.
      if (el.closest('#help-view') && ['STRONG', 'EM', 'CODE'].includes(el.tagName)) return;
      const attrs = [...el.attributes]
        .filter((a) => a.name !== 'id' && a.name !== 'class')
        .map((a) => (a.value === '' ? a.name : `${a.name}=${a.value}`))
        .sort();
      const name = el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '') + [...el.classList].map((c) => `.${c}`).join('');
      lines.push('  '.repeat(depth) + name + (attrs.length ? ` [${attrs.join(' ')}]` : ''));
      for (const child of el.children) walk(child, depth + 1);
    };
    for (const child of served.body.children) walk(child, 0);
    return lines.join('\n');
  });
  assert.equal(outline, OUTLINE);
});

test('the device heading holds the name, the inference mark, its "?" button and tooltip', async () => {
  const { page } = await harness.open();
  const heading = await page.evaluate(() => {
    /** @param {Element} el @returns {string[]} */
    const nodes = (el) => [...el.childNodes].map((n) => (n.nodeType === Node.TEXT_NODE ? `text:${JSON.stringify(n.textContent)}` : `${n.nodeName.toLowerCase()}:${n.textContent}`));
    const h1 = /** @type {Element} */ (document.querySelector('.device-heading'));
    return { heading: nodes(h1), mark: nodes(/** @type {Element} */ (document.getElementById('device-inference'))) };
  });
  // The name and its mark touch; the "?" and its tooltip follow the mark.
  assert.deepEqual(heading, {
    heading: ['span:', 'span: (inferred)', 'button:?', 'span:'],
    mark: ['text:" (inferred)"'],
  });
});

test('the help view reads as written, with its strong, emphasis and code runs', async () => {
  const { page } = await harness.open();
  const texts = await page.evaluate(() => {
    /** @param {Node} node @returns {string} */
    const marked = (node) => [...node.childNodes].map((child) => {
      if (child.nodeType === Node.TEXT_NODE) return child.textContent;
      const inner = marked(child);
      switch (child.nodeName) {
        case 'STRONG': return `**${inner}**`;
        case 'EM': return `_${inner}_`;
        case 'CODE': return `\`${inner}\``;
        default: return `<${child.nodeName.toLowerCase()}>${inner}`;
      }
    }).join('');
    const view = /** @type {Element} */ (document.getElementById('help-view'));
    return [...view.querySelectorAll('h1, h2, h3, p, li, .step-badge')].map((el) => [
      el.tagName.toLowerCase() + [...el.classList].map((c) => `.${c}`).join(''),
      marked(el),
    ]);
  });
  assert.deepEqual(texts, HELP_TEXTS);
});

test('the help view uses typographic arrows, dashes and apostrophes only', async () => {
  const { page } = await harness.open();
  const text = await page.evaluate(() => document.getElementById('help-view')?.textContent ?? '');
  assert.doesNotMatch(text, /->|--|'|"/);
  assert.equal(text.match(/\u2192/g)?.length, 5);
  assert.equal(text.match(/\u2014/g)?.length, 4);
  assert.equal(text.match(/\u2019/g)?.length, 2);
  assert.doesNotMatch(text, / \u2014|\u2014 /, 'long dashes stand without spaces');
});

test('at start only the toolbar\'s Help and Open folder and the intro text are shown', async () => {
  const { page, errors } = await harness.open();
  const shown = await page.evaluate(() => [...document.body.querySelectorAll('*')]
    .filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible')
    .filter((el) => el.children.length === 0 && el.textContent?.trim())
    .map((el) => el.textContent?.trim()));
  assert.deepEqual(shown, ['Quorvane', 'Help', 'Open folder', INTRO]);
  assert.deepEqual(errors, []);
});

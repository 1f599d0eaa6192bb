// The documentation is spread over the README, docs/ and the folders' own
// READMEs, which link each other. A moved or renamed page, or a renamed
// heading, must not leave a link that leads nowhere.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { markdownFiles, ROOT } from './fixtures/markdown-files.js';

/**
 * The lines of a Markdown text with fenced code blocks blanked out, line for
 * line, so that a shell comment is not taken for a heading nor code for a
 * link.
 * @param {string} text
 */
function outsideCodeBlocks(text) {
  let fenced = false;
  return text.split('\n').map((line) => {
    if (/^\s*(```|~~~)/.test(line)) {
      fenced = !fenced;
      return '';
    }
    return fenced ? '' : line;
  });
}

/**
 * The anchors the headings of a Markdown text get, as GitHub makes them:
 * lower case, punctuation dropped, spaces as hyphens, and "-1", "-2", … after
 * a repeated one.
 * @param {string} text
 */
function anchorsOf(text) {
  /** @type {Set<string>} */
  const anchors = new Set();
  for (const line of outsideCodeBlocks(text)) {
    const heading = /^#{1,6}\s+(.*?)\s*#*\s*$/.exec(line);
    if (!heading) continue;
    const base = heading[1].replace(/`/g, '').toLowerCase().replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
    let anchor = base;
    for (let repeat = 1; anchors.has(anchor); repeat += 1) anchor = `${base}-${repeat}`;
    anchors.add(anchor);
  }
  return anchors;
}

/**
 * The links of one Markdown file that lead nowhere: a relative link to a
 * file or folder that does not exist, or to a heading the Markdown file it
 * names does not have. Links with a scheme (https:, mailto:) are left alone.
 * @param {string} file  the file's path relative to the repository
 * @param {{ read: (file: string) => string, exists: (file: string) => boolean }} tree
 * @returns {string[]}  "file:line: target" for each
 */
function brokenLinks(file, tree) {
  const broken = [];
  // Inline code is blanked too: a link shown as code is not a link.
  const lines = outsideCodeBlocks(tree.read(file)).map((line) => line.replace(/`+[^`]*`+/g, ''));
  for (const [index, line] of lines.entries()) {
    for (const [, target] of line.matchAll(/\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g)) {
      if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;
      const [place, anchor] = target.split('#');
      const linked = place ? path.posix.normalize(path.posix.join(path.posix.dirname(file), decodeURI(place))) : file;
      const leadsSomewhere = !linked.startsWith('..') && tree.exists(linked)
        && (anchor === undefined || (linked.endsWith('.md') && anchorsOf(tree.read(linked)).has(anchor)));
      if (!leadsSomewhere) broken.push(`${file}:${index + 1}: ${target}`);
    }
  }
  return broken;
}

test('every relative link in the documentation leads to a file and heading that exist', () => {
  const tree = {
    read: (/** @type {string} */ file) => readFileSync(path.join(ROOT, file), 'utf8'),
    exists: (/** @type {string} */ file) => existsSync(path.join(ROOT, file)),
  };
  const files = markdownFiles();
  assert.ok(files.includes('README.md') && files.includes('bench/README.md'), `only found ${files.join(', ')}`);
  assert.deepEqual(files.flatMap((file) => brokenLinks(file, tree)), []);
});

test('the link check tells a link that leads nowhere from one that leads somewhere', () => {
  /** @type {Record<string, string>} */
  const files = {
    'README.md': [
      '# Title',
      'See [the guide](docs/guide.md), [its start](docs/guide.md#windows-macos-or-linux-without-it),',
      'its [repeat](docs/guide.md#notes-1) and [this page](#title), [a folder](docs) and [the web](https://example.org/x).',
      'Gone: [a page](docs/gone.md), [a heading](docs/guide.md#nowhere), [here](#nowhere),',
      '[a repeat](docs/guide.md#notes-2), [outside](../elsewhere.md), [a folder\'s heading](docs#title).',
      '`[shown as code](missing.md)`',
      '```md',
      '[in a code block](missing.md)',
      '```',
    ].join('\n'),
    'docs/guide.md': '# Windows, macOS, or Linux without `it`\n## Notes\n## Notes\n',
  };
  const tree = {
    read: (/** @type {string} */ file) => files[file] ?? assert.fail(`read ${file}`),
    exists: (/** @type {string} */ file) => file in files || file === 'docs',
  };
  assert.deepEqual(brokenLinks('README.md', tree), [
    'README.md:4: docs/gone.md',
    'README.md:4: docs/guide.md#nowhere',
    'README.md:4: #nowhere',
    'README.md:5: docs/guide.md#notes-2',
    'README.md:5: ../elsewhere.md',
    'README.md:5: docs#title',
  ]);
});

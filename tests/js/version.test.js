// The version is set once, in CMakeLists.txt's project(), and the build hands
// it to the program. A few files cannot take it from the build: the About
// window is served byte for byte from frontend/, npm reads package.json, the
// software centres read the metainfo, and the documentation names the
// package file. Each of them writes it by hand, so each must agree with the
// build's.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { markdownFiles, ROOT } from './fixtures/markdown-files.js';

/** @param {string} file a path relative to the repository */
const read = (file) => readFileSync(path.join(ROOT, file), 'utf8');

/**
 * The first capture of `pattern` in `text`, or a failure naming `what`.
 * @param {string} text
 * @param {RegExp} pattern
 * @param {string} what
 */
function capture(text, pattern, what) {
  const found = pattern.exec(text);
  assert.ok(found, `no ${what} found`);
  return found[1];
}

/** The version the build gives the program: CMakeLists.txt's project(... VERSION x.y.z ...). */
const buildVersion = () => capture(read('CMakeLists.txt'), /^project\(\s*quorvane\b[^)]*?\bVERSION\s+(\S+)/m,
  'project(quorvane VERSION …) in CMakeLists.txt');

/**
 * Each place that writes the version by hand, with how to read it there.
 * @type {{ place: string, version: (text: string) => string }[]}
 */
const places = [
  {
    place: 'frontend/about.html',
    version: (text) => capture(text, /<p>Version ([^<]*)<\/p>/, 'the About window\'s "Version …" line'),
  },
  { place: 'package.json', version: (text) => JSON.parse(text).version },
  { place: 'package-lock.json', version: (text) => JSON.parse(text).packages[''].version },
  {
    // The newest release comes first; it is the one being built.
    place: 'packaging/org.quorvane.Quorvane.metainfo.xml',
    version: (text) => capture(text, /<release\b[^>]*\bversion="([^"]*)"/, 'a <release version="…">'),
  },
];

test('the build takes its version from one line of CMakeLists.txt', () => {
  assert.match(buildVersion(), /^\d+\.\d+\.\d+$/);
});

test('every file that writes the version by hand writes the build\'s', () => {
  const expected = buildVersion();
  for (const { place, version } of places) {
    assert.equal(version(read(place)), expected, `${place} says another version than CMakeLists.txt`);
  }
});

test('the package file the documentation names carries the build\'s version', () => {
  const expected = buildVersion();
  const named = markdownFiles().flatMap((file) => [...read(file).matchAll(/quorvane_([^_\s]+)_amd64\.deb/g)]
    .map((found) => ({ file, version: found[1] })));
  assert.ok(named.length > 0, 'no documentation names the package file');
  for (const { file, version } of named) {
    assert.equal(version, expected, `${file} names quorvane_${version}_amd64.deb`);
  }
});

// How the controller reads a reading grid's column count from its computed
// track list, as both engines write it.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gridColumnCount } from '../../frontend/main.js';

test('a laid-out track list gives its number of tracks, collapsed ones included', () => {
  /** @type {Array<[string, number | null]>} */
  const cases = [
    ['186.875px 186.875px 186.875px 186.875px', 4],
    ['770px 0px 0px 0px', 4],
    ['328px', 1],
    ['  240.5px   240.5px ', 2],
    // Not laid out (a hidden list): the rule as written, or nothing.
    ['repeat(auto-fit, minmax(min(100%, 12rem), 1fr))', null],
    ['none', null],
    ['', null],
    ['10em 10em', null],
    // A rule as written that mixes lengths and fractions says nothing of the laid-out count.
    ['200px 1fr', null],
  ];
  for (const [template, count] of cases) assert.equal(gridColumnCount(template), count, template);
});

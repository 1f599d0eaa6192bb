// The web edition's builder (scripts/web.mjs): the one file it writes from
// the page as it stands, and small pages that show each way a page could
// fail to fit in one file.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { buildWebEdition, bundleModules, contentSecurityPolicy, pageFiles } from '../../scripts/web.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const FRONTEND = path.join(ROOT, 'frontend');

/**
 * A page held in memory; `unlisted` files can be read but are not in the list.
 * @param {Record<string, string | Buffer>} files
 * @param {string[]} [unlisted]
 */
const fromMemory = (files, unlisted = []) => ({
  files: Object.keys(files).filter((file) => !unlisted.includes(file)),
  readBytes: (/** @type {string} */ file) => {
    const content = files[file];
    if (content === undefined) throw new Error(`no ${file}`);
    return Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
  },
});

/**
 * The policy's sources for one directive.
 * @param {string} html
 * @param {string} directive
 */
function policySources(html, directive) {
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
  assert.ok(policy, 'the file carries its policy');
  const found = policy[1].split(';').map((part) => part.trim().split(/\s+/)).find(([name]) => name === directive);
  return found ? found.slice(1) : null;
}

const sha256 = (/** @type {string} */ text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const page = (/** @type {string} */ body = '') => `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<link rel="stylesheet" href="./styles.css">
</head>
<body>${body}
<script type="module" src="./main.js"></script>
</body>
</html>
`;

test('the page as it stands becomes one file that names no other', () => {
  const files = pageFiles(readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'));
  const built = buildWebEdition({ files, readBytes: (file) => readFileSync(path.join(FRONTEND, file)) });

  // Every module of the desktop's asset list is in it, the entry module last.
  const modules = files.filter((file) => file.endsWith('.js'));
  assert.deepEqual([...built.modules].sort(), [...modules].sort());
  assert.equal(built.modules.at(-1), 'main.js');
  assert.doesNotMatch(built.script, /^\s*(import|export)\s/m);

  // The policy allows exactly the inline script and style, and nothing from outside.
  const scripts = [...built.html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)];
  const styles = [...built.html.matchAll(/<style>([\s\S]*?)<\/style>/g)];
  assert.equal(scripts.length, 1);
  assert.equal(styles.length, 1);
  assert.deepEqual(policySources(built.html, 'script-src'), [sha256(scripts[0][1])]);
  assert.deepEqual(policySources(built.html, 'style-src'), [sha256(styles[0][1])]);
  assert.equal(styles[0][1], readFileSync(path.join(FRONTEND, 'styles.css'), 'utf8'));
  for (const directive of ['default-src', 'connect-src', 'form-action', 'base-uri']) {
    assert.deepEqual(policySources(built.html, directive), ["'none'"], directive);
  }
  assert.deepEqual(policySources(built.html, 'img-src'), ['data:']);
  assert.ok(built.html.indexOf('Content-Security-Policy') < built.html.indexOf('<style>'), 'the policy comes first');

  // The favicon is inside, byte for byte.
  const icon = /<link rel="icon" href="data:image\/png;base64,([^"]+)"/.exec(built.html);
  assert.ok(icon, 'the favicon is a data: URL');
  assert.deepEqual(Buffer.from(icon[1], 'base64'), readFileSync(path.join(FRONTEND, 'favicon.png')));
  const markup = built.html.replace(/<(script|style)\b[\s\S]*?<\/\1>/g, '');
  assert.doesNotMatch(markup, /\s(src|href)="(?!data:|#)/);

  // The page's texts are the desktop's, unchanged.
  const source = readFileSync(path.join(FRONTEND, 'index.html'), 'utf8');
  const body = (/** @type {string} */ html) => html.slice(html.indexOf('<body>'), html.indexOf('<script'));
  assert.equal(body(built.html), body(source));
});

test('the inlined modules run in import order, each in its own scope, under their own names', () => {
  const files = {
    'main.js': "import { answer as reply } from './lib/answer.js';\nimport { label } from './label.js';\nconst dash = 'main';\nexport const result = `${label(reply())} ${dash}`;\n",
    'lib/answer.js': "import { label } from '../label.js';\nconst dash = 'answer';\n/** Note: import('./x.js') in a comment is fine. */\nexport function answer() { return `${label('42')}/${dash}`; }\n",
    'label.js': "const dash = 'label';\nexport function label(text) { return `[${text}:${dash}]`; }\n",
  };
  const { script, modules } = bundleModules('main.js', (file) => files[/** @type {keyof files} */ (file)], new Set(Object.keys(files)));
  assert.deepEqual(modules, ['label.js', 'lib/answer.js', 'main.js']);
  const context = vm.createContext({});
  vm.runInContext(`${script}\nglobalThis.out = module$main_js.result;`, context);
  assert.equal(context.out, '[[42:label]/answer:label] main');
});

test('what cannot live in one file stops the build, and says why', () => {
  /** @type {Array<[string, Record<string, string | Buffer>, RegExp]>} */
  const cases = [
    ['a module outside the page', { 'main.js': "import { x } from './extra.js';\n", 'extra.js': 'export const x = 1;\n' }, /extra\.js, which is not one of the page's files/],
    ['a package import', { 'main.js': "import { x } from 'lib';\n" }, /imports lib, which is not a file of the page/],
    ['a name the module does not export', { 'main.js': "import { y } from './a.js';\n", 'a.js': 'export const x = 1;\n' }, /imports y, which a\.js does not export/],
    ['a dynamic import', { 'main.js': "const m = await import('./a.js');\n", 'a.js': '' }, /a dynamic import/],
    ['import.meta', { 'main.js': 'const here = import.meta.url;\n' }, /import\.meta/],
    ['a default export', { 'main.js': 'export default function go() {}\n' }, /default export/],
    ['an exported let', { 'main.js': 'export let count = 0;\n' }, /exported let/],
    ['an export list', { 'main.js': 'const a = 1;\nexport { a };\n' }, /import or export the inliner cannot read/],
    ['a namespace import', { 'main.js': "import * as a from './a.js';\n", 'a.js': 'export const x = 1;\n' }, /only named imports/],
    ['modules that import each other', { 'main.js': "import { b } from './b.js';\nexport const a = 1;\n", 'b.js': "import { a } from './main.js';\nexport const b = 2;\n" }, /import each other/],
    ['a closing script tag in a string', { 'main.js': "const html = '</script>';\n" }, /closing script tag/],
  ];
  for (const [name, modules, message] of cases) {
    const files = fromMemory({ 'index.html': page(), 'styles.css': 'body { margin: 0; }', ...modules }, ['extra.js']);
    assert.throws(() => buildWebEdition(files), message, name);
  }
});

test('images are carried inside, and a page that names anything else stops the build', () => {
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
  const built = buildWebEdition(fromMemory({
    'index.html': page('<img src="./assets/mark.png" alt="">'),
    'styles.css': "body { background: url('./assets/mark.png'); }",
    'main.js': 'export const x = 1;\n',
    'assets/mark.png': png,
  }));
  const inline = `data:image/png;base64,${png.toString('base64')}`;
  assert.ok(built.html.includes(`<img src="${inline}" alt="">`));
  assert.ok(built.style.includes(`url("${inline}")`));
  assert.deepEqual(built.images, ['assets/mark.png', 'assets/mark.png']);

  /** @type {Array<[string, string, string, RegExp]>} */
  const cases = [
    ['an image that is not a page file', page('<img src="./other.png" alt="">'), 'body {}', /other\.png, which is not one of its files/],
    ['an image on another site', page('<img src="https://example.org/a.png" alt="">'), 'body {}', /outside its own files/],
    ['a style sheet that imports another', page(), "@import url('./more.css');", /imports another style sheet/],
    ['a style attribute', page('<p style="color: red">x</p>'), 'body {}', /style attribute/],
    ['an inline handler', page('<button onclick="go()">x</button>'), 'body {}', /inline event handler/],
    ['a link to another page', page('<a href="./about.html">About</a>'), 'body {}', /still refers to \.\/about\.html/],
    ['an inline script', page('<script>go()</script>'), 'body {}', /inline script/],
  ];
  for (const [name, html, css, message] of cases) {
    const files = fromMemory({ 'index.html': html, 'styles.css': css, 'main.js': 'export const x = 1;\n', 'about.html': '' });
    assert.throws(() => buildWebEdition(files), message, name);
  }
});

test('the desktop asset list is read from the build file, comments and line breaks aside', () => {
  assert.deepEqual(pageFiles('project(x)\nset(page_files\n  index.html main.js # the entry\n  assets/a.png)\nset(other y)\n'),
    ['index.html', 'main.js', 'assets/a.png']);
  assert.throws(() => pageFiles('set(other_files a.js)'), /sets no page_files/);
});

test('the policy names its hashes and nothing that loads from outside', () => {
  const policy = contentSecurityPolicy({ script: 'a', style: 'b' });
  assert.ok(policy.includes(`script-src ${sha256('a')}`));
  assert.ok(policy.includes(`style-src ${sha256('b')}`));
  assert.doesNotMatch(policy, /unsafe|https?:|\*|blob:|'self'/);
});

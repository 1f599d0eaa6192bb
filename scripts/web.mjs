// Builds the web edition: the page as one self-contained HTML file that
// opens from disk (file://) or from any static server, for people with no
// desktop package. It is built from frontend/ as it stands, with no second
// copy of any code or text:
//
// - the page's files are the ones the desktop serves: the `page_files` list
//   of the top-level CMakeLists.txt;
// - the stylesheet becomes an inline style element, the images data: URLs;
// - the modules, reached from the entry module by their imports, become one
//   inline module script, each module in a scope of its own; from file://
//   a browser loads no module from another file;
// - a content security policy allows the inline script and style by their
//   hashes, images only as data: URLs, and nothing else: no connection, no
//   load from outside the file, no form submission. No host filters the
//   page's loads here, so the file keeps them in itself.
//
//   node scripts/web.mjs [output]     (default build-web/quorvane.html)
//
// The desktop's asset table and its bytes are left as they are.

import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** Media types of the files a page can inline as data: URLs. */
const IMAGE_TYPES = new Map([
  ['.png', 'image/png'],
  ['.svg', 'image/svg+xml'],
  ['.jpg', 'image/jpeg'],
  ['.jpeg', 'image/jpeg'],
  ['.gif', 'image/gif'],
  ['.webp', 'image/webp'],
  ['.ico', 'image/x-icon'],
]);

/**
 * The page's files as the desktop's asset table lists them: the words of
 * `set(page_files …)` in the top-level CMakeLists.txt.
 * @param {string} cmakeText
 * @returns {string[]}
 */
export function pageFiles(cmakeText) {
  const found = /^\s*set\(\s*page_files\b([^)]*)\)/m.exec(cmakeText);
  if (!found) throw new Error('CMakeLists.txt sets no page_files');
  const files = found[1].replace(/#[^\n]*/g, '').split(/\s+/).filter((word) => word !== '');
  if (files.length === 0) throw new Error('page_files lists no file');
  return files;
}

/**
 * The sha-256 source of a content security policy for an inline text.
 * @param {string} text
 */
export function cspHash(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

/**
 * The policy of the web edition: its own inline script and style, images as
 * data: URLs, nothing else.
 * @param {{ script: string, style: string }} inline
 */
export function contentSecurityPolicy({ script, style }) {
  return [
    "default-src 'none'",
    `script-src ${cspHash(script)}`,
    `style-src ${cspHash(style)}`,
    'img-src data:',
    "connect-src 'none'",
    "font-src 'none'",
    "media-src 'none'",
    "object-src 'none'",
    "frame-src 'none'",
    "worker-src 'none'",
    "manifest-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
  ].join('; ');
}

/**
 * Removes comments from JavaScript for the checks below; strings and
 * regular expressions that hold comment marks are rare enough in the page
 * that a wrong cut only makes a check complain, never pass.
 * @param {string} source
 */
function withoutComments(source) {
  return source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"\\])\/\/[^\n]*/g, '$1');
}

/**
 * One import statement at the top level of a module.
 * @typedef {object} ImportStatement
 * @property {string} text  the statement as written
 * @property {string} from  the module it names, as written
 * @property {Array<[string, string]>} names  [exported name, local name]
 */

/**
 * The static imports of a module (named imports only: the page uses no
 * other form) and its source with them taken out.
 * @param {string} source
 * @param {string} name  the module's file, for messages
 * @returns {{ imports: ImportStatement[], body: string }}
 */
export function takeImports(source, name) {
  /** @type {ImportStatement[]} */
  const imports = [];
  const body = source.replace(/^import\b([^;'"]*?)(?:\bfrom\s*)?(['"])([^'"]+)\2\s*;?[ \t]*$/gm, (text, clause, _quote, from) => {
    const named = /^\s*\{([^}]*)\}\s*$/.exec(clause);
    if (!named) throw new Error(`${name}: only named imports can be inlined: ${text.trim()}`);
    const names = named[1].split(',').map((part) => part.trim()).filter((part) => part !== '').map((part) => {
      const pair = /^([A-Za-z_$][\w$]*)(?:\s+as\s+([A-Za-z_$][\w$]*))?$/.exec(part);
      if (!pair) throw new Error(`${name}: cannot read the import of "${part}"`);
      return /** @type {[string, string]} */ ([pair[1], pair[2] ?? pair[1]]);
    });
    imports.push({ text, from, names });
    return '';
  });
  return { imports, body };
}

/**
 * A module's top-level exports and its source with the `export` keywords
 * taken out (the declarations stay).
 * @param {string} source
 * @param {string} name
 * @returns {{ exports: string[], body: string }}
 */
export function takeExports(source, name) {
  /** @type {string[]} */
  const exports = [];
  const body = source.replace(/^export\s+(default\s+)?((?:async\s+)?function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm,
    (text, isDefault, kind, declared) => {
      if (isDefault) throw new Error(`${name}: a default export cannot be inlined: ${text}`);
      if (kind === 'let' || kind === 'var') throw new Error(`${name}: an exported ${kind} could change under its importers: ${declared}`);
      exports.push(declared);
      return `${kind} ${declared}`;
    });
  return { exports, body };
}

/**
 * What a module may not hold once inlined: another import or export
 * statement, a dynamic import, import.meta, a top-level await or a closing
 * script tag.
 * @param {string} body  the module's source without its imports and exports
 * @param {string} name
 */
function checkInlinable(body, name) {
  const code = withoutComments(body);
  const problems = [
    [/^\s*(import|export)\b(?!\s*\()/m, 'an import or export the inliner cannot read'],
    [/\bimport\s*\(/, 'a dynamic import'],
    [/\bimport\.meta\b/, 'import.meta'],
    [/^await\b/m, 'a top-level await'],
    [/<\/script|<!--/i, 'a closing script tag or an HTML comment opener'],
  ];
  for (const [pattern, what] of /** @type {Array<[RegExp, string]>} */ (problems)) {
    const match = pattern.exec(code);
    if (match) throw new Error(`${name}: ${what} cannot be inlined: ${match[0].trim()}`);
  }
}

/**
 * Turns an entry module and every module it imports into one script: each
 * module runs once, in dependency order, in a scope of its own, and hands
 * its exports to the modules that import it.
 * @param {string} entry  the entry module's path, relative to the page
 * @param {(file: string) => string} read  a page file's text by its path
 * @param {ReadonlySet<string>} allowed  the page's files; a module must be one of them
 * @returns {{ script: string, modules: string[] }}
 */
export function bundleModules(entry, read, allowed) {
  /** @type {string[]} */
  const order = [];
  /** @type {Map<string, { imports: ImportStatement[], exports: string[], body: string }>} */
  const modules = new Map();
  const visiting = new Set();
  /**
   * @param {string} file
   * @param {string} from
   */
  const visit = (file, from) => {
    if (modules.has(file)) return;
    if (visiting.has(file)) throw new Error(`${from} and ${file} import each other`);
    if (!allowed.has(file)) throw new Error(`${from} imports ${file}, which is not one of the page's files`);
    visiting.add(file);
    const source = read(file);
    const { imports, body: withoutImports } = takeImports(source, file);
    const { exports, body } = takeExports(withoutImports, file);
    checkInlinable(body, file);
    for (const statement of imports) {
      if (!statement.from.startsWith('./') && !statement.from.startsWith('../')) {
        throw new Error(`${file} imports ${statement.from}, which is not a file of the page`);
      }
      visit(path.posix.normalize(path.posix.join(path.posix.dirname(file), statement.from)), file);
    }
    visiting.delete(file);
    modules.set(file, { imports, exports, body });
    order.push(file);
  };
  visit(path.posix.normalize(entry), 'the page');

  const scopeName = (/** @type {string} */ file) => `module$${file.replace(/[^\w]/g, '_')}`;
  const parts = order.map((file) => {
    const module = /** @type {NonNullable<ReturnType<typeof modules.get>>} */ (modules.get(file));
    const bindings = module.imports.map((statement) => {
      const target = path.posix.normalize(path.posix.join(path.posix.dirname(file), statement.from));
      const exported = /** @type {NonNullable<ReturnType<typeof modules.get>>} */ (modules.get(target)).exports;
      for (const [imported] of statement.names) {
        if (!exported.includes(imported)) throw new Error(`${file} imports ${imported}, which ${target} does not export`);
      }
      const names = statement.names.map(([imported, local]) => (imported === local ? imported : `${imported}: ${local}`));
      return `const { ${names.join(', ')} } = ${scopeName(target)};\n`;
    }).join('');
    return `// ${file}\nconst ${scopeName(file)} = (() => {\n${bindings}${module.body}\nreturn { ${module.exports.join(', ')} };\n})();\n`;
  });
  return { script: `\n${parts.join('\n')}`, modules: order };
}

/**
 * A data: URL of an image file.
 * @param {string} file
 * @param {(file: string) => Buffer} readBytes
 */
function dataUrl(file, readBytes) {
  const type = IMAGE_TYPES.get(path.posix.extname(file).toLowerCase());
  if (!type) throw new Error(`${file} is not an image the page can carry inline`);
  return `data:${type};base64,${readBytes(file).toString('base64')}`;
}

/**
 * A path the page names, relative to the page, as a key of the page's files;
 * null for what is not a file of the page (a fragment, a data: URL).
 * @param {string} reference
 */
function pagePath(reference) {
  if (reference.startsWith('#') || reference.startsWith('data:')) return null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(reference) || reference.startsWith('//') || reference.startsWith('/')) {
    throw new Error(`the page refers to ${reference}, outside its own files`);
  }
  return path.posix.normalize(reference.replace(/[?#].*$/, ''));
}

/**
 * Builds the one-file page.
 * @param {object} source
 * @param {string[]} source.files  the page's files (the desktop's asset list)
 * @param {(file: string) => Buffer} source.readBytes  a page file's bytes by its path
 * @param {string} [source.page]  the page to build, "index.html" by default
 * @returns {{ html: string, script: string, style: string, modules: string[], images: string[] }}
 */
export function buildWebEdition({ files, readBytes, page = 'index.html' }) {
  const allowed = new Set(files);
  const read = (/** @type {string} */ file) => {
    if (!allowed.has(file)) throw new Error(`the page refers to ${file}, which is not one of its files`);
    return readBytes(file).toString('utf8');
  };
  let html = read(page);
  // The policy allows the style sheet by its hash; markup styles of their own
  // would be blocked.
  if (/<style\b/i.test(html)) throw new Error('the page holds a style element of its own; only its style sheet is allowed');
  if (/<[^>]*\sstyle\s*=/i.test(html)) throw new Error('the page holds a style attribute, which the policy would block');
  /** @type {string[]} */
  const styles = [];
  /** @type {string[]} */
  const scripts = [];
  /** @type {string[]} */
  const modules = [];
  /** @type {string[]} */
  const images = [];
  const image = (/** @type {string} */ reference) => {
    const file = pagePath(reference);
    if (file === null) return reference;
    images.push(file);
    if (!allowed.has(file)) throw new Error(`the page refers to ${file}, which is not one of its files`);
    return dataUrl(file, readBytes);
  };
  const attribute = (/** @type {string} */ tag, /** @type {string} */ name) => {
    const found = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, 'i').exec(tag);
    return found ? (found[1] ?? found[2]) : null;
  };

  // Style sheets: inline, with what they name inline too.
  html = html.replace(/<link\b[^>]*>/gi, (tag) => {
    const rel = (attribute(tag, 'rel') ?? '').toLowerCase().split(/\s+/);
    const href = attribute(tag, 'href');
    if (href === null) return tag;
    if (rel.includes('stylesheet')) {
      const file = pagePath(href);
      if (file === null) throw new Error(`the style sheet ${href} is not a file of the page`);
      const sheet = read(file);
      if (/@import\b/i.test(sheet)) throw new Error(`${file} imports another style sheet`);
      const css = sheet.replace(/url\(\s*(['"]?)([^'")]+)\1\s*\)/g, (_match, _quote, url) => `url("${image(url)}")`);
      if (/<\/style/i.test(css)) throw new Error(`${file} holds a closing style tag`);
      styles.push(css);
      return `<style>${css}</style>`;
    }
    if (rel.includes('icon')) return tag.replace(href, image(href));
    throw new Error(`the page links ${href} as ${rel.join(' ')}, which the one file cannot carry`);
  });

  // Scripts: the entry module and everything it imports, as one module.
  html = html.replace(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi, (tag, attributes, content) => {
    const src = attribute(` ${attributes}`, 'src');
    const type = attribute(` ${attributes}`, 'type');
    if (src === null || content.trim() !== '') throw new Error('the page holds an inline script; only module files can be inlined');
    if (type !== 'module') throw new Error(`the script ${src} is not a module`);
    const file = pagePath(src);
    if (file === null) throw new Error(`the script ${src} is not a file of the page`);
    const bundle = bundleModules(file, read, allowed);
    scripts.push(bundle.script);
    modules.push(...bundle.modules);
    return `<script type="module">${bundle.script}</script>`;
  });
  if (scripts.length !== 1) throw new Error(`the page has ${scripts.length} entry modules; the one file carries exactly one`);

  // Images in the markup.
  html = html.replace(/<(img|source|input)\b[^>]*>/gi, (tag) => {
    const src = attribute(tag, 'src');
    return src === null ? tag : tag.replace(src, image(src));
  });
  // Inline event handlers and javascript: URLs would need the policy to
  // allow them; the page has none and must keep it so.
  if (/\son[a-z]+\s*=/i.test(html.replace(/<(script|style)\b[\s\S]*?<\/\1>/gi, ''))) {
    throw new Error('the page holds an inline event handler, which the policy would block');
  }
  // Whatever still names another file would not load from the one file.
  const markup = html.replace(/<(script|style)\b[\s\S]*?<\/\1>/gi, '');
  for (const match of markup.matchAll(/\s(?:src|href|action|poster|data)\s*=\s*(?:"([^"]*)"|'([^']*)')/gi)) {
    const value = match[1] ?? match[2];
    if (!value.startsWith('data:') && !value.startsWith('#')) throw new Error(`the page still refers to ${value}`);
  }

  const style = styles.join('');
  const script = scripts[0];
  const policy = `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy({ script, style })}">`;
  const charset = /<meta\s+charset\s*=\s*["']?utf-8["']?\s*>/i;
  if (!charset.test(html)) throw new Error('the page names no UTF-8 character set');
  // The policy comes before anything it governs.
  html = html.replace(charset, (tag) => `${tag}\n${policy}`);
  return { html, script, style, modules, images };
}

/**
 * Builds the web edition from this repository's frontend/ and writes it.
 * @param {string} output
 */
export function writeWebEdition(output) {
  const files = pageFiles(readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'));
  const frontend = path.join(ROOT, 'frontend');
  const built = buildWebEdition({ files, readBytes: (file) => readFileSync(path.join(frontend, file)) });
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, built.html);
  return built;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const output = path.resolve(process.argv[2] ?? path.join(ROOT, 'build-web', 'quorvane.html'));
  try {
    const built = writeWebEdition(output);
    const size = Buffer.byteLength(built.html);
    process.stdout.write(`${path.relative(process.cwd(), output) || output}: ${size.toLocaleString('en-US')} bytes `
      + `(${built.modules.length} modules, ${built.images.length} images)\n`);
  } catch (error) {
    process.stderr.write(`scripts/web: ${error instanceof Error ? error.message : String(error)}\n`);
    process.exit(1);
  }
}

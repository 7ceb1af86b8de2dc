// What the browser tests and the benchmark share: the site served on
// loopback, Debian's chromium started headless through playwright-core, the
// keys pressed, and the page's state read back (as functions run in the
// page, for any browser's driver).
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

// What each of the site's files is served as.
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8',
};

// Whether a path asks for the site's `file` (zel.js), under the name the
// site gives it by its contents (zel.<hash>.js) or its own.
export function servesAs(path, file) {
  const dot = file.lastIndexOf('.');
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`/${escape(file.slice(0, dot))}(\\.[0-9a-f]{10})?${escape(file.slice(dot))}$`).test(path);
}

// Serves `site` at `/<prefix>` on 127.0.0.1, on a port the system picks;
// every request is kept in `requests`, and those of no file in `missing`.
// `options.gzip`: each file sent gzip-compressed (at the best level) to a
// browser that asks for it; `options.answer(path)`: a response of the
// test's own for a path ({status, type, body}), or nothing for the file;
// `options.extra`: files (name to text) in place of the site's or beside them.
export async function serve(site, prefix = '', options = {}) {
  site = resolve(site);
  const packed = new Map();
  const extra = options.extra || {};
  const requests = [], missing = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const own = options.answer?.(path);
    if (own) {
      res.writeHead(own.status, { 'Content-Type': own.type, 'Cache-Control': 'no-store' }).end(own.body);
      return;
    }
    let file = path.startsWith(prefix + '/') ? normalize(join(site, path.slice(prefix.length))) : null;
    if (file && file.startsWith(site) && existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    const given = file && extra[file.slice(site.length).replace(/^\//, '')];
    if (given !== undefined) {
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)], 'Cache-Control': 'no-store' });
      res.end(given);
      return;
    }
    if (!file || !file.startsWith(site) || !existsSync(file)) {
      missing.push(req.url);
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    let body = readFileSync(file);
    if (options.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!packed.has(file)) packed.set(file, gzipSync(body, { level: 9 }));
      body = packed.get(file);
      headers['Content-Encoding'] = 'gzip';
    }
    res.writeHead(200, headers);
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, url: `${origin}${prefix}/`, requests, missing, close: () => new Promise((r) => server.close(r)) };
}

// The chromium on the PATH: playwright never fetches a browser of its own.
function chromiumOnPath() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  return null;
}

// Starts headless chromium on a fresh profile; `null` when there is none.
// Playwright passes --no-sandbox itself (the sandbox cannot start as root).
// WebGL runs on SwiftShader, chromium's software renderer, asked for by
// name: its silent fallback to it is going away.
// `options` are more of the browser context's (a phone's screen, say).
// `args`: more of chromium's switches.
export async function launch(npm, options = {}, args = []) {
  const executablePath = chromiumOnPath();
  if (!executablePath) return null;
  const { chromium } = createRequire(join(resolve(npm), 'package.json'))('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'zel-chromium-'));
  // No service worker but where a test asks for it (the offline copy):
  // its copies of the site's files are asked for beside the page's own.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1,
    serviceWorkers: 'block', ...options,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', ...args],
  });
  const close = async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); };
  return { context, close };
}

// launch(npm), or the end of a script that has nothing to run without
// chromium: ctest's skipped status, 77.
export async function launchOrSkip(npm) {
  const browser = await launch(npm);
  if (browser) return browser;
  console.log('no chromium on the PATH: skipped');
  process.exit(77);
}

// How each key's bytes are pressed: on the keyboard (as playwright names
// the key), and on the page's keys where it has one. Anything else is text,
// typed.
export const kKeys = {
  '\x1b[D': ['ArrowLeft', 'Left'], '\x1b[C': ['ArrowRight', 'Right'], '\r': ['Enter', 'Enter'],
  '\x1b': ['Escape', 'Esc'], '\x7f': ['Backspace', 'Backspace'], '\x03': ['Control+c', 'Ctrl-Break'],
  '\x01': ['Control+a'], '\x04': ['Control+d'], '\x06': ['Control+f'], '\x13': ['Control+s'],
};

// In the page: whether the reader waits for a key with every frame in the
// terminal's buffer (web/glue.js).
export const isSettled = () => Boolean(window.Module?.zel?.settled());
// Resolves once it does.
export const settled = (page) => page.waitForFunction(isSettled, null, { polling: 'raf' });

// In the page: the reader's end as the page tells it, false while it runs,
// else the status it ended with.
export const endShown = () => !document.getElementById('ended').hidden &&
                              Number(document.getElementById('screen').dataset.status);

// In the page: what its grid shows (index.html's #first: the first title
// screen, then the reader's, web/glue.js): "stop <col> <row>", then 25 rows
// of 80 cells "<code point>,<fg>,<bg>", the colors PC colors as the cells'
// classes name them, -1 none (a blank's foreground). Each element is a run
// of --n cells (the first screen's runs; the reader's screens are a cell
// an element): a glyph class g<hex> is a block or shade the style draws,
// else its text is the glyph, or a blank.
export const screenText = () => {
  const first = document.getElementById('first');
  const number = (element, prefix) => {
    const name = [...element.classList].find((c) => c.startsWith(prefix) && /^\d|^[0-9a-f]+$/.test(c.slice(prefix.length)));
    return name ? parseInt(name.slice(prefix.length), prefix === 'g' ? 16 : 10) : null;
  };
  const cells = [];
  for (const run of first.querySelectorAll('i')) {
    const n = Number(run.style.getPropertyValue('--n') || 1);
    const glyph = number(run, 'g') ?? (run.textContent ? run.textContent.codePointAt(0) : 32);
    for (let i = 0; i < n; ++i) cells.push(`${glyph},${number(run, 'f') ?? -1},${number(run, 'b')}`);
  }
  const cursor = first.querySelector('b').style;
  const rows = [`stop ${cursor.getPropertyValue('--x')} ${cursor.getPropertyValue('--y')}`];
  for (let y = 0; y < 25; ++y) rows.push(cells.slice(y * 80, y * 80 + 80).join(' '));
  return rows.join('\n') + '\n';
};
export const readScreen = (page) => page.evaluate(screenText);

// A page that calls `fail` on any console error or uncaught exception, and
// on any request to another origin (which is refused).
export async function openPage(context, server, fail) {
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') fail(`console error: ${m.text()}`); });
  page.on('pageerror', (e) => fail(`uncaught in the page: ${e.message}`));
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (new URL(url).origin === server.origin) return route.continue();
    fail(`request to another origin: ${url}`);
    return route.abort();
  });
  return page;
}

// The same before the page's scripts have run.
export const readFirstScreen = readScreen;

// In the page: the rows of the grid as text, each cut after its last
// glyph (blocks and shades as blanks): what a copy of the whole grid gives.
export const gridRows = () => {
  const lines = [];
  const cells = [...document.querySelectorAll('#first i')];
  for (let y = 0; y < 25; ++y) {
    lines.push(cells.slice(y * 80, y * 80 + 80).map((c) => c.textContent || ' ').join('').trimEnd());
  }
  return lines;
};

// Tab from the grid (Shift+Tab with `back`) until the focus is in the grid
// again: the controls it went through, by their names, in order.
export async function tabRound(page, back = false) {
  await page.focus('#screen');
  const names = [];
  for (let i = 0; i < 30; ++i) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    const name = await page.evaluate(() => {
      const e = document.activeElement;
      return e.id === 'screen' ? null : e === document.body ? '(body)' : `${e.tagName.toLowerCase()} ${e.textContent.trim()}`;
    });
    if (name === null) return names;
    names.push(name);
  }
  return [...names, '(never back in the grid)'];
}

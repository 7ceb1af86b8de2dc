// What the browser tests and the benchmark share: the site served on
// loopback, Debian's chromium started headless through playwright-core, the
// keys pressed, and the page's state read back (as functions run in the
// page, for any browser's driver).
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize } from 'node:path';

// What each of the site's files is served as.
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
};

// Serves `site` at `/<prefix>` on 127.0.0.1, on a port the system picks;
// every request is kept in `requests`, and those of no file in `missing`.
// `extra` gives files (name to text) in place of the site's or beside them.
export async function serve(site, prefix = '', extra = {}) {
  const requests = [], missing = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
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
    res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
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
export async function launch(npm, options = {}) {
  const executablePath = chromiumOnPath();
  if (!executablePath) return null;
  const { chromium } = createRequire(join(npm, 'package.json'))('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'zel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1, ...options,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
  });
  const close = async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); };
  return { context, close };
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

// In the page: what its terminal shows: "stop <col> <row>", then 25 rows of
// 80 cells "<code point>,<fg>,<bg>", colors as the terminal's palette
// numbers, -1 its default, -2 any other (as web_oracle reads them).
export const screenText = () => {
  const term = Module.zel.term();
  const buffer = term.buffer.active;
  const color = (cell, fg) => {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return -1;
    if (!(fg ? cell.isFgPalette() : cell.isBgPalette())) return -2;
    return fg ? cell.getFgColor() : cell.getBgColor();
  };
  const rows = [`stop ${buffer.cursorX + 1} ${buffer.cursorY + 1}`];
  for (let y = 0; y < term.rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    const cells = [];
    for (let x = 0; x < term.cols; ++x) {
      const cell = line.getCell(x);
      const chars = cell.getChars();
      cells.push(`${chars ? chars.codePointAt(0) : 32},${color(cell, true)},${color(cell, false)}`);
    }
    rows.push(cells.join(' '));
  }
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

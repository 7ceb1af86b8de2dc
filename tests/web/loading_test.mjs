// The web page before and beside the reader, in Debian's headless chromium:
//
//   node loading_test.mjs SITE NPM ORACLE WORKDIR
//
// - before its scripts have run: the first title screen, cell for cell the
//   virtual console's (web_oracle first), hidden from screen readers and
//   with no block glyph as text, and a line that says the reader loads;
// - keys pressed then are answered once the reader runs, in order;
// - a file that fails (a 404, a wasm served as a web page, a browser
//   without WebAssembly) is named on the page with what to do;
// - without WebGL2 the reader runs on the DOM renderer, with no error;
// - keys pressed with the focus outside the terminal (after Shift+Tab) go
//   to the reader;
// - the whole grid, pixel for pixel, at device pixel ratios 1, 2 and 3 of
//   the browser's emulation (a phone's with touch), every control at least
//   44 px tall on a touch screen, the grid no smaller than the window
//   allowed before, and upright a line that says sideways is larger.
//
// Exits 0 when all holds, 1 with what failed, 77 (skipped) without chromium.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PpmOf, gridBox } from './screenshot.mjs';
import { launch, readFirstScreen, readScreen, serve, servesAs, settled } from './browser.mjs';

const [site, npm, oracle, workdir] = process.argv.slice(2);
const failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };
const oracleSays = (mode, file) => {
  try {
    console.log(execFileSync(oracle, [mode, file], { encoding: 'utf8' }).trim());
  } catch (e) {
    fail(`web_oracle ${mode} ${file}:\n${e.stdout}`);
  }
};

// A page whose errors fail the test, unless `quiet` (a page meant to fail).
async function open(context, url, quiet = false) {
  const page = await context.newPage();
  if (!quiet) {
    page.on('console', (m) => { if (m.type() === 'error') fail(`${url}: console error: ${m.text()}`); });
    page.on('pageerror', (e) => fail(`${url}: uncaught in the page: ${e.message}`));
  }
  return page;
}

// Holds back the scripts until `release()`, as a slow link does.
async function holdScripts(page) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/*.js', async (route) => { await held; await route.continue(); });
  return () => release();
}

async function firstScreen(context, server) {
  const page = await open(context, 'the first screen');
  const release = await holdScripts(page);
  await page.goto(server.url, { waitUntil: 'commit' });
  await page.waitForSelector('#help');
  writeFileSync(join(workdir, 'first.txt'), await readFirstScreen(page));
  oracleSays('first', join(workdir, 'first.txt'));
  const [hidden, text, loading] = await page.evaluate(() => [
    document.getElementById('first').getAttribute('aria-hidden'), document.getElementById('first').textContent,
    document.getElementById('loading').textContent]);
  if (hidden !== 'true') fail('the first screen is not hidden from screen readers');
  if (/[\u2580-\u259f]/.test(text)) fail('the first screen holds block glyphs as text');
  if (!/Loading/.test(loading)) fail(`while the scripts load the page says "${loading}"`);

  // Keys pressed now are answered once the reader runs, in order.
  for (const key of ['ArrowRight', 'ArrowRight', 'Enter']) await page.keyboard.press(key);
  release();
  await settled(page);
  let typed = await readScreen(page);
  const later = await open(context, 'the same keys later');
  await later.goto(server.url);
  await settled(later);
  for (const key of ['ArrowRight', 'ArrowRight', 'Enter']) await later.keyboard.press(key);
  await settled(later);
  // Blanks as the comparison takes them: their foreground is nothing to see.
  const seen = async (p) => (await readScreen(p)).replace(/\b32,-?\d+,/g, '32,_,');
  const want = await seen(later);
  typed = typed.replace(/\b32,-?\d+,/g, '32,_,');
  if (typed !== want) {
    const rows = typed.split('\n'), wanted = want.split('\n');
    const row = rows.findIndex((r, i) => r !== wanted[i]);
    fail(`keys pressed before the reader ran were not answered as they are later: row ${row}\n${rows[row]}\n${wanted[row]}`);
  }
  if (await page.locator('#first').count() || await page.locator('#loading').isVisible()) {
    fail('the reader runs and the first screen or the loading line is still there');
  }

  // With the focus on the page's body, keys still go to the reader.
  await later.keyboard.press('Escape');
  await later.goto(server.url);
  await settled(later);
  await later.keyboard.press('Shift+Tab');
  const focused = await later.evaluate(() => document.activeElement.tagName);
  await later.keyboard.press('ArrowRight');
  await settled(later);
  const moved = await readScreen(later);
  await later.keyboard.press('ArrowLeft');
  await later.keyboard.press('ArrowRight');
  await settled(later);
  if (moved !== await readScreen(later)) fail(`with the focus on ${focused}, Right did not move the highlight`);
  // With the focus on an on-screen key, Enter is the key's, and Left the reader's.
  await later.focus('#keys button');
  const button = await later.evaluate(() => document.activeElement.textContent);
  await later.keyboard.press('ArrowLeft');
  await settled(later);
  await later.keyboard.press('ArrowRight');
  await settled(later);
  if (moved !== await readScreen(later)) fail(`with the focus on the "${button}" key, Left and Right did not reach the reader`);
  await page.close();
  await later.close();
  return moved;
}

// Each failure is named on the page, with what to do.
async function failures_named(context, site) {
  const cases = [
    { name: 'zel.js missing', answer: (p) => servesAs(p, 'zel.js') && { status: 404, type: 'text/plain', body: '' },
      says: /zel(\.[0-9a-f]{10})?\.js.*404 Not Found.*every file/ },
    { name: 'xterm.js missing', answer: (p) => servesAs(p, 'xterm.js') && { status: 404, type: 'text/plain', body: '' },
      says: /xterm(\.[0-9a-f]{10})?\.js.*404 Not Found.*every file/ },
    { name: 'zel.wasm missing', answer: (p) => servesAs(p, 'zel.wasm') && { status: 404, type: 'text/plain', body: '' },
      says: /zel(\.[0-9a-f]{10})?\.wasm.*404 Not Found.*every file/ },
    { name: 'zel.wasm served as a web page', says: /zel(\.[0-9a-f]{10})?\.wasm.*text\/html.*application\/wasm/,
      answer: (p) => servesAs(p, 'zel.wasm') && { status: 200, type: 'text/html', body: '<!DOCTYPE html><p>Not here' } },
    { name: 'no WebAssembly', init: () => { delete globalThis.WebAssembly; }, says: /no WebAssembly.*another browser/ },
  ];
  for (const c of cases) {
    const server = await serve(site, '/zel', { answer: c.answer || (() => null) });
    const page = await open(context, c.name, true);
    if (c.init) await page.addInitScript(c.init);
    await page.goto(server.url);
    const said = await page.waitForFunction(() => document.querySelector('#loading.failed')?.textContent, null,
                                            { timeout: 15000 }).then((h) => h.jsonValue(), () => '(nothing)');
    if (!c.says.test(said)) fail(`${c.name}: the page says "${said}"`);
    else console.log(`${c.name}: "${said}"`);
    await page.close();
    await server.close();
  }
}

// The grid whole and exact at the emulation's device pixel ratios, and the
// controls of a touch screen.
async function screens(server) {
  const cases = [
    { name: 'desktop at 2', options: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 } },
    { name: 'phone at 1', phone: true, options: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 } },
    { name: 'phone at 3', phone: true, options: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 } },
    { name: 'phone upright at 3', phone: true, upright: true,
      options: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 } },
  ];
  for (const c of cases) {
    const options = { ...c.options, ...(c.phone ? { isMobile: true, hasTouch: true } : {}) };
    const browser = await launch(npm, options);
    const page = await open(browser.context, c.name);
    await page.goto(server.url);
    await settled(page);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await gridBox(page), scale = options.deviceScaleFactor;
    const file = join(workdir, `${c.name.replaceAll(' ', '-')}.ppm`);
    // The renderer's canvas, in the device pixels it draws: all of the grid
    // at the ratio's scale, and where its cells are whole pixels and it
    // is as large in the page (not at 3 here: the emulator rounds the
    // canvas's size in the page to whole pixels), the title screen's exact
    // pixels.
    const canvas = await page.evaluate(() => {
      const c = document.querySelector('#screen canvas'), r = c.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, pixels: [c.width, c.height] };
    });
    console.log(`${c.name}: the grid ${JSON.stringify(box)}, its canvas ${canvas.pixels.join('x')} pixels`);
    if (Math.abs(canvas.pixels[0] - canvas.width * scale) > scale || Math.abs(canvas.pixels[1] - canvas.height * scale) > scale) {
      fail(`${c.name}: the canvas draws ${canvas.pixels.join('x')} pixels for a grid of ${canvas.width}x${canvas.height}`);
    }
    const viewport = options.viewport;
    if (box.x < 0 || box.y < 0 || box.x + box.width > viewport.width || box.y + box.height > viewport.height) {
      fail(`${c.name}: the grid (${JSON.stringify(box)}) is not whole in the window`);
    }
    if (canvas.pixels[0] === canvas.width * scale && canvas.pixels[1] === canvas.height * scale && !c.upright) {
      const file = join(workdir, `${c.name.replaceAll(' ', '-')}.ppm`);
      const device = { x: Math.round(canvas.x * scale), y: Math.round(canvas.y * scale), width: canvas.pixels[0],
                       height: canvas.pixels[1] };
      writeFileSync(file, PpmOf(await page.screenshot(), device));
      oracleSays('pixels', file);
    }
    if (c.phone) {
      const heights = await page.$$eval('button', (all) => all.map((b) => [b.textContent, b.getBoundingClientRect().height]));
      for (const [label, height] of heights) if (height < 44) fail(`${c.name}: "${label}" is ${height} px tall`);
      await page.keyboard.press('Escape');
      await settled(page);
      const again = await page.locator('#again').boundingBox();
      if (again.height < 44) fail(`${c.name}: "Start again" is ${again.height} px tall`);
      // The grid was 480x300 in this window before the keys were made taller.
      if (!c.upright && (box.width < 480 || box.height < 300)) fail(`${c.name}: the grid is smaller than before`);
      if (Boolean(c.upright) !== await page.locator('#turn').isVisible()) fail(`${c.name}: the line about turning the phone`);
    }
    await browser.close();
  }
}

// Without WebGL2 (no GPU, no software GL): the DOM renderer, no error.
async function withoutWebgl(server, moved) {
  const browser = await launch(npm, {}, ['--disable-software-rasterizer', '--disable-gpu-compositing']);
  const page = await open(browser.context, 'without WebGL2');
  await page.goto(server.url);
  await settled(page);
  const [webgl2, canvases] = await page.evaluate(() => [Boolean(document.createElement('canvas').getContext('webgl2')),
                                                         document.querySelectorAll('#screen canvas').length]);
  if (webgl2) console.log('this chromium has WebGL2 even so: the fallback is not tested');
  else if (canvases) fail('without WebGL2 the terminal still draws on a canvas');
  await page.keyboard.press('ArrowRight');
  await settled(page);
  // A blank's foreground shows nothing: blanks are held by their background
  // alone, as every comparison with the virtual console holds them.
  const blanksByBackground = (screen) => screen.replace(/\b(0|32),-?\d+,/g, '32,_,');
  if (blanksByBackground(await readScreen(page)) !== blanksByBackground(moved)) {
    fail('without WebGL2, Right at the first title screen shows another screen');
  }
  await browser.close();
}

// The page's inline script runs only with its hash in the policy.
function scriptAllowed() {
  const page = readFileSync(join(site, 'index.html'), 'utf8');
  const script = page.match(/<script>([\s\S]*?)<\/script>/)[1];
  const hash = `'sha256-${createHash('sha256').update(script).digest('base64')}'`;
  if (!page.match(/script-src[^;"]*/)[0].includes(hash)) {
    fail(`index.html's Content-Security-Policy lacks its inline script's hash: script-src ... ${hash}`);
  }
}

async function run() {
  scriptAllowed();
  const browser = await launch(npm);
  if (!browser) {
    console.log('no chromium on the PATH: skipped');
    return 77;
  }
  mkdirSync(workdir, { recursive: true });
  const server = await serve(site, '/zel');
  try {
    const moved = await firstScreen(browser.context, server);
    await failures_named(browser.context, site);
    await screens(server);
    await withoutWebgl(server, moved);
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(failures.length ? `${failures.length} checks failed` : 'the page holds');
  return failures.length ? 1 : 0;
}

run().then((code) => process.exit(code), (e) => { console.log(e); process.exit(1); });

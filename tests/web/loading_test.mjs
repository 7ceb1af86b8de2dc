// The web page before and beside the reader, in Debian's headless chromium:
//
//   node loading_test.mjs SITE NPM ORACLE WORKDIR
//
// - before its scripts have run: the first title screen, cell for cell the
//   virtual console's (web_oracle first), hidden from screen readers and
//   with no block glyph as text, and a line that says the reader loads;
// - keys pressed then are answered once the reader runs, in order;
// - the reader takes over the same grid: not a pixel of it moves or
//   changes shade, and the page draws on no canvas;
// - a file that fails (a 404, a wasm served as a web page, a browser
//   without WebAssembly) is named on the page with what to do, as an alert;
// - keys pressed with nothing focused go to the reader, those pressed on
//   an on-screen key do not;
// - the whole grid, pixel for pixel, at device pixel ratios 1, 2 and 3 of
//   the browser's emulation (a phone's with touch), every control at least
//   44 px tall on a touch screen, the grid no smaller than the window
//   allowed before, upright across the phone's width, with a line that
//   says sideways is larger, and the help line the touch screen's.
//
// Each part a test of node:test. Exits 0 when all hold, 1 with what failed,
// 77 (skipped) without chromium.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PpmOf, gridBox } from './screenshot.mjs';
import { launch, launchOrSkip, readFirstScreen, readScreen, serve, servesAs, settled } from './browser.mjs';

const [site, npm, oracle, workdir] = process.argv.slice(2);
// What a part found wrong; each test starts it anew and holds it empty.
let failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };
const part = (name, check) => test(name, async () => {
  failures = [];
  await check();
  assert.deepEqual(failures, []);
});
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
  if (await page.locator('#loading').isVisible()) fail('the reader runs and the loading line is still there');

  // With nothing focused, keys still go to the reader.
  await later.keyboard.press('Escape');
  await later.goto(server.url);
  await settled(later);
  await later.evaluate(() => document.activeElement.blur());
  const focused = await later.evaluate(() => document.activeElement.tagName);
  await later.keyboard.press('ArrowRight');
  await settled(later);
  const moved = await readScreen(later);
  await later.keyboard.press('ArrowLeft');
  await later.keyboard.press('ArrowRight');
  await settled(later);
  if (moved !== await readScreen(later)) fail(`with the focus on ${focused}, Right did not move the highlight`);
  // With the focus on an on-screen key, the keys are not the reader's.
  await later.focus('#keys button');
  const button = await later.evaluate(() => document.activeElement.textContent);
  await later.keyboard.press('ArrowLeft');
  await settled(later);
  if (moved !== await readScreen(later)) fail(`with the focus on the "${button}" key, Left reached the reader`);
  await page.close();
  await later.close();
  return moved;
}

// Each failure is named on the page, with what to do.
async function failures_named(context, site) {
  const cases = [
    { name: 'zel.js missing', answer: (p) => servesAs(p, 'zel.js') && { status: 404, type: 'text/plain', body: '' },
      says: /zel(\.[0-9a-f]{10})?\.js.*404 Not Found.*every file/ },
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
    if (await page.getAttribute('#loading', 'role') !== 'alert') fail(`${c.name}: the failure is no alert`);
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
    console.log(`${c.name}: the grid ${JSON.stringify(box)}`);
    const viewport = options.viewport;
    if (box.x < 0 || box.y < 0 || box.x + box.width > viewport.width || box.y + box.height > viewport.height) {
      fail(`${c.name}: the grid (${JSON.stringify(box)}) is not whole in the window`);
    }
    // The cells are whole device pixels; where they are whole pixels of the
    // page too, the screenshot, at the ratio's scale, is the title screen's
    // exact pixels (at a cell's half pixel the browser blends its edges).
    const device = await page.evaluate((k) => {
      const r = document.getElementById('first').getBoundingClientRect();
      return { x: Math.round(r.x * k), y: Math.round(r.y * k), width: Math.round(r.width * k), height: Math.round(r.height * k),
               whole: Number.isInteger(r.width / 80) && Number.isInteger(r.height / 25) && Number.isInteger(r.x) };
    }, scale);
    if (device.width % 80 || device.height % 25) {
      fail(`${c.name}: the grid is ${device.width}x${device.height} device pixels, no whole cells`);
    } else if (device.whole) {
      const file = join(workdir, `${c.name.replaceAll(' ', '-')}.ppm`);
      writeFileSync(file, PpmOf(await page.screenshot(), device));
      oracleSays('pixels', file);
    }
    if (c.upright && box.width < viewport.width - 24) fail(`${c.name}: the grid is ${box.width} px wide, not across the phone`);
    const help = await page.locator('#help').innerText();
    if (Boolean(c.phone) !== /Ctrl-Break, apart/.test(help) || /Ctrl-C/.test(help) === Boolean(c.phone)) {
      fail(`${c.name}: the help line says "${help}"`);
    }
    if (c.phone && !c.upright && scale === 1) {
      // The phone's keyboard: a tap on the grid opens it (the field out of
      // sight has the focus), and what it types at a page break is the line.
      await page.locator('#first').tap();
      if (await page.evaluate(() => document.activeElement.id) !== 'typing') fail(`${c.name}: a tap on the grid opens no keyboard`);
      for (const label of ['Enter', 'Enter']) {
        await page.getByRole('button', { name: label, exact: true }).tap();
        await settled(page);
      }
      await page.keyboard.insertText('hi');
      await settled(page);
      const said = await page.evaluate(() => document.getElementById('words').textContent);
      if (said !== 'Typed: hi') fail(`${c.name}: typed on the phone's keyboard at a page break, the page says ${JSON.stringify(said)}`);
      await page.getByRole('button', { name: 'Esc', exact: true }).tap();
      await settled(page);
      await page.goto(server.url);
      await settled(page);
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

// The reader takes over the first screen's grid: the grid's pixels while
// the scripts are held back and once the reader has drawn its title screen
// are the same, its place and size too; no canvas, no WebGL.
async function oneGrid(context, server) {
  const page = await open(context, 'one grid');
  const release = await holdScripts(page);
  await page.goto(server.url, { waitUntil: 'commit' });
  await page.waitForSelector('#help');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await gridBox(page);
  // (The DevTools protocol's own: playwright's waits for the held scripts.)
  const cdp = await context.newCDPSession(page);
  const shot = async () => Buffer.from((await cdp.send('Page.captureScreenshot', { clip: { ...box, scale: 1 } })).data, 'base64');
  const first = await shot();
  release();
  await settled(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  if (JSON.stringify(await gridBox(page)) !== JSON.stringify(box)) fail(`the grid moved: ${JSON.stringify(box)}, then ${JSON.stringify(await gridBox(page))}`);
  if (!first.equals(await shot())) fail('the grid\'s pixels changed when the reader took over');
  const cells = await page.evaluate(() => [document.querySelectorAll('#first i').length, document.querySelectorAll('canvas').length]);
  if (cells[0] !== 2000 || cells[1]) fail(`the reader's grid has ${cells[0]} cells and ${cells[1]} canvases`);
  await page.close();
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

const browser = await launchOrSkip(npm);
mkdirSync(workdir, { recursive: true });
const server = await serve(site, '/zel');
after(async () => {
  await browser.close();
  await server.close();
});

part('the inline script\'s hash in the policy', () => scriptAllowed());
part('the first screen, and keys pressed before the reader ran', () => firstScreen(browser.context, server));
part('one grid from the first screen to the reader\'s', () => oneGrid(browser.context, server));
part('each failure named on the page', () => failures_named(browser.context, site));
part('the grid at device pixel ratios 1, 2 and 3, and on phones', () => screens(server));

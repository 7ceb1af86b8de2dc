// The web edition in a real browser: Debian's chromium, headless, on the site
// served on loopback below a path (/zel/) and at the root.
//
//   node page_test.mjs SITE NPM ORACLE WORKDIR
//
// Every stop of web_oracle's sequences is typed as real keyboard events or
// tapped on the page's keys; the screen the page's terminal holds there
// (every cell's glyph and colors, the cursor) goes to WORKDIR/seen.txt, and
// web_oracle holds each against the virtual console at the same point. When
// a sequence has ended the reader, the page must say so and start it again
// on Enter or its button. A screenshot of the first title screen goes to
// WORKDIR/title.ppm for web_oracle's pixel check. Besides: no console error,
// no request to another origin, no file fetched twice (nothing after the
// first load), every file of the site loaded and nothing asked for that it
// lacks, no cookie or storage, the grid whole in a phone's landscape window;
// Tab and Shift+Tab through every control and out of the grid in every
// state, the browser's own keys left to it, the grid zoomed to 200% and
// 400% larger with every bar reachable.
//
// Each check is a test of node:test, in turn on the one page. Exits 0 when
// all hold, 1 with what failed, 77 (skipped) without chromium.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { endShown, kKeys, launchOrSkip, openPage, readScreen, serve, settled, tabRound } from './browser.mjs';
import { PpmOf, gridBox } from './screenshot.mjs';

const [site, npm, oracle, workdir] = process.argv.slice(2);
// What the pages report as they run: a console error, a request to another origin.
const reported = [];
const report = (what) => { reported.push(what); console.log(`FAILED: ${what}`); };

async function press(page, bytes, tapped) {
  const [key, label] = kKeys[bytes] || [];
  if (tapped && label) {
    await page.getByRole('button', { name: label, exact: true }).click();
  } else if (key) {
    await page.keyboard.press(key);
  } else {
    await page.keyboard.type(bytes);
  }
  // A lone Esc counts once its wait has run out: the next key must come after.
  if (bytes === '\x1b') await settled(page);
}

const stops = JSON.parse(execFileSync(oracle, ['stops'], { encoding: 'utf8' }));
const browser = await launchOrSkip(npm);
mkdirSync(workdir, { recursive: true });
const server = await serve(site, '/zel');
let page;
let seen = '';

before(async () => {
  page = await openPage(browser.context, server, report);
  await page.goto(server.url);
  await settled(page);  // no click: the keys must work at once
});
after(async () => {
  await browser.close();
  await server.close();
});

test('the first title screen: its screenshot taken, the grid whole in the window', async () => {
  const box = await gridBox(page);
  console.log(`the grid: ${JSON.stringify(box)}`);
  writeFileSync(join(workdir, 'title.ppm'), PpmOf(await page.screenshot(), box));
  const viewport = page.viewportSize();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
            `the grid (${JSON.stringify(box)}) is not whole in the window`);
});

test('every stop typed or tapped, and the page says when the reader has ended', async () => {
  const problems = [];
  for (const sequence of stops) {
    for (const stop of sequence.stops) {
      for (const bytes of stop.keys) await press(page, bytes, sequence.tapped);
      await settled(page);
      seen += await readScreen(page);
      const status = await page.evaluate(endShown);
      const where = `${sequence.name}, ${stop.name}`;
      if (stop.ended === null && status !== false) problems.push(`${where}: the page says the reader has ended`);
      if (stop.ended !== null && status !== stop.ended) {
        problems.push(`${where}: the page says ${status === false ? 'nothing' : `it ended with ${status}`}, not that the reader ended with ${stop.ended}`);
      }
    }
    // Started again, for the next sequence: on the button after taps, else Enter.
    if (sequence.tapped) await page.getByRole('button', { name: 'Start again' }).click();
    else await page.keyboard.press('Enter');
  }
  await settled(page);
  writeFileSync(join(workdir, 'seen.txt'), seen);
  assert.deepEqual(problems, []);
});

// The site's files, each once (the page itself as its folder), and no other.
test('every file of the site fetched once, and nothing it lacks asked for', () => {
  const fetched = server.requests.filter((url, i) => server.requests.indexOf(url) !== i);
  assert.deepEqual(fetched, [], `fetched more than once: ${fetched.join(' ')}`);
  assert.deepEqual(server.missing, [], `asked for what the site does not have: ${server.missing.join(' ')}`);
  // (sw.js, the offline copy's worker, is the served test's: here workers are off.)
  const unfetched = readdirSync(site).filter((f) => !['index.html', 'issue', 'sw.js'].includes(f) && !/\.(gz|br)$/.test(f) &&
                                               !server.requests.includes(`/zel/${f}`));
  assert.deepEqual(unfetched, [], `the page did not load ${unfetched.join(' ')}`);
});

test('the page keeps nothing', async () => {
  const kept = await page.evaluate(async () => [document.cookie, localStorage.length, sessionStorage.length,
                                                (await indexedDB.databases()).length]);
  assert.ok(JSON.stringify(kept) === '["",0,0,0]' && !(await browser.context.cookies()).length,
            `the page keeps something: cookie, storage, session storage, databases ${JSON.stringify(kept)}`);
});

// The issue as files, linked under the grid: each link there, and each
// file that the export's own page lists.
test('the issue as files: its links, and each file its page lists', async () => {
  const links = await page.locator('#files a').evaluateAll((as) => as.map((a) => a.href));
  const listing = links.find((link) => link.endsWith('/issue/'));
  const problems = [];
  if (links.length !== 2 || !listing) problems.push(`the page links the issue as files so: ${links.join(' ')}`);
  const listed = listing ? [...(await (await page.request.get(listing)).text()).matchAll(/href="([^"]+)"/g)]
    .map((m) => new URL(m[1], listing).href) : [];
  for (const url of [...links, ...listed]) {
    const got = await page.request.get(url);
    if (!got.ok()) problems.push(`the link ${url} gives ${got.status()}`);
  }
  assert.deepEqual(problems, []);
});

test('served from the root of a site: the same first title screen', async () => {
  const root = await serve(site, '');
  try {
    const rootPage = await openPage(browser.context, root, report);
    await rootPage.goto(root.url);
    await settled(rootPage);
    assert.ok(await readScreen(rootPage) === seen.slice(0, seen.indexOf('\nstop ') + 1),
              'served from the root, the first screen differs');
  } finally {
    await root.close();
  }
});

// From the title screen to an article's first page, a page break: Enter
// until the page's words say so (the first may only show the highlight).
async function toPageBreak() {
  for (let i = 0; i < 3; ++i) {
    if (await page.evaluate(() => /^[^\n]*, page 1 of/.test(document.getElementById('words').textContent))) return;
    await page.keyboard.press('Enter');
    await settled(page);
  }
  assert.fail(`Enter did not open News: the words say ${JSON.stringify(await page.evaluate(() => [document.activeElement.id, document.getElementById('words').textContent.slice(0, 80)]))}`);
}

// The controls Tab goes through from the grid, in order (Shift+Tab: the
// other way), back to the grid: in the menu, at a page break and once the
// reader has ended (its button first). The grid shows when it has the focus.
test('Tab and Shift+Tab reach every control and leave the grid, in every state', async () => {
  const controls = ['button Left', 'button Right', 'button Enter', 'button Esc', 'button Backspace', 'button Ctrl-Break',
                    'a The issue as text', 'a as ANSI files'];
  const round = async (back) => (await tabRound(page, back)).filter((name) => name !== '(body)');
  const outline = () => page.evaluate(() => getComputedStyle(document.getElementById('first')).outlineStyle);
  const states = [
    ['the menu', [], controls],
    ['a page break', [toPageBreak], controls],
    ['the end', ['Control+c'], ['button Start again', ...controls]],
  ];
  for (const [state, keys, want] of states) {
    for (const key of keys) {
      if (typeof key === 'function') await key(); else await page.keyboard.press(key);
      await settled(page);
    }
    assert.deepEqual(await round(false), want, `Tab at ${state}`);
    assert.deepEqual(await round(true), [...want].reverse(), `Shift+Tab at ${state}`);
    assert.equal(await outline(), 'solid', `at ${state} the grid does not show that it has the focus`);
    await page.keyboard.press('Tab');
    assert.equal(await outline(), 'none', `at ${state} the grid shows the focus that has left it`);
    await page.focus('#screen');
  }
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await settled(page);
  assert.equal(await page.evaluate(endShown), false);
});

// Keys the reader has no use for where it is are the browser's: not
// taken (the event's default left to the browser), the screen as it was.
// Ctrl+F and Ctrl+A are the line's at a page break, the browser's at the menu.
test('the browser\'s own keys stay the browser\'s', async () => {
  await page.evaluate(() => addEventListener('keydown', (e) => { window.taken = e.defaultPrevented; }));
  const kBrowsers = ['F5', 'Control+r', 'Control+l', 'Alt+d', 'F6', 'Alt+ArrowLeft', 'F11', 'F12', 'Control+f',
                     'Control+p', 'Control+a', 'Control+v', 'Control+Shift+i', 'Meta+r', 'PageDown', 'Home'];
  const before = await readScreen(page);
  const taken = [];
  for (const key of kBrowsers) {
    await page.focus('#screen');
    await page.keyboard.press(key);
    await settled(page);
    if (await page.evaluate(() => window.taken)) taken.push(key);
  }
  assert.deepEqual(taken, [], 'keys taken from the browser at the menu');
  assert.equal(await readScreen(page), before, 'a browser\'s key changed the screen');
  await page.focus('#screen');
  for (const key of ['ArrowRight', 'ArrowLeft']) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.taken), true, `${key} at the menu is not the reader's`);
    await settled(page);
  }
  await toPageBreak();
  for (const key of ['Control+f', 'Control+a', 'Control+s', 'Control+d']) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.taken), true, `${key} at a page break is not the line's`);
    await settled(page);
  }
  for (const key of ['Control+c', 'Enter']) {  // broken off, and started again
    await page.keyboard.press(key);
    await settled(page);
  }
});

// Browser zoom, as the emulation makes it (the window's pixels as many, the
// page's fewer): the grid keeps its size in the page's pixels, so it is
// larger on the screen, and the page scrolls to every part of it.
test('zoomed to 200% and 400%: the grid larger, every bar shown', async () => {
  const cdp = await browser.context.newCDPSession(page);
  const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await frames();
  const plain = await gridBox(page);
  try {
    for (const zoom of [2, 4]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280 / zoom, height: 800 / zoom,
                                                             deviceScaleFactor: zoom, mobile: false });
      await frames();
      const box = await gridBox(page);
      assert.ok(Math.abs(box.width - plain.width) <= 2 && Math.abs(box.height - plain.height) <= 2,
                `at ${zoom * 100}% the grid is ${box.width}x${box.height}, not ${plain.width}x${plain.height} of the page's pixels`);
      // The menu bar (row 2) and the title bar (row 24), each scrolled into
      // view, there and not under anything; column 80 too.
      for (const cell of [81, 159, 1841, 1919]) {
        const hit = await page.evaluate((i) => {
          const element = document.querySelectorAll('#first i')[i];
          element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          const r = element.getBoundingClientRect();
          return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === element;
        }, cell);
        assert.ok(hit, `at ${zoom * 100}% cell ${cell % 80 + 1} of row ${Math.floor(cell / 80) + 1} cannot be shown`);
      }
    }
  } finally {
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
    await frames();
  }
  const back = await gridBox(page);
  assert.deepEqual(back, plain, 'back at 100% the grid is not as it was');
});

// Printed: the grid alone, whole, within an A4 page's width, in its colours.
test('printed: the current screen whole on the page', async () => {
  await page.emulateMedia({ media: 'print' });
  try {
    const printed = await page.evaluate(() => {
      const box = document.getElementById('first').getBoundingClientRect();
      const shown = [...document.querySelectorAll('main > *')].filter((e) => e.getBoundingClientRect().height > 1)
        .map((e) => e.id);
      return { width: box.width, height: box.height, shown, colors: getComputedStyle(document.getElementById('first')).printColorAdjust };
    });
    assert.deepEqual(printed.shown, ['screen'], 'printed, more than the screen shows');
    // A4 less 1 cm margins: 718 by 1047 CSS pixels.
    assert.ok(printed.width <= 718 && printed.height <= 1047 && printed.width > 400, `printed, the grid is ${printed.width}x${printed.height}`);
    assert.equal(printed.colors, 'exact');
  } finally {
    await page.emulateMedia({ media: 'screen' });
  }
});

test('a phone in landscape: the whole grid and the page\'s keys in the window', async () => {
  await page.setViewportSize({ width: 844, height: 390 });
  await page.evaluate(() => new Promise(requestAnimationFrame));
  const small = await gridBox(page);
  const keys = await page.locator('#keys').boundingBox();
  assert.ok(!(small.x < 0 || small.x + small.width > 844 || small.y < 0 || keys.y + keys.height > 390),
            `in an 844x390 window the grid (${JSON.stringify(small)}) or the keys (${JSON.stringify(keys)}) are cut off`);
});

test('no console error, no request to another origin', () => {
  assert.deepEqual(reported, []);
});

for (const [check, file] of [['compare', 'seen.txt'], ['pixels', 'title.ppm']]) {
  test(`web_oracle ${check}`, () => {
    try {
      console.log(execFileSync(oracle, [check, join(workdir, file)], { encoding: 'utf8' }));
    } catch (e) {
      assert.fail(`web_oracle ${check}:\n${e.stdout}`);
    }
  });
}

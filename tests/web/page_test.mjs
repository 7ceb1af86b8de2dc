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
// lacks, no cookie or storage, the grid whole in a phone's landscape window.
//
// Each check is a test of node:test, in turn on the one page. Exits 0 when
// all hold, 1 with what failed, 77 (skipped) without chromium.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { endShown, kKeys, launch, openPage, readScreen, serve, settled } from './browser.mjs';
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
const browser = await launch(npm);
if (!browser) {
  console.log('no chromium on the PATH: skipped');
  process.exit(77);
}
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
  const unfetched = readdirSync(site).filter((f) => f !== 'index.html' && f !== 'issue' && !/\.(gz|br)$/.test(f) &&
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

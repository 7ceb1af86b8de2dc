// How soon the web edition's title screen is there, against a static page
// that shows the same screen as a picture (docs/pictures/title.svg), loaded
// in the same run and the same way: headless chromium, every file served
// gzip-compressed from loopback, nothing cached, median of 7 loads in each
// condition (figures, not a test; docs/web.md has a run's):
//
//   node bench/first_screen.mjs SITE NPM [--smoke]
//
// - zel: from the navigation's start to the first frame that shows the
//   complete title screen; "keys act" to the frame in which the reader
//   itself has drawn it into the grid and waits for a key;
// - the static page: to the first frame after its picture has loaded;
// - the first key: Right pressed as soon as the title screen shows, at 4x
//   CPU, to the frame that shows the highlight it moved, and whether the
//   keys pressed before the reader was ready were answered, in order.
// --smoke: one load in one condition, so that it keeps working.
import { mkdtempSync, copyFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchOrSkip, serve } from '../tests/web/browser.mjs';

const [site, npm] = process.argv.slice(2);
const smoke = process.argv.includes('--smoke');
const loads = smoke ? 1 : 7;
const here = dirname(fileURLToPath(import.meta.url));

// Chromium's own "Fast 3G" (DevTools' preset): 562.5 ms latency, 1.44
// Mbit/s down, 675 kbit/s up.
const kFast3g = { offline: false, latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375 };
const kConditions = [
  { name: 'no throttling', cpu: 1, network: null },
  { name: '4x CPU slowdown', cpu: 4, network: null },
  { name: '"Fast 3G" and 4x CPU', cpu: 4, network: kFast3g },
];

// The static page: the title screen's picture, filling the window as the
// grid does.
const staticSite = mkdtempSync(join(tmpdir(), 'zel-static-'));
copyFileSync(join(here, '../docs/pictures/title.svg'), join(staticSite, 'title.svg'));
writeFileSync(join(staticSite, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Zel issue 6</title>
<style>html, body { margin: 0; height: 100%; background: #000; } img { width: 100%; height: 100%; object-fit: contain; }</style>
</head><body><img src="title.svg" alt="The title screen"></body></html>
`);

// In the page before any of its own scripts: on every animation frame, whether
// the title screen is complete; the time of the frame after the first
// one that showed it (that frame is painted by then). zel's title screen
// is complete once the reader has drawn it in the terminal, or, on a page
// that shows it before its scripts have run, once that part of the page
// has been read (with the style sheets, which hold the first frame back).
const watch = () => {
  window.zelTimes = { shown: null, ready: null, answered: null, keys: [] };
  const complete = () => {
    const img = document.querySelector('img');
    if (img) return img.complete && img.naturalWidth > 0;
    return Boolean(document.getElementById('first') && document.getElementById('help')) ||
           Boolean(window.Module?.zel?.settled?.());
  };
  const ready = () => Boolean(window.Module?.zel?.settled?.());
  // Row 2 holds an item in red: the reader has answered the first key.
  const answered = () => ready() &&
    [...document.querySelectorAll('#first i')].slice(80, 160).some((cell) => cell.classList.contains('f4'));
  addEventListener('keydown', (e) => zelTimes.keys.push(e.timeStamp), true);
  let seen = { shown: false, ready: false, answered: false };
  const frame = (now) => {
    for (const [what, holds] of [['shown', complete], ['ready', ready], ['answered', answered]]) {
      if (seen[what] && zelTimes[what] === null) zelTimes[what] = now;
      if (!seen[what] && holds()) seen[what] = true;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

const browser = await launchOrSkip(npm);
const zel = await serve(site, '/zel', { gzip: true });
const still = await serve(staticSite, '', { gzip: true });
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (t) => (t === null ? 'never' : `${Math.round(t)} ms`);

// One load of `url` under `condition`; with `key`, Right is pressed as soon
// as the title screen shows. Gives the page's times.
async function load(url, condition, key) {
  const page = await browser.context.newPage();
  try {
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (condition.network) await cdp.send('Network.emulateNetworkConditions', condition.network);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: condition.cpu });
    await page.addInitScript(watch);
    await page.goto(url, { waitUntil: 'commit' });
    await page.waitForFunction(() => zelTimes.shown !== null, null, { polling: 100, timeout: 60000 });
    if (key) {
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => zelTimes.answered !== null, null, { polling: 100, timeout: 15000 }).catch(() => {});
    } else if (url === zel.url) {
      await page.waitForFunction(() => zelTimes.ready !== null, null, { polling: 100, timeout: 60000 });
    }
    return await page.evaluate(() => ({ ...zelTimes, key: zelTimes.keys[0] ?? null }));
  } finally {
    await page.close();
  }
}

try {
  console.log(`median of ${loads} loads, nothing cached, every file gzip-compressed from loopback\n`);
  console.log('| condition | zel, title screen shown | zel, keys act | static page | shown, ratio | keys act, ratio |');
  console.log('|---|---|---|---|---|---|');
  const conditions = smoke ? kConditions.slice(1, 2) : kConditions;
  for (const condition of conditions) {
    const shown = [], ready = [], still_shown = [];
    for (let i = 0; i < loads; ++i) {
      const z = await load(zel.url, condition, false), s = await load(still.url, condition, false);
      shown.push(z.shown);
      ready.push(z.ready);
      still_shown.push(s.shown);
    }
    const ratio = median(shown) / median(still_shown), acts = median(ready) / median(still_shown);
    console.log(`| ${condition.name} | ${ms(median(shown))} | ${ms(median(ready))} | ${ms(median(still_shown))} | ` +
                `${ratio.toFixed(1)}x | ${acts.toFixed(1)}x |`);
  }
  console.log('(goal: shown and keys act within 1.5x of the static page in each condition)\n');

  const answers = [];
  let lost = 0;
  for (let i = 0; i < loads; ++i) {
    const z = await load(zel.url, kConditions[1], true);
    if (z.answered === null) ++lost;
    else answers.push(z.answered - z.key);
  }
  console.log(`first key at 4x CPU, Right pressed as soon as the title screen shows, median of ${loads}: ` +
              `answered in ${answers.length ? ms(median(answers)) : 'never'}` +
              `${lost ? `, not answered in ${lost} of ${loads} loads` : ''}   (goal: within 300 ms, every key kept)`);
} finally {
  await browser.close();
  await zel.close();
  await still.close();
  rmSync(staticSite, { recursive: true, force: true });
}

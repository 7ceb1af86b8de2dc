// The web edition's costs, in headless chromium on loopback (figures, not a
// test; docs/web.md has a run's):
//
//   node bench/web_page.mjs SITE NPM [--smoke]
//
// - the site's transfer size, each file raw and gzip -9: the page's files,
//   which a first visit loads, and after them the service worker and the
//   issue's files, which it keeps for reading offline;
// - navigation to a complete first title screen: from the navigation's
//   start to the reader waiting for its first key with the screen in the
//   page's grid, and to the animation frame that draws it (median of 10
//   loads, nothing cached);
// - a highlight move: from the key's keydown event to the moved highlight
//   in the grid (the reader waits again), and to the animation frame that
//   draws it (p50 and p99 of 200 moves);
// - the page's memory: the JS heap in use and the wasm memory.
// --smoke: 2 loads and 10 moves, so that it keeps working.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchOrSkip, serve, settled } from '../tests/web/browser.mjs';

const [site, npm] = process.argv.slice(2);
const smoke = process.argv.includes('--smoke');
const loads = smoke ? 2 : 10, moves = smoke ? 10 : 200;
const kb = (bytes) => (bytes / 1000).toFixed(1).padStart(7) + ' KB';
const ms = (t) => t.toFixed(1).padStart(6) + ' ms';
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];

console.log('file                          raw        gzip');
let raw = 0, gzip = 0, keptRaw = 0, keptGzip = 0;
const files = readdirSync(site, { recursive: true }).filter((f) => !/\.(gz|br)$/.test(f) && f !== 'issue').sort();
for (const file of files) {
  const data = readFileSync(join(site, file)), packed = gzipSync(data, { level: 9 }).length;
  if (file === 'sw.js' || file.startsWith('issue/')) {
    keptRaw += data.length;
    keptGzip += packed;
    continue;
  }
  raw += data.length;
  gzip += packed;
  console.log(`${file.padEnd(27)} ${kb(data.length)} ${kb(packed)}`);
}
console.log(`${'all the page loads'.padEnd(27)} ${kb(raw)} ${kb(gzip)}   (goal: at most 60 KB gzip)`);
console.log(`${'then, kept for offline'.padEnd(27)} ${kb(keptRaw)} ${kb(keptGzip)}   (sw.js and the issue's files)`);

// Every time the reader settles, the page notes when, and when the next
// animation frame comes; every keydown, when it happened.
const watch = () => {
  window.zelTimes = { settled: [], painted: [], keys: [] };
  window.Module = {
    zelSettled() {
      zelTimes.settled.push(performance.now());
      requestAnimationFrame(() => zelTimes.painted.push(performance.now()));
    },
  };
  addEventListener('keydown', (e) => zelTimes.keys.push(e.timeStamp), true);
};

const browser = await launchOrSkip(npm);
const server = await serve(site, '/zel');
try {
  const first = [], painted = [];
  let page;
  for (let i = 0; i < loads; ++i) {
    if (page) await page.close();
    page = await browser.context.newPage();
    await page.addInitScript(watch);
    await page.goto(server.url);
    await settled(page);
    await page.waitForFunction(() => zelTimes.painted.length > 0);
    const [s, p] = await page.evaluate(() => [zelTimes.settled[0], zelTimes.painted[0]]);
    first.push(s);
    painted.push(p);
  }
  console.log(`first title screen, median of ${loads}: in the grid ${ms(quantile(first, 0.5))}, ` +
              `drawn ${ms(quantile(painted, 0.5))}   (goal: under 300 ms)`);

  const buffer = [], frame = [];
  for (let i = 0; i < moves; ++i) {
    const before = await page.evaluate(() => zelTimes.painted.length);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => zelTimes.painted.length > n && Module.zel.settled(), before);
    const [key, s, p] = await page.evaluate(() => [zelTimes.keys.at(-1), zelTimes.settled.at(-1), zelTimes.painted.at(-1)]);
    buffer.push(s - key);
    frame.push(p - key);
  }
  console.log(`highlight move, ${moves} moves: in the grid p50 ${ms(quantile(buffer, 0.5))} p99 ${ms(quantile(buffer, 0.99))}; ` +
              `to the frame p50 ${ms(quantile(frame, 0.5))} p99 ${ms(quantile(frame, 0.99))}   (goal: under 16 ms at p99)`);

  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => HEAPU8.byteLength);
  console.log(`memory: JS heap ${kb(heap.usedSize)} in use (of ${kb(heap.totalSize)}), wasm ${kb(wasm)}; ` +
              `together ${kb(heap.usedSize + wasm)}`);
} finally {
  await browser.close();
  await server.close();
}

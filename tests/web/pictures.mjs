// The README's pictures of the web edition, taken in headless chromium:
//
//   node tests/web/pictures.mjs build/ci/web/site build/ci/web/npm docs/pictures
//
// web.png: a desktop window, the menu with "Hacking Internet" highlighted;
// web-zoom-200.png and web-zoom-400.png: the same window zoomed to 200%
// and 400%, scrolled to the menu bar; web-phone.png: a phone held
// landscape (844x390, touch), a page of "Hacking Internet";
// web-phone-upright.png: the title screen on a phone
// held upright (390x844); web-loading.png: the page while its scripts load on a
// slow link (held back here); web-failed.png: the page when zel.wasm is
// not on the server.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, serve, servesAs, settled } from './browser.mjs';

const [site, npm, out] = process.argv.slice(2);
const server = await serve(site, '/zel');
const shots = [
  { file: 'web.png', options: {}, keys: ['ArrowRight'] },
  { file: 'web-zoom-200.png', options: {}, keys: ['ArrowRight'], zoom: 2 },
  { file: 'web-zoom-400.png', options: {}, keys: ['ArrowRight'], zoom: 4 },
  { file: 'web-phone.png', options: { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true },
    keys: ['ArrowRight', 'Enter'] },
  { file: 'web-phone-upright.png', options: { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                                              deviceScaleFactor: 2 }, keys: [] },
];
for (const shot of shots) {
  const browser = await launch(npm, shot.options);
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await settled(page);
  for (const key of shot.keys) await page.keyboard.press(key);
  await settled(page);
  if (shot.zoom) {  // browser zoom, as the emulation makes it: the window's pixels the same
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280 / shot.zoom, height: 800 / shot.zoom,
                                                           deviceScaleFactor: shot.zoom, mobile: false });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.evaluate(() => document.querySelectorAll('#first i')[90].scrollIntoView());
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  if (shot.zoom) {  // (playwright's screenshot would take its own window's size back)
    const cdp = await browser.context.newCDPSession(page);
    const [x, y] = await page.evaluate(() => [scrollX, scrollY]);
    const clip = { x, y, width: 1280 / shot.zoom, height: 800 / shot.zoom, scale: shot.zoom };
    writeFileSync(join(out, shot.file), Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png', clip })).data, 'base64'));
  } else {
    await page.screenshot({ path: join(out, shot.file) });
  }
  await browser.close();
}
await server.close();

for (const [file, hold] of [['web-loading.png', '**/*.js'], ['web-failed.png', '**/zel.wasm']]) {
  const missing = await serve(site, '/zel', { answer: (p) => file === 'web-failed.png' && servesAs(p, 'zel.wasm') &&
                                                          { status: 404, type: 'text/plain', body: '' } });
  const browser = await launch(npm, { viewport: { width: 1280, height: 800 } });
  const page = await browser.context.newPage();
  if (file === 'web-loading.png') await page.route(hold, () => {});  // never answered
  await page.goto(missing.url, { waitUntil: 'commit' });
  await page.waitForSelector(file === 'web-loading.png' ? '#help' : '#loading.failed');
  // Through the DevTools protocol: playwright's own screenshot waits for the
  // page to finish loading its fonts, which it does not while it loads.
  const cdp = await browser.context.newCDPSession(page);
  writeFileSync(join(out, file), Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
  await browser.close();
  await missing.close();
}

// The README's pictures of the web edition, taken in headless chromium:
//
//   node tests/web/pictures.mjs build/ci/web/site build/ci/web/npm docs/pictures
//
// web.png: a desktop window, the menu with "Hacking Internet" highlighted;
// web-phone.png: a phone held landscape (844x390, touch), a page of
// "Hacking Internet".
import { join } from 'node:path';
import { launch, serve, settled } from './browser.mjs';

const [site, npm, out] = process.argv.slice(2);
const server = await serve(site, '/zel');
const shots = [
  { file: 'web.png', options: {}, keys: ['ArrowRight'] },
  { file: 'web-phone.png', options: { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true },
    keys: ['ArrowRight', 'Enter'] },
];
for (const shot of shots) {
  const browser = await launch(npm, shot.options);
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await settled(page);
  for (const key of shot.keys) await page.keyboard.press(key);
  await settled(page);
  await page.evaluate(() => Module.zel.term().options.cursorBlink = false);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: join(out, shot.file) });
  await browser.close();
}
await server.close();

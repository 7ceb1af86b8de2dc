// The web edition as a screen reader meets it, and text copied from it and
// pasted into it, in Debian's headless chromium:
//
//   node a11y_test.mjs SITE NPM
//
// On arrival, before any key: the focused grid's name and description are
// the title screen's words and the keys, and the live region says them
// again once the page has settled; the page has a heading, the loading
// line is no live region, the words' lines are as wide as the page's. Then
// a walk through the title screen, the menu, every page of every article, a
// typed line, the end and the start again. At every stop the live region
// must say the expected words, once since the stop before (keys typed ahead
// are heard once, as they end), and the page's accessibility tree (the
// DevTools protocol's, as a screen reader gets it) must hold them, no block
// or shade glyph, and no line of a page twice; a page's words must be the
// rows its screen shows, in order. A selection by the mouse, and one by
// Shift+arrows from a click, copied by Ctrl+C: the rows' characters, each
// cut at its end, and the reader still waiting where it was; without a
// selection Ctrl+C breaks off the reader. Ctrl+V and Shift+Insert at a page
// break type the clipboard's first line, and turn no page.
//
// Each part a test of node:test, in turn on the one page. Exits 0 when all
// hold, 1 with what failed, 77 (skipped) without chromium.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchOrSkip, openPage, readScreen, serve, settled } from './browser.mjs';

const [site, npm] = process.argv.slice(2);
// What a part found wrong; each test starts it anew and holds it empty.
let failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };
const part = (name, check) => test(name, async () => {
  failures = [];
  await check();
  assert.deepEqual(failures, []);
});

const kTitle = 'Zel issue 6, Compiled by Nimbrel 1996\nZel logo\nMenu: News, Hacking Internet, Beating Callback, Goodbye';
const kEnded = 'The reader has ended. Press Enter or the Start again button to read again.';
const kKeys = /^Keys: Left and Right move the highlight, .*Escape leaves at the menu and erases the typed line at a page break.* focus mode\..*Tab moves on/;
// The code page's block and shade glyphs, which only the grid may show.
const kGlyphs = /[\u2580-\u259f]/;

async function press(page, key) {
  await page.keyboard.press(key);
  // A lone Esc counts once its wait has run out: the next key must come after.
  if (key === 'Escape') await settled(page);
  await settled(page);
}

const heard = (page) => page.evaluate(() => document.getElementById('words').textContent);

// The accessibility tree's texts: every node's name and value as a screen
// reader gets them, and the text nodes' words alone (each text once: a
// button's name is also its text's).
async function tree(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const named = [], texts = [];
  for (const node of nodes) {
    if (node.ignored) continue;
    for (const field of [node.name, node.value]) if (field?.value) named.push(String(field.value));
    if (node.role?.value === 'StaticText' && node.name?.value) texts.push(node.name.value);
  }
  return { named, text: texts.join('\n') };
}

// The screen's rows from `top` to 25 as text.
async function rows(page, top) {
  const screen = (await readScreen(page)).split('\n').slice(1, 26);
  return screen.slice(top - 1).map((row) => row.split(' ').map((cell) => String.fromCodePoint(Number(cell.split(',')[0]))).join(''));
}
const unspaced = (lines) => lines.join('').replace(/\s+/g, '');

let tab = null;  // the page's accessibility tree, through its DevTools session

// Every change of the live region's words, as the page makes them (the
// words it holds before the reader runs are none).
function keepChanges() {
  window.changes = [];
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver((records) => {
      for (const record of records) window.changes.push(record.target.textContent);
    }).observe(document.getElementById('words'), { childList: true, characterData: true, subtree: true });
  });
}
const takeChanges = (page) => page.evaluate(() => window.changes.splice(0));

// Checks the stop: the live region says `expected` (a string, or a test),
// and said it once since the stop before (`changes`: how many times it
// changed, or null when each key typed since was heard on its own); the
// tree holds it, no glyph anywhere in it, and no line of it twice.
async function stop(page, where, expected, changes = 1) {
  // The tree follows the document a moment later.
  await page.evaluate(() => new Promise(requestAnimationFrame));
  const words = await heard(page);
  if (typeof expected === 'string' ? words !== expected : !expected(words)) {
    fail(`${where}: the live region says ${JSON.stringify(words)}`);
  }
  const said = await takeChanges(page);
  if (changes !== null && said.length !== changes) {
    fail(`${where}: the live region changed ${said.length} times, not ${changes}: ${JSON.stringify(said)}`);
  }
  const { named, text } = await tree(tab);
  const glyph = named.find((name) => kGlyphs.test(name));
  if (glyph) fail(`${where}: a block glyph in the accessibility tree: ${JSON.stringify(glyph)}`);
  const treeLines = text.split('\n').map((line) => line.trim());
  for (const line of words.split('\n').filter((l) => l)) {
    const times = treeLines.filter((l) => l === line).length;
    if (times !== 1) fail(`${where}: the accessibility tree holds ${JSON.stringify(line)} ${times} times`);
  }
  return words;
}

// A page stop: the article, "page n of m", the lines the screen shows in
// order, then its wait. Returns m.
async function pageStop(page, where, article, n) {
  const words = await stop(page, where, (w) => w.startsWith(`${article}, page ${n} of `));
  const lines = words.split('\n');
  const count = Number(lines[0].split(' of ')[1]);
  const wait = n < count ? 'Enter turns the page' : 'any key returns to the title screen';
  if (lines.at(-1) !== wait) fail(`${where}: the words end ${JSON.stringify(lines.at(-1))}, not ${JSON.stringify(wait)}`);
  // The screen's rows are the words' lines, those of a page that scrolled
  // their end, where a line longer than a row wraps onto the next.
  const body = unspaced(lines.slice(1, -1)), shown = unspaced(await rows(page, 4));
  if (!shown || !body.endsWith(shown)) fail(`${where}: the words are not the screen's rows:\n${words}`);
  return count;
}

// Every page of `article`, opened from the menu; the last page's wait is left.
async function readArticle(page, article, selectOnPage2) {
  await press(page, 'Enter');
  const count = await pageStop(page, `${article} page 1`, article, 1);
  for (let n = 2; n <= count; ++n) {
    await press(page, 'Enter');
    await pageStop(page, `${article} page ${n}`, article, n);
    if (n === 2 && selectOnPage2) await selectOnPage2();
  }
}

// The middle of cell (col, row) of the grid, in the page's pixels.
async function cellPoint(page, col, row) {
  const box = await page.locator('#first').boundingBox();
  return { x: box.x + (col - 0.5) * box.width / 80, y: box.y + (row - 0.5) * box.height / 25 };
}
const marked = (page) => page.evaluate(() => document.querySelectorAll('#first .s').length);

// Drags the mouse over row `row` of the grid, from its first to its last
// column (or, with `keys`, clicks its first and selects by those keys), and
// copies it with Ctrl+C. Returns what the clipboard then holds.
async function copyRow(page, row, keys = null) {
  const from = await cellPoint(page, 1, row), to = await cellPoint(page, 80, row);
  await page.mouse.move(from.x - 3, from.y);
  if (keys) {
    await page.mouse.click(from.x - 3, from.y);
    for (const key of keys) await page.keyboard.press(key);
  } else {
    await page.mouse.down();
    await page.mouse.move(to.x + 3, to.y, { steps: 8 });
    await page.mouse.up();
  }
  if (!(await marked(page))) fail(`row ${row}: nothing selected ${keys ? 'by Shift+arrows' : 'by the mouse'}`);
  await page.keyboard.press('Control+c');
  await settled(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  if (await marked(page)) fail(`row ${row}: the selection stays after the copy`);
  return page.evaluate(() => navigator.clipboard.readText());
}

const ended = (page) => page.evaluate(() => !document.getElementById('ended').hidden &&
                                            Number(document.getElementById('screen').dataset.status));

// A selection copied leaves the reader where it was: the same screen, the
// same words, no end, and the next key still the reader's.
async function copyHere(page, where, row, expected, keys = null) {
  const before = [await readScreen(page), await heard(page)];
  const copied = await copyRow(page, row, keys);
  if (copied !== expected) fail(`${where}: the clipboard holds ${JSON.stringify(copied)}, not ${JSON.stringify(expected)}`);
  if (await ended(page) !== false) fail(`${where}: Ctrl+C with a selection ended the reader`);
  if ((await readScreen(page)) !== before[0] || (await heard(page)) !== before[1]) {
    fail(`${where}: Ctrl+C with a selection changed the screen or its words`);
  }
}

// The focused element as the accessibility tree has it: role, name, description.
async function focused() {
  const { nodes } = await tab.send('Accessibility.getFullAXTree');
  const node = nodes.find((n) => n.role?.value !== 'RootWebArea' &&
                                 n.properties?.some((p) => p.name === 'focused' && p.value.value));
  return node && { role: node.role?.value, name: node.name?.value, description: node.description?.value };
}

const browser = await launchOrSkip(npm);
const server = await serve(site, '/zel');
let page;

before(async () => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  page = await openPage(browser.context, server, fail);
  tab = await browser.context.newCDPSession(page);
  await tab.send('Accessibility.enable');
  await page.addInitScript(keepChanges);
  await page.goto(server.url);
  await settled(page);
});
after(async () => {
  await browser.close();
  await server.close();
});

part('on arrival: the title screen and the keys, heard without a key', async () => {
  const grid = await focused();
  if (grid?.role !== 'application' || grid.name !== "Zel issue 6, the reader's screen") {
    fail(`the focused element on arrival is ${JSON.stringify(grid)}`);
  }
  const [words, keys] = (grid?.description || '').split(/(?=Keys: )/);
  if (words?.replace(/\s+/g, ' ').trim() !== kTitle.replace(/\n/g, ' ')) fail(`its description begins ${JSON.stringify(words)}`);
  if (!kKeys.test(keys || '')) fail(`its description ends ${JSON.stringify(keys)}`);
  // Said again once the page has settled, as a change a screen reader hears.
  await page.waitForFunction(() => window.changes.at(-1) === document.getElementById('words').textContent &&
                                   window.changes.includes(''), null, { timeout: 10000 }).catch(() => {});
  const said = await takeChanges(page);
  if (said.at(-1) !== kTitle) fail(`once settled, the live region said ${JSON.stringify(said)}`);
  const { nodes } = await tab.send('Accessibility.getFullAXTree');
  const heading = nodes.find((n) => n.role?.value === 'heading');
  if (heading?.name?.value !== 'Zel issue 6') fail(`the page's heading is ${JSON.stringify(heading?.name)}`);
  const loading = await page.evaluate(() => {
    const line = document.getElementById('loading');
    return [line.getAttribute('role'), line.getAttribute('aria-live')];
  });
  if (loading.some(Boolean)) fail(`the loading line is a live region: ${loading}`);
  // Browse mode reads the words line by line, as the page lays them out: a
  // line as wide as the page's, not a word.
  const widths = await page.evaluate(() => ['words', 'screen-keys'].map((id) => document.getElementById(id).offsetWidth));
  if (widths.some((w) => w < 600)) fail(`the words are laid out ${widths} px wide`);
  await stop(page, 'on load', kTitle, 0);
});

part('the title screen, the menu, every page, a typed line, copies, the end and the start again', async () => {
  // The logo's top row: blocks only, which a copy gives as nothing.
  const logo = (await rows(page, 6))[0];
  if (!logo.includes('\u2584')) fail(`the logo's top row reads ${JSON.stringify(logo)}`);
  await copyHere(page, 'the logo copied', 6, '');
  // The title bar, copied by the mouse: its words, the blanks at its end cut.
  const all = await rows(page, 1);
  const bar = all.findIndex((row) => row.includes('Zel issue 6'));
  await copyHere(page, 'the title bar copied', bar + 1, all[bar].replace(/[\u2580-\u259f]/g, ' ').trimEnd());

  await press(page, 'ArrowRight');
  await stop(page, 'Right', 'Hacking Internet, 2 of 4');
  await press(page, 'ArrowRight');
  await stop(page, 'Right again', 'Beating Callback, 3 of 4');
  await press(page, 'x');  // the bar drawn again, nothing moved: nothing said
  await stop(page, 'another key', 'Beating Callback, 3 of 4', 0);
  await press(page, 'ArrowLeft');
  await press(page, 'ArrowLeft');
  await stop(page, 'Left twice', 'News, 1 of 4', 2);
  // Keys typed ahead, read at once: heard once, as they end.
  await page.evaluate(() => {
    const screen = document.getElementById('screen');
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowRight']) {
      screen.dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true }));
    }
  });
  await settled(page);
  await stop(page, 'four moves typed ahead', 'Beating Callback, 3 of 4');
  await press(page, 'ArrowLeft');
  await press(page, 'ArrowLeft');
  await stop(page, 'back to News', 'News, 1 of 4', 2);

  await readArticle(page, 'News');
  await press(page, 'm');  // the end wait's key is also the menu's first
  await stop(page, 'back at the title screen', `${kTitle}\nNews, 1 of 4`);

  await press(page, 'ArrowRight');
  await stop(page, 'Right', 'Hacking Internet, 2 of 4');
  await readArticle(page, 'Hacking Internet', async () => {
    // A line of the page copied by the mouse, and two rows by Shift+arrows
    // from a click on the first: the first whole, of the next its first
    // three characters; then a line typed and erased.
    const shown = await rows(page, 4);
    const row = shown.findIndex((line) => line.trim());
    await copyHere(page, 'a page line copied', 4 + row, shown[row].trimEnd());
    await copyHere(page, 'two rows selected by Shift+arrows', 4 + row,
                   `${shown[row].trimEnd()}\n${shown[row + 1].slice(0, 3).trimEnd()}`,
                   ['Shift+ArrowDown', 'Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight']);
    await page.keyboard.type('hi there');
    await settled(page);
    await stop(page, 'a line typed', 'Typed: hi there', null);
    await press(page, 'Backspace');
    await stop(page, 'Backspace', 'Typed: hi ther');
    await press(page, 'Escape');
    await stop(page, 'Esc', 'Typed line erased');
    await press(page, 'Control+f');
    await stop(page, 'Ctrl-F', 'Typed: hi there');
    await press(page, 'Control+a');
    await stop(page, 'Ctrl-A', 'Typed line erased');
    // Pasted: the first line of three, which turns no page.
    await page.evaluate(() => navigator.clipboard.writeText('abc\ndef\nghi'));
    await press(page, 'Control+v');
    await stop(page, 'Ctrl+V', 'Typed: abc');
    await press(page, 'Shift+Insert');
    await stop(page, 'Shift+Insert', 'Typed: abcabc');
    await press(page, 'Escape');
    await stop(page, 'Esc', 'Typed line erased');
  });
  // Right at the end wait: the title screen, and the menu takes it.
  await press(page, 'ArrowRight');
  await stop(page, 'Right at the end wait', `${kTitle}\nHacking Internet, 2 of 4`);
  // A paste at the menu types nothing.
  const menu = await readScreen(page);
  await press(page, 'Control+v');
  if (await readScreen(page) !== menu) fail('Ctrl+V at the menu changed the screen');
  await press(page, 'ArrowRight');
  await stop(page, 'Right', 'Beating Callback, 3 of 4');
  await readArticle(page, 'Beating Callback');

  await press(page, 'Escape');  // the title screen, where Esc ends the reader
  await stop(page, 'ended', `${kTitle}\n${kEnded}`);
  if (await ended(page) !== 0) fail('Esc did not end the reader');
  if (!(await tree(tab)).named.includes('Start again')) fail('ended: no Start again button in the accessibility tree');
  await press(page, 'Enter');
  await stop(page, 'started again', kTitle);

  // Without a selection Ctrl+C breaks off the reader.
  await press(page, 'Control+c');
  if (await ended(page) !== 255) fail('Ctrl+C without a selection did not break off the reader');
  await stop(page, 'broken off', kEnded);
});

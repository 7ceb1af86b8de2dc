// The web edition in Firefox ESR and in WebKitGTK (tests/web/engines.mjs),
// as page_test.mjs has it in chromium: the site served on loopback below a
// path (/zel/), every stop of web_oracle's sequences (typed, and tapped on
// the page's keys) held cell for cell against the virtual console, the end
// line after every end and the reader started again; no error in the page
// and no request to another origin.
//
//   node engines_test.mjs SITE NPM ORACLE WORKDIR
//
// Errors and requests are watched by a script put first into the page as it
// is served (zel-probe.js, allowed by the page's policy as one of its own):
// uncaught errors and rejections, console.error, files that fail to load,
// anything the page's policy blocks, and every resource fetched.
//
// In Firefox, F5 and Ctrl+R pressed on the X display (xdotool, as a
// keyboard does) reach the browser: the page reloads.
//
// Each engine a test of node:test, skipped where it is not installed. Exits
// 0 when all holds in the engines there are, 1 with what failed, 77
// (skipped) when neither is installed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { endShown, isSettled, kKeys, screenText, serve } from './browser.mjs';
import { hasFirefox, hasWebKit, launchFirefox, launchWebKit, startXvfb } from './engines.mjs';

const [site, npm, oracle, workdir] = process.argv.slice(2);
let failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };

const kProbe = `(() => {
  const seen = window.zelProbe = { errors: [], foreign: [] };
  addEventListener('error', (e) => seen.errors.push(e.message || 'failed to load ' + (e.target.src || e.target.href)), true);
  addEventListener('unhandledrejection', (e) => seen.errors.push('unhandled rejection: ' + e.reason));
  document.addEventListener('securitypolicyviolation', (e) => seen.errors.push('blocked: ' + e.blockedURI));
  const error = console.error;
  console.error = (...args) => { seen.errors.push(args.join(' ')); error.apply(console, args); };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (new URL(entry.name).origin !== location.origin) seen.foreign.push(entry.name);
  }).observe({ type: 'resource', buffered: true });
})();
`;
const probed = readFileSync(join(site, 'index.html'), 'utf8').replace('<title>', '<script src="zel-probe.js"></script>\n<title>');

// Waits, in the page, until the reader waits for a key with every frame drawn.
const untilSettled = new Function(`const settled = ${isSettled};
  return new Promise((resolve) => { const poll = () => (settled() ? resolve(true) : setTimeout(poll, 5)); poll(); });`);
const kWait = 30000;
async function settle(driver, where) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${where}: the reader did not settle`)), kWait); });
  try {
    await Promise.race([driver.run(untilSettled), late]);
  } finally {
    clearTimeout(timer);
  }
}

async function press(driver, bytes, tapped, where) {
  const [key, label] = kKeys[bytes] || [];
  if (tapped && label) await driver.click(label);
  else if (key) await driver.key(key);
  else await driver.type(bytes);
  // A lone Esc counts once its wait has run out: the next key must come after.
  if (bytes === '\x1b') await settle(driver, where);
}

// Every stop of every sequence, as page_test.mjs walks them; the screens
// seen, for web_oracle.
async function walk(driver, url, stops) {
  await driver.goto(url);
  await settle(driver, 'the first title screen');
  let seen = '';
  for (const sequence of stops) {
    for (const stop of sequence.stops) {
      const where = `${driver.name}: ${sequence.name}, ${stop.name}`;
      for (const bytes of stop.keys) await press(driver, bytes, sequence.tapped, where);
      await settle(driver, where);
      seen += await driver.run(screenText);
      const status = await driver.run(endShown);
      if (stop.ended === null && status !== false) fail(`${where}: the page says the reader has ended`);
      if (stop.ended !== null && status !== stop.ended) {
        fail(`${where}: the page says ${status === false ? 'nothing' : `it ended with ${status}`}, not that the reader ended with ${stop.ended}`);
      }
    }
    if (sequence.tapped) await driver.click('Start again');
    else await driver.key('Enter');
  }
  await settle(driver, `${driver.name}: started again`);
  return seen;
}

// A browser's own key, pressed on the X display as a keyboard presses it,
// to the window of the page: the page must load again.
async function reloads(driver, display, key) {
  await driver.run(() => { window.zelBefore = true; });
  const env = { ...process.env, DISPLAY: display };
  const window_ = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', 'Zel issue 6'], { env, encoding: 'utf8' })
    .trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', window_, 'key', '--clearmodifiers', key], { env });
  for (let i = 0; i < 100; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    const kept = await driver.run(() => window.zelBefore === true).catch(() => true);
    if (!kept) {
      await settle(driver, `${driver.name}: after ${key}`);
      return;
    }
  }
  fail(`${driver.name}: ${key} did not reload the page`);
}

// Every stop in the engine, held against the virtual console.
async function check(name, launched, stops, display) {
  const driver = await launched();
  const server = await serve(site, '/zel', { extra: { 'index.html': probed, 'zel-probe.js': kProbe } });
  try {
    const started = Date.now();
    const seen = await walk(driver, server.url, stops);
    const probe = await driver.run(() => window.zelProbe);
    for (const error of probe.errors) fail(`${driver.name}: error in the page: ${error}`);
    for (const url of probe.foreign) fail(`${driver.name}: request to another origin: ${url}`);
    if (server.missing.length) fail(`${driver.name}: asked for what the site does not have: ${server.missing.join(' ')}`);
    const file = join(workdir, `seen-${name}.txt`);
    writeFileSync(file, seen);
    try {
      const said = execFileSync(oracle, ['compare', file], { encoding: 'utf8' });
      const took = ((Date.now() - started) / 1000).toFixed(1);
      console.log(`${driver.name}: ${said.trim().split('\n').at(-1)} (${took} s)`);
    } catch (e) {
      fail(`${driver.name}: web_oracle compare:\n${e.stdout}`);
    }
    if (name === 'firefox' && existsSync('/usr/bin/xdotool')) {
      for (const key of ['F5', 'ctrl+r']) await reloads(driver, display, key);
    }
  } finally {
    await driver.close();
    await server.close();
  }
}

const engines = [
  ['firefox', hasFirefox(), (display) => launchFirefox(npm, display), 'no Firefox ESR (Debian package firefox-esr)'],
  ['webkit', hasWebKit(), (display) => launchWebKit(display), 'no WebKitGTK driver (Debian package webkit2gtk-driver)'],
];
if (!engines.some(([, there]) => there)) {
  console.log('neither Firefox ESR nor WebKitGTK is installed: skipped');
  process.exit(77);
}
let xvfb;
try {
  xvfb = await startXvfb();
} catch (e) {
  console.log(`no X server for the browsers (Debian package xvfb): skipped (${e.message})`);
  process.exit(77);
}
after(() => xvfb.stop());
mkdirSync(workdir, { recursive: true });
const stops = JSON.parse(execFileSync(oracle, ['stops'], { encoding: 'utf8' }));
for (const [name, there, launched, missing] of engines) {
  test(`every stop in ${name}`, { skip: there ? false : missing }, async () => {
    failures = [];
    await check(name, () => launched(xvfb.display), stops, xvfb.display);
    assert.deepEqual(failures, []);
  });
}

// The page in the two engines beside chromium, each behind the same small
// driver: Firefox ESR over WebDriver BiDi (puppeteer-core) and WebKitGTK
// over WebDriver (Debian's WebKitWebDriver and its MiniBrowser), both on an
// X server of their own (Xvfb), where they render WebGL in software as
// chromium does on SwiftShader; headless, Firefox has no WebGL.
//
// A driver: goto(url), run(fn) (a function of no arguments run in the page,
// its result, awaited when a promise), key(name) (playwright's names:
// 'ArrowLeft', 'Control+c'), type(text), click(label) (the button of that
// text), close().
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const kFirefox = '/usr/bin/firefox-esr';
const kWebDriver = '/usr/bin/WebKitWebDriver';
const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Whether each engine is installed.
export const hasFirefox = () => existsSync(kFirefox);
export const hasWebKit = () => existsSync(kWebDriver) && existsSync(kMiniBrowser);

// The function as a script that WebDriver runs and awaits.
const asScript = (fn) => `return (${fn})();`;
const button = (label) => `xpath/.//button[normalize-space()=${JSON.stringify(label)}]`;

// An X server on a display it picks itself; resolves to its display and stop.
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
                       { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let log = '';
    xvfb.stderr.on('data', (d) => { log += d; });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
    xvfb.stdio[3].on('data', (d) => {
      const stop = () => new Promise((done) => { xvfb.removeAllListeners('exit'); xvfb.on('exit', done); xvfb.kill(); });
      resolve({ display: `:${String(d).trim()}`, stop });
    });
  });
}

// Firefox ESR on `display`, on a fresh profile; null when there is none.
export async function launchFirefox(npm, display) {
  if (!existsSync(kFirefox)) return null;
  const puppeteer = createRequire(resolve(npm, 'package.json'))('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'zel-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: kFirefox, headless: false, userDataDir: profile,
    defaultViewport: { width: 1280, height: 800 }, env: { ...process.env, DISPLAY: display },
  });
  const page = (await browser.pages())[0] || await browser.newPage();
  const chord = async (name) => {
    const keys = name.split('+');
    for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
    await page.keyboard.press(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
  };
  return {
    name: `Firefox ${(await browser.version()).split('/')[1]}`,
    goto: (url) => page.goto(url),
    run: (fn) => page.evaluate(fn),
    key: chord,
    type: (text) => page.keyboard.type(text),
    click: async (label) => (await page.waitForSelector(button(label))).click(),
    close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// WebDriver's key values for playwright's key names.
const kWebDriverKeys = {
  ArrowLeft: '\uE012', ArrowRight: '\uE014', Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003',
  Control: '\uE009',
};

// WebKitGTK's MiniBrowser on `display`, driven by WebKitWebDriver; null when
// there is none.
export async function launchWebKit(display) {
  if (!existsSync(kWebDriver) || !existsSync(kMiniBrowser)) return null;
  const port = await freePort();
  const driver = spawn(kWebDriver, [`--port=${port}`], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const res = await fetch(`${base}${path}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const json = await res.json();
    if (json.value && json.value.error) throw new Error(`WebDriver ${path}: ${json.value.error}: ${json.value.message}`);
    return json.value;
  };
  let session = null;
  for (let i = 0; !session; ++i) {
    try {
      session = await call('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] } } } });
    } catch (e) {
      if (i === 100) { driver.kill(); throw e; }
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const at = `/session/${session.sessionId}`;
  await call('POST', `${at}/window/rect`, { width: 1280, height: 800 });
  const actions = (keys) => call('POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
  return {
    name: `WebKitGTK ${session.capabilities.browserVersion}`,
    goto: (url) => call('POST', `${at}/url`, { url }),
    run: (fn) => call('POST', `${at}/execute/sync`, { script: asScript(fn), args: [] }),
    key: (name) => {
      const keys = name.split('+').map((k) => kWebDriverKeys[k] || k);
      return actions([...keys.map((value) => ({ type: 'keyDown', value })),
                      ...keys.reverse().map((value) => ({ type: 'keyUp', value }))]);
    },
    type: (text) => actions([...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])),
    click: async (label) => {
      const found = await call('POST', `${at}/element`, { using: 'xpath', value: button(label).slice(6) });
      await call('POST', `${at}/element/${Object.values(found)[0]}/click`, {});
    },
    close: async () => {
      await call('DELETE', at).catch(() => {});
      await new Promise((done) => { driver.on('exit', done); driver.kill(); });
    },
  };
}

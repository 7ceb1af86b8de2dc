// The site as docs/web.md says to serve it: Debian's nginx runs the nginx
// block of docs/web.md as it is written there (only its root's folder is
// this test's), the site below /zel/.
//
//   node serve_test.mjs SITE BUILT SOURCE NPM WORKDIR
//
// Every file must come as its .gz copy to a client that takes gzip, as its
// .br copy to one that takes brotli (with the module), and as itself to one
// that takes neither, with the type the page needs and the cache headers
// the docs give: the files named by their contents kept for ever,
// index.html asked again. Then two builds of different contents (the
// second: BUILT with a few bytes more in zel.wasm, named by web/site.mjs),
// served one after the other at the same place to one chromium profile,
// must never mix: each visit runs the files its own index.html names, and
// only those; with nginx the second build comes at once and the first
// build's files, when it comes back, from the cache; with Python's
// http.server (no Cache-Control) a visit may still show the first, whole,
// and a reload the second. The service worker takes part throughout: after
// the visits, offline, a reload still runs one build whole, and the
// issue's text is there. /zel redirects to /zel/, text goes out as UTF-8.
//
// Each part a test of node:test. Exits 0 when all holds, 1 with what
// failed, 77 (skipped) without nginx.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, settled } from './browser.mjs';

const [site, built, source, npm, workdir] = process.argv.slice(2);
let failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };
const part = (name, check) => test(name, async () => {
  failures = [];
  await check();
  assert.deepEqual(failures, []);
});
const kNginx = '/usr/sbin/nginx';
const kBrotliModule = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

// The nginx block of docs/web.md, as written there (indented in a list).
function docsBlock() {
  const docs = readFileSync(join(source, 'docs/web.md'), 'utf8');
  const found = docs.match(/^( *)```nginx\n([\s\S]*?)^ *```$/m);
  if (!found) throw new Error('docs/web.md has no nginx block');
  return found[2].split('\n').map((line) => line.slice(found[1].length)).join('\n');
}

const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

function get(port, path, encoding) {
  return new Promise((resolve, reject) => {
    const headers = encoding ? { 'Accept-Encoding': encoding } : {};
    request({ host: '127.0.0.1', port, path, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

// Starts nginx on the docs' block with the site in `root`/zel; resolves
// once it answers.
async function startNginx(root, brotli) {
  let block = docsBlock().replace(/^(\s*root )\/var\/www;$/m, `$1${root};`);
  if (!block.includes(`root ${root};`)) throw new Error('the docs\' nginx block has no "root /var/www;"');
  if (!brotli) block = block.replace(/^.*brotli_static.*\n/m, '');
  const port = await freePort();
  const conf = join(workdir, 'nginx.conf');
  // As Debian's nginx.conf has it around a site's server block, with the
  // logs, the pid and the temporary files here.
  writeFileSync(conf, `pid ${workdir}/nginx.pid;
error_log ${workdir}/error.log;
${brotli ? `load_module ${kBrotliModule};` : ''}
events {}
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  sendfile on;
  gzip on;
  access_log ${workdir}/access.log;
  client_body_temp_path ${workdir}/tmp;
  proxy_temp_path ${workdir}/tmp;
  fastcgi_temp_path ${workdir}/tmp;
  uwsgi_temp_path ${workdir}/tmp;
  scgi_temp_path ${workdir}/tmp;
  server {
    listen 127.0.0.1:${port};
${block.replace(/^/gm, '    ')}
  }
}
`);
  const nginx = spawn(kNginx, ['-p', workdir, '-c', conf, '-e', join(workdir, 'error.log'), '-g', 'daemon off;'],
                      { stdio: ['ignore', 'inherit', 'inherit'] });
  let exited = null;
  nginx.on('exit', (code) => { exited = code; });
  for (let i = 0; i < 100; ++i) {
    if (exited !== null) throw new Error(`nginx ended (${exited}): ${readFileSync(join(workdir, 'error.log'), 'utf8')}`);
    try {
      await get(port, '/');
      return { port, stop: () => new Promise((resolve) => { if (exited !== null) resolve(); else { nginx.on('exit', resolve); nginx.kill(); } }) };
    } catch { await new Promise((r) => setTimeout(r, 50)); }
  }
  nginx.kill();
  throw new Error('nginx did not answer');
}

// Puts a site where nginx serves it, whole, in place of the one there.
function publish(from, root) {
  rmSync(join(root, 'zel'), { recursive: true, force: true });
  cpSync(from, join(root, 'zel'), { recursive: true, preserveTimestamps: true });
}

// The types the page needs (JavaScript as Debian 12's mime.types names it,
// or as newer ones do).
const kTypes = { '.html': ['text/html'], '.css': ['text/css'], '.js': ['application/javascript', 'text/javascript'],
                 '.wasm': ['application/wasm'], '.svg': ['image/svg+xml'], '.txt': ['text/plain'],
                 '.ans': ['application/octet-stream'] };
// And with their character set, where a browser would otherwise guess it.
const kCharsets = { '.txt': 'text/plain; charset=utf-8' };

// Each file as itself, as its .gz and as its .br; the sizes sent, in bytes.
async function checkFiles(port, brotli) {
  const sent = { raw: 0, gzip: 0, br: 0 };
  const files = readdirSync(site, { recursive: true })
    .filter((f) => !/\.(gz|br)$/.test(f) && !statSync(join(site, f)).isDirectory()).sort();
  const rows = [];
  for (const file of files) {
    const path = `/zel/${file.replace(/(^|\/)index\.html$/, '$1')}`;
    // Named by contents, kept for ever; the page and the export's own names, asked again.
    const cache = /\.[0-9a-f]{10}\.[a-z]+$/.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
    const type = kTypes[file.slice(file.lastIndexOf('.'))];
    const row = [file];
    for (const [encoding, suffix, asked] of [['raw', '', null], ['gzip', '.gz', 'gzip'], ['br', '.br', 'br'],
                                             ['chromium', '.br', 'gzip, deflate, br, zstd']]) {
      if (!brotli && suffix === '.br') continue;
      const got = await get(port, path, asked);
      const want = readFileSync(join(site, file + suffix));
      const coding = got.headers['content-encoding'] || 'identity';
      const problem = got.status !== 200 ? `status ${got.status}`
        : !got.body.equals(want) ? `${got.body.length} bytes, not ${file + suffix}'s ${want.length} (${coding})`
        : !type.includes((got.headers['content-type'] || '').split(';')[0]) ? `type ${got.headers['content-type']}`
        : kCharsets[file.slice(file.lastIndexOf('.'))] && got.headers['content-type'] !== kCharsets[file.slice(file.lastIndexOf('.'))]
          ? `type ${got.headers['content-type']}`
        : got.headers['cache-control'] !== cache ? `Cache-Control ${got.headers['cache-control']}`
        : asked && !/accept-encoding/i.test(got.headers.vary || '') ? `Vary ${got.headers.vary}` : null;
      if (problem) fail(`${path} asked with Accept-Encoding ${asked}: ${problem}`);
      // The page's own files: what a reader's visit costs (the export is only linked).
      if (encoding in sent && !file.startsWith('issue/')) sent[encoding] += got.body.length;
      row.push(got.body.length);
    }
    rows.push(row);
  }
  console.log('file, bytes sent: as itself, to gzip, to br, to chromium\'s Accept-Encoding');
  for (const row of rows) console.log(`  ${row.join(', ')}`);
  const kb = (n) => `${(n / 1000).toFixed(1)} KB`;
  console.log(`in all: ${kb(sent.raw)} as is, ${kb(sent.gzip)} gzip${brotli ? `, ${kb(sent.br)} brotli` : ''}`);
}

// A second build of other contents: zel.wasm with a custom section more
// (which the reader ignores), so zel.wasm and zel.js, which names it, change.
function otherBuild() {
  const from = join(workdir, 'built-b'), to = join(workdir, 'site-b');
  rmSync(from, { recursive: true, force: true });
  cpSync(built, from, { recursive: true });
  const name = Buffer.from('zel-test'), payload = Buffer.from('the second build');
  const section = Buffer.concat([Buffer.from([0, 1 + name.length + payload.length, name.length]), name, payload]);
  const wasm = join(from, 'zel.wasm');
  writeFileSync(wasm, Buffer.concat([readFileSync(wasm), section]));
  // Another release, from a commit an hour later.
  const epoch = Math.round(statSync(join(site, 'index.html')).mtimeMs / 1000) + 3600;
  execFileSync(process.execPath, [join(source, 'web/site.mjs'), 'site', from, to, source],
               { stdio: 'inherit', env: { ...process.env, SOURCE_DATE_EPOCH: String(epoch) } });
  return to;
}

// The site's files a visit asked nginx for (from its access log, since
// `mark`), and those the page ran.
const logged = (mark) => readFileSync(join(workdir, 'access.log'), 'utf8').slice(mark)
  .split('\n').filter(Boolean).map((line) => line.split('"')[1].split(' ')[1]);
const named = (dir) => readdirSync(dir).filter((f) => !['index.html', 'issue', 'sw.js'].includes(f) && !/\.(gz|br)$/.test(f));

// A visit (or a reload) must run one build among `builds`, whole: the
// page's index.html one build's, and every file it got (from the server or
// a cache) that build's file of that name, byte for byte, each file the
// index names among them. With `fromCache`, nginx must have been asked for
// nothing but index.html. Gives the build.
async function visit(page, url, what, builds, fromCache = false) {
  const mark = fromCache ? readFileSync(join(workdir, 'access.log'), 'utf8').length : 0;
  const got = [];
  const heard = (response) => got.push(response.body().then((body) => [new URL(response.url()).pathname, body],
                                                            () => [new URL(response.url()).pathname, null]));
  page.on('response', heard);
  await (what.startsWith('reload') ? page.reload() : page.goto(url));
  await settled(page);
  page.off('response', heard);
  // (A response whose body the browser no longer holds cannot be compared.)
  const bodies = (await Promise.all(got)).filter(([path, body]) => body && !path.endsWith('.svg'));
  const where = `${what} of ${url}`;
  const page_ = bodies.find(([path]) => path === '/zel/');
  const build = page_ && builds.find((dir) => page_[1].equals(readFileSync(join(dir, 'index.html'))));
  if (!build) {
    fail(`${where}: the page is no build's index.html`);
    return null;
  }
  const name = (path) => path.replace(/^.*\//, '');
  for (const [path, body] of bodies) {
    if (path === '/zel/') continue;
    const file = join(build, name(path));
    if (!existsSync(file) || !body.equals(readFileSync(file))) fail(`${where}: ${path} is not the ${build} build's`);
  }
  const wanted = named(build).filter((f) => !f.endsWith('.svg'));
  const loaded = bodies.map(([path]) => name(path));
  const lacking = wanted.filter((f) => !loaded.includes(f));
  if (lacking.length) fail(`${where}: the page did not get ${lacking.join(' ')}`);
  await workerSettled(page);
  // (sw.js, the page and the issue's files: asked again, by their names.)
  const asked = fromCache ? logged(mark).filter((p) => p !== '/zel/' && p !== '/zel/sw.js' && !p.endsWith('.svg') &&
                                                       !p.startsWith('/zel/issue/')) : [];
  if (asked.length) fail(`${where}: asked again for ${asked.join(' ')}, which are named by their contents`);
  console.log(`${where}: ran the files of ${build}${fromCache ? ', all from the cache' : ''}`);
  return build;
}

// Until the page's service worker has kept its release and runs.
const workerSettled = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  while (registration.installing || registration.waiting || !navigator.serviceWorker.controller) {
    await new Promise((r) => setTimeout(r, 50));
  }
});

// Python's http.server on `root`, which sends no Cache-Control: what the
// page's files must bear without mixing too.
async function startPython(root) {
  const port = await freePort();
  const python = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', root, String(port)],
                       { stdio: 'ignore' });
  for (let i = 0; i < 100; ++i) {
    try {
      await get(port, '/');
      return { port, stop: () => new Promise((resolve) => { python.on('exit', resolve); python.kill(); }) };
    } catch { await new Promise((r) => setTimeout(r, 50)); }
  }
  python.kill();
  throw new Error('python3 -m http.server did not answer');
}

// Two builds, one after the other at one place, to one chromium profile.
async function twoBuilds(second, root, port, stop) {
  const browser = await launch(npm, { serviceWorkers: 'allow' });
  if (!browser) {
    fail('no chromium on the PATH for the two builds');
    return;
  }
  try {
    const page = await browser.context.newPage();
    page.on('pageerror', (e) => fail(`uncaught in the page: ${e.message}`));
    const url = `http://127.0.0.1:${port}/zel/`;
    publish(site, root);
    await visit(page, url, 'visit', [site], false);
    publish(second, root);
    if (stop) {
      // nginx as the docs have it: the new build at once, the old files kept.
      await visit(page, url, 'visit', [second]);
      await visit(page, url, 'reload', [second], true);
      publish(site, root);
      await visit(page, url, 'visit', [site], true);
      // Offline: the release the worker kept, whole, and the issue's text.
      await browser.context.setOffline(true);
      await visit(page, url, 'reload offline', [site, second]);
      const text = await page.evaluate(() => fetch('issue/issue.txt').then((r) => r.text(), () => null));
      if (!text || !text.includes('Zel')) fail(`offline, issue/issue.txt gives ${JSON.stringify(text && text.slice(0, 40))}`);
      await browser.context.setOffline(false);
    } else {
      // No Cache-Control: either build, but whole; the new one on reload.
      await visit(page, url, 'visit', [site, second]);
      await visit(page, url, 'reload', [second]);
    }
  } finally {
    await browser.close();
  }
}

if (!existsSync(kNginx)) {
  console.log('no nginx (Debian package nginx): skipped');
  process.exit(77);
}
const brotli = existsSync(kBrotliModule);
if (!brotli) console.log('no brotli module (libnginx-mod-http-brotli-static): the .br copies are not checked');
rmSync(workdir, { recursive: true, force: true });
mkdirSync(join(workdir, 'tmp'), { recursive: true });
// nginx's workers read the site as nobody: it is served from a folder of
// the system's temporary one, which they can reach whatever folders the
// build tree lies in (a clone in a private folder, say).
const root = mkdtempSync(join(tmpdir(), 'zel-www-'));
chmodSync(root, 0o755);
let nginx = null;
before(async () => {
  publish(site, root);
  nginx = await startNginx(root, brotli);
});
after(async () => {
  if (nginx) await nginx.stop();
  rmSync(root, { recursive: true, force: true });
});

part('every file compressed, typed and cached as the docs say', () => checkFiles(nginx.port, brotli));
part('/zel redirects to /zel/', async () => {
  const got = await get(nginx.port, '/zel');
  if (got.status !== 301 || !/\/zel\/$/.test(got.headers.location || '')) {
    fail(`/zel answers ${got.status}, Location ${got.headers.location}`);
  }
});
part('two builds by nginx never mixed, and offline after a visit', async () => {
  const second = otherBuild();
  if (named(second).sort().join() === named(site).sort().join()) fail('the second build has the first\'s names');
  await twoBuilds(second, root, nginx.port, true);
});
part('two builds by Python\'s http.server never mixed', async () => {
  await nginx.stop();
  nginx = null;
  const python = await startPython(root);
  try {
    await twoBuilds(join(workdir, 'site-b'), root, python.port, false);
  } finally {
    await python.stop();
  }
});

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
// second: BUILT with a byte more in zel.wasm, named by web/site.mjs), served
// one after the other at the same place to one chromium profile, must never
// mix: each visit runs the files its own index.html names, and only those,
// and the first build's files, when it comes back, come from the cache.
//
// Exits 0 when all holds, 1 with what failed, 77 (skipped) without nginx.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { launch, settled } from './browser.mjs';

const [site, built, source, npm, workdir] = process.argv.slice(2);
const failures = [];
const fail = (what) => { failures.push(what); console.log(`FAILED: ${what}`); };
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
                 '.wasm': ['application/wasm'], '.svg': ['image/svg+xml'] };

// Each file as itself, as its .gz and as its .br; the sizes sent, in bytes.
async function checkFiles(port, brotli) {
  const sent = { raw: 0, gzip: 0, br: 0 };
  const files = readdirSync(site).filter((f) => !/\.(gz|br)$/.test(f)).sort();
  const rows = [];
  for (const file of files) {
    const path = file === 'index.html' ? '/zel/' : `/zel/${file}`;
    const cache = file === 'index.html' ? 'no-cache' : 'public, max-age=31536000, immutable';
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
        : got.headers['cache-control'] !== cache ? `Cache-Control ${got.headers['cache-control']}`
        : asked && !/accept-encoding/i.test(got.headers.vary || '') ? `Vary ${got.headers.vary}` : null;
      if (problem) fail(`${path} asked with Accept-Encoding ${asked}: ${problem}`);
      if (encoding in sent) sent[encoding] += got.body.length;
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
const named = (dir) => readdirSync(dir).filter((f) => f !== 'index.html' && !/\.(gz|br)$/.test(f));

async function visit(page, port, dir, what, fromCache) {
  const mark = readFileSync(join(workdir, 'access.log'), 'utf8').length;
  await (what === 'reload' ? page.reload() : page.goto(`http://127.0.0.1:${port}/zel/`));
  await settled(page);
  const ran = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => new URL(e.name).pathname.replace('/zel/', '')).filter((f) => !f.endsWith('.svg')));
  const wanted = named(dir).filter((f) => !f.endsWith('.svg'));
  const where = `${what} of ${dir}`;
  if (ran.sort().join(' ') !== wanted.sort().join(' ')) fail(`${where}: the page ran ${ran.join(' ')}, not ${wanted.join(' ')}`);
  const asked = logged(mark).filter((p) => p !== '/zel/').filter((p) => !p.endsWith('.svg'));
  if (fromCache && asked.length) fail(`${where}: asked again for ${asked.join(' ')}, which are named by their contents`);
  console.log(`${where}: ran its own ${wanted.length} files${fromCache ? ', all from the cache' : ''}`);
}

async function run() {
  if (!existsSync(kNginx)) {
    console.log('no nginx (Debian package nginx): skipped');
    return 77;
  }
  const brotli = existsSync(kBrotliModule);
  if (!brotli) console.log('no brotli module (libnginx-mod-http-brotli-static): the .br copies are not checked');
  rmSync(workdir, { recursive: true, force: true });
  mkdirSync(join(workdir, 'tmp'), { recursive: true });
  const root = join(workdir, 'www');
  mkdirSync(root);
  for (const dir of [workdir, root]) chmodSync(dir, 0o755);  // nginx's workers read as nobody
  publish(site, root);
  const nginx = await startNginx(root, brotli);
  try {
    await checkFiles(nginx.port, brotli);
    const second = otherBuild();
    if (named(second).sort().join() === named(site).sort().join()) fail('the second build has the first\'s names');

    const browser = await launch(npm);
    if (!browser) {
      fail('no chromium on the PATH for the two builds');
      return 1;
    }
    try {
      const page = await browser.context.newPage();
      page.on('pageerror', (e) => fail(`uncaught in the page: ${e.message}`));
      await visit(page, nginx.port, site, 'visit', false);
      publish(second, root);
      await visit(page, nginx.port, second, 'visit', false);
      await visit(page, nginx.port, second, 'reload', true);
      publish(site, root);
      await visit(page, nginx.port, site, 'visit', true);
    } finally {
      await browser.close();
    }
  } finally {
    await nginx.stop();
  }
  console.log(failures.length ? `${failures.length} checks failed` : 'served as the docs say');
  return failures.length ? 1 : 0;
}

run().then((code) => process.exit(code), (e) => { console.log(`FAILED: ${e.stack}`); process.exit(1); });

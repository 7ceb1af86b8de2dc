// The site's last steps, run by the build (web/CMakeLists.txt) and by the
// tests:
//
//   node web/site.mjs site <built> <site> <source>
//     the files the build made in <built>, as the site serves them, into
//     <site> (emptied first): every file but index.html named by its
//     contents (zel.js as zel.<hash>.js), the names in the files that refer
//     to them rewritten to match (index.html's src and href, the wasm's name
//     in zel.js), no source map comments (no map is shipped), each file
//     beside its .gz (gzip -9) and, where Debian's brotli is installed, its
//     .br (brotli -q 11), mode 644, and every file's time the source's
//     (SOURCE_DATE_EPOCH, else the time of <source>'s last git commit).
//
//   node web/site.mjs tarball <site> <out.tar.gz> <top> <source> <from=to>...
//     packs <site> as <top>/site and each licence file <from> as
//     <top>/licences/<to>: the same bytes from the same source (names in
//     order, owner and group 0, modes 644 and 755, every time the source's,
//     no time or name in the gzip header).
//
// A file whose contents change gets a new name, so a browser or proxy may
// keep each of them for ever: only index.html, which names them, must be
// asked for again (and sw.js, the service worker, which lists them).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, utimesSync,
  writeFileSync,
} from 'node:fs';
import { basename, extname, join } from 'node:path';

const kPage = 'index.html';
const kWorker = 'sw.js';  // the service worker, at a name of its own: browsers ask for it again
const kExport = 'issue';  // the folder of the issue's export
const kText = new Set(['.html', '.js', '.css', '.svg']);
const kHashLength = 10;

// The time every file carries: the source's, as reproducible builds set it.
export function sourceEpoch(source) {
  const given = process.env.SOURCE_DATE_EPOCH;
  if (given) {
    if (!/^\d+$/.test(given)) throw new Error(`SOURCE_DATE_EPOCH is not a number of seconds: ${given}`);
    return Number(given);
  }
  try {
    return Number(execFileSync('git', ['-C', source, 'log', '-1', '--format=%ct'], { encoding: 'utf8' }).trim());
  } catch {
    throw new Error(`${source} is no git checkout: set SOURCE_DATE_EPOCH to the source's time`);
  }
}

const hashed = (name, contents) => {
  const hash = createHash('sha256').update(contents).digest('hex').slice(0, kHashLength);
  const ext = extname(name);
  return `${basename(name, ext)}.${hash}${ext}`;
};

// The ways a file names another: in quotes (HTML attributes, JavaScript
// strings and templates) or in a CSS url().
const quoted = (name) => [`"${name}"`, `'${name}'`, `\`${name}\``, `(${name})`];
const mentions = (text, name) => quoted(name).some((form) => text.includes(form));
const rename = (text, from, to) => {
  for (const [a, b] of quoted(from).map((form, i) => [form, quoted(to)[i]])) text = text.split(a).join(b);
  return text;
};
// A source map comment names a file the site does not ship.
const withoutSourceMaps = (text) =>
  text.replace(/^\/\/# sourceMappingURL=.*$/gm, '').replace(/\/\*# sourceMappingURL=[^*]*\*\//g, '');

function hasCommand(command) {
  try {
    execFileSync(command, ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

function buildSite(built, site, source) {
  const epoch = sourceEpoch(source);
  const contents = new Map();
  for (const name of readdirSync(built).sort()) {
    if (statSync(join(built, name)).isDirectory()) continue;  // the export, below
    const bytes = readFileSync(join(built, name));
    contents.set(name, kText.has(extname(name)) ? withoutSourceMaps(bytes.toString('utf8')) : bytes);
  }
  if (!contents.has(kPage)) throw new Error(`${built} has no ${kPage}`);

  // Name a file once every file it names has its name, so that its hash
  // covers the names it holds (a new zel.wasm gives a new zel.js too).
  const names = new Map();
  const pending = new Set([...contents.keys()].filter((name) => name !== kPage && name !== kWorker));
  const resolve = (text) => [...names].reduce((t, [from, to]) => rename(t, from, to), text);
  while (pending.size) {
    const ready = [...pending].filter((name) => {
      const text = contents.get(name);
      return typeof text !== 'string' || ![...pending].some((other) => other !== name && mentions(text, other));
    });
    if (!ready.length) throw new Error(`these files name each other in a circle: ${[...pending].join(', ')}`);
    for (const name of ready) {
      const text = contents.get(name);
      const final = typeof text === 'string' ? resolve(text) : text;
      contents.set(name, final);
      names.set(name, hashed(name, final));
      pending.delete(name);
    }
  }
  contents.set(kPage, resolve(contents.get(kPage)));
  names.set(kPage, kPage);
  // The worker keeps the release: the page (as its folder), every file
  // named by its contents, the issue's files and their page. Its release
  // is the hash of them all, so that any change makes a new worker.
  if (contents.has(kWorker)) {
    const issue = existsSync(join(built, kExport)) ? readdirSync(join(built, kExport)).sort() : [];
    const kept = ['./', ...[...names.values()].filter((n) => n !== kPage).sort(), ...(issue.length ? [`${kExport}/`] : []),
                  ...issue.map((n) => `${kExport}/${n}`)];
    const release = createHash('sha256');
    for (const name of [...contents.keys()].sort()) if (name !== kWorker) release.update(name).update(contents.get(name));
    for (const name of issue) release.update(name).update(readFileSync(join(built, kExport, name)));
    contents.set(kWorker, contents.get(kWorker).replace("'(release)'", `'${release.digest('hex').slice(0, kHashLength)}'`)
      .replace("['(files)']", JSON.stringify(kept)));
    names.set(kWorker, kWorker);
  }

  rmSync(site, { recursive: true, force: true });
  mkdirSync(site, { recursive: true });
  const brotli = hasCommand('brotli');
  if (!brotli) console.log('site.mjs: no brotli (Debian package brotli): the site has no .br files');
  for (const [name, final] of contents) {
    const file = join(site, names.get(name));
    writeFileSync(file, final);
    execFileSync('gzip', ['-9', '-n', '-k', '-f', file]);
    if (brotli) execFileSync('brotli', ['-q', '11', '-k', '-f', file]);
  }
  const exported = existsSync(join(built, kExport)) ? copyExport(join(built, kExport), join(site, kExport), brotli) : [];
  for (const name of [...readdirSync(site).filter((n) => n !== kExport), ...exported]) {
    chmodSync(join(site, name), 0o644);
    utimesSync(join(site, name), epoch, epoch);
  }
  if (exported.length) {
    chmodSync(join(site, kExport), 0o755);
    utimesSync(join(site, kExport), epoch, epoch);
  }
}

// The issue's export (`zel --export`'s files) under its own names, which
// readers keep and link to: copied as it stands, with a page that lists
// it, each file beside its compressed copies. Returns the files it made,
// by their names in the site.
function copyExport(from, to, brotli) {
  mkdirSync(to);
  const files = readdirSync(from).sort();
  for (const name of files) copyFileSync(join(from, name), join(to, name));
  // In the issue's reading order: the title screen, the articles as the
  // menu has them, each page in turn; then the text files, the whole issue
  // first.
  const kArticles = ['title', 'news', 'internet', 'callback'];
  const order = (name) => {
    const [, stem, page] = /^([a-z]+)(?:-(\d+))?\./.exec(name) || [null, name, 0];
    const article = kArticles.indexOf(stem);
    return [name === 'issue.txt' ? -1 : article < 0 ? kArticles.length : article, Number(page || 0)];
  };
  const byOrder = (a, b) => {
    const [x, y] = [order(a), order(b)];
    return x[0] - y[0] || x[1] - y[1] || a.localeCompare(b);
  };
  const link = (name) => `<li><a href="${name}">${name}</a></li>`;
  writeFileSync(join(to, kPage), `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<title>Zel issue 6: the issue as text and ANSI files</title>
<style>
body { margin: 0 auto; max-width: 44em; padding: 8px 16px; background: #000; color: #aaa; font: 16px/1.5 system-ui, sans-serif; }
h1 { color: #fff; font-size: 1.4em; }
a { color: #55ffff; display: inline-block; min-height: 24px; min-width: 24px; padding: 4px 0; }
ul { padding-left: 1.5em; }
</style>
</head>
<body>
<h1>Zel issue 6 as files</h1>
<p>Each screen as an ANSI file (code page 437 with colour escapes and a SAUCE record, 80x25), for ANSI viewers and editors, in the issue's order:</p>
<ul>
${files.filter((n) => n.endsWith('.ans')).sort(byOrder).map(link).join('\n')}
</ul>
<p>The whole issue and each article as plain text:</p>
<ul>
${files.filter((n) => n.endsWith('.txt')).sort(byOrder).map(link).join('\n')}
</ul>
<p><a href="../">Back to the reader</a></p>
</body>
</html>
`);
  const made = [...files, kPage].map((name) => join(kExport, name));
  for (const name of [...files, kPage]) {
    const file = join(to, name);
    execFileSync('gzip', ['-9', '-n', '-k', '-f', file]);
    made.push(join(kExport, `${name}.gz`));
    if (brotli) {
      execFileSync('brotli', ['-q', '11', '-k', '-f', file]);
      made.push(join(kExport, `${name}.br`));
    }
  }
  return made;
}

function packTarball(site, out, top, source, licences) {
  const epoch = sourceEpoch(source);
  const stage = `${out}.stage`;
  rmSync(stage, { recursive: true, force: true });
  mkdirSync(join(stage, top, 'site'), { recursive: true });
  mkdirSync(join(stage, top, 'licences'));
  cpSync(site, join(stage, top, 'site'), { recursive: true });
  for (const pair of licences) {
    const [from, to] = pair.split('=');
    copyFileSync(from, join(stage, top, 'licences', to));
  }
  const folders = [top, join(top, 'site'), join(top, 'licences')];
  if (existsSync(join(site, kExport))) folders.push(join(top, 'site', kExport));
  for (const dir of folders) {
    chmodSync(join(stage, dir), 0o755);
    if (dir === top) continue;
    for (const name of readdirSync(join(stage, dir))) {
      if (!statSync(join(stage, dir, name)).isDirectory()) chmodSync(join(stage, dir, name), 0o644);
    }
  }
  const tar = execFileSync('tar', [
    '-C', stage, '--create', '--format=gnu', '--sort=name', '--owner=0', '--group=0', '--numeric-owner',
    `--mtime=@${epoch}`, top,
  ], { maxBuffer: 1 << 30 });
  writeFileSync(out, execFileSync('gzip', ['-9', '-n'], { input: tar, maxBuffer: 1 << 30 }));
  rmSync(stage, { recursive: true, force: true });
}

const [command, ...args] = process.argv.slice(2);
if (command === 'site' && args.length === 3) {
  buildSite(...args);
} else if (command === 'tarball' && args.length >= 4) {
  packTarball(args[0], args[1], args[2], args[3], args.slice(4));
} else {
  console.error('usage: node web/site.mjs site <built> <site> <source>\n' +
                '       node web/site.mjs tarball <site> <out.tar.gz> <top> <source> <from=to>...');
  process.exit(2);
}

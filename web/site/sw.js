// The site's service worker: after one visit the issue reads offline. It
// keeps one release's files (web/site.mjs writes their names and the
// release below): those named by their contents come from the kept copy,
// as they never change; the page and the files from the server
// while it answers, and from the kept copy when it does not (offline). A
// new release is a new worker (its list differs): it keeps its own files,
// whole, before it takes over, and then drops the old release's, so a page
// never runs with another release's files.
const kRelease = '(release)';
const kFiles = ['(files)'];
const kKept = `zel-${kRelease}`;
const kNamedByContents = /\.[0-9a-f]{10}\.[a-z]+$/;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const kept = await caches.open(kKept);
    // (The files named by their contents may come from the browser's cache.)
    await kept.addAll(kFiles.map((file) => new Request(file, { cache: kNamedByContents.test(file) ? 'default' : 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('zel-') && name !== kKept) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const kept = () => caches.open(kKept).then((cache) => cache.match(event.request, { ignoreSearch: true }));
  if (kNamedByContents.test(url.pathname)) {
    event.respondWith(kept().then((hit) => hit || fetch(event.request)));
  } else {
    event.respondWith(fetch(event.request).catch(async () => (await kept()) || Response.error()));
  }
});

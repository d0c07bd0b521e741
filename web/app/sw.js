// The game's offline copy. Every file the page loads is cached when this worker installs, under this
// build's version (tools/build-web.sh writes it: a hash of the built files), and served from that cache
// from then on, so the game starts and plays with the network off. A new build is a new worker: it fills
// a cache of its own, takes over, and drops the caches of earlier builds.
const VERSION = "@VERSION@";
const CACHE = `serpentine-${VERSION}`;
const FILES = ["index.html", "serpentine.js", "serpentine.wasm", "serpentine.data", "manifest.webmanifest",
  "icons/icon-192.png", "icons/icon-512.png"];

// What the cache keeps of a response: its decoded body with its own type and length. The server may have
// sent a compressed copy, which fetch has already decoded; its Content-Encoding and compressed length do
// not describe the body any more and are left out.
async function decoded(response) {
  const body = await response.arrayBuffer();
  const headers = new Headers({ "Content-Length": String(body.byteLength) });
  const type = response.headers.get("Content-Type");
  if (type) headers.set("Content-Type", type);
  return new Response(body, { status: 200, statusText: "OK", headers });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      // Past the browser's own HTTP cache, which may still hold an earlier build's file.
      const response = await fetch(file, { cache: "reload" });
      if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
      await cache.put(file, await decoded(response));
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith("serpentine-") && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page under either address of it, with any options after "?", is the cached page.
    const path = new URL(request.url).pathname, root = new URL(self.registration.scope).pathname;
    const page = request.mode === "navigate" && (path === root || path === `${root}index.html`);
    const hit = await cache.match(page ? "index.html" : request);
    return hit || fetch(request);
  })());
});

// A new build of the site reaching a page that the last one's worker controls, through a host
// whose answers the browser may keep for ten minutes.
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser, siteDir, waitFor} from './harness.mjs';
import {startServer} from '../../web/server.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The worker's file digests and cache name, as the build stamps them.
function stamped(worker) {
  const digests = [...worker.matchAll(/\['([^']+)', '([0-9a-f]{64})'\]/g)].map((m) => [m[1], m[2]]);
  const cache = /const kCache = '([^']+)';/.exec(worker)[1];
  return {digests, cache};
}

// Makes the site in `folder` a new build: `name` changed, the worker stamped again as the build
// stamps it.
function rebuild(folder, name) {
  appendFileSync(path.join(folder, name), '\n/* the next build */\n');
  const workerPath = path.join(folder, 'service-worker.js');
  let worker = readFileSync(workerPath, 'utf8');
  const {digests, cache} = stamped(worker);
  const fresh = digests.map(([file, digest]) =>
    [file, file === name ? sha256(readFileSync(path.join(folder, file))) : digest]);
  for (const [[file, old], [, now]] of digests.map((entry, i) => [entry, fresh[i]])) {
    worker = worker.replace(`['${file}', '${old}']`, `['${file}', '${now}']`);
  }
  const combined = sha256(fresh.map(([, digest]) => digest).join('')).substring(0, 16);
  const version = cache.replace(/^skarmo-/, '').replace(/-[0-9a-f]{16}$/, '');
  worker = worker.replace(`'${cache}'`, `'skarmo-${version}-${combined}'`);
  writeFileSync(workerPath, worker);
  return {cache: `skarmo-${version}-${combined}`, digests: fresh};
}

// What a page's caches hold: each cache's name and its files' digests.
function cachedFiles(page) {
  return page.evaluate(async () => {
    const hex = (buffer) => Array.from(new Uint8Array(buffer),
                                       (b) => b.toString(16).padStart(2, '0')).join('');
    const found = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      found[name] = {};
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        found[name][new URL(request.url).pathname.slice(1) || './'] =
            hex(await crypto.subtle.digest('SHA-256', bytes));
      }
    }
    return found;
  });
}

test('a new build served with max-age=600 is cached whole, told, and taken at the reload', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'skarmo-site-'));
  cpSync(siteDir, folder, {recursive: true});
  const server = await startServer(folder, 0, {cacheControl: 'public, max-age=600'});
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    const first = stamped(readFileSync(path.join(folder, 'service-worker.js'), 'utf8'));
    await waitFor(async () => {
      const files = await cachedFiles(page);
      return Object.keys(files[first.cache] || {}).length === first.digests.length + 1 &&
             await page.evaluate(() => Boolean(navigator.serviceWorker.controller));
    }, async () => `the first build cached: ${JSON.stringify(await cachedFiles(page))}`);

    const next = rebuild(folder, 'page.css');
    await page.reload();
    await page.waitForSelector('#update', {state: 'visible', timeout: 30000});
    assert.equal((await page.textContent('#update')).replace(/\s+/g, ' ').trim(),
                 'A new version is ready: reload');
    const files = await cachedFiles(page);
    console.log(`caches after the update: ${JSON.stringify(files, null, 1)}`);
    assert.deepEqual(files[next.cache],
                     Object.fromEntries([...next.digests,
                                         ['./', next.digests.find(([f]) => f === 'index.html')[1]]]),
                     'every file of the new cache is the new build\'s');
    // Until the player asks, the page runs the build it started with.
    const served = () => page.evaluate(async () => (await fetch('page.css')).text());
    assert.doesNotMatch(await served(), /the next build/);

    // The page reloads itself once the new worker has taken over. Nothing is fetched until
    // then: the browser holds the new worker back while the old one has requests to answer.
    const reloaded = page.waitForEvent('load', {timeout: 30000});
    await page.click('#update-reload');
    await reloaded;
    const workers = () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      const url = (worker) => worker && worker.state;
      return {controller: Boolean(navigator.serviceWorker.controller),
              active: url(registration.active), waiting: url(registration.waiting),
              caches: await caches.keys()};
    }).catch((error) => error.message);
    await waitFor(async () => /the next build/.test(await served().catch(() => '')),
                  async () => `the new build served after the reload: ${
                    JSON.stringify(await workers())}`);
    await waitFor(async () => (await workers()).caches?.join() === next.cache,
                  async () => `the old cache gone: ${JSON.stringify(await workers())}`);
    assert.equal(await page.isVisible('#update'), false);
  } finally {
    await context.close();
    await server.stop();
    rmSync(folder, {recursive: true, force: true});
  }
});

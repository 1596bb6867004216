// The start of the game: a loading line until the first frame, and for each way the game can
// fail to start, one sentence on the page.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, reference, siteDir} from './harness.mjs';
import {firstDifference} from './screen.mjs';
import {shoot} from './shots.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The sentence on the page once it is the failure's, as a player reads it.
async function sentence(game) {
  await game.page.waitForSelector('#start.failed', {state: 'visible', timeout: 30000});
  return (await game.page.textContent('#start')).trim();
}

const cases = [
  {
    name: 'no WebAssembly',
    prepare: (context) => context.addInitScript(() => {
      delete window.WebAssembly;
    }),
    expected: 'Skarmo cannot start: this browser does not run WebAssembly. Use a current ' +
              'Firefox, Chrome, Edge or Safari, with WebAssembly turned on.',
  },
  {
    name: 'the wasm answered 404',
    prepare: (context) => context.route('**/skarmo.wasm', (route) => route.fulfill({status: 404})),
    expected: 'Skarmo cannot start: its file skarmo.wasm did not load. Check the connection and ' +
              'reload the page.',
  },
  {
    name: 'the script answered 404',
    prepare: (context) => context.route('**/skarmo.js', (route) => route.fulfill({status: 404})),
    expected: 'Skarmo cannot start: its file skarmo.js did not load. Check the connection and ' +
              'reload the page.',
  },
  {
    name: 'a policy without wasm-unsafe-eval',
    prepare: (context) => context.route((url) => url.pathname === '/', async (route) =>
      route.fulfill({
        status: 200,
        headers: {'Content-Type': 'text/html; charset=utf-8',
                  'Content-Security-Policy': 'script-src \'self\''},
        body: await readFile(path.join(siteDir, 'index.html')),
      })),
    expected: 'Skarmo cannot start: this site\'s Content-Security-Policy forbids WebAssembly. ' +
              'Its host must allow \'wasm-unsafe-eval\' in script-src.',
  },
];

for (const {name, prepare, expected} of cases) {
  test(`a game that cannot start says why: ${name}`, async () => {
    const site = await openSite(browser);
    try {
      await prepare(site.context);
      const game = await site.open();
      assert.equal(await sentence(game), expected);
      console.log(`${name}: "${expected}"`);
      await shoot(game.page, `cannot-start-${name.replace(/\W+/g, '-')}`);
    } finally {
      await site.close();
    }
  });
}

test('the loading line stands until the first frame', async () => {
  const site = await openSite(browser);
  try {
    // The wasm held back until the line has been seen.
    let letGo;
    const held = new Promise((resolve) => {
      letGo = resolve;
    });
    await site.context.route('**/skarmo.wasm', async (route) => {
      await held;
      await route.continue();
    });
    const game = await site.open();
    await game.page.waitForSelector('#start', {state: 'visible', timeout: 30000});
    assert.equal((await game.page.textContent('#start')).trim(), 'Loading Skarmo\u2026');
    letGo();
    await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
    await game.page.waitForSelector('#start', {state: 'hidden', timeout: 30000});
  } finally {
    await site.close();
  }
});

test('a policy that allows wasm-unsafe-eval lets the game start', async () => {
  const site = await openSite(browser);
  try {
    await site.context.route((url) => url.pathname === '/', async (route) =>
      route.fulfill({
        status: 200,
        headers: {'Content-Type': 'text/html; charset=utf-8',
                  'Content-Security-Policy':
                      'default-src \'self\'; script-src \'self\' \'wasm-unsafe-eval\''},
        body: await readFile(path.join(siteDir, 'index.html')),
      }));
    const game = await site.open();
    await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
    assert.equal(await game.page.isVisible('#start'), false);
  } finally {
    await site.close();
  }
});

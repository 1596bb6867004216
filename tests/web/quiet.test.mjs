// The game in headless Chromium after it has been left alone: while it waits it sets no timer,
// and a key after any quiet, or after the page was hidden and shown again, is still answered.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {classify, kQuestion, launchBrowser, openSite} from './harness.mjs';
import {rowText} from './screen.mjs';

const kModePrompt = ' Play ascii [A] or graphical [G]?';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The quiet is what is under test, so it is a plain wait of its length.
const quiet = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

const splash = (game) =>
  game.screenWhere((cells) => rowText(cells, 58).includes('Brelloquin'), 'the splash');

// Counts the timers the page sets from now on.
async function countTimers(game) {
  await game.page.evaluate(() => {
    window.__timers = 0;
    const set = window.setTimeout;
    window.setTimeout = (...args) => {
      window.__timers += 1;
      return set(...args);
    };
  });
}

// What headless Chromium never does by itself, as it keeps every page visible: the page hidden
// and shown again, as the browser tells a page when its tab goes to the background and back.
async function hideAndShow(game, seconds) {
  for (const state of ['hidden', 'visible']) {
    await game.page.evaluate((visibility) => {
      Object.defineProperty(document, 'visibilityState', {configurable: true,
                                                          get: () => visibility});
      Object.defineProperty(document, 'hidden', {configurable: true,
                                                 get: () => visibility === 'hidden'});
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
    await quiet(seconds);
  }
}

const screens = [
  {name: 'the splash', key: 'Space',
   shows: (cells) => rowText(cells, 40) === kModePrompt.padEnd(80)},
  {name: 'the mode prompt', key: 'a', shows: (cells) => classify(cells) === 'board'},
  {name: 'the board', key: 'Escape', shows: (cells) => classify(cells) === 'question'},
  {name: 'the question', key: 'y', shows: (cells) => classify(cells) === 'board'},
];

for (const seconds of [0.1, 1, 5]) {
  test(`after ${seconds} s of quiet at each waiting screen a key is answered`, async () => {
    const site = await openSite(browser);
    try {
      const game = await site.open();
      await splash(game);
      for (const screen of screens) {
        await quiet(seconds);
        await game.press(screen.key);
        await game.screenWhere(screen.shows, `what ${screen.key} leads to from ${screen.name}`);
      }
    } finally {
      await site.close();
    }
  });
}

test('the game sets no timer while it waits, and answers a key after being hidden', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await splash(game);
    await game.press('Space');
    await game.screenWhere((cells) => rowText(cells, 40) === kModePrompt.padEnd(80),
                           'the mode prompt');
    await game.press('a');
    await game.settledState('board');
    await countTimers(game);
    await quiet(2);
    assert.equal(await game.page.evaluate(() => window.__timers), 0,
                 'timers set in 2 s of waiting at the board');
    await hideAndShow(game, 1);
    assert.equal(await game.page.evaluate(() => window.__timers), 0,
                 'timers set while hidden and shown');
    await game.press('Escape');
    await game.waitForState('question');
    assert.ok(rowText(await game.cells(), 2).startsWith(kQuestion));
  } finally {
    await site.close();
  }
});

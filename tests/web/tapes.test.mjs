// Links that choose the run (#seed=N, #daily) and the tapes the site keeps in IndexedDB.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, test} from 'node:test';

import {Game, classify, launchBrowser, openSite, screenText, waitFor} from './harness.mjs';
import {rowText} from './screen.mjs';

// A regression tape as a link carries it: its lines joined by LF, in base64url.
function linkOf(name) {
  const text = readFileSync(new URL(`../tapes/${name}`, import.meta.url), 'latin1');
  return Buffer.from(text.replace(/\r\n/g, '\n'), 'latin1').toString('base64url');
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The first board of a page opened at the site's address with `fragment`, in ascii mode.
async function firstBoard(site, fragment) {
  const page = await site.context.newPage();
  await page.goto(site.server.url + fragment);
  const game = new Game(page);
  await game.screenWhere((cells) => screenText(cells).trim() !== '', 'the splash');
  await game.press('a');
  const cells = await game.settledState('board');
  return {game, board: screenText(cells)};
}

// The names of the files IndexedDB holds for the kept folder.
async function keptNames(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/skarmo');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      const database = opened.result;
      if (!database.objectStoreNames.contains('FILE_DATA')) {
        resolve([]);
        return;
      }
      const keys = database.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      keys.onsuccess = () => resolve(keys.result.map(String));
      keys.onerror = () => reject(keys.error);
    };
  }));
}

test('#daily and #seed=N give the same first board in two pages, and seeds differ', async () => {
  const site = await openSite(browser);
  try {
    const daily = [await firstBoard(site, '#daily'), await firstBoard(site, '#daily')];
    assert.equal(daily[0].board, daily[1].board, 'two pages of the day differ');
    const seeded = [await firstBoard(site, '#seed=42'), await firstBoard(site, '#seed=42')];
    assert.equal(seeded[0].board, seeded[1].board, 'two pages of seed 42 differ');
    const other = await firstBoard(site, '#seed=43');
    assert.notEqual(other.board, seeded[0].board, 'seeds 42 and 43 give one board');
  } finally {
    await site.close();
  }
});

// The bytes IndexedDB holds for the kept folder's file `name`.
async function keptFile(page, name) {
  return page.evaluate((wanted) => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/skarmo');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      const reading = opened.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(wanted);
      reading.onerror = () => reject(reading.error);
      reading.onsuccess = () => resolve(new TextDecoder('latin1').decode(reading.result.contents));
    };
  }), name);
}

test('a game given up is kept as a tape in IndexedDB, whose link plays back to its last board',
     async () => {
  const site = await openSite(browser);
  try {
    const {game} = await firstBoard(site, '#seed=7');
    for (const key of ['t', '8', '8', '6']) {
      const before = await game.presents();
      await game.press(key);
      await waitFor(async () => await game.presents() > before, `the board after ${key}`);
    }
    const last = screenText(await game.settledState('board'));
    await game.press('Escape');
    await game.waitForState('question');
    const tapes = await waitFor(async () => {
      const names = (await keptNames(game.page)).filter((name) => name.startsWith('/skarmo/games/'));
      return names.length === 1 ? names : false;
    }, async () => `one tape in IndexedDB; it holds ${JSON.stringify(await keptNames(game.page))}` +
                   game.problems());
    assert.match(tapes[0], /^\/skarmo\/games\/\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}Z-0\.tape$/);
    const text = (await keptFile(game.page, tapes[0])).replace(/\r\n/g, '\n');
    assert.match(text, /\ncommands\nt886e\nresult given up\n/);
    const replay = await site.context.newPage();
    await replay.goto(`${site.server.url}#tape=${Buffer.from(text, 'latin1').toString('base64url')}`);
    const played = new Game(replay);
    await played.screenWhere((cells) => rowText(cells, 60).startsWith('replay: turn 0 of 5'),
                             'the replay of the kept tape');
    await played.press('End');
    const end = await played.screenWhere(
        (cells) => rowText(cells, 60).trimEnd() === 'replay: turn 5 of 5, at the end',
        'the last turn of the replay');
    const rows = (screen) => screen.split('\n').slice(0, 59).join('\n');
    assert.equal(rows(screenText(end)), rows(last), 'the replay ends on another board');
  } finally {
    await site.close();
  }
});

test('a tape link plays the tape back in the canvas, and a bad one leaves the game as usual',
     async () => {
       const site = await openSite(browser);
       try {
         const page = await site.context.newPage();
         await page.goto(`${site.server.url}#tape=${linkOf('defeat-on-level-1.tape')}`);
         const game = new Game(page);
         await game.screenWhere((cells) => rowText(cells, 60).startsWith('replay: turn 0 of 10, '),
                                'the first board of the replay');
         await game.press('End');
         await game.screenWhere(
             (cells) => rowText(cells, 60).trimEnd() === 'replay: turn 10 of 10, at the end',
             'the last turn of the replay');

         const bad = await site.context.newPage();
         await bad.goto(`${site.server.url}#tape=c2thcm1vIHRhcGUgMQpnYW1lIDE`);
         const usual = new Game(bad);
         await usual.screenWhere((cells) => screenText(cells).trim() !== '', 'the splash');
         await usual.press('a');
         await usual.waitForState('board');
         assert.ok(usual.errors.some((e) => e.includes('skarmo: the link\'s tape: cut short')),
                   `the page reported: ${usual.errors.join(' | ')}`);
         assert.equal(classify(await usual.cells()), 'board');
       } finally {
         await site.close();
       }
     });

// The high-score table in the browser: kept across reloads in IndexedDB, and shared by pages
// that end their games at once under the site's lock.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, reference, tableLines, waitFor} from './harness.mjs';
import {added, assertEntryOf, loseWithPoints, TableWatch, tableAfterPicture} from './play.mjs';
import {firstDifference} from './screen.mjs';
import {shoot} from './shots.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The bytes of the table as IndexedDB keeps them for the working folder.
function storedTable(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/skarmo');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const store = opening.result.transaction('FILE_DATA').objectStore('FILE_DATA');
      const reading = store.get('/skarmo/shiscore.dat');
      reading.onerror = () => reject(reading.error);
      reading.onsuccess = () => resolve(new TextDecoder('latin1').decode(reading.result.contents));
    };
  }));
}

// From a fresh page to its first board: the splash, then "a" for ascii mode.
async function startGame(game) {
  await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
  await game.press('a');
  await game.waitForState('board');
}

test('a lost game is entered in the table, which a reload and another game keep', async () => {
  const site = await openSite(browser);
  const watch = new TableWatch();
  try {
    const game = await site.open();
    await startGame(game);
    const firstStatus = await loseWithPoints(game, watch);
    const firstTable = await tableAfterPicture(game);
    const [first, ...more] = added(firstTable, watch.lines);
    assert.deepEqual(more, [], 'one game, one entry');
    assertEntryOf(first, firstStatus);
    await shoot(game.page, 'table');
    watch.lines = firstTable;

    await game.page.reload();
    await startGame(game);
    const secondStatus = await loseWithPoints(game, watch);
    const secondTable = await tableAfterPicture(game);
    // The first game's entry came back from IndexedDB after the reload.
    assert.ok(added(secondTable, [first]));
    const [second, ...others] = added(secondTable, watch.lines);
    assert.deepEqual(others, [], 'one game, one entry');
    assertEntryOf(second, secondStatus);
    assert.deepEqual(secondTable, [...secondTable].sort().reverse(), 'best first');
    // Kept as the desktop keeps it: each line ended by CR LF.
    assert.equal(await storedTable(game.page), secondTable.map((line) => `${line}\r\n`).join(''));
  } finally {
    await site.close();
  }
});

test('two pages ending at once while a third holds the lock keep both entries', async () => {
  const site = await openSite(browser);
  const watch = new TableWatch();
  try {
    const holder = await site.open();
    const players = [await site.open(), await site.open()];
    const statuses = [];
    for (const player of players) {
      await startGame(player);
      statuses.push(await loseWithPoints(player, watch));
    }
    // Both stand at their defeat picture; the next key enters their games.
    await holder.page.evaluate(() => new Promise((granted) => {
      navigator.locks.request('skarmo-working-folder', () => {
        granted();
        return new Promise((release) => {
          window.releaseTheTable = release;
        });
      });
    }));
    await Promise.all(players.map((player) => player.press('Space')));
    const waiting = () => holder.page.evaluate(async () =>
      (await navigator.locks.query()).pending.length);
    // A page waits for the lock at most two seconds before it goes on without it: both must
    // wait well within that, and the table is let go once they do.
    await waitFor(async () => (await waiting()) >= 2, async () =>
      `both pages waiting for the lock, not ${await waiting()}`, 1500);
    await holder.page.evaluate(() => window.releaseTheTable());
    const tables = await Promise.all(
        players.map(async (player) => tableLines(await player.settledState('table'))));
    // The page that took the lock first shows its own entry; the other, which loaded the
    // table after that one was saved, shows both.
    const entries = tables.map((lines) => added(lines, watch.lines));
    const order = entries[0].length === 1 ? [0, 1] : [1, 0];
    const [firstSaved, lastSaved] = order.map((index) => entries[index]);
    assert.equal(firstSaved.length, 1, JSON.stringify(tables));
    assert.equal(lastSaved.length, 2, JSON.stringify(tables));
    assertEntryOf(firstSaved[0], statuses[order[0]]);
    const [other] = added(lastSaved, firstSaved);
    assertEntryOf(other, statuses[order[1]]);
  } finally {
    await site.close();
  }
});

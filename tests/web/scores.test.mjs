// The high-score table in the browser: kept across reloads in IndexedDB, and shared by pages
// that end their games at once under the site's lock.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, reference, tableLines, waitFor} from './harness.mjs';
import {entryLine, loseWithPoints, tableAfterPicture} from './play.mjs';
import {firstDifference} from './screen.mjs';
import {shoot} from './shots.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// From a fresh page to its first board: the splash, then "a" for ascii mode.
async function startGame(game) {
  await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
  await game.press('a');
  await game.waitForState('board');
}

// The entry of a game lost after `status` was shown: its score can only have grown in the
// last turn, its level not.
function entryOf(lines, status) {
  const match = lines.find((line) => {
    const parsed = /^Score: +(\d+) Level: +(\d+)$/.exec(line);
    return parsed && Number(parsed[1]) >= status.score && Number(parsed[2]) === status.level;
  });
  assert.ok(match, `no entry for ${JSON.stringify(status)} in\n${lines.join('\n')}`);
  return match;
}

test('a lost game is entered in the table, which a reload and another game keep', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await startGame(game);
    const firstStatus = await loseWithPoints(game);
    const firstTable = await tableAfterPicture(game);
    const first = entryOf(firstTable, firstStatus);
    assert.deepEqual(firstTable, [first]);
    assert.match(first, /^Score: {1,10}\d+ Level: {1,3}\d+$/);
    assert.equal(first.length, entryLine(1, 1).length);
    await shoot(game.page, 'table');

    await game.page.reload();
    await startGame(game);
    const secondStatus = await loseWithPoints(game);
    const secondTable = await tableAfterPicture(game);
    // The second game may have scored exactly as the first did.
    const others = [...secondTable];
    others.splice(others.indexOf(first), 1);
    const second = entryOf(others, secondStatus);
    assert.deepEqual(secondTable, [first, second].sort().reverse());
  } finally {
    await site.close();
  }
});

test('two pages ending at once while a third holds the lock keep both entries', async () => {
  const site = await openSite(browser);
  try {
    const holder = await site.open();
    const players = [await site.open(), await site.open()];
    const statuses = [];
    for (const player of players) {
      await startGame(player);
      statuses.push(await loseWithPoints(player));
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
    // Within the two seconds a page waits for the lock before it goes on without it.
    await waitFor(async () => (await holder.page.evaluate(async () =>
        (await navigator.locks.query()).pending.length)) === 2,
                  async () => 'both pages waiting for the lock', 2000);
    await holder.page.evaluate(() => window.releaseTheTable());
    const tables = await Promise.all(
        players.map(async (player) => tableLines(await player.waitForState('table'))));
    const entries = statuses.map((status, index) => entryOf(tables[index], status));
    const last = tables.find((lines) => lines.length === 2);
    assert.ok(last, `one page saved after the other: ${JSON.stringify(tables)}`);
    assert.deepEqual(last, [...entries].sort().reverse());
  } finally {
    await site.close();
  }
});

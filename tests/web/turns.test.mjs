// Pages of the site in a browser without the Web Locks API: their turns at the table taken
// through a record in IndexedDB.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {classify, launchBrowser, openSite, tableLines} from './harness.mjs';
import {added, loseWithPoints, TableWatch} from './play.mjs';
import {startGame, storedTable} from './stored_table.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

test('without Web Locks two pages ending at once keep both entries, ten rounds running', async () => {
  const site = await openSite(browser);
  const watch = new TableWatch();
  try {
    await site.context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined});
    });
    // Seeded, so that the games each round plays come the same way each run.
    const players = [await site.open('#seed=20270104'), await site.open('#seed=20270105')];
    assert.equal(await players[0].page.evaluate(() => navigator.locks), undefined);
    for (const player of players) {
      await startGame(player);
    }
    let rounds = 0;
    for (let round = 0; round < 10; ++round) {
      const statuses = [];
      for (const player of players) {
        // Each stands at its defeat picture, its save not begun: a key that came after the
        // last turn may have ended the picture already, and then the game is played again.
        let status;
        do {
          status = await loseWithPoints(player, watch);
        } while (classify(await player.settledState()) !== 'other');
        statuses.push(status);
      }
      const kept = await storedTable(players[0].page) || [];
      await Promise.all(players.map((player) => player.press('Space')));
      const tables = await Promise.all(players.map(async (player, index) => {
        const cells = await player.settledState('table').catch((error) => {
          throw new Error(`round ${round}, page ${index}: ${error.message}`);
        });
        return tableLines(cells);
      }));
      const stored = await storedTable(players[0].page);
      const entries = added(stored, kept);
      assert.equal(entries.length, 2, `round ${round}: ${JSON.stringify({stored, tables})}`);
      // The two are the two games' entries, in one order or the other.
      const fits = (line, status) => {
        const [, score, level] = /^Score: +(\d+) Level: +(\d+)$/.exec(line).map(Number);
        return score >= status.score && level === status.level;
      };
      assert.ok((fits(entries[0], statuses[0]) && fits(entries[1], statuses[1])) ||
                (fits(entries[0], statuses[1]) && fits(entries[1], statuses[0])),
                `round ${round}: ${JSON.stringify({entries, statuses})}`);
      for (const table of tables) {
        assert.ok(added(table, kept).length >= 1);
      }
      rounds += 1;
    }
    assert.equal(rounds, 10);
  } finally {
    await site.close();
  }
});


// What becomes of the high-score table where the browser's storage fails it: each case ends
// with the game going on to its table, and with the table either kept or its loss told on the
// page in one line.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, tableLines, waitFor} from './harness.mjs';
import {added, assertEntryOf, loseWithPoints, TableWatch} from './play.mjs';
import {startGame, storedTable} from './stored_table.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// From the defeat picture to the table; returns the table's lines.
async function tableAfterPicture(game) {
  await game.press('Space');
  return tableLines(await game.settledState('table'));
}

async function note(game) {
  await game.page.waitForSelector('#table-note', {state: 'visible', timeout: 30000});
  return (await game.page.textContent('#table-note')).trim();
}

const kUntilClosed = ' The high-score table lasts only while this page is open.';

// Each case: how the page is prepared, what is done once it is open and once its game is lost,
// the line it shows, and what IndexedDB holds afterwards: 'kept' (the new entry), 'none' or
// 'unchanged'.
const cases = [
  {
    name: 'a browser without IndexedDB',
    init: () => {
      Object.defineProperty(window, 'indexedDB', {value: undefined});
    },
    line: 'This browser keeps nothing for the site.' + kUntilClosed,
    stored: 'unreadable',
  },
  {
    name: 'storage that never answers',
    init: () => {
      window.__realOpen = IDBFactory.prototype.open;
      IDBFactory.prototype.open = () => ({});
    },
    line: 'The browser\'s storage did not answer in time.' + kUntilClosed,
    stored: 'none',
  },
  {
    name: 'storage that refuses the site',
    init: () => {
      window.__realOpen = IDBFactory.prototype.open;
      IDBFactory.prototype.open = () => {
        const request = {error: new DOMException('refused', 'UnknownError')};
        setTimeout(() => request.onerror({preventDefault: () => {}}), 0);
        return request;
      };
    },
    line: 'The browser\'s storage for the site could not be read: what it holds is left as it ' +
          'was, and this page saves no score.',
    stored: 'none',
  },
  {
    name: 'the site\'s data cleared during the game',
    during: async (game, site) => {
      const cdp = await site.context.newCDPSession(game.page);
      await cdp.send('Storage.clearDataForOrigin',
                     {origin: new URL(site.server.url).origin, storageTypes: 'indexeddb'});
    },
    line: 'The site\'s stored data was cleared: the high-score table starts again.',
    stored: 'kept',
  },
  {
    // Chromium holds to the quota it had at the site's first write: set before the game
    // writes anything, it fails every save of the page.
    name: 'a quota that aborts the save',
    atStart: async (game, site) => {
      const cdp = await site.context.newCDPSession(game.page);
      await cdp.send('Storage.overrideQuotaForOrigin',
                     {origin: new URL(site.server.url).origin, quotaSize: 1});
    },
    line: 'The high-score table could not be saved: the browser\'s storage for the site is full.',
    // Where the game keeps a tape before its table, or games were lost without points on the
    // way, their tapes' loss is said after the table's.
    orAfterOthers: 'The high-score table could not be saved: the browser\'s storage for the ' +
                   'site is full. This game\'s tape could not be saved: the browser\'s storage ' +
                   'for the site is full.',
    stored: 'none',
  },
  {
    name: 'a stored table that cannot be read',
    during: async (game) => {
      await game.page.evaluate(() => new Promise((resolve, reject) => {
        const opening = indexedDB.open('/skarmo');
        opening.onsuccess = () => {
          const writing = opening.result.transaction('FILE_DATA', 'readwrite');
          const lines = 'Score:        300 Level:   3\r\nScore:        200 Level:   2\r\n' +
                        'Score:        100 Level:   1\r\n';
          // Not the byte array the folder keeps.
          writing.objectStore('FILE_DATA').put(
              {timestamp: new Date(), mode: 33206,
               contents: new TextEncoder().encode(lines).buffer}, '/skarmo/shiscore.dat');
          writing.oncomplete = () => {
            opening.result.close();
            resolve();
          };
          writing.onerror = () => reject(writing.error);
        };
      }));
    },
    line: 'The stored high-score table could not be read: this game\'s score was not saved, ' +
          'and the stored table is left as it was.',
    stored: 'three',
  },
  {
    name: 'another page holding the lock past the patience',
    during: async (game, site) => {
      const holder = await site.open();
      await holder.page.evaluate(() => new Promise((granted) => {
        navigator.locks.request('skarmo-working-folder', () => {
          granted();
          return new Promise((release) => setTimeout(release, 5000));
        });
      }));
    },
    line: 'Another page of the site held the high-score table too long: this game\'s score was ' +
          'not saved.',
    stored: 'unchanged',
  },
];

for (const {name, init, atStart, during, line, orAfterOthers, stored} of cases) {
  test(`the table's fate is told: ${name}`, async () => {
    const site = await openSite(browser);
    const watch = new TableWatch();
    try {
      if (init) {
        await site.context.addInitScript(init);
      }
      const game = await site.open();
      if (atStart) {
        await atStart(game, site);
      }
      await startGame(game);
      const status = await loseWithPoints(game, watch);
      const before = stored === 'unreadable' ? null : await storedTable(game.page);
      if (during) {
        await during(game, site);
      }
      const lines = await tableAfterPicture(game);
      // The game goes on to its table, which shows this game's entry from memory.
      const [entry, ...more] = added(lines, stored === 'kept' ? [] : watch.lines);
      assert.deepEqual(more, [], JSON.stringify(lines));
      assertEntryOf(entry, status);
      const told = await note(game);
      assert.equal(told === orAfterOthers ? line : told, line);
      console.log(`${name}: "${told}"`);
      if (stored === 'kept') {
        assert.deepEqual(await storedTable(game.page), [entry]);
      } else if (stored === 'none') {
        assert.equal(await storedTable(game.page), null);
      } else if (stored === 'unchanged') {
        assert.deepEqual(await storedTable(game.page), before);
      } else if (stored === 'three') {
        assert.equal((await storedTable(game.page)).length, 3, 'the stored table left as it was');
      }
      // No lock is left held.
      if (stored !== 'unreadable') {
        await waitFor(async () => (await game.page.evaluate(async () =>
          (await navigator.locks.query()).held.length)) === 0, async () => 'the lock freed');
      }
    } finally {
      await site.close();
    }
  });
}

// Storage that refuses to put one kept file, the table or the game's tapes, as full: the other
// is kept, whichever the game writes first, and the line beside the frame names the file that
// was not.
const refusals = [
  {file: 'the table', refused: '/skarmo/shiscore.dat',
   line: 'The high-score table could not be saved: the browser\'s storage for the site is full.'},
  {file: 'the tape', refused: '/skarmo/games/',
   line: 'This game\'s tape could not be saved: the browser\'s storage for the site is full.'},
];
for (const {file, refused, line} of refusals) {
  test(`a save that did not happen names its file: ${file}`, async () => {
    const site = await openSite(browser);
    const watch = new TableWatch();
    try {
      await site.context.addInitScript((prefix) => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          if (typeof key === 'string' && key.startsWith(prefix)) {
            throw new DOMException('The quota was exceeded.', 'QuotaExceededError');
          }
          return put.call(this, value, key);
        };
      }, refused);
      const game = await site.open();
      await startGame(game);
      const status = await loseWithPoints(game, watch);
      const [entry] = added(await tableAfterPicture(game), watch.lines);
      assertEntryOf(entry, status);
      // Both files are written by the question.
      await game.press('Space');
      await game.settledState('question');
      await waitFor(async () => await game.page.textContent('#table-note') === line,
                    async () => `"${line}", not "${await game.page.textContent('#table-note')}"`);
      const kept = await game.page.evaluate(() => new Promise((resolve, reject) => {
        const opening = indexedDB.open('/skarmo');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const keys = opening.result.transaction('FILE_DATA').objectStore('FILE_DATA')
              .getAllKeys();
          keys.onsuccess = () => resolve(keys.result.map(String));
        };
      }));
      const tapes = kept.filter((key) => key.startsWith('/skarmo/games/'));
      if (file === 'the table') {
        assert.equal(await storedTable(game.page), null);
        assert.ok(tapes.length >= 1, JSON.stringify(kept));
      } else {
        assert.deepEqual(await storedTable(game.page), [entry]);
        assert.deepEqual(tapes, [], JSON.stringify(kept));
      }
      console.log(`${file} refused: "${line}"`);
    } finally {
      await site.close();
    }
  });
}

test('the table is offered as shiscore.dat, and a file of entries replaces it; others are refused', async () => {
  const site = await openSite(browser);
  const watch = new TableWatch();
  try {
    const game = await site.open();
    await startGame(game);
    await loseWithPoints(game, watch);
    const lines = await tableAfterPicture(game);
    const [download] = await Promise.all([game.page.waitForEvent('download'),
                                          game.page.click('#export')]);
    assert.equal(download.suggestedFilename(), 'shiscore.dat');
    const saved = readFileSync(await download.path(), 'latin1');
    assert.equal(saved, lines.map((line) => `${line}\r\n`).join(''));

    const entries = 'Score:        300 Level:   3\r\nScore:         20 Level:   2\r\n' +
                    'Score:          1 Level:   1\r\n';
    const refused = [
      {name: 'lf.dat', text: entries.replace(/\r\n/g, '\n'),
       why: 'its last line does not end with CR LF'},
      {name: 'short.dat', text: 'Score: 300 Level: 3\r\n', why: 'line 1 is no entry of the table'},
      {name: 'zeros.dat', text: entries + 'Score: 0000000300 Level:   3\r\n',
       why: 'line 4 is no entry of the table'},
      {name: 'words.dat', text: entries.replace('Level:   2', 'Level:  xx'),
       why: 'line 2 is no entry of the table'},
      {name: 'empty.dat', text: '', why: 'it holds no entry'},
      {name: 'large.dat', text: entries.repeat(15000), why: 'it is larger than 1 MB'},
    ];
    const stored = await storedTable(game.page);
    for (const {name, text, why} of refused) {
      await game.page.setInputFiles('#import-file', {name, mimeType: 'text/plain',
                                                     buffer: Buffer.from(text, 'latin1')});
      await waitFor(async () => (await game.page.textContent('#table-note')) ===
                                `${name} was not taken: ${why}.`,
                    async () => `the refusal of ${name}: ${await game.page.textContent('#table-note')}`);
      assert.deepEqual(await storedTable(game.page), stored);
    }
    // Asked first; a "no" leaves the table as it is.
    const offer = (answer) => {
      const asked = new Promise((resolve) => game.page.once('dialog', async (dialog) => {
        resolve(dialog.message());
        await (answer ? dialog.accept() : dialog.dismiss());
      }));
      return game.page.setInputFiles('#import-file', {name: 'shiscore.dat', mimeType: 'text/plain',
                                                      buffer: Buffer.from(entries, 'latin1')})
          .then(() => asked);
    };
    const question = 'Replace the high-score table with the 3 entries of shiscore.dat?';
    assert.equal(await offer(false), question);
    assert.deepEqual(await storedTable(game.page), stored);
    assert.equal(await offer(true), question);
    await waitFor(async () => (await game.page.textContent('#table-note')) ===
                              'The table now holds the 3 entries of shiscore.dat.',
                  async () => `the table replaced: ${await game.page.textContent('#table-note')}`);
    assert.deepEqual(await storedTable(game.page), entries.split('\r\n').filter(Boolean));
  } finally {
    await site.close();
  }
});

// Links that choose the run (#seed=N, #daily), the tapes the site keeps in IndexedDB, the links
// the page offers after each finished game, and the replay's pad on a touch screen.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, test} from 'node:test';

import {Game, classify, launchBrowser, openSite, reference, screenText, waitFor} from
    './harness.mjs';
import {lastWords} from './blind.mjs';
import {firstDifference, rowText} from './screen.mjs';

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

test('a bad #seed= is said beside the frame, and the game starts as usual', async () => {
  const site = await openSite(browser);
  try {
    const cases = [
      {fragment: '#seed=abc', shown: '"abc"'},
      {fragment: '#seed=', shown: '""'},
      {fragment: '#seed=-1', shown: '"-1"'},
      {fragment: '#seed=18446744073709551616', shown: '"18446744073709551616"'},
    ];
    for (const {fragment, shown} of cases) {
      const {game} = await firstBoard(site, fragment);
      assert.equal(await game.page.textContent('#link-note'),
                   `The seed of this address cannot be used: ${shown} is no whole number from 0 ` +
                   'to 18446744073709551615. The game starts as usual.', fragment);
      assert.ok(await game.page.isVisible('#link-note'), fragment);
      await game.page.close();
    }
    const {game} = await firstBoard(site, '#seed=18446744073709551615');
    assert.equal(await game.page.isVisible('#link-note'), false, 'the largest seed refused');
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
    // The live region tells the replay's turns in words, never its rows of glyphs.
    const told = await waitFor(async () => {
      const words = await lastWords(replay);
      return words && words.text.startsWith('Turn 5 of 5: gave up.') ? words : false;
    }, async () => `the replay's last turn in the live region: ${
      JSON.stringify(await lastWords(replay))}`);
    assert.equal(told.text, 'Turn 5 of 5: gave up. The replay\'s end.');
    await played.press('s');
    const status = await waitFor(async () => {
      const words = await lastWords(replay);
      return words && words.serial > told.serial ? words : false;
    }, 'row 60\'s state in the live region');
    assert.equal(status.text, 'Replay: turn 5 of 5, at the end.');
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
         assert.equal(await page.$eval('#screen', (canvas) => canvas.getAttribute('aria-label')),
                      'Skarmo: a replay of a game');
         await game.press('End');
         await game.screenWhere(
             (cells) => rowText(cells, 60).trimEnd() === 'replay: turn 10 of 10, at the end',
             'the last turn of the replay');

         const bad = await site.context.newPage();
         await bad.goto(`${site.server.url}#tape=c2thcm1vIHRhcGUgMQpnYW1lIDE`);
         const usual = new Game(bad);
         await bad.waitForSelector('#link-note', {state: 'visible', timeout: 30000});
         assert.equal(await bad.textContent('#link-note'),
                      'The tape of this address cannot be played back: cut short. The game ' +
                      'starts as usual.');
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

// The rows of the board or picture, without the replay's status row.
const picture = (cells) => JSON.stringify(cells.slice(0, 59 * 80));
const replayRow = (cells) => rowText(cells, 60).trimEnd();

// Leaves the picture and the table for the play-again question.
async function toQuestion(game) {
  for (;;) {
    const state = classify(await game.settledState());
    if (state === 'question') {
      return;
    }
    await game.press('Space');
    await game.screenWhere((cells) => classify(cells) !== state, `a screen after the ${state}`);
  }
}

// Plays until the robots catch the player, stepping left and right; the defeat picture is the
// last screen the game shows of it.
async function loseTheGame(game) {
  let cells = await game.settledState('board');
  for (let turn = 0; classify(cells) === 'board'; ++turn) {
    const before = await game.presents();
    await game.press(turn % 2 === 0 ? 'ArrowLeft' : 'ArrowRight');
    await waitFor(async () => await game.presents() > before, `the turn ${turn}`);
    cells = await game.settledState();
    if (classify(cells) === 'board') {
      continue;
    }
    return {last: cells, turns: turn + 1};
  }
  throw new Error('the first board was no board');
}

async function giveUpTheGame(game) {
  const keys = ['t', '8', '8', '6'];
  for (const key of keys) {
    const before = await game.presents();
    await game.press(key);
    await waitFor(async () => await game.presents() > before, `the board after ${key}`);
  }
  const last = await game.settledState('board');
  await game.press('Escape');
  return {last, turns: keys.length + 1};
}

test('after each finished game the page links to its replay and to the board of the day, ' +
     'and either link opened in the same page starts what it names', async () => {
  const cases = [
    {ending: 'given up', fragment: '#seed=7', play: giveUpTheGame, follow: 'game'},
    {ending: 'lost', fragment: '#daily', play: loseTheGame, follow: 'daily'},
  ];
  const site = await openSite(browser);
  try {
    const {board: dailyBoard} = await firstBoard(site, '#daily');
    for (const {ending, fragment, play, follow} of cases) {
      const {game} = await firstBoard(site, fragment);
      const page = game.page;
      assert.equal(await page.isVisible('#links'), false, `${ending}: links before the end`);
      const {last, turns} = await play(game);
      await toQuestion(game);
      await page.waitForSelector('#links', {state: 'visible', timeout: 30000});
      const gameHref = await page.getAttribute('#game-link', 'href');
      assert.ok(gameHref.startsWith(`${site.server.url}#tape=`), `${ending}: ${gameHref}`);
      assert.equal(await page.getAttribute('#daily-link', 'href'), `${site.server.url}#daily`);
      assert.ok(gameHref.length < 8192, `${ending}: a link of ${gameHref.length} characters`);

      const other = new Game(await site.context.newPage());
      await other.page.goto(gameHref);
      await other.screenWhere((cells) => replayRow(cells).startsWith('replay: turn ') &&
                                         replayRow(cells).includes(` of ${turns}`),
                              `${ending}: the replay of ${turns} turns`);
      await other.press('End');
      const end = await other.screenWhere(
          (cells) => replayRow(cells) === `replay: turn ${turns} of ${turns}, at the end`,
          `${ending}: the replay's last turn`);
      assert.equal(picture(end), picture(last), `${ending}: the replay ends on another screen`);
      await other.page.close();

      // In the same page; a load that asked for another would show neither screen for long.
      let loads = 0;
      page.on('load', () => ++loads);
      await page.click(`#${follow}-link`);
      if (follow === 'game') {
        await game.screenWhere((cells) => replayRow(cells).startsWith('replay: turn '),
                               `${ending}: the replay in the same page`);
        await game.press('End');
        await game.screenWhere(
            (cells) => replayRow(cells) === `replay: turn ${turns} of ${turns}, at the end`,
            `${ending}: the replay's last turn in the same page`);
      } else {
        await game.screenWhere((cells) => !firstDifference(reference.splash, cells),
                               `${ending}: the splash in the same page`);
        await game.press('a');
        const board = screenText(await game.settledState('board'));
        assert.equal(board, dailyBoard, `${ending}: the board of the day differs`);
      }
      assert.equal(loads, 1, `${ending}: the page loaded ${loads} times`);
      assert.equal(await page.isVisible('#links'), false, `${ending}: links from the last load`);
    }
  } finally {
    await site.close();
  }
});

test('on a touch screen a replay\'s pad pauses, steps one turn, changes the speed and ends it',
     async () => {
  const site = await openSite(browser, {hasTouch: true, isMobile: true,
                                        viewport: {width: 900, height: 500}});
  try {
    const page = await site.context.newPage();
    await page.goto(`${site.server.url}#tape=${linkOf('past-level-20.tape')}`);
    const game = new Game(page);
    const of = ' of 3997';
    await game.screenWhere((cells) => replayRow(cells).startsWith('replay: turn ') &&
                                      replayRow(cells).includes(of), 'the replay');
    await page.waitForSelector('#pad', {state: 'visible', timeout: 30000});
    const shown = await page.$$eval('#pad button', (all) => all.filter((b) => b.offsetParent)
        .map((b) => b.getAttribute('aria-label')));
    assert.deepEqual(shown, ['slower', 'pause or resume', 'faster', 'back to the first turn',
                             '+1: step one turn', 'to the last turn', 'Esc: end the replay']);
    const tap = (label) => page.tap(`#pad button[aria-label="${label}"]`);
    const status = async (what) => replayRow(await game.screenWhere(
        (cells) => what.test(replayRow(cells)), `the replay's status to match ${what}`));
    const turnOf = (row) => Number(/^replay: turn (\d+) of/.exec(row)[1]);

    await tap('pause or resume');
    const paused = turnOf(await status(/, 4 turns a second, paused$/));
    await tap('+1: step one turn');
    await status(new RegExp(`^replay: turn ${paused + 1}${of}, 4 turns a second, paused$`));
    // Paused, the speed changes and the turn stays.
    await tap('faster');
    await status(new RegExp(`^replay: turn ${paused + 1}${of}, 8 turns a second, paused$`));
    await tap('slower');
    await tap('slower');
    await status(new RegExp(`^replay: turn ${paused + 1}${of}, 2 turns a second, paused$`));
    await tap('pause or resume');
    await game.screenWhere((cells) => /, 2 turns a second$/.test(replayRow(cells)) &&
                                      turnOf(replayRow(cells)) > paused + 1, 'the replay going on');
    await tap('to the last turn');
    await status(new RegExp(`^replay: turn 3997${of}, at the end$`));
    await tap('back to the first turn');
    await status(new RegExp(`^replay: turn 0${of}, `));
    await tap('Esc: end the replay');
    await page.waitForSelector('#ended', {state: 'visible', timeout: 30000});
    assert.equal(await page.isVisible('#pad'), false);
  } finally {
    await site.close();
  }
});

// A tab closed (its pagehide) while the defeat picture or the table is shown: the game's tape is
// kept all the same, as a later page of the site finds it.
for (const at of ['picture', 'table']) {
  test(`a tab closed while the ${at} is shown keeps that game's tape`, async () => {
    const site = await openSite(browser);
    try {
      const {game} = await firstBoard(site, '#seed=11');
      const {last} = await loseTheGame(game);
      assert.equal(classify(last), 'other', 'the defeat picture');
      if (at === 'table') {
        await game.press('Space');
        await game.settledState('table');
      }
      await game.page.close();
      const later = await site.context.newPage();
      await later.goto(site.server.url);
      const tapes = await waitFor(async () => {
        const names = (await keptNames(later)).filter((name) => name.startsWith('/skarmo/games/'));
        return names.length === 1 ? names : false;
      }, async () => `the tape kept; IndexedDB holds ${JSON.stringify(await keptNames(later))}`);
      const text = await keptFile(later, tapes[0]);
      assert.match(text, /\r?\nresult defeat\r?\n/, text);
    } finally {
      await site.close();
    }
  });
}

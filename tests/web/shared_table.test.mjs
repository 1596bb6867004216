// The shared table from the page: the site served by a real skarmo-server on 127.0.0.1 (an
// SQLite file in a folder of the test's own), a finished game sent from the page, the Tables
// view and its links, names the server refuses, and a site with no server behind it.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {Game, classify, launchBrowser, openSite, reference, screenText, siteDir, statusLine, waitFor} from
    './harness.mjs';
import {backToABoard, playTurn, tableAfterPicture} from './play.mjs';
import {firstDifference, rowText} from './screen.mjs';
import {shoot} from './shots.mjs';

const kServer = process.env.SKARMO_SERVER ||
    path.resolve(siteDir, '..', '..', 'release', 'src', 'server', 'skarmo-server');
const kTapes = process.env.SKARMO_TAPES || new URL('../tapes', import.meta.url).pathname;
// The server tests' distinct scored games (stream-1.tape and on), made by the Release build.
const kStream = path.resolve(path.dirname(kServer), '..', '..', 'tests', 'server', 'tapes', 'stream');
const kNameRule = 'The shared table refused the game: a name is 1 to 20 letters (A-Z, a-z), ' +
                  'digits, spaces, hyphens, underscores or full stops.';

const kAxe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// What axe-core finds wrong on the page as it stands.
async function axeViolations(page) {
  if (!await page.evaluate(() => typeof window.axe !== 'undefined')) {
    await page.addScriptTag({path: kAxe});
  }
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.length})`);
}

// A skarmo-server of the test's own serving `site`, once it says where; stopped by its id.
async function startSkarmoServer(site) {
  const folder = mkdtempSync(path.join(tmpdir(), 'skarmo-shared-table-'));
  const child = spawn(kServer, ['--listen', '127.0.0.1:0', '--database',
                                `sqlite:${folder}/table.sqlite`, '--site', site, '--rate', '0'],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  let out = '';
  let err = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  child.stderr.on('data', (chunk) => (err += chunk));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let gone = false;
  exited.then(() => (gone = true));
  const stop = async () => {
    if (!gone) {
      child.kill('SIGTERM');
    }
    await exited;
    rmSync(folder, {recursive: true, force: true});
  };
  try {
    const port = await waitFor(() => {
      const line = /^skarmo-server: serving http:\/\/127\.0\.0\.1:(\d+)\/\n/.exec(out);
      if (!line && gone) {
        throw new Error(`the server ended; it wrote: ${out}${err}`);
      }
      return line ? line[1] : false;
    }, () => `the server to say where it serves; it wrote: ${out}${err}`);
    return {url: `http://127.0.0.1:${port}/`, stop};
  } catch (error) {
    await stop();
    throw error;
  }
}

// Sends a regression tape under `name` over HTTP, as another client of the table would.
async function sendTape(site, name, file, folder = kTapes) {
  const tape = readFileSync(path.join(folder, file), 'latin1');
  const response = await fetch(new URL('api/v1/games', site.server.url),
                               {method: 'POST', body: JSON.stringify({name, tape})});
  const answer = await response.text();
  assert.equal(response.status, 201, answer);
  return JSON.parse(answer);
}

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

// Plays as play.mjs's loseWithPoints does, until a game is lost with points on its last board,
// and returns that board; the defeat picture stands after it.
async function lastBoardWithPoints(game) {
  for (let attempt = 0; attempt < 20; ++attempt) {
    let cells = await backToABoard(game);
    let board = cells;
    for (let turn = 0; classify(cells) === 'board'; ++turn) {
      board = cells;
      cells = await playTurn(game, () => game.press(turn % 2 === 0 ? 'ArrowLeft' : 'ArrowRight'));
    }
    if (statusLine(board).score > 0) {
      return board;
    }
  }
  throw new Error('no game of 20 was lost with points');
}

// A game given up at once; the page is offered its tape.
async function giveUp(game) {
  await startGame(game);
  await game.press('Escape');
  await game.waitForState('question');
  await game.page.waitForSelector('#links', {state: 'visible', timeout: 30000});
}

// The note's line once the server has answered what was sent.
async function answerLine(page) {
  return waitFor(async () => {
    const line = await page.textContent('#send-note');
    return line !== 'Sending the game\u2026' && line;
  }, async () => `the server's answer; the note reads ${await page.textContent('#send-note')}`);
}

// The Tables view's rows, each as its cells' text and its link.
async function tableRows(page, count) {
  return waitFor(() => page.evaluate((wanted) => {
    const rows = [...document.querySelectorAll('#tables-rows tr')];
    return rows.length === wanted && rows.map((row) => ({
      cells: [...row.cells].map((cell) => cell.textContent),
      link: row.querySelector('a').href,
    }));
  }, count), async () => `${count} rows in the Tables view; it says ` +
                         `${await page.textContent('#tables-note')}`);
}

test('a game of the day sent from the page ranks in both tables, and its row plays it back',
     async () => {
  const site = await openSite(browser, {}, siteDir, startSkarmoServer);
  try {
    await sendTape(site, 'ben', 'teleports.tape');
    const page = await site.context.newPage();
    await page.goto(`${site.server.url}#daily`);
    const game = new Game(page);
    await page.waitForSelector('#tables-open', {state: 'visible', timeout: 30000});
    await startGame(game);
    const last = screenText(await lastBoardWithPoints(game));
    await tableAfterPicture(game);
    await game.press('Space');
    await game.waitForState('question');
    // Games lost without points came before: the page is offered the tape of each.
    const played = await waitFor(async () => {
      const link = await page.getAttribute('#game-link', 'href');
      const text = Buffer.from(new URL(link, site.server.url).hash.slice(6), 'base64url');
      return /\nresult defeat\nscore [1-9]/.test(text.toString('latin1')) && link;
    }, async () => `the tape of the game lost with points${game.problems()}`);
    assert.equal(await page.isVisible('#send-form'), true);
    assert.deepEqual(await axeViolations(page), [], 'the send form');
    // As a player does: a click on the field, the name typed, Enter.
    await page.click('#send-name');
    await page.keyboard.type('ann');
    await page.keyboard.press('Enter');
    const sent = /^Sent as ann: rank (\d) of all games, score (\d+), level (\d+)\.$/.exec(
        await answerLine(page));
    assert.ok(sent, `the line after sending: "${await page.textContent('#send-note')}"`);
    assert.equal(classify(await game.cells()), 'question', 'the name\'s letters reached the game');
    assert.equal(await page.isVisible('#send-form'), false, 'the game can be sent only once');
    const kept = await page.evaluate(() => [localStorage.getItem('skarmo-shared-name'),
                                            localStorage.getItem('skarmo-shared-token')]);
    assert.equal(kept[0], 'ann');
    assert.match(kept[1], /^[0-9a-f]{64}$/);

    // By the keyboard: the view opens from its button, and takes the focus.
    await page.focus('#tables-open');
    await page.keyboard.press('Enter');
    const rows = await tableRows(page, 2);
    assert.equal(await page.evaluate(() => document.getElementById('tables').contains(
        document.activeElement)), true, 'the open view holds the focus');
    assert.deepEqual(await axeViolations(page), [], 'the Tables view');
    const ann = rows.find((row) => row.cells[1] === 'ann');
    assert.ok(ann, JSON.stringify(rows));
    const [rank, , score, level, turns, result] = ann.cells;
    assert.deepEqual([rank, score, level, result], [sent[1], sent[2], sent[3], 'defeat']);
    assert.deepEqual(rows.map((row) => Number(row.cells[2])),
                     rows.map((row) => Number(row.cells[2])).sort((a, b) => b - a), 'best first');
    assert.equal(new URL(ann.link).hash, new URL(played).hash, 'the row plays another tape');
    await shoot(page, 'tables-view');

    // The table of the day holds it alone: the other game ended on another day.
    await page.selectOption('#tables-choice', 'daily');
    await waitFor(async () => await page.textContent('#tables-note') === '1 game.',
                  async () => `the table of the day; it says ${
                    await page.textContent('#tables-note')}`);
    const [daily] = await tableRows(page, 1);
    assert.deepEqual(daily, {...ann, cells: ['1', ...ann.cells.slice(1)]});
    await page.selectOption('#tables-choice', 'all');
    await tableRows(page, 2);

    await page.click(`#tables-rows tr:nth-child(${rank}) a`);
    await game.screenWhere((cells) => rowText(cells, 60).startsWith(`replay: turn 0 of ${turns}`),
                           'the first board of the row\'s replay');
    await game.press('End');
    await game.screenWhere(
        (cells) => rowText(cells, 60).trimEnd() === `replay: turn ${turns} of ${turns}, at the end`,
        'the last turn of the replay');
    // Its last board: paused, from the first turn, one step short of the end.
    await game.press('Space');
    await game.press('Home');
    for (let turn = 1; turn < Number(turns); ++turn) {
      await game.press('ArrowRight');
      await game.screenWhere((cells) => new RegExp(`^replay: turn ${turn} of ${turns}, .*paused *$`)
          .test(rowText(cells, 60)), `turn ${turn} of the replay`);
    }
    const end = await game.settledState('board');
    const rows59 = (screen) => screen.split('\n').slice(0, 59).join('\n');
    assert.equal(rows59(screenText(end)), rows59(last), 'the replay ends on another board');
  } finally {
    await site.close();
  }
});

test('a table longer than a page is shown a page at a time, and back to its best games',
     async () => {
  const site = await openSite(browser, {}, siteDir, startSkarmoServer);
  try {
    const sent = [];
    for (let game = 1; game <= 25; ++game) {
      sent.push((await sendTape(site, `p${game}`, `stream-${game}.tape`, kStream)).score);
    }
    const page = await site.context.newPage();
    await page.goto(site.server.url);
    await page.waitForSelector('#tables-open', {state: 'visible', timeout: 30000});
    await page.click('#tables-open');
    const first = await tableRows(page, 20);
    assert.equal(await page.isVisible('#tables-first'), false, 'the first page has no way back');
    // By the keyboard, as the focus is handed on when the button goes.
    await page.focus('#tables-more');
    await page.keyboard.press('Enter');
    const rest = await waitFor(async () => {
      const rows = await page.$$eval('#tables-rows tr', (all) => all.map(
          (row) => [...row.cells].map((cell) => cell.textContent)));
      return rows.length === 5 && rows;
    }, async () => `the second page; it says ${await page.textContent('#tables-note')}`);
    const ranks = [...first.map((row) => row.cells[0]), ...rest.map((row) => row[0])];
    assert.deepEqual(ranks, Array.from({length: 25}, (_, at) => String(at + 1)), 'ranks go on');
    const scores = [...first.map((row) => Number(row.cells[2])), ...rest.map((row) => Number(row[2]))];
    assert.deepEqual(scores, [...sent].sort((a, b) => b - a), 'every game once, best first');
    assert.equal(await page.isVisible('#tables-more'), false, 'no page after the last');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tables-first');
    await page.keyboard.press('Enter');
    assert.deepEqual(await tableRows(page, 20), first);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tables-more');
  } finally {
    await site.close();
  }
});

test('names the server refuses run nothing on the page, and a name is shown as it is',
     async () => {
  const site = await openSite(browser, {}, siteDir, startSkarmoServer);
  try {
    const game = await site.open();
    const {page} = game;
    await page.waitForSelector('#tables-open', {state: 'visible', timeout: 30000});
    // Kept spaces and the signs a name may hold.
    const name = 'Ed. e-f_g  h';
    await sendTape(site, name, 'teleports.tape');
    await giveUp(game);
    await page.waitForSelector('#send-form', {state: 'visible', timeout: 30000});
    const cases = [
      [name, 'The shared table refused the game: the token is not that of the name.'],
      ['', 'A name is needed to send the game.'],
      ['<script>window.ran=1</script>', kNameRule],
      ['<img src=x onerror=ran=2>', kNameRule],
      ['"a" \'b\'', kNameRule],
      ['ann\u202Eevil', kNameRule],
      ['ann\u2066x\u2069', kNameRule],
      ['ann\u200Bx', kNameRule],
    ];
    for (const [name, line] of cases) {
      await page.fill('#send-name', name);
      await page.click('#send');
      assert.equal(await answerLine(page), line, JSON.stringify(name));
    }
    assert.deepEqual(await page.evaluate(() => [window.ran, document.images.length,
                                                localStorage.getItem('skarmo-shared-name')]),
                     [undefined, 0, null], 'a refused name left a trace');
    assert.equal(await page.isVisible('#send-name'), true, 'the name is asked again');

    // A kept token the server does not know is forgotten with its name.
    await page.evaluate((kept) => {
      localStorage.setItem('skarmo-shared-name', kept);
      localStorage.setItem('skarmo-shared-token', 'f'.repeat(64));
    }, name);
    await page.click('#send');
    assert.equal(await answerLine(page),
                 'The shared table refused the game: the token is not that of the name.');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('skarmo-shared-name'),
                                                localStorage.getItem('skarmo-shared-token')]),
                     [null, null]);
    assert.equal(await page.isVisible('#send-name'), true, 'the name is asked again');

    // The name shown as sent, its two spaces kept.
    await page.click('#tables-open');
    const [row] = await tableRows(page, 1);
    assert.equal(row.cells[1], name);
    assert.deepEqual(await page.evaluate(() => {
      const cell = document.querySelector('#tables-rows .name');
      return [cell.innerText, cell.childNodes.length, cell.firstChild.nodeType];
    }), [name, 1, 3]);
    // The table of today holds no game: the regression tape ended on another day.
    const today = await page.inputValue('#tables-day');
    assert.match(today, /^\d{4}-\d\d-\d\d$/);
    await page.selectOption('#tables-choice', 'daily');
    await waitFor(async () => await page.textContent('#tables-note') === 'No game yet.',
                  async () => `the table of the day; it says ${
                    await page.textContent('#tables-note')}`);
    assert.equal(await page.textContent('#tables-caption'), `The best games of ${today}`);
    assert.equal(await page.locator('#tables-rows tr').count(), 0);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#tables', {state: 'hidden', timeout: 30000});
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tables-open');

    // A first game whose answer is lost on the way (stored, the page told nothing): the name and
    // the token made for it were kept before it was sent, so the game sent again is found
    // stored under them and the name is the player's.
    const longest = readFileSync(path.join(kTapes, 'longest.tape'), 'latin1');
    await page.evaluate((link) => document.dispatchEvent(new CustomEvent('skarmo-tape',
                                                                         {detail: link})),
                        Buffer.from(longest, 'latin1').toString('base64url'));
    await page.route('**/api/v1/games', async (route) => {
      await route.fetch();
      await route.abort();
    });
    await page.fill('#send-name', 'Lost Answer');
    await page.click('#send');
    assert.equal(await answerLine(page),
                 'The shared table\'s server does not answer: the game was not sent.');
    await page.unroute('**/api/v1/games');
    const proposal = await page.evaluate(() => [localStorage.getItem('skarmo-shared-name'),
                                                localStorage.getItem('skarmo-shared-token')]);
    assert.equal(proposal[0], 'Lost Answer');
    assert.match(proposal[1], /^[0-9a-f]{64}$/);
    assert.equal(await page.isVisible('#send-name'), false, 'the kept name is not asked again');
    await page.click('#send');
    assert.equal(await answerLine(page), 'The shared table refused the game: the same seed, ' +
                 'draws and commands are stored already.');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('skarmo-shared-name'),
                                                localStorage.getItem('skarmo-shared-token')]),
                     proposal);
    const players = await fetch(new URL('api/v1/players/Lost%20Answer', site.server.url));
    assert.equal((await players.json()).rows.length, 1);
    // The name is the player's: the kept token takes the next game under it.
    const next = await fetch(new URL('api/v1/games', site.server.url), {method: 'POST', body:
        JSON.stringify({name: proposal[0], token: proposal[1],
                        tape: readFileSync(path.join(kTapes, 'past-level-20.tape'), 'latin1')})});
    assert.equal(next.status, 201, await next.text());
  } finally {
    await site.close();
  }
});

test('without a server the page offers no shared table; a server gone away is one line',
     async () => {
  const bare = await openSite(browser);
  try {
    const game = await bare.open();
    await game.page.waitForSelector('#shared[data-answered]', {state: 'attached', timeout: 30000});
    await giveUp(game);
    assert.deepEqual([await game.page.isVisible('#send'), await game.page.isVisible('#tables-open')],
                     [false, false]);
  } finally {
    await bare.close();
  }

  const site = await openSite(browser, {}, siteDir, startSkarmoServer);
  try {
    const game = await site.open();
    const {page} = game;
    await page.waitForSelector('#tables-open', {state: 'visible', timeout: 30000});
    await site.server.stop();
    await giveUp(game);
    await page.fill('#send-name', 'ann');
    await page.click('#send');
    assert.equal(await answerLine(page),
                 'The shared table\'s server does not answer: the game was not sent.');
    assert.equal(await page.isVisible('#send'), true, 'the game can be sent again');
    await page.click('#tables-open');
    await waitFor(async () => await page.textContent('#tables-note') ===
                              'The shared table\'s server does not answer.',
                  async () => `the view's line; it says ${await page.textContent('#tables-note')}`);
  } finally {
    await site.close();
  }
});

// The contest of the day from the page: the site served by a real skarmo-server on 127.0.0.1
// (an SQLite file in a folder of the test's own), a contest game played in the canvas to its end
// with the keys, the pad and the words, its boards those the server sent, the server stopped
// and started again during a turn; and, after a short contest's close, its seed, the
// commitment's check and its tapes, each watchable, all checked by the game's own verifier.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdtempSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {Listener} from './blind.mjs';
import {classify, launchBrowser, openSite, readBoard, reference, siteDir, waitFor} from
    './harness.mjs';
import {rowText, firstDifference} from './screen.mjs';
import {shoot} from './shots.mjs';

const kServer = process.env.SKARMO_SERVER ||
    path.resolve(siteDir, '..', '..', 'release', 'src', 'server', 'skarmo-server');
const kSteps = {'0,-1': '8', '1,-1': '9', '1,0': '6', '1,1': '3', '0,1': '2', '-1,1': '1',
                '-1,0': '4', '-1,-1': '7'};
const kLost = /^SKARMO {2}Level: \d+ Score: \d+ {2}Connection lost: turn (\d+) sent again/;
const kResult = /^Your game of the contest of the day has ended: score (\d+), level (\d+)\./;
const kMaxTurns = 400;
const kAxe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// What axe-core finds wrong on the page as it stands.
async function axeViolations(page) {
  if (!await page.evaluate(() => typeof window.axe !== 'undefined')) {
    await page.addScriptTag({path: kAxe});
  }
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.length})`);
}

// A skarmo-server of the test's own serving the site, on one store and, once it has said where,
// one port: stopped and started again there.
class ContestServer {
  constructor(extra = []) {
    this.folder = mkdtempSync(path.join(tmpdir(), 'skarmo-contest-'));
    this.extra = extra;
    this.port = 0;
    this.child = null;
  }

  async start() {
    const child = spawn(kServer, ['--listen', `127.0.0.1:${this.port}`, '--database',
                                  `sqlite:${this.folder}/contest.sqlite`, '--site', siteDir,
                                  '--rate', '0', ...this.extra],
                        {stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.child = child;
    const port = await waitFor(() => {
      const line = /^skarmo-server: serving http:\/\/127\.0\.0\.1:(\d+)\/\n/.exec(out);
      if (!line && child.exitCode !== null) {
        throw new Error(`the server ended; it wrote: ${out}${err}`);
      }
      return line ? line[1] : false;
    }, () => `the server to say where it serves; it wrote: ${out}${err}`);
    this.port = Number(port);
    this.url = `http://127.0.0.1:${this.port}/`;
  }

  async stop() {
    if (this.child && this.child.exitCode === null) {
      this.child.kill('SIGTERM');
      await this.exited;
    }
    this.child = null;
  }

  async close() {
    await this.stop();
    rmSync(this.folder, {recursive: true, force: true});
  }

  async ask(method, apiPath, body) {
    const response = await fetch(new URL(`api/v1/${apiPath}`, this.url),
                                 {method, body: body && JSON.stringify(body)});
    return {status: response.status, answer: await response.json()};
  }
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The board the server sent, as readBoard reads the canvas.
function boardOf(state) {
  const board = new Map(state.cells.map((cell) => [`${cell.x},${cell.y}`, cell.kind]));
  return (x, y) => board.get(`${x},${y}`) || 'empty';
}

// The key of a step toward the nearest robot, or the exit where none is left; a teleport where
// that step is refused with no robot left to move.
function towardNearest(board) {
  const player = board.player;
  const all = (kind) => {
    const found = [];
    for (let y = 1; y <= 58; ++y) {
      for (let x = 1; x <= 80; ++x) {
        if (board.at(x, y) === kind) {
          found.push({x, y});
        }
      }
    }
    return found;
  };
  const robots = all('robot');
  const steps = (t) => Math.max(Math.abs(t.x - player.x), Math.abs(t.y - player.y));
  const [target] = (robots.length > 0 ? robots : all('exit')).sort((a, b) => steps(a) - steps(b));
  const dx = Math.sign(target.x - player.x);
  const dy = Math.sign(target.y - player.y);
  if (robots.length === 0 && board.at(player.x + dx, player.y + dy) === 'debris') {
    return 't';
  }
  return kSteps[`${dx},${dy}`];
}

// The key of a step onto an empty cell that no robot can reach in its next step, where there is
// one; a teleport where there is none.
function safeStep(board) {
  const {x, y} = board.player;
  for (const [offset, key] of Object.entries(kSteps)) {
    const [dx, dy] = offset.split(',').map(Number);
    const [tx, ty] = [x + dx, y + dy];
    if (tx < 1 || tx > 80 || ty < 1 || ty > 56 || board.at(tx, ty) !== 'empty') {
      continue;
    }
    let reachable = false;
    for (let rx = tx - 1; rx <= tx + 1; ++rx) {
      for (let ry = ty - 1; ry <= ty + 1; ++ry) {
        reachable = reachable || board.at(rx, ry) === 'robot';
      }
    }
    if (!reachable) {
      return key;
    }
  }
  return 't';
}

test('a contest game is played in the page to its end with the keys, the pad and the words, ' +
     'on the boards the server sends, through a lost connection', async () => {
  const server = new ContestServer();
  const site = await openSite(browser, {hasTouch: true}, siteDir, async () => {
    await server.start();
    return {url: server.url, stop: () => server.close()};
  });
  try {
    // Near UTC midnight the day's contest is waited out, so that the game and the table read
    // after it are of one contest: they take well under two minutes.
    const {answer: today} = await server.ask('GET', 'contests/current');
    const closes = Date.parse(today.closes);
    if (closes - Date.now() < 120000) {
      await waitFor(() => Date.now() > closes + 1000, () => `the close at ${today.closes}`,
                    180000);
    }
    // Every state the server answers, in order.
    const states = [];
    const game = await site.open();
    const {page} = game;
    page.on('response', async (response) => {
      if (/\/api\/v1\/(contest-games\/[^/]+\/turns|contests\/[^/]+\/games)$/.test(
          response.url()) && response.ok()) {
        states.push((await response.json()).state);
      }
    });
    await page.waitForSelector('#contest-open', {state: 'visible', timeout: 30000});
    await page.click('#contest-open');
    await waitFor(async () => /^The contest \S+ runs until \S+Z; its commitment: [0-9a-f]{64}\.$/
        .test(await page.textContent('#contest-current')),
                  async () => `the contest's view; it reads ${
                    await page.textContent('#contest-current')}`);
    assert.match(await page.textContent('#contest-note'), /\S/, 'the contest\'s note');
    await page.fill('#contest-name', 'Page Player');
    await page.keyboard.press('Enter');
    await waitFor(() => new URL(page.url()).hash === '#contest', () => 'the contest\'s address');
    await game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');
    const listener = new Listener(page);
    await game.press('a');
    let cells = await game.settledState('board');
    // The help page's words may come first.
    let opening = await listener.next('the level\'s words');
    for (let said = 1; !/Level 1\./.test(opening.text) && said < 5; ++said) {
      opening = await listener.next('the level\'s words');
    }
    assert.match(opening.text, /Level 1\. 10 robots\./);
    assert.equal(states.length, 1, 'the game was started once');
    assert.deepEqual(await page.evaluate(() => localStorage.getItem('skarmo-shared-name')),
                     'Page Player');
    assert.match(await page.textContent('#contest-play-note'),
                 /^Playing the contest \S+ as Page Player\.$/);

    // The board drawn is the one the server sent, cell for cell.
    const sameBoard = (screen, state) => {
      const drawn = readBoard(screen);
      const sent = boardOf(state);
      for (let y = 1; y <= 58; ++y) {
        for (let x = 1; x <= 80; ++x) {
          assert.equal(drawn.at(x, y), sent(x, y), `cell ${x}, ${y} after turn ${state.turn}`);
        }
      }
      assert.equal(rowText(screen, 59).trimEnd(),
                   `SKARMO  Level: ${state.level} Score: ${state.score}`);
    };
    sameBoard(cells, states[0]);

    let pressed = 0;
    // One turn by the keyboard, or by the pad, a safe one or toward the nearest robot; its words
    // heard, its board the server's.
    const turn = async (byPad, choose = towardNearest) => {
      const key = choose(readBoard(cells));
      const answered = states.length;
      if (byPad) {
        if (!await page.isVisible('#pad')) {
          await page.tap('#frame', {position: {x: 1, y: 1}});
          await page.waitForSelector('#pad', {state: 'visible', timeout: 30000});
        }
        await page.tap(`#pad button[data-key="${key}"]`);
      } else {
        await game.press(key);
      }
      ++pressed;
      await waitFor(() => states.length > answered, () => `the server's answer to turn ${pressed}`);
      const words = await listener.next(`the words of turn ${pressed}`);
      const state = states[states.length - 1];
      assert.equal(state.turn, pressed);
      if (state.outcome === 'playing') {
        cells = await game.settledState('board');
        sameBoard(cells, state);
        assert.match(words.text, /Nearest: |No robots left\.|Exit reached\./);
      } else {
        assert.match(words.text, /^Caught by a robot\. Game over, score \d+\./);
      }
      return state;
    };

    // The first turns where no robot can take the player, so that the game is still on when the
    // server goes.
    await turn(false, safeStep);
    await turn(true, safeStep);
    assert.equal((await listener.press('s', 'the status key\'s words')).text,
                 `Level ${states.at(-1).level}, score ${states.at(-1).score}.`);
    await shoot(page, 'contest-game');

    // The server stopped: the turn is said lost on the status row and in words, and sent again
    // until the server, started again on its port and store, answers it.
    await server.stop();
    const lostKey = safeStep(readBoard(cells));
    await game.press(lostKey);
    ++pressed;
    const lostScreen = await game.screenWhere((screen) => kLost.test(rowText(screen, 59)),
                                              'the status row\'s lost connection');
    assert.equal(Number(kLost.exec(rowText(lostScreen, 59))[1]), pressed);
    assert.equal((await listener.next('the lost connection\'s words')).text,
                 `Connection lost: turn ${pressed} sent again until the server answers.`);
    const answeredBefore = states.length;
    await server.start();
    await waitFor(() => states.length > answeredBefore, () => 'the turn answered once again');
    assert.equal(states.at(-1).turn, pressed);
    if (states.at(-1).outcome === 'playing') {
      cells = await game.settledState('board');
      sameBoard(cells, states.at(-1));
      await listener.next('the turn\'s words after the loss');
    }

    while (states.at(-1).outcome === 'playing') {
      assert.ok(pressed < kMaxTurns, `the game was not lost in ${kMaxTurns} turns`);
      await turn(pressed % 2 === 0);
    }
    assert.equal(states.at(-1).outcome, 'defeat');
    await game.screenWhere((screen) => classify(screen) === 'other' &&
                           !/Connection/.test(rowText(screen, 59)), 'the defeat picture');
    // A key ends the picture.
    await game.press('Space');
    const result = await game.screenWhere((screen) => kResult.test(rowText(screen, 1)),
                                          'the game\'s result');
    const [, score, level] = kResult.exec(rowText(result, 1));
    assert.deepEqual([Number(score), Number(level)], [states.at(-1).score, states.at(-1).level]);
    await game.press('Space');
    await page.waitForSelector('#ended', {state: 'visible', timeout: 30000});

    const {answer: contest} = await server.ask('GET', 'contests/current');
    const row = contest.rows.find((found) => found.name === 'Page Player');
    assert.deepEqual({score: row.score, level: row.level, turns: row.turns, result: row.result},
                     {score: Number(score), level: Number(level), turns: pressed,
                      result: 'defeat'}, 'every turn played once');
    // "Play again" plays a game of the page's own: the contest has one game a name.
    await page.click('#again');
    await game.screenWhere((screen) => !firstDifference(reference.splash, screen),
                           'the splash of a new run');
    // The contest's view shows the table of the day: no tape.
    await page.click('#contest-open');
    await waitFor(async () => (await page.locator('#contest-rows tr').count()) === 1,
                  () => 'the contest\'s table');
    assert.deepEqual(await page.$$eval('#contest-rows td', (tds) => tds.map((td) => td.textContent)),
                     ['1', 'Page Player', score, level]);
    assert.equal(await page.locator('#contest-rows a').count(), 0);

    // A second game under the name is the server's to refuse: said on the screen and beside it.
    assert.equal(await page.textContent('#contest-play'), 'Play the contest as Page Player');
    await page.click('#contest-play');
    await game.screenWhere((screen) => !firstDifference(reference.splash, screen),
                           'the splash of the contest\'s run');
    await game.press('a');
    const refused = await game.screenWhere(
        (screen) => rowText(screen, 1).startsWith('The contest\'s server refused the game:'),
        'the refusal');
    assert.equal(rowText(refused, 2).trimEnd(), 'the name has a game in this contest already');
    assert.equal(await page.textContent('#contest-play-note'),
                 'The contest\'s server refused the game: the name has a game in this contest ' +
                 'already.');
  } finally {
    await site.close();
  }
});

test('after a contest closes the page shows its seed, checks the commitment, and plays and ' +
     'verifies every tape', async () => {
  const server = new ContestServer(['--contest-length', '30', '--contest-grace', '3']);
  const site = await openSite(browser, {}, siteDir, async () => {
    await server.start();
    return {url: server.url, stop: () => server.close()};
  });
  try {
    // A contest with time left for the games below: one about to close is waited out.
    let {answer: contest} = await server.ask('GET', 'contests/current');
    if (Date.parse(contest.closes) - Date.now() < 10000) {
      const closes = Date.parse(contest.closes);
      await waitFor(() => Date.now() > closes, () => `the close at ${contest.closes}`, 60000);
      ({answer: contest} = await server.ask('GET', 'contests/current'));
    }
    // Two games over HTTP, as other clients play them: one given up, one left open, which the
    // grace's end closes.
    for (const [name, commands] of [['ann', ['6', '6', 't', 'e']], ['ben', ['4', '2']]]) {
      const {status, answer} = await server.ask('POST', `contests/${contest.id}/games`, {name});
      assert.equal(status, 201, JSON.stringify(answer));
      for (const [at, command] of commands.entries()) {
        const played = await server.ask('POST', `contest-games/${answer.game}/turns`,
                                        {turn: at + 1, command});
        assert.equal(played.status, 200, JSON.stringify(played.answer));
        if (played.answer.state.outcome !== 'playing') {
          break;
        }
      }
    }
    const reveals = Date.parse(contest.reveals);
    await waitFor(() => Date.now() > reveals + 500, () => `the reveal at ${contest.reveals}`,
                  120000);
    const {answer: over} = await server.ask('GET', `contests/${contest.id}`);
    assert.equal(over.phase, 'closed');
    assert.ok(over.seed, JSON.stringify(over));

    const game = await site.open();
    const {page} = game;
    await page.waitForSelector('#contest-open', {state: 'visible', timeout: 30000});
    await page.click('#contest-open');
    await page.waitForSelector('#contest-closed', {state: 'visible', timeout: 30000});
    assert.equal(await page.textContent('#contest-closed-heading'),
                 `The contest ${contest.id}, closed`);
    assert.equal(await page.textContent('#contest-reveal'),
                 `Seed ${over.seed}, nonce ${over.nonce}, commitment ${contest.commitment}.`);
    assert.equal(createHash('sha256').update(over.nonce + over.seed).digest('hex'),
                 contest.commitment);
    await page.waitForSelector('#contest-check[data-holds="yes"]', {timeout: 30000});
    assert.match(await page.textContent('#contest-check'), /^The commitment checks out/);
    await waitFor(async () => await page.textContent('#contest-verified') === '2 games.',
                  async () => `the tapes; the view says ${
                    await page.textContent('#contest-verified')}`);
    await page.click('#contest-verify');
    const table = await page.$$eval('#contest-tapes tr', (rows) => rows.map(
        (row) => [...row.cells].map((td) => td.textContent).join(' | ')));
    assert.equal(await page.textContent('#contest-verified'),
                 '2 of 2 tapes replay to the figures listed, checked by the game\'s own ' +
                 'verifier.', `${JSON.stringify(table)} ${JSON.stringify(over.rows)}`);
    const verdicts = await page.$$eval('#contest-tapes tr', (rows) => rows.map(
        (row) => [row.cells[1].textContent, row.cells[7].textContent,
                  row.cells[7].dataset.holds]));
    await shoot(page, 'contest-closed');
    assert.deepEqual(await axeViolations(page), [], 'the contest\'s view');
    for (const [name, verdict, holds] of verdicts) {
      const listed = over.rows.find((found) => found.name === name);
      assert.equal(verdict, `given up on level ${listed.level}, score ${listed.score}, ` +
                            `${listed.turns} turns: as recorded`);
      assert.equal(holds, 'yes');
    }
    const ben = over.rows.find((found) => found.name === 'ben');
    assert.equal(ben.turns, 3, 'the game left open was closed with the end key');

    // A tape plays back in the page.
    const link = await page.getAttribute('#contest-tapes tr:first-child a', 'href');
    await page.click('#contest-tapes tr:first-child a');
    await waitFor(() => page.url() === link, () => 'the tape\'s address');
    await game.screenWhere((cells) => /^replay: turn 0 of \d+/.test(rowText(cells, 60)),
                           'the first board of the tape\'s replay');
  } finally {
    await site.close();
  }
});

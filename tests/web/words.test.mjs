// The page for a screen reader: the live region's words, the canvas's label, the pad's names,
// axe-core on every screen, a player who only listens, and the high-contrast setting.
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {after, before, test} from 'node:test';

import {Listener, chooseKey, nearestWay} from './blind.mjs';
import {launchBrowser, openSite, readBoard, waitFor} from './harness.mjs';
import {cellAt} from './screen.mjs';
import {shoot} from './shots.mjs';

const require = createRequire(import.meta.url);
const kAxe = require.resolve('axe-core/axe.min.js');

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

async function axeViolations(page) {
  if (!await page.evaluate(() => typeof window.axe !== 'undefined')) {
    await page.addScriptTag({path: kAxe});
  }
  const result = await page.evaluate(() => window.axe.run(document));
  return {violations: result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.length})`),
          passes: result.passes.length};
}

async function label(page) {
  return page.evaluate(() => document.getElementById('screen').getAttribute('aria-label'));
}

const kStepKeys = {'north': '8', 'north-east': '9', 'east': '6', 'south-east': '3', 'south': '2',
                   'south-west': '1', 'west': '4', 'north-west': '7'};

// A step toward the nearest robot, or a teleport where the last one was blocked.
function towardKey(text) {
  return text.includes('Blocked by') ? 't' : kStepKeys[nearestWay(text)];
}

// Plays one game from its first words to the question, by the words alone, and makes it end
// once it has reached level 2, so that fifty games stay short; the highest level reached and
// what the table and the question said.
async function playBlind(listener, start) {
  let words = start;
  let level = 1;
  for (;;) {
    const levelMatch = /Level (\d+)\./.exec(words.text);
    if (levelMatch) {
      level = Math.max(level, Number(levelMatch[1]));
    }
    if (words.text.startsWith('Caught by a robot.') || words.text.startsWith('Last level done')) {
      break;
    }
    // At level 2 the game is made to end: toward the nearest robot, or away from the debris or
    // the edge in the way, which a robot held by the exit may never pass.
    const nearest = nearestWay(words.text);
    if (level >= 2 && nearest) {
      words = await listener.press(towardKey(words.text), 'the turn\'s words');
      continue;
    }
    const around = await listener.press('l', 'the cells around');
    words = await listener.press(chooseKey(words.text, around.text), 'the turn\'s words');
  }
  const ended = Date.now();
  const table = await listener.press('Space', 'the table');
  const question = await listener.press('Space', 'the question');
  return {level, table: table.text, question: question.text, endMs: Date.now() - ended};
}

test('the words of every screen reach the live region, and axe-core finds nothing', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    const page = game.page;
    const listener = new Listener(page);
    const summary = [];
    const check = async (screen) => {
      const {violations, passes} = await axeViolations(page);
      summary.push(`${screen}: ${violations.length} violations, ${passes} rules passed`);
      assert.deepEqual(violations, [], `axe-core on ${screen}`);
    };
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    const names = await page.evaluate(() =>
        [...document.querySelectorAll('#pad button')].map((b) => b.getAttribute('aria-label')));
    assert.deepEqual(names.slice(0, 9), [
      'step north-west', 'step north', 'step north-east', 'step west', 'T, teleport', 'step east',
      'step south-west', 'step south', 'step south-east']);
    // A button's name holds the letters it shows, so that a player who speaks to the page can
    // say what they see.
    const unnamed = await page.$$eval('#pad button', (all) => all
        .map((b) => [b.textContent.trim(), b.getAttribute('aria-label').toLowerCase()])
        .filter(([shown, name]) => /[a-z0-9]/i.test(shown) && !name.includes(shown.toLowerCase()))
        .map(([shown]) => shown));
    assert.deepEqual(unnamed, [], 'pad buttons whose names lack the letters they show');
    // And begins with them, as a voice user says what they see: "T, teleport".
    const lettered = await page.$$eval('#pad button', (all) => all
        .map((b) => [b.textContent.trim(), b.getAttribute('aria-label')])
        .filter(([shown]) => /^[A-Za-z0-9+]+$/.test(shown)));
    assert.deepEqual(lettered.map(([shown]) => shown), ['T', 'Esc', 'A', 'G', 'Y', 'N', '+1', 'Esc']);
    for (const [shown, name] of lettered) {
      assert.match(name, new RegExp(`^${shown.replace('+', '\\+')}[,:] `), `the name of ${shown}`);
    }

    assert.equal((await listener.next('the splash')).text, 'Brelloquin');
    assert.equal(await label(page),
                 'Skarmo: the splash picture: Space, Enter or a tap on the frame goes on');
    await check('the splash');

    const help = await listener.press('Space', 'the help page');
    assert.match(help.text, /^Skarmo\nSkarmo is based on the classic Zundrel game\./);
    assert.match(help.text, /\nPlay ascii \[A\] or graphical \[G\]\?$/);
    assert.equal(await label(page), 'Skarmo: the help page');
    await check('the help page');

    const start = await listener.press('g', 'the level\'s start');
    assert.match(start.text,
                 /^(Danger: [^.]+\. (No step [^.]+\. )?)?Level 1\. 10 robots\. Nearest: robot /);
    assert.equal(await label(page), 'Skarmo: the board, level 1');
    await check('a board');
    // The same words again are a new message, read again.
    const again = await listener.press('r', 'the words repeated');
    assert.equal(again.text, start.text);
    assert.ok(again.serial > start.serial);
    // r after another reading key still repeats the turn's words.
    const around = await listener.press('l', 'the cells around');
    assert.match(around.text, /^Around: /);
    assert.equal((await listener.press('r', 'the turn repeated after l')).text, start.text);

    // Toward the nearest robot until caught.
    let words = start;
    while (!words.text.startsWith('Caught by a robot.')) {
      words = await listener.press(towardKey(words.text), 'the turn\'s words');
      if (words.text.startsWith('Danger: ')) {
        assert.ok(words.assertive, 'danger comes assertively');
      }
    }
    assert.ok(words.assertive);
    // The picture follows the words of the capture.
    const pictureLabel = 'Skarmo: the end of the game: Space, Enter or a tap on the frame goes on';
    await waitFor(async () => await label(page) === pictureLabel,
                  async () => `the label "${pictureLabel}", not "${await label(page)}"`);
    const table = await listener.press('Space', 'the table');
    assert.match(table.text, /^High Scores/);
    assert.equal(await label(page),
                 'Skarmo: the high-score table: Space, Enter or a tap on the frame goes on');
    await check('the table');
    const question = await listener.press('Space', 'the question');
    assert.equal(question.text, 'Do you want to play again? [Y/N]');
    assert.equal(await label(page), 'Skarmo: the question: play again, Y or N');
    await check('the question');
    console.log(`axe-core ${require('axe-core/package.json').version}: ${summary.join('; ')}`);
  } finally {
    await site.close();
  }
});

test('a player who only listens reaches level 2 in at least 30 games of 50', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    const listener = new Listener(game.page);
    await listener.next('the splash');
    await listener.press('Space', 'the help page');
    let start = await listener.press('a', 'the first level');
    const levels = [];
    for (let played = 0; played < 50; ++played) {
      const first = listener.heard.length - 1;
      const began = Date.now();
      const result = await playBlind(listener, start);
      levels.push(result.level);
      console.log(`game ${played + 1}: level ${result.level}, ${listener.heard.length - first} ` +
                  `messages in ${Date.now() - began} ms, of which ${result.endMs} ms from its ` +
                  'end to the question');
      assert.match(result.table, /^High Scores/);
      assert.equal(result.question, 'Do you want to play again? [Y/N]');
      if (played === 0) {
        // The first ten turns of the first game as the live region gave them: the level's
        // start, then each look around and turn.
        console.log(listener.heard.slice(first, first + 21).join('\n---\n'));
      }
      if (played < 49) {
        start = await listener.press('y', 'the next game');
      }
    }
    const reached = levels.filter((level) => level >= 2).length;
    console.log(`levels of the 50 games: ${levels.join(' ')}; level 2 or further in ${reached}`);
    assert.ok(reached >= 30, `level 2 or further in ${reached} of 50 games`);
  } finally {
    await site.close();
  }
});

test('the high-contrast setting is kept and draws the board in its palette', async () => {
  const site = await openSite(browser);
  try {
    const first = await site.open();
    assert.ok(!await first.page.isChecked('#high-contrast'));
    const reloaded = first.page.waitForEvent('load');
    await first.page.check('#high-contrast');
    await reloaded;
    assert.ok(await first.page.isChecked('#high-contrast'));
    await first.page.close();
    // Another page of the site, later, keeps the setting.
    const game = await site.open();
    const page = game.page;
    assert.ok(await page.isChecked('#high-contrast'));
    const listener = new Listener(page);
    await listener.next('the splash');
    await listener.press('Space', 'the help page');
    await listener.press('a', 'the first level');
    const cells = await game.waitForState('board');
    const board = readBoard(cells);
    assert.equal(board.count('robot'), 10);
    const colours = new Set();
    for (let y = 1; y <= 58; ++y) {
      for (let x = 1; x <= 80; ++x) {
        if (board.at(x, y) === 'robot') {
          colours.add(cellAt(cells, y, x).foreground);
        }
      }
    }
    assert.deepEqual([...colours], [0xFF7878]);
    await shoot(page, 'high-contrast-ascii');
  } finally {
    await site.close();
  }
});

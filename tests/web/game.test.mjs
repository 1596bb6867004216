// The game in headless Chromium: the screens it draws, its keys, its end.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {kQuestion, launchBrowser, openSite, readBoard, reference, statusLine,
        waitFor} from './harness.mjs';
import {backToABoard, checkTurns, kDigits, stepAndCheck} from './play.mjs';
import {firstDifference, rowText} from './screen.mjs';
import {shoot} from './shots.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// Waits until the canvas shows `expected`, cell for cell; at the time-out the first
// differing cell is reported.
async function showsFrame(game, expected, what) {
  await game.screenWhere((cells) => !firstDifference(expected, cells), what)
      .catch(async (error) => {
        const difference = firstDifference(expected, await game.cells());
        throw new Error(`${what} differs at ${difference}`, {cause: error});
      });
}

test('the splash and the help page are the frames the headless backend draws', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await showsFrame(game, reference.splash, 'the splash');
    assert.equal(await game.page.title(), 'Skarmo v0.1.3');
    await shoot(game.page, 'splash');
    await game.press('Space');
    await showsFrame(game, reference.help, 'the help page');
    await shoot(game.page, 'help-page');
  } finally {
    await site.close();
  }
});

for (const mode of ['a', 'g']) {
  describe(`a game in ${mode === 'a' ? 'ascii' : 'graphical'} mode`, () => {
    test('the keys of the key table move the player as the rules say', async () => {
      const site = await openSite(browser);
      try {
        const game = await site.open();
        await showsFrame(game, reference.splash, 'the splash');
        // The key that ends the splash chooses the mode once the help page stands.
        await game.press(mode);
        const first = await game.waitForState('board');
        assert.equal(rowText(first, 59).trimEnd(), 'SKARMO  Level: 1 Score: 0');
        const look = readBoard(first);
        assert.equal(look.count('robot'), 10, 'the first level has ten robots');
        assert.equal(look.count('exit'), 1);
        await shoot(game.page, `board-${mode === 'a' ? 'ascii' : 'graphical'}`);

        const keyboard = [
          ['ArrowUp', 'up'], ['ArrowDown', 'down'], ['ArrowLeft', 'left'], ['ArrowRight', 'right'],
          ...Object.entries(kDigits).map(([digit, direction]) => [`Digit${digit}`, direction]),
        ];
        for (const [key, direction] of keyboard) {
          await stepAndCheck(game, () => game.press(key), direction, `the key ${key}`);
        }
        for (const [digit, direction] of Object.entries(kDigits)) {
          await stepAndCheck(game, () => game.pressKeypadDigit(digit), direction,
                             `keypad ${digit} with NumLock on`);
        }
        // With NumLock off the keypad's 8, 2, 4 and 6 are the arrows; 7, 9, 1 and 3 are Home,
        // Page Up, End and Page Down, which the key table has no entry for.
        for (const digit of ['8', '2', '4', '6']) {
          await stepAndCheck(game, () => game.press(`Numpad${digit}`), kDigits[digit],
                             `keypad ${digit} with NumLock off`);
        }
        for (const digit of ['7', '9', '1', '3']) {
          await checkTurns(game, () => game.press(`Numpad${digit}`), 0,
                           `keypad ${digit} with NumLock off`);
        }
        for (const key of ['t', 'T']) {
          await checkTurns(game, () => game.press(key), 1, `the teleport ${key}`);
        }

        // Escape gives up the game: the question, "y" a new board, "n" the end.
        await backToABoard(game);
        await game.press('Escape');
        const question = await game.waitForState('question');
        assert.equal(rowText(question, 2).trimEnd(), kQuestion);
        await game.press('y');
        const again = statusLine(await game.waitForState('board'));
        assert.deepEqual(again, {level: 1, score: 0});
        await game.press('Escape');
        await game.waitForState('question');
        await game.press('n');
        await game.page.waitForSelector('#ended', {state: 'visible', timeout: 30000});
        assert.match(await game.page.textContent('#ended'), /The game has ended/);
      } finally {
        await site.close();
      }
    });
  });
}

test('the browser keeps its own keys, and the game\'s keys do nothing else', async () => {
  const site = await openSite(browser);
  try {
    // The teleports that probe each key land the same way each run.
    const game = await site.open('#seed=20270104');
    await showsFrame(game, reference.splash, 'the splash');
    await game.press('a');
    await game.waitForState('board');
    const prevented = () => game.page.evaluate(() => window.__prevented.at(-1));
    // Each would take a turn or end the game if it reached the game; Alt+Left also moves the
    // player where the Alt is not looked at.
    const browsers = ['Control+t', 'Meta+t', 'Alt+ArrowLeft', 'Alt+ArrowRight', 'Alt+t', 'Alt+8',
                      'Alt+Escape', 'Alt+Home', 'Alt+d', 'Alt+f', 'F1', 'F3', 'F5', 'F6', 'F7',
                      'F10', 'F12', 'ContextMenu', 'Shift+Tab'];
    for (const key of browsers) {
      await checkTurns(game, async () => {
        await game.press(key);
        assert.equal(await prevented(), false, `${key} stays the browser's`);
        await game.page.focus('#screen');
      }, 0, key);
    }
    await checkTurns(game, async () => {
      await game.press('Alt+Enter');
      assert.equal(await prevented(), true);
    }, 0, 'Alt+Enter');
    await waitFor(() => game.page.evaluate(() => document.fullscreenElement !== null),
                  async () => 'full screen after Alt+Enter');
    await stepAndCheck(game, () => game.press('ArrowDown'), 'down', 'the down arrow');
    assert.equal(await prevented(), true, 'the arrow scrolls nothing');
  } finally {
    await site.close();
  }
});

test('Tab takes the focus from the frame to the page\'s controls and back', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await showsFrame(game, reference.splash, 'the splash');
    const focused = () => game.page.evaluate(() => document.activeElement.id);
    assert.equal(await focused(), 'screen');
    await game.press('Tab');
    assert.equal(await focused(), 'fill');
    // A key on a control is the control's: Space presses it, and the splash stays.
    await game.press('Space');
    assert.equal(await game.page.getAttribute('#fill', 'aria-pressed'), 'true');
    await game.press('Shift+Tab');
    assert.equal(await focused(), 'screen');
    await showsFrame(game, reference.splash, 'the splash after the keys on the button');
    await game.press('Space');
    await showsFrame(game, reference.help, 'the help page');
  } finally {
    await site.close();
  }
});

test('after N the frame is cleared, no key is taken, and "Play again" starts a new run', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await showsFrame(game, reference.splash, 'the splash');
    await game.press('g');
    await game.waitForState('board');
    await game.press('Escape');
    await game.waitForState('question');
    await game.press('n');
    await game.page.waitForSelector('#again', {state: 'visible', timeout: 30000});
    // The end is said, "Play again" has the focus, and the ending stands in a landmark, before
    // the page's other controls.
    const ending = await game.page.evaluate(() => ({
      focused: document.activeElement.id,
      words: document.getElementById('words').textContent,
      landmark: document.getElementById('ended').closest('main, section[aria-label], aside') !==
                null,
      label: document.getElementById('screen').getAttribute('aria-label'),
      afterIt: Boolean(document.getElementById('ended').compareDocumentPosition(
          document.getElementById('fill')) & Node.DOCUMENT_POSITION_FOLLOWING),
    }));
    assert.deepEqual(ending, {focused: 'again', words: 'The run has ended. Play again starts a new one.',
                              landmark: true, label: 'Skarmo: no game, the run has ended',
                              afterIt: true});
    const blank = (cells) => cells.every((cell) => cell.character === 32 && cell.background === 0);
    await game.screenWhere(blank, 'a black frame after N');
    // On the frame, where the game's keys would go: on "Play again" Space and Enter press it.
    await game.page.focus('#screen');
    const shown = await game.presents();
    for (const key of ['y', 'Space', 'ArrowDown', 'Escape', 'Enter', 'Alt+Enter', 'F1']) {
      await game.press(key);
      assert.equal(await game.page.evaluate(() => window.__prevented.at(-1)), false,
                   `${key} after the end`);
    }
    assert.equal(await game.page.evaluate(() => document.fullscreenElement), null);
    assert.equal(await game.presents(), shown, 'the ended game draws nothing');
    assert.ok(blank(await game.cells()));
    await shoot(game.page, 'ended');
    await game.page.click('#again');
    await showsFrame(game, reference.splash, 'the splash of a new run');
    assert.equal(await game.page.isVisible('#ended'), false);
    await game.press('a');
    const board = await game.waitForState('board');
    assert.deepEqual(statusLine(board), {level: 1, score: 0});
    await stepAndCheck(game, () => game.press('ArrowUp'), 'up', 'the up arrow in the new run');
  } finally {
    await site.close();
  }
});

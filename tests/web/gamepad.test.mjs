// A pad in the browser: navigator.getGamepads answers with a pad the test scripts, on the
// standard layout, so that its buttons and its stick play the game as the desktop's pad does.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, reference, waitFor} from './harness.mjs';
import {backToABoard, checkTurns, stepAndCheck} from './play.mjs';
import {firstDifference} from './screen.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// The standard layout's buttons that the table uses.
const kButton = {a: 0, b: 1, x: 2, y: 3, back: 8, leftShoulder: 4, up: 12, down: 13, left: 14,
                 right: 15};

// Replaces the Gamepad API with one scripted pad, not yet connected, and counts the readings.
function scriptedPad() {
  const pad = {id: 'scripted pad', index: 0, connected: true, mapping: 'standard',
               timestamp: 0, axes: [0, 0, 0, 0],
               buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
  window.__pad = pad;
  window.__padReads = 0;
  navigator.getGamepads = () => {
    window.__padReads += 1;
    return [pad];
  };
  window.__connectPad = () => window.dispatchEvent(new Event('gamepadconnected'));
}

async function reads(game) {
  return game.page.evaluate(() => window.__padReads);
}

// Lets go of everything and waits until the game has read the pad twice since, so that the
// next press is one of its own.
async function releaseAll(game) {
  await game.page.evaluate(() => {
    window.__pad.buttons.forEach((button) => {
      button.pressed = false;
      button.value = 0;
    });
    window.__pad.axes = [0, 0, 0, 0];
  });
  const since = await reads(game);
  await waitFor(async () => (await reads(game)) >= since + 2,
                async () => `the game reading the pad${game.problems()}`);
}

function holding(game, buttons, axes = [0, 0]) {
  return async () => {
    await releaseAll(game);
    await game.page.evaluate(([held, stick]) => {
      for (const index of held) {
        window.__pad.buttons[index] = {pressed: true, value: 1};
      }
      window.__pad.axes = [stick[0], stick[1], 0, 0];
    }, [buttons, axes]);
  };
}

const splashShown = (game) =>
  game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');

const kDirections = [
  {direction: 'up', dpad: [kButton.up], stick: [0, -1]},
  {direction: 'down', dpad: [kButton.down], stick: [0, 1]},
  {direction: 'left', dpad: [kButton.left], stick: [-1, 0]},
  {direction: 'right', dpad: [kButton.right], stick: [1, 0]},
  {direction: 'upLeft', dpad: [kButton.up, kButton.left], stick: [-0.7, -0.7]},
  {direction: 'upRight', dpad: [kButton.up, kButton.right], stick: [0.7, -0.7]},
  {direction: 'downLeft', dpad: [kButton.down, kButton.left], stick: [-0.7, 0.7]},
  {direction: 'downRight', dpad: [kButton.down, kButton.right], stick: [0.7, 0.7]},
];

test('a pad plays the table: the steps, teleport, giving up, Y, N, A and G', async () => {
  const site = await openSite(browser);
  await site.context.addInitScript(scriptedPad);
  try {
    const game = await site.open();
    await splashShown(game);
    assert.equal(await reads(game), 0, 'the pads are read before one is connected');
    await game.page.evaluate(() => window.__connectPad());
    // A leaves the splash and chooses the ascii mode at once.
    await holding(game, [kButton.a])();
    await game.waitForState('board');
    for (const {direction, dpad, stick} of kDirections) {
      await stepAndCheck(game, holding(game, dpad), direction, `the D-pad's ${direction}`);
      await stepAndCheck(game, holding(game, [], stick), direction, `the stick's ${direction}`);
    }
    await checkTurns(game, holding(game, [kButton.x]), 1, 'the pad\'s X');
    await backToABoard(game);
    await holding(game, [kButton.back])();
    await game.waitForState('question');
    await holding(game, [kButton.y])();
    await game.waitForState('board');
    await holding(game, [kButton.back])();
    await game.waitForState('question');
    const ended = game.page.waitForFunction(() => !document.getElementById('ended').hidden);
    await holding(game, [kButton.b])();
    await ended;

    // The left shoulder is G: a second page, in the graphical mode.
    const second = await site.open();
    await splashShown(second);
    await second.page.evaluate(() => window.__connectPad());
    await holding(second, [kButton.leftShoulder])();
    await second.waitForState('board');
    await stepAndCheck(second, holding(second, [kButton.down]), 'down', 'a step in the graphical mode');
  } finally {
    await site.close();
  }
});

test('a pad in use hides the touch pad, and a touch brings it back', async () => {
  const site = await openSite(browser, {hasTouch: true, isMobile: true,
                                        viewport: {width: 900, height: 500}});
  await site.context.addInitScript(scriptedPad);
  try {
    const game = await site.open();
    await splashShown(game);
    assert.equal(await game.page.isVisible('#pad'), true);
    await game.page.evaluate(() => window.__connectPad());
    assert.equal(await game.page.isVisible('#pad'), true, 'a pad connected but not yet used');
    await holding(game, [kButton.a])();
    await game.waitForState('board');
    await waitFor(async () => !(await game.page.isVisible('#pad')),
                  async () => 'the touch pad hidden while the pad is in use');
    await releaseAll(game);
    await game.page.tap('#screen');
    await waitFor(() => game.page.isVisible('#pad'), async () => 'the touch pad back after a touch');
    // Used again, it hides the touch pad again.
    await holding(game, [kButton.x])();
    await waitFor(async () => !(await game.page.isVisible('#pad')),
                  async () => 'the touch pad hidden again');
  } finally {
    await site.close();
  }
});

// The page around the game: the touch pad, offline use, and the frame's size in the viewport.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, reference, waitFor} from './harness.mjs';
import {backToABoard, checkTurns, kDigits, stepAndCheck} from './play.mjs';
import {firstDifference} from './screen.mjs';
import {shoot} from './shots.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

const splashShown = (game) =>
  game.screenWhere((cells) => !firstDifference(reference.splash, cells), 'the splash');

test('a touch screen shows the pad, whose taps play the game; a desktop shows none', async () => {
  const desktop = await openSite(browser);
  try {
    const game = await desktop.open();
    await splashShown(game);
    assert.equal(await game.page.isVisible('#pad'), false);
  } finally {
    await desktop.close();
  }

  const phone = await openSite(browser, {hasTouch: true, isMobile: true,
                                         viewport: {width: 900, height: 500}});
  try {
    const game = await phone.open();
    assert.equal(await game.page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    await splashShown(game);
    assert.equal(await game.page.isVisible('#pad'), true);
    // A tap on the frame ends the splash; the pad's A chooses the mode.
    await game.page.tap('#screen');
    await game.screenWhere((cells) => !firstDifference(reference.help, cells), 'the help page');
    await game.page.tap('#pad button[data-key="a"]');
    await game.waitForState('board');
    await shoot(game.page, 'touch-pad');
    for (const [digit, direction] of Object.entries(kDigits)) {
      await stepAndCheck(game, () => game.page.tap(`#pad button[data-key="${digit}"]`), direction,
                         `the pad's ${direction}`);
    }
    await checkTurns(game, () => game.page.tap('#pad button[data-key="t"]'), 1,
                     'the pad\'s teleport');
    await backToABoard(game);
    await game.page.tap('#pad button[data-key="Escape"]');
    await game.waitForState('question');
  } finally {
    await phone.close();
  }
});

test('the site is installable, and after one visit the game starts with the server gone', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await splashShown(game);
    await game.page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(() => game.page.evaluate(async () => {
      const names = await caches.keys();
      const cache = names.length === 1 ? await caches.open(names[0]) : null;
      return Boolean(navigator.serviceWorker.controller && cache &&
                     await cache.match('skarmo.wasm'));
    }), async () => 'the site cached and the page controlled by its worker');
    // Installable: the manifest names the game, stands alone, and has its icon at both sizes.
    const manifest = await game.page.evaluate(async () => {
      const found = await (await fetch('manifest.webmanifest')).json();
      const sizes = await Promise.all(found.icons.map((icon) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
        image.onerror = () => resolve('unreadable');
        image.src = icon.src;
      })));
      return {name: found.name, display: found.display, declared: found.icons.map((i) => i.sizes),
              sizes};
    });
    assert.deepEqual(manifest, {name: 'Skarmo', display: 'standalone',
                                declared: ['192x192', '512x512'], sizes: ['192x192', '512x512']});
    await site.server.stop();
    await game.page.reload();
    await splashShown(game);
    await game.press('a');
    await game.waitForState('board');
  } finally {
    await site.close();
  }
});

test('the frame has the focus and is shown at the largest whole multiple that fits, or scaled down whole', async () => {
  const cases = [
    {viewport: {width: 1300, height: 1000}, width: 1280, height: 960},
    {viewport: {width: 500, height: 400}, width: 500, height: 375},
    {viewport: {width: 640, height: 480}, width: 640, height: 480},
    {viewport: {width: 2000, height: 1000}, width: 1280, height: 960},
  ];
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await splashShown(game);
    // The game has the focus at load, and again after a click anywhere on the page.
    const focused = () => game.page.evaluate(() => document.activeElement.id);
    assert.equal(await focused(), 'screen');
    await game.page.evaluate(() => document.activeElement.blur());
    await game.page.mouse.click(2, 2);
    assert.equal(await focused(), 'screen');
    for (const {viewport, width, height} of cases) {
      await game.page.setViewportSize(viewport);
      const box = await waitFor(async () => {
        const now = await game.page.locator('#screen').boundingBox();
        return now.width === width && now.height === height ? now : false;
      }, async () => `a frame of ${width} x ${height} in ${viewport.width} x ${viewport.height}`);
      const rendering = await game.page.$eval('#screen', (canvas) =>
        getComputedStyle(canvas).imageRendering);
      assert.equal(rendering, width >= 640 ? 'pixelated' : 'auto');
      // Centred: the margins on either side differ by at most one pixel.
      const right = viewport.width - box.x - box.width;
      const bottom = viewport.height - box.y - box.height;
      assert.ok(Math.abs(box.x - right) <= 1 && Math.abs(box.y - bottom) <= 1,
                `centred in ${JSON.stringify(viewport)}: ${JSON.stringify(box)}`);
    }
  } finally {
    await site.close();
  }
});

// The page around the game: the touch pad, offline use, and the frame's size in the viewport.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {classify, launchBrowser, openSite, reference, waitFor} from './harness.mjs';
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

// A touch shows the pad, once the finger is lifted, where a key press has hidden it.
async function showPadByTouch(game) {
  if (!await game.page.isVisible('#pad')) {
    await game.page.tap('#frame', {position: {x: 1, y: 1}});
    await game.page.waitForSelector('#pad', {state: 'visible', timeout: 30000});
  }
}

// Taps a button of the pad; the pad shows again at a touch where a key press has hidden it.
async function tapPad(game, key) {
  if (!await game.page.isVisible('#pad')) {
    await game.page.tap('#frame', {position: {x: 1, y: 1}});
  }
  await game.page.tap(`#pad button[data-key="${key}"]`);
}

// A finger put down on the middle of `selector` on the pad, and what lifts it again.
async function fingerOn(game, selector) {
  await showPadByTouch(game);
  const box = await game.page.locator(selector).boundingBox();
  const point = {x: box.x + box.width / 2, y: box.y + box.height / 2};
  const cdp = await game.page.context().newCDPSession(game.page);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
  return () => cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

// Holds the pad's give-up Esc until the question shows, its progress seen on the way; the
// milliseconds from the finger's touch to the question.
async function holdEscape(game) {
  const start = Date.now();
  const lift = await fingerOn(game, '#pad button.hold');
  const fill = () => game.page.$eval('#pad button.hold', (button) => {
    const transform = getComputedStyle(button, '::after').transform;
    return transform === 'none' ? 0 : new DOMMatrix(transform).a;
  });
  await waitFor(async () => {
    const part = await fill();
    return part > 0 && part < 1;
  }, async () => `the Esc's progress part filled, not ${await fill()}`);
  await game.waitForState('question');
  const heldMs = Date.now() - start;
  await lift();
  return heldMs;
}

// The contrast of two CSS colours "rgb(r, g, b)", as WCAG reckons it.
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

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
    await tapPad(game, 'a');
    await game.waitForState('board');
    await shoot(game.page, 'touch-pad');
    for (const [digit, direction] of Object.entries(kDigits)) {
      await stepAndCheck(game, () => tapPad(game, digit), direction, `the pad's ${direction}`);
    }
    await checkTurns(game, () => tapPad(game, 't'), 1, 'the pad\'s teleport');
    // Activated as Enter, a switch or a screen reader does it, a button acts once.
    await checkTurns(game, () => game.page.$eval('#pad button[data-key="t"]', (b) => b.click()), 1,
                     'a click() on the pad\'s teleport');
    // Tab and a key the game does not take leave the pad shown, for a keyboard or a switch on
    // a touch device; a key the game takes hides it, and the next touch shows it again.
    await showPadByTouch(game);
    await game.press('Shift');
    await game.press('Tab');
    assert.equal(await game.page.isVisible('#pad'), true, 'the pad after Tab');
    assert.equal(await game.page.evaluate(() => document.activeElement.closest('#pad') !== null),
                 true, 'Tab reaches the pad');
    await game.press('Shift+Tab');
    assert.equal(await game.page.isVisible('#pad'), true, 'the pad after Shift+Tab');
    await game.press('r');
    assert.equal(await game.page.isVisible('#pad'), false, 'the pad after a reading key');
    await showPadByTouch(game);
    await backToABoard(game);
    // A tap on Esc gives nothing up: the game goes on; held, it gives the game up.
    await tapPad(game, 'Escape');
    await checkTurns(game, () => tapPad(game, 't'), 1, 'the pad\'s teleport after a tap on Esc');
    const heldMs = await holdEscape(game);
    console.log(`the pad's Esc gave the game up after a hold of ${heldMs} ms`);
    assert.ok(heldMs >= 500, `given up after ${heldMs} ms`);
    // With the finished game's links beside it, the pad still lies whole within the page, and
    // the links are in reach.
    await game.page.waitForSelector('#links', {state: 'visible', timeout: 30000});
    const outside = (selector) => game.page.$$eval(selector, (elements) => elements
        .filter((element) => element.offsetParent !== null)
        .map((element) => element.getBoundingClientRect())
        .filter((box) => box.top < 0 || box.left < 0 || box.bottom > innerHeight ||
                         box.right > innerWidth)
        .length);
    assert.equal(await outside('#pad button'), 0, 'pad buttons outside the page');
    await game.page.locator('#game-link').scrollIntoViewIfNeeded();
    assert.equal(await outside('#links a'), 0, 'links outside the page once scrolled to');
  } finally {
    await phone.close();
  }
});

test('at 844 x 390 a tap on N ends the run and nothing slides under the finger', async () => {
  const phone = await openSite(browser, {hasTouch: true, isMobile: true, deviceScaleFactor: 3,
                                         viewport: {width: 844, height: 390}});
  try {
    const game = await phone.open();
    await splashShown(game);
    await game.page.tap('#screen');
    await game.screenWhere((cells) => !firstDifference(reference.help, cells), 'the help page');
    await tapPad(game, 'a');
    await game.waitForState('board');
    await holdEscape(game);
    // The finished game's links have come, once the finger was lifted.
    await game.page.waitForSelector('#links', {state: 'visible', timeout: 30000});
    // What each press and click of the tap landed on, and where N stood at each.
    await game.page.evaluate(() => {
      window.__taps = [];
      const n = document.querySelector('#pad button[data-key="n"]');
      for (const type of ['pointerdown', 'pointerup', 'click']) {
        document.addEventListener(type, (event) => {
          const box = n.getBoundingClientRect();
          window.__taps.push(`${type} on ${event.target.getAttribute('aria-label') ||
                                          event.target.id}, N at ${box.x},${box.y}`);
        }, true);
      }
    });
    await game.page.tap('#pad button[data-key="n"]');
    await game.page.waitForSelector('#ended', {state: 'visible', timeout: 30000});
    const taps = await game.page.evaluate(() => window.__taps);
    assert.equal(taps.length, 3, taps.join('; '));
    assert.equal(new Set(taps.map((tap) => tap.replace(/^\w+ /, ''))).size, 1,
                 `the tap's press and click on N where it stood: ${taps.join('; ')}`);
    assert.match(taps[0], /^pointerdown on N, no, stop,/);
    assert.equal(await game.page.evaluate(() => location.hash), '');
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'again');
    assert.equal(await game.page.isVisible('#pad'), false);
    assert.equal(classify(await game.cells()), 'other');
  } finally {
    await phone.close();
  }
});

test('on a desktop a click leaves the splash, and the first touch shows the pad', async () => {
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await splashShown(game);
    assert.equal(await game.page.evaluate(() => matchMedia('(any-pointer: coarse)').matches),
                 false);
    await game.page.click('#screen');
    await game.screenWhere((cells) => !firstDifference(reference.help, cells), 'the help page');
    assert.equal(await game.page.isVisible('#pad'), false);
    const cdp = await site.context.newCDPSession(game.page);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: 2, y: 2}]});
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await game.page.waitForSelector('#pad', {state: 'visible', timeout: 30000});
    // A mouse's click on a pad button is one turn too.
    await game.page.click('#pad button[data-key="a"]');
    await game.waitForState('board');
    await checkTurns(game, () => game.page.click('#pad button[data-key="t"]'), 1,
                     'a mouse click on the pad\'s teleport');
  } finally {
    await site.close();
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

// The frame's box, once it has the size that `expected` gives for the frame's room (in CSS
// pixels, with the page's device pixel ratio).
async function frameBox(game, expected, what) {
  let last;
  return waitFor(async () => {
    const room = await game.page.evaluate(() => {
      const frame = document.getElementById('frame');
      return {width: frame.clientWidth, height: frame.clientHeight, ratio: devicePixelRatio};
    });
    const box = await game.page.locator('#screen').boundingBox();
    const want = expected(room);
    last = {room, box, want};
    return Math.abs(box.width - want.width) < 0.5 && Math.abs(box.height - want.height) < 0.5 ?
        last : false;
  }, async () => `${what}: ${JSON.stringify(last)}`);
}

const wholeMultiple = ({width, height, ratio}) => {
  const fit = Math.min(width * ratio / 640, height * ratio / 480);
  const scale = fit < 1 ? fit : Math.floor(fit);
  return {width: Math.round(640 * scale) / ratio, height: Math.round(480 * scale) / ratio};
};
const filled = ({width, height, ratio}) => {
  const fit = Math.min(Math.floor(width * ratio) / 640, Math.floor(height * ratio) / 480);
  return {width: Math.round(640 * fit) / ratio, height: Math.round(480 * fit) / ratio};
};

test('the frame has the focus and is shown at the largest whole multiple that fits, or scaled down whole', async () => {
  const cases = [
    {viewport: {width: 1500, height: 1000}, width: 1280, height: 960},
    {viewport: {width: 2000, height: 1000}, width: 1280, height: 960},
    {viewport: {width: 1280, height: 900}, width: 640, height: 480},
    {viewport: {width: 500, height: 400}},
  ];
  const site = await openSite(browser);
  try {
    const game = await site.open();
    await splashShown(game);
    // The game has the focus at load, and again after a click on the page's black.
    const focused = () => game.page.evaluate(() => document.activeElement.id);
    assert.equal(await focused(), 'screen');
    await game.page.evaluate(() => document.activeElement.blur());
    await game.page.mouse.click(2, 2);
    assert.equal(await focused(), 'screen');
    for (const {viewport, width, height} of cases) {
      await game.page.setViewportSize(viewport);
      const {box} = await frameBox(game, wholeMultiple, `whole multiples in ${viewport.width} x ${viewport.height}`);
      if (width) {
        assert.deepEqual([box.width, box.height], [width, height]);
      }
      const rendering = await game.page.$eval('#screen', (canvas) =>
        getComputedStyle(canvas).imageRendering);
      assert.equal(rendering, box.width >= 640 ? 'pixelated' : 'auto');
      assert.equal(await game.page.isVisible('#view'), false);
      // Centred in the frame's room: the margins on either side differ by at most one pixel.
      const room = await game.page.locator('#frame').boundingBox();
      const right = room.x + room.width - box.x - box.width;
      const bottom = room.y + room.height - box.y - box.height;
      assert.ok(Math.abs(box.x - room.x - right) <= 1 && Math.abs(box.y - room.y - bottom) <= 1,
                `centred in ${JSON.stringify(room)}: ${JSON.stringify(box)}`);
    }
  } finally {
    await site.close();
  }
});

// The copy shown over the canvas, read at the centre of each of its pixels of the frame: the
// frame's own pixels, each a whole square of the copy's.
async function assertSharpCopy(game) {
  const mismatch = await game.page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const view = document.getElementById('view');
    const scale = view.width / 640;
    if (!Number.isInteger(scale) || view.height !== 480 * scale) {
      return `a copy of ${view.width} x ${view.height}`;
    }
    const frame = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    const copy = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
    for (let y = 0; y < 480; y += 7) {
      for (let x = 0; x < 640; x += 3) {
        for (const [dx, dy] of [[0, 0], [scale - 1, scale - 1]]) {
          const at = ((y * scale + dy) * view.width + x * scale + dx) * 4;
          const from = (y * 640 + x) * 4;
          if (copy[at] !== frame[from] || copy[at + 1] !== frame[from + 1] ||
              copy[at + 2] !== frame[from + 2]) {
            return `pixel ${x}, ${y}`;
          }
        }
      }
    }
    return null;
  });
  assert.equal(mismatch, null, 'the sharp copy differs from the frame');
}

test('on a phone the frame fills the page, drawn sharp, the page zooms, and the choice is kept', async () => {
  const phone = {hasTouch: true, isMobile: true, deviceScaleFactor: 3};
  for (const viewport of [{width: 390, height: 844}, {width: 844, height: 390}]) {
    const site = await openSite(browser, {...phone, viewport});
    try {
      const game = await site.open();
      await splashShown(game);
      const viewportMeta = await game.page.$eval('meta[name="viewport"]', (meta) => meta.content);
      assert.doesNotMatch(viewportMeta, /user-scalable\s*=\s*(no|0)|maximum-scale/);
      const {room, box} = await frameBox(game, filled, `filled in ${viewport.width} x ${viewport.height}`);
      // It fills the room's width or its height.
      assert.ok(Math.abs(box.width - room.width) < 1 || Math.abs(box.height - room.height) < 1,
                JSON.stringify({room, box}));
      assert.ok(box.width > 0.6 * viewport.width || box.height > 0.6 * viewport.height);
      assert.equal(await game.page.isVisible('#view'), true);
      const viewBox = await game.page.locator('#view').boundingBox();
      assert.deepEqual(viewBox, box, 'the copy lies over the canvas');
      await assertSharpCopy(game);
      // Every button holds its label and is at least 44 x 44 CSS pixels.
      const buttons = await game.page.$$eval('button', (all) => all.filter((b) => b.offsetParent)
          .map((b) => ({label: b.textContent, width: b.offsetWidth, height: b.offsetHeight,
                        spills: b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight})));
      assert.ok(buttons.length >= 15, JSON.stringify(buttons));
      for (const button of buttons) {
        assert.ok(button.width >= 44 && button.height >= 44 && !button.spills,
                  JSON.stringify(button));
      }
      // Each button's border at 3:1 or more against the page's black around it.
      const borders = await game.page.$$eval('button', (all) => all.filter((b) => b.offsetParent)
          .map((b) => [b.textContent, getComputedStyle(b).borderTopColor,
                       getComputedStyle(document.body).backgroundColor]));
      for (const [text, border, page] of borders) {
        assert.ok(contrast(border, page) >= 3,
                  `${text}: ${border} on ${page} at ${contrast(border, page).toFixed(2)}:1`);
      }
      const styles = await game.page.evaluate(() => ({
        frame: getComputedStyle(document.getElementById('frame')).touchAction,
        pad: getComputedStyle(document.getElementById('pad')).touchAction,
        page: getComputedStyle(document.documentElement).overscrollBehavior,
      }));
      assert.deepEqual(styles, {frame: 'manipulation', pad: 'manipulation', page: 'none'});
      await shoot(game.page, `phone-${viewport.width}x${viewport.height}`);
      await game.page.tap('#screen');
      await game.screenWhere((cells) => !firstDifference(reference.help, cells), 'the help page');
      await game.page.tap('#pad button[data-key="g"]');
      await game.waitForState('board');
      await assertSharpCopy(game);
      await shoot(game.page, `phone-${viewport.width}x${viewport.height}-board`);
      // Whole multiples instead, kept over a reload.
      await game.page.tap('#fill');
      assert.equal(await game.page.getAttribute('#fill', 'aria-pressed'), 'false');
      await frameBox(game, wholeMultiple, 'whole multiples after the choice');
      await game.page.reload();
      await splashShown(game);
      await frameBox(game, wholeMultiple, 'whole multiples after a reload');
      assert.equal(await game.page.getAttribute('#fill', 'aria-pressed'), 'false');
    } finally {
      await site.close();
    }
  }
});

test('on a desktop whole multiples are the default, and filling is a choice kept', async () => {
  const site = await openSite(browser, {viewport: {width: 1280, height: 900}});
  try {
    const game = await site.open();
    await splashShown(game);
    assert.equal(await game.page.getAttribute('#fill', 'aria-pressed'), 'false');
    await frameBox(game, wholeMultiple, 'whole multiples at 1280 x 900');
    await game.page.click('#fill');
    const {box} = await frameBox(game, filled, 'filled at 1280 x 900');
    assert.ok(box.width > 640);
    await assertSharpCopy(game);
    await game.page.reload();
    await splashShown(game);
    assert.equal(await game.page.getAttribute('#fill', 'aria-pressed'), 'true');
    await frameBox(game, filled, 'filled after a reload');
  } finally {
    await site.close();
  }
});

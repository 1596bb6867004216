// The sounds of the page: off until its setting is on, kept, and each turn's cue played
// through Web Audio at the pan and length of the robot it places, read back by rendering what
// the page played in an OfflineAudioContext.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {Listener, chooseKey} from './blind.mjs';
import {launchBrowser, openSite, readBoard, waitFor} from './harness.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// Every buffer the page starts playing, in order.
function recordSounds() {
  window.__sounds = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (!(this.context instanceof OfflineAudioContext)) {
      window.__sounds.push(this.buffer);
      window.__context = this.context;
    }
    return start.apply(this, args);
  };
}

// The last sound played, rendered by the browser: its heard span, each channel's energy, and
// the sign changes of the louder channel.
async function lastSound(page) {
  return page.evaluate(async () => {
    const played = window.__sounds[window.__sounds.length - 1];
    const offline = new OfflineAudioContext(2, played.length, played.sampleRate);
    const source = offline.createBufferSource();
    source.buffer = played;
    source.connect(offline.destination);
    source.start();
    const out = await offline.startRendering();
    const left = out.getChannelData(0);
    const right = out.getChannelData(1);
    const floor = 64 / 32768;
    let first = -1;
    let last = -1;
    let leftEnergy = 0;
    let rightEnergy = 0;
    for (let i = 0; i < out.length; ++i) {
      leftEnergy += left[i] * left[i];
      rightEnergy += right[i] * right[i];
      if (Math.abs(left[i]) > floor || Math.abs(right[i]) > floor) {
        first = first < 0 ? i : first;
        last = i;
      }
    }
    const louder = leftEnergy >= rightEnergy ? left : right;
    let crossings = 0;
    let previous = 0;
    for (let i = first; i <= last; ++i) {
      if (louder[i] !== 0) {
        crossings += previous !== 0 && (louder[i] > 0) !== (previous > 0) ? 1 : 0;
        previous = louder[i];
      }
    }
    return {rate: out.sampleRate, first, frames: last - first + 1, left: leftEnergy,
            right: rightEnergy, crossings};
  });
}

// The live robots nearest the player by steps, as the board shows them.
function nearestRobots(board) {
  let nearest = [];
  let steps = Infinity;
  for (let y = 1; y <= 58; ++y) {
    for (let x = 1; x <= 80; ++x) {
      if (board.at(x, y) !== 'robot') {
        continue;
      }
      const away = Math.max(Math.abs(x - board.player.x), Math.abs(y - board.player.y));
      if (away < steps) {
        nearest = [];
        steps = away;
      }
      if (away === steps) {
        nearest.push({dx: x - board.player.x, dy: y - board.player.y});
      }
    }
  }
  return {nearest, steps};
}

test('a turn\'s cue is heard only with the setting on, placed at the nearest robot', async () => {
  const site = await openSite(browser);
  await site.context.addInitScript(recordSounds);
  try {
    // A seed of its own, so that the turns the loop below waits for come the same way each run.
    const game = await site.open('#seed=20270104');
    const page = game.page;
    assert.ok(!await page.isChecked('#sound'), 'off until asked');
    const listener = new Listener(page);
    await listener.next('the splash');
    await listener.press('Space', 'the help page');
    let words = await listener.press('a', 'the first level');
    const around = await listener.press('l', 'the cells around');
    words = await listener.press(chooseKey(words.text, around.text), 'the first turn');
    assert.equal(await page.evaluate(() => window.__sounds.length), 0, 'no sound while off');

    await page.check('#sound');
    await page.focus('#screen');
    let measured = null;
    // A turn whose one cue is the step's: the player moved, no robot next to it and none
    // wrecked, and the nearest robots all the same way.
    for (let turn = 0; turn < 40 && !measured; ++turn) {
      const before = readBoard(await game.settledState('board'));
      const look = await listener.press('l', 'the cells around');
      const key = chooseKey(words.text, look.text);
      const count = await page.evaluate(() => window.__sounds.length);
      words = await listener.press(key, 'the turn\'s words');
      if (/Caught/.test(words.text)) {
        break;
      }
      assert.equal(await page.evaluate(() => window.__sounds.length), count + 1,
                   'one sound a turn');
      if (/Danger|debris|Exit reached/.test(words.text)) {
        continue;
      }
      const board = readBoard(await game.settledState('board'));
      const moved = board.player.x !== before.player.x || board.player.y !== before.player.y;
      const {nearest, steps} = nearestRobots(board);
      const pans = new Set(nearest.map(({dx, dy}) => (dx === 0 ? 0 : dx / Math.hypot(dx, dy))
          .toFixed(6)));
      if (moved && pans.size === 1 && board.count('robot') === before.count('robot')) {
        measured = {sound: await lastSound(page), pan: Number([...pans][0]), steps};
      }
    }
    assert.ok(measured, 'a turn of one step cue within 40 turns');
    const {sound, pan, steps} = measured;
    const seconds = sound.frames / sound.rate;
    const angle = (pan + 1) * Math.PI / 4;
    const leftShare = sound.left / (sound.left + sound.right);
    const pitch = 2 ** (-(Math.min(steps, 25) - 1) / 12);
    console.log(`step cue: ${sound.frames} frames (${seconds.toFixed(4)} s) at ${sound.rate} Hz, ` +
                `left share ${leftShare.toFixed(4)} for pan ${pan.toFixed(4)} ` +
                `(expected ${(Math.cos(angle) ** 2).toFixed(4)}), ${sound.crossings} sign ` +
                `changes at ${steps} steps (expected ${(2 * 880 * pitch * seconds).toFixed(1)})`);
    assert.ok(Math.abs(seconds - 0.05) < 0.003, `the step's 50 ms, not ${seconds} s`);
    assert.ok(Math.abs(leftShare - Math.cos(angle) ** 2) < 1e-3, 'the pan of the robot');
    assert.ok(Math.abs(sound.crossings - 2 * 880 * pitch * seconds) <= 3, 'the pitch of its steps');

    // The context rests once the sound is over, and wakes for the next turn's.
    await waitFor(() => page.evaluate(() => window.__context.state === 'suspended'),
                  async () => 'the audio context suspended after the sound');
    const look = await listener.press('l', 'the cells around');
    words = await listener.press(chooseKey(words.text, look.text), 'the turn\'s words');
    await waitFor(() => page.evaluate(() => window.__context.state === 'running'),
                  async () => 'the audio context running for the next sound');

    // Kept for the next visit.
    await page.close();
    const again = await site.open();
    assert.ok(await again.page.isChecked('#sound'));
  } finally {
    await site.close();
  }
});

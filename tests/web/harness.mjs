// What the browser tests share: Debian's Chromium through playwright-core, a fresh browser
// profile per test, the site from a server of the test's own, and the game's screen read back
// from the canvas. Every wait is for a condition, with a generous time-out.
import {execFileSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {startServer} from '../../web/server.mjs';
import {cellAt, readCells, readerTables, readFrameWords, rowText} from './screen.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The web build folder: build/web of the repository unless SKARMO_WEB_BUILD names another.
export const buildDir = path.resolve(process.env.SKARMO_WEB_BUILD ||
                                     path.join(here, '..', '..', 'build', 'web'));
export const siteDir = path.join(buildDir, 'site');
const referenceDir = path.join(buildDir, 'reference');

const kTimeout = 30000;
const kPoll = 20;

const words = (name) => {
  const bytes = readFileSync(path.join(referenceDir, name));
  return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};
export const tables = readerTables(new Uint8Array(readFileSync(path.join(referenceDir, 'font.bin'))),
                                   words('sprites.argb'));
export const reference = {
  splash: readFrameWords(words('splash.argb'), tables),
  help: readFrameWords(words('help.argb'), tables),
};

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

// In every page before its own scripts: the presents counted and timed where the canvas is
// written, and the time of the last key press.
function instrument() {
  // `changes` counts the presents that show another frame than the one before: a frame shown
  // again, as after a wake-up, is no turn.
  const shown = {count: 0, changes: 0, durations: [], times: []};
  window.__shown = shown;
  let lastDigest;
  const digestOf = (image) => {
    const words = new Uint32Array(image.data.buffer, image.data.byteOffset,
                                  image.data.byteLength >> 2);
    let digest = 0x811c9dc5;
    for (let at = 0; at < words.length; ++at) {
      digest = Math.imul(digest ^ words[at], 16777619);
    }
    return digest;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const start = performance.now();
    put.apply(this, args);
    const end = performance.now();
    const digest = args[0] instanceof ImageData ? digestOf(args[0]) : undefined;
    if (digest === undefined || digest !== lastDigest) {
      shown.changes += 1;
    }
    lastDigest = digest;
    shown.count += 1;
    shown.durations.push(end - start);
    shown.times.push(end);
  };
  window.__keyTimes = [];
  window.addEventListener('keydown', (event) => window.__keyTimes.push(event.timeStamp), true);
  // After the page has handled it: whether the browser's default action was prevented.
  window.__prevented = [];
  window.addEventListener('keydown', (event) => window.__prevented.push(event.defaultPrevented));
}

// Polls `probe` until it gives something other than undefined or false; `describe` says what
// was awaited and, at the time-out, what stood instead.
export async function waitFor(probe, describe, timeout = kTimeout) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe();
    if (last !== undefined && last !== false) {
      return last;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${await describe(last)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, kPoll));
  }
}

export async function launchBrowser() {
  return chromium.launch({executablePath: chromiumPath(), headless: true});
}

// A fresh profile (browser context) with the site (by default this build's) served by a server
// of its own (by default the static one; `serve` starts another and gives its url and stop).
// `open` takes the address's fragment, such as '#seed=7', for a run that is the same each time.
export async function openSite(browser, contextOptions = {}, site = siteDir, serve = startServer) {
  const server = await serve(site);
  const context = await browser.newContext({viewport: {width: 1300, height: 1000},
                                            ...contextOptions});
  await context.addInitScript(instrument);
  const open = async (fragment = '') => {
    const page = await context.newPage();
    await page.goto(server.url + fragment);
    return new Game(page);
  };
  const close = async () => {
    await context.close();
    await server.stop();
  };
  return {server, context, open, close};
}

const readerSource = readCells.toString();

// One page of the game.
export class Game {
  constructor(page) {
    this.page = page;
    this.cdp = null;
    // What the page reported as going wrong, for the messages of failed waits.
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') {
        this.errors.push(message.text());
      }
    });
  }

  problems() {
    return this.errors.length ? `; the page reported: ${this.errors.join(' | ')}` : '';
  }

  async cells() {
    return this.page.evaluate(([source, readerTables]) => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
      const rgbAt = (px, py) => {
        const at = (py * 640 + px) * 4;
        return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      };
      // As one string: 4,800 cells as objects take ten times as long to reach the test.
      // eslint-disable-next-line no-new-func
      return JSON.stringify(new Function(`return (${source})`)()(rgbAt, readerTables));
    }, [readerSource, tables]).then(JSON.parse);
  }

  async presents() {
    return this.page.evaluate(() => window.__shown.count);
  }

  // The presents that changed what the canvas shows.
  async changes() {
    return this.page.evaluate(() => window.__shown.changes);
  }

  // The screen once it is the first that `accept` takes. A page that loads itself again (as a
  // new fragment makes it do) has no screen to read until it stands again.
  async screenWhere(accept, what) {
    let cells;
    return waitFor(async () => {
      try {
        cells = await this.cells();
      } catch (error) {
        if (/Execution context was destroyed|Cannot find context/.test(error.message)) {
          return false;
        }
        throw error;
      }
      return accept(cells) ? cells : false;
    }, async () => `${what}${this.problems()}; the screen reads:\n${screenText(cells)}`);
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // A keypad key with NumLock on: the browser's key is the digit, its code the keypad's.
  async pressKeypadDigit(digit) {
    if (!this.cdp) {
      this.cdp = await this.page.context().newCDPSession(this.page);
    }
    const event = {key: digit, code: `Numpad${digit}`, windowsVirtualKeyCode: 96 + Number(digit),
                   nativeVirtualKeyCode: 96 + Number(digit), location: 3};
    await this.cdp.send('Input.dispatchKeyEvent',
                        {type: 'keyDown', text: digit, unmodifiedText: digit, ...event});
    await this.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...event});
  }

  async waitForState(wanted) {
    return this.screenWhere((cells) => classify(cells) === wanted, `the ${wanted}`);
  }

  // The screen once it is drawn to the end (and is the `wanted` one, where one is named): no
  // frame was shown between two readings of the count of frames, nor while the screen was read
  // after them. The game shows a frame it completes within 10 ms, half a poll.
  async settledState(wanted) {
    let shown = -1;
    let cells;
    return waitFor(async () => {
      const now = await this.presents();
      if (now !== shown) {
        shown = now;
        return false;
      }
      cells = await this.cells();
      const settled = now === await this.presents() &&
                      (wanted === undefined || classify(cells) === wanted);
      return settled ? cells : false;
    }, async () => `the ${wanted || 'screen'} drawn to the end${this.problems()}; the screen ` +
                   `reads:\n${screenText(cells || await this.cells())}`);
  }
}

export function screenText(cells) {
  if (!cells) {
    return '(nothing read)';
  }
  const rows = [];
  for (let row = 1; row <= 60; ++row) {
    rows.push(rowText(cells, row).replace(/\s+$/, ''));
  }
  return rows.join('\n').replace(/\n+$/, '');
}

export const kQuestion = 'Do you want to play again? [Y/N]';

// What the screen is: a board (its status line), the table, the question, or else.
export function classify(cells) {
  if (/^SKARMO {2}Level: \d+ Score: \d+/.test(rowText(cells, 59))) {
    return 'board';
  }
  if (rowText(cells, 1).substring(33, 44) === 'High Scores') {
    return 'table';
  }
  if (rowText(cells, 2).startsWith(kQuestion)) {
    return 'question';
  }
  return 'other';
}

export function statusLine(cells) {
  const match = /^SKARMO {2}Level: (\d+) Score: (\d+)/.exec(rowText(cells, 59));
  return match ? {level: Number(match[1]), score: Number(match[2])} : null;
}

// The board's cells: what stands at (x, y), column x 1..80, row y 1..58.
export function readBoard(cells) {
  const kinds = {'@': 'player', 'R': 'robot', '*': 'debris', '<': 'exit'};
  const board = new Map();
  let player = null;
  for (let y = 1; y <= 58; ++y) {
    for (let x = 1; x <= 80; ++x) {
      const cell = cellAt(cells, y, x);
      const kind = cell.sprite || kinds[String.fromCharCode(cell.character)] || null;
      if (kind) {
        board.set(`${x},${y}`, kind);
      }
      if (kind === 'player') {
        player = {x, y};
      }
    }
  }
  return {at: (x, y) => board.get(`${x},${y}`) || 'empty', player, count: (kind) =>
      [...board.values()].filter((k) => k === kind).length};
}

export function tableLines(cells) {
  const lines = [];
  for (let row = 2; row <= 58; ++row) {
    const text = rowText(cells, row).trimEnd();
    if (!text) {
      break;
    }
    lines.push(text);
  }
  return lines;
}

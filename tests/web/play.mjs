// Playing the game in a page as a player would, and checking each turn against the rules.
import assert from 'node:assert/strict';

import {classify, readBoard, screenText, statusLine, tableLines, waitFor} from './harness.mjs';

const kSteps = {
  up: {x: 0, y: -1},
  down: {x: 0, y: 1},
  left: {x: -1, y: 0},
  right: {x: 1, y: 0},
  upLeft: {x: -1, y: -1},
  upRight: {x: 1, y: -1},
  downLeft: {x: -1, y: 1},
  downRight: {x: 1, y: 1},
};

// The keypad's digits and the directions the game gives them.
export const kDigits = {
  8: 'up', 2: 'down', 4: 'left', 6: 'right', 7: 'upLeft', 9: 'upRight', 1: 'downLeft',
  3: 'downRight',
};

const kLastPlayerRow = 56;
// "Score: ", the score in 10, " Level: ", the level in 3.
const kEntryLength = 28;

// The table as last seen, in whichever page of a site: every page shows the one table.
export class TableWatch {
  constructor() {
    this.lines = [];
  }
}

// What a table holds beyond the lines of `before`, each line taken once.
export function added(lines, before) {
  const rest = [...lines];
  for (const line of before) {
    const at = rest.indexOf(line);
    assert.notEqual(at, -1, `the table lost '${line}':\n${lines.join('\n')}`);
    rest.splice(at, 1);
  }
  return rest;
}

// Leaves whatever the screen shows (a picture, the table, the question) for a new game's board,
// one key for each screen once it is drawn to the end.
export async function backToABoard(game, watch = new TableWatch()) {
  for (;;) {
    const cells = await game.settledState();
    const state = classify(cells);
    if (state === 'board') {
      return cells;
    }
    if (state === 'table') {
      watch.lines = tableLines(cells);
    }
    await game.press(state === 'question' ? 'y' : 'Space');
    await game.screenWhere((now) => classify(now) !== state, `a screen after the ${state}`);
  }
}

// Sends `send` (a function that presses a key) and waits until the game has drawn its turn:
// a present after it, and then no other. Returns the screen then. A turn may draw two frames
// (the board, then the defeat picture 10 ms later), and a key sent on the first would end the
// picture.
export async function playTurn(game, send) {
  const before = await game.presents();
  await send();
  await waitFor(async () => (await game.presents()) > before,
                async () => `a present after the key${game.problems()}; the screen reads:\n${
                  screenText(await game.cells())}`);
  return game.settledState();
}

// Whether a robot on `board` could reach (x, y) in its next step.
function robotWithinReach(board, x, y) {
  for (let dx = -1; dx <= 1; ++dx) {
    for (let dy = -1; dy <= 1; ++dy) {
      if (board.at(x + dx, y + dy) === 'robot') {
        return true;
      }
    }
  }
  return false;
}

// One step by a key that the key table maps to `direction`, checked against the rules on the
// board read before it. Returns the screen afterwards, a board again (a lost game is replayed).
export async function stepAndCheck(game, send, direction, label) {
  const before = await backToABoard(game);
  const board = readBoard(before);
  const status = statusLine(before);
  assert.ok(board.player, `${label}: no player on the board before the step`);
  const step = kSteps[direction];
  const target = {x: board.player.x + step.x, y: board.player.y + step.y};
  const walkable = target.x >= 1 && target.x <= 80 && target.y >= 1 && target.y <= kLastPlayerRow;
  const into = walkable ? board.at(target.x, target.y) : 'outside';
  const after = await playTurn(game, send);
  if (classify(after) !== 'board') {
    const landing = into === 'debris' || into === 'outside' ? board.player : target;
    assert.ok(into === 'robot' || robotWithinReach(board, landing.x, landing.y),
              `${label}: the game ended, but no robot was near ${JSON.stringify(landing)}\n` +
              screenText(before));
    return backToABoard(game);
  }
  const now = readBoard(after);
  const nowStatus = statusLine(after);
  if (into === 'exit') {
    assert.equal(nowStatus.level, status.level + 1, `${label}: the exit leads to the next level`);
    assert.equal(nowStatus.score, status.score + 10, `${label}: the exit scores 10`);
  } else if (into === 'debris' || into === 'outside') {
    assert.deepEqual(now.player, board.player, `${label}: a step ${into === 'debris' ?
        'into debris' : 'out of the board'} is refused`);
  } else {
    assert.notEqual(into, 'robot', `${label}: a step onto a robot ends the game`);
    assert.deepEqual(now.player, target, `${label}: the player steps ${direction}`);
  }
  return after;
}

// Sends `send`, which should play `turns` turns (0 for a key that takes none), then a teleport
// as a probe: once the probe's turn is drawn, `send` has had its effect, and each turn changed
// the frame once (a frame shown again is no turn). A game lost on the way is replayed.
export async function checkTurns(game, send, turns, label) {
  await backToABoard(game);
  const before = await game.changes();
  await send();
  await game.press('t');
  await waitFor(async () => (await game.changes()) >= before + turns + 1,
                async () => `the turns of ${label} and the teleport drawn${game.problems()}; ` +
                            `the screen reads:\n${screenText(await game.cells())}`);
  // Drawn to the end: a teleport that loses draws the board and then the defeat picture.
  const cells = await game.settledState();
  if (classify(cells) === 'board') {
    assert.equal(await game.changes(), before + turns + 1, `${label}: ${turns} turns`);
    assert.ok(readBoard(cells).player, `${label}: the board still shows the player`);
  } else {
    await backToABoard(game);
  }
}

// Plays until the game is lost with points on the board: alternate steps left and right, so
// that the robots close in and wreck each other. Stops at the defeat picture and returns the
// status line last shown. Games lost without points are played again; the tables they show
// on the way are noted in `watch` (the last turn of such a game may still have scored).
export async function loseWithPoints(game, watch, attempts = 20) {
  for (let attempt = 0; attempt < attempts; ++attempt) {
    let cells = await backToABoard(game, watch);
    let status = statusLine(cells);
    for (let turn = 0; classify(cells) === 'board'; ++turn) {
      status = statusLine(cells);
      cells = await playTurn(game, () => game.press(turn % 2 === 0 ? 'ArrowLeft' : 'ArrowRight'));
    }
    if (status.score > 0) {
      return status;
    }
  }
  throw new Error(`no game of ${attempts} was lost with points`);
}

// From the defeat picture to the table: a key ends the picture. Returns the table's lines.
export async function tableAfterPicture(game) {
  await game.press('Space');
  return tableLines(await game.settledState('table'));
}

// Asserts that `line` is the entry of a game lost after `status` was shown: its score can
// only have grown in the last turn, its level not.
export function assertEntryOf(line, status) {
  const parsed = /^Score: +(\d+) Level: +(\d+)$/.exec(line);
  assert.ok(parsed && line.length === kEntryLength, `'${line}' is no entry line`);
  assert.ok(Number(parsed[1]) >= status.score && Number(parsed[2]) === status.level,
            `'${line}' is not the entry of a game lost at ${JSON.stringify(status)}`);
}

// A player who never looks at the canvas: it reads the page's live region alone, as a screen
// reader would, and chooses every key from those words.
import {waitFor} from './harness.mjs';

const kPoints = {
  'north': [0, -1], 'north-east': [1, -1], 'east': [1, 0], 'south-east': [1, 1],
  'south': [0, 1], 'south-west': [-1, 1], 'west': [-1, 0], 'north-west': [-1, -1],
};
const kKeys = {
  'north': '8', 'north-east': '9', 'east': '6', 'south-east': '3', 'south': '2',
  'south-west': '1', 'west': '4', 'north-west': '7',
};
const kOrder = Object.keys(kPoints);

// The compass point of an offset, as a listener takes the game's words: the nearest of eight,
// north up the screen.
function pointOf(dx, dy) {
  const eighth = Math.round(Math.atan2(-dy, dx) / (Math.PI / 4));
  return ['east', 'north-east', 'north', 'north-west', 'west', 'south-west', 'south',
          'south-east'][((eighth % 8) + 8) % 8];
}

// Every offset that "robot <point>, <steps> steps" may stand for.
function offsetsFor(point, steps) {
  const cells = [];
  for (let dx = -steps; dx <= steps; ++dx) {
    for (let dy = -steps; dy <= steps; ++dy) {
      if (Math.max(Math.abs(dx), Math.abs(dy)) === steps && pointOf(dx, dy) === point) {
        cells.push([dx, dy]);
      }
    }
  }
  return cells;
}

// The live region's newest message, with its number.
export async function lastWords(page) {
  return page.evaluate(() => {
    const message = document.querySelector('#words > div, #alarm > div');
    if (!message) {
      return null;
    }
    const lines = [...message.querySelectorAll('p')].map((p) => p.textContent);
    return {serial: Number(message.dataset.serial), text: lines.join('\n'),
            assertive: message.parentElement.id === 'alarm'};
  });
}

// Reads messages as they come; `heard` holds them all.
export class Listener {
  constructor(page) {
    this.page = page;
    this.serial = 0;
    this.heard = [];
  }

  // The first message after the last one read.
  async next(what = 'new words') {
    const words = await waitFor(async () => {
      const now = await lastWords(this.page);
      return now && now.serial > this.serial ? now : false;
    }, async () => `${what} in the live region after: ${JSON.stringify(this.heard.slice(-2))}`);
    this.serial = words.serial;
    this.heard.push(words.text);
    return words;
  }

  async press(key, what) {
    await this.page.keyboard.press(key);
    return this.next(what);
  }
}

// "2 east, 1 north" as [2, -1]; null when the text is no offset.
function offsetOf(text) {
  if (!/^\d/.test(text)) {
    return null;
  }
  let dx = 0;
  let dy = 0;
  for (const part of text.split(', ')) {
    const [count, point] = part.split(' ');
    dx += kPoints[point][0] * Number(count);
    dy += kPoints[point][1] * Number(count);
  }
  return [dx, dy];
}

// The nearest robot's words: "robot 2 east, 1 north" near the player, "robot north-east, 5
// steps" farther.
function nearestRobots(text) {
  const nearest = /Nearest: ([^.]+)\./.exec(text);
  return nearest ? nearest[1].split('; ').map((item) => item.replace(/^robot /, '')) : [];
}

// The compass point toward the nearest robot the words name, or null.
export function nearestWay(text) {
  const [first] = nearestRobots(text);
  if (!first) {
    return null;
  }
  const offset = offsetOf(first);
  return offset ? pointOf(Math.sign(offset[0]), Math.sign(offset[1])) : first.split(',')[0];
}

// The robots the words name, as the offsets each may stand at.
function robotsIn(text) {
  const robots = [];
  for (const item of nearestRobots(text)) {
    const offset = offsetOf(item);
    const match = /^([a-z-]+), (\d+) steps?$/.exec(item);
    if (offset) {
      robots.push([offset]);
    } else if (match) {
      robots.push(offsetsFor(match[1], Number(match[2])));
    }
  }
  return robots;
}

// The next key of a turn, from the turn's words and the look around the player: onto the exit
// when it is next door; otherwise a step onto a free cell that no robot can stand next to,
// the one nearest the exit's way; a teleport when no step is safe.
export function chooseKey(turnWords, aroundWords) {
  const around = {};
  for (const match of aroundWords.matchAll(/([a-z-]+) (empty|wall|debris|exit|robot)/g)) {
    around[match[1]] = match[2];
  }
  for (const point of kOrder) {
    if (around[point] === 'exit') {
      return kKeys[point];
    }
  }
  const robots = robotsIn(turnWords);
  const exit = /Exit (\d[^.]*)\./.exec(turnWords);
  const exitWay = exit ? offsetOf(exit[1]) : [0, 0];
  let best = null;
  let bestScore = -Infinity;
  for (const point of kOrder) {
    if (around[point] !== 'empty') {
      continue;
    }
    const [mx, my] = kPoints[point];
    const reachable = robots.some((cells) => cells.some(([rx, ry]) =>
        Math.max(Math.abs(rx - mx), Math.abs(ry - my)) <= 1));
    if (reachable) {
      continue;
    }
    const score = mx * exitWay[0] + my * exitWay[1];
    if (score > bestScore) {
      best = kKeys[point];
      bestScore = score;
    }
  }
  return best || 't';
}

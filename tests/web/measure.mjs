// The browser figures, measured in one run and reported, not judged:
//   node measure.mjs [SECONDS] [OTHER_SITE]
// idle CPU and wake-ups over all of the browser's processes at the help page's mode prompt, at
// the board and at the play-again question, beside a page that only pauses 1 ms after another
// and a blank page, over the same number of seconds; the time of one putImageData; key press to
// present, median and worst of 100 keys; page load to the first frame; the size of the wasm and
// the script. OTHER_SITE, the site folder of another build (say, of the main branch), is
// measured the same way in the same run, after the game.
import {readdirSync, readFileSync, statSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

import {buildDir, classify, launchBrowser, openSite, siteDir, waitFor} from './harness.mjs';
import {backToABoard} from './play.mjs';
import {rowText} from './screen.mjs';
import {startServer} from '../../web/server.mjs';

const seconds = Number(process.argv[2] || 10);
const otherSite = process.argv[3] ? path.resolve(process.argv[3]) : null;
const kModePrompt = ' Play ascii [A] or graphical [G]?';

// Run time in seconds and times put on a processor, of every thread of every descendant of a
// process so far (here, of this one: the browser's), as the kernel counts them.
function descendantsUsage(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {
      // Gone meanwhile.
    }
  }
  const usage = {cpu: 0, wakeups: 0};
  const queue = [...(children.get(root) || [])];
  while (queue.length) {
    const pid = queue.pop();
    queue.push(...(children.get(pid) || []));
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        const fields = readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ');
        usage.cpu += Number(fields[0]) / 1e9;
        usage.wakeups += Number(fields[2]);
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return usage;
}

// Percent of one core that all of the browser's processes used over `seconds` from now, and
// their wake-ups a second.
async function idleUsage() {
  // What the last step started (a page's load, a context's end) settles first.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const start = descendantsUsage(process.pid);
  const began = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const end = descendantsUsage(process.pid);
  const elapsed = (Date.now() - began) / 1000;
  return {share: (100 * (end.cpu - start.cpu)) / elapsed,
          wakeups: (end.wakeups - start.wakeups) / elapsed};
}

const describe = ({share, wakeups}) =>
  `${share.toFixed(2)} % of a core, ${wakeups.toFixed(0)} wake-ups a second`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The idle figures of one build at its three waiting screens, then its latency.
async function measureGame(name, site, blank) {
  const opened = await openSite(browser, {}, site);
  const game = await opened.open();
  await waitFor(() => game.page.evaluate(() => window.__shown.count > 0), async () => 'a frame');
  figures.push([`${name}: page load to first frame`, `${(await game.page.evaluate(() =>
      window.__shown.times[0])).toFixed(0)} ms`]);
  const idle = async (where) => {
    const usage = await idleUsage();
    figures.push([`${name}: idle at ${where}`, `${describe(usage)}; ${
        (usage.share - blank.share).toFixed(2)} % above the blank page`]);
  };
  await game.press('Space');
  await game.screenWhere((cells) => rowText(cells, 40) === kModePrompt.padEnd(80),
                         'the mode prompt');
  await idle('the mode prompt');
  await game.press('a');
  await game.waitForState('board');
  await idle('the board');

  // 100 keys, each a turn, one at a time; a lost game is replayed and its key not counted.
  const latencies = [];
  for (let turn = 0; latencies.length < 100; ++turn) {
    await backToABoard(game);
    const before = await game.presents();
    await game.press(turn % 2 === 0 ? 'ArrowLeft' : 'ArrowRight');
    await waitFor(async () => (await game.presents()) > before, async () => 'the turn drawn');
    if (classify(await game.cells()) === 'board') {
      latencies.push(await game.page.evaluate((count) => window.__shown.times[count] -
          window.__keyTimes[window.__keyTimes.length - 1], before));
    }
  }
  figures.push([`${name}: key to present, median of 100`, `${median(latencies).toFixed(1)} ms`]);
  figures.push([`${name}: key to present, worst of 100`,
                `${Math.max(...latencies).toFixed(1)} ms`]);
  const puts = await game.page.evaluate(() => window.__shown.durations);
  figures.push([`${name}: putImageData of a 640 x 480 frame, median`,
                `${median(puts).toFixed(2)} ms over ${puts.length}`]);

  await backToABoard(game);
  await game.press('Escape');
  await game.waitForState('question');
  await idle('the question');
  await opened.close();
}

const browser = await launchBrowser();
const figures = [];
const measureServer = await startServer(path.join(buildDir, 'measure'));
try {
  const baselines = {};
  for (const page of ['blank.html', 'sleep.html']) {
    const context = await browser.newContext();
    const tab = await context.newPage();
    await tab.goto(measureServer.url + page);
    await tab.waitForLoadState('load');
    baselines[page] = await idleUsage();
    figures.push([`idle, ${page === 'blank.html' ? 'blank page' : 'emscripten_sleep(1) loop'}`,
                  describe(baselines[page])]);
    await context.close();
  }
  await measureGame('game', siteDir, baselines['blank.html']);
  if (otherSite) {
    await measureGame('other build', otherSite, baselines['blank.html']);
  }

  for (const name of ['skarmo.wasm', 'skarmo.js']) {
    const file = path.join(siteDir, name);
    figures.push([`size of ${name}`, `${statSync(file).size} bytes (${
        gzipSync(readFileSync(file)).length} gzipped)`]);
  }
} finally {
  await measureServer.stop();
  await browser.close();
}
console.log(`load ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]} at the end`);
for (const [what, value] of figures) {
  console.log(`${what.padEnd(55)} ${value}`);
}

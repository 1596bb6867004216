// The browser figures, measured in one run and reported, not judged:
//   node measure.mjs [SECONDS]
// idle CPU over all of the browser's processes at the board and at the play-again question,
// beside a page that only pauses 1 ms after another and a blank page; the time of one
// putImageData; key press to present, median and worst of 100 keys; page load to the first
// frame; the size of the wasm and the script.
import {readdirSync, readFileSync, statSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

import {buildDir, classify, launchBrowser, openSite, siteDir, waitFor} from './harness.mjs';
import {backToABoard} from './play.mjs';
import {startServer} from '../../web/server.mjs';

const seconds = Number(process.argv[2] || 10);
const kTicks = 100;

// CPU seconds of every descendant of a process so far: here, of this one, the browser's.
function descendantsCpuSeconds(root) {
  const children = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / kTicks);
    } catch {
      // Gone meanwhile.
    }
  }
  let total = -(cpu.get(root) || 0);
  const queue = [root];
  while (queue.length) {
    const pid = queue.pop();
    total += cpu.get(pid) || 0;
    queue.push(...(children.get(pid) || []));
  }
  return total;
}

// Percent of one core that all of the browser's processes used over `seconds` from now.
async function idleCpu() {
  // What the last step started (a page's load, a context's end) settles first.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const start = descendantsCpuSeconds(process.pid);
  const began = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (100 * (descendantsCpuSeconds(process.pid) - start)) / ((Date.now() - began) / 1000);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const browser = await launchBrowser();
const figures = [];
const measureServer = await startServer(path.join(buildDir, 'measure'));
try {
  for (const page of ['blank.html', 'sleep.html']) {
    const context = await browser.newContext();
    const tab = await context.newPage();
    await tab.goto(measureServer.url + page);
    await tab.waitForLoadState('load');
    figures.push([`idle CPU, ${page === 'blank.html' ? 'blank page' : 'emscripten_sleep(1) loop'}`,
                  `${(await idleCpu()).toFixed(1)} % of a core`]);
    await context.close();
  }

  const site = await openSite(browser);
  const game = await site.open();
  await waitFor(() => game.page.evaluate(() => window.__shown.count > 0), async () => 'a frame');
  figures.push(['page load to first frame', `${(await game.page.evaluate(() =>
      window.__shown.times[0])).toFixed(0)} ms`]);
  await game.press('a');
  await game.waitForState('board');
  figures.push(['idle CPU, game at the board', `${(await idleCpu()).toFixed(1)} % of a core`]);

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
  figures.push(['key to present, median of 100', `${median(latencies).toFixed(1)} ms`]);
  figures.push(['key to present, worst of 100', `${Math.max(...latencies).toFixed(1)} ms`]);
  const puts = await game.page.evaluate(() => window.__shown.durations);
  figures.push(['putImageData of a 640 x 480 frame, median',
                `${median(puts).toFixed(2)} ms over ${puts.length}`]);

  await backToABoard(game);
  await game.press('Escape');
  await game.waitForState('question');
  figures.push(['idle CPU, game at the question',
                `${(await idleCpu()).toFixed(1)} % of a core`]);
  await site.close();

  for (const name of ['skarmo.wasm', 'skarmo.js']) {
    const file = path.join(siteDir, name);
    figures.push([`size of ${name}`, `${statSync(file).size} bytes (${
        gzipSync(readFileSync(file)).length} gzipped)`]);
  }
} finally {
  await measureServer.stop();
  await browser.close();
}
for (const [what, value] of figures) {
  console.log(`${what.padEnd(45)} ${value}`);
}

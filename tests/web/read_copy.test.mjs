// The Tables view's line on how old a table read from a copy may be: a real skarmo-server that
// writes to the PostgreSQL of pg_virtualenv and reads its tables from a hot standby of it, made
// by pg_basebackup -R in a folder of the test's own, the page in Debian's Chromium. Run inside
// pg_virtualenv (CTest's browser.read_copy does).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {chownSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import net from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser, openSite, siteDir, waitFor} from './harness.mjs';

const kServer = process.env.SKARMO_SERVER ||
    path.resolve(siteDir, '..', '..', 'release', 'src', 'server', 'skarmo-server');
const kTapes = process.env.SKARMO_TAPES || new URL('../tapes', import.meta.url).pathname;
// A loaded machine may take long to copy a cluster or to start one.
const kWait = 120000;

// PostgreSQL runs as no root: as root, the cluster's own user makes and runs the standby.
function clusterUser() {
  if (process.getuid() !== 0) {
    return {};
  }
  const id = (option) => Number(execFileSync('id', [option, 'postgres']).toString());
  return {uid: id('-u'), gid: id('-g')};
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A hot standby of the cluster on a port of its own; stopped and removed by stop().
async function startStandby() {
  if (!process.env.PGHOST) {
    throw new Error('read_copy.test.mjs runs inside pg_virtualenv (no PGHOST)');
  }
  const bindir = execFileSync(process.env.PG_CONFIG || 'pg_config', ['--bindir']).toString().trim();
  const user = clusterUser();
  const folder = mkdtempSync(path.join(tmpdir(), 'skarmo-read-copy-'));
  const own = (file) => user.uid !== undefined && chownSync(file, user.uid, user.gid);
  own(folder);
  const data = path.join(folder, 'data');
  const port = await freePort();
  const run = (program, args) => execFileSync(path.join(bindir, program), args,
                                              {...user, stdio: 'pipe', timeout: kWait});
  run('pg_basebackup', ['-D', data, '-R', '-X', 'stream', '-c', 'fast']);
  // A Debian cluster keeps its settings beside the data, not in it.
  const settings = {
    'postgresql.conf': `port = ${port}\nlisten_addresses = '127.0.0.1'\n` +
                       `unix_socket_directories = '${folder}'\nhot_standby = on\n`,
    'pg_hba.conf': 'host all all 127.0.0.1/32 scram-sha-256\n',
    'pg_ident.conf': '',
  };
  for (const [name, text] of Object.entries(settings)) {
    writeFileSync(path.join(data, name), text);
    own(path.join(data, name));
  }
  const ctl = (...args) => run('pg_ctl', ['-D', data, ...args]);
  ctl('-l', path.join(folder, 'log'), '-w', '-t', String(kWait / 1000), 'start');
  return {
    address: `postgresql://127.0.0.1:${port}/${process.env.PGDATABASE}`,
    sql: (statement) => execFileSync('psql', ['-qAtX', '-h', '127.0.0.1', '-p', String(port), '-c',
                                              statement]).toString().trim(),
    stop: () => {
      ctl('-m', 'fast', '-w', 'stop');
      rmSync(folder, {recursive: true, force: true});
    },
  };
}

// A skarmo-server of the test's own serving `site`, writing to the cluster and reading its
// tables from `standby`, once it says where; stopped by its id.
function serverReadingFrom(standby) {
  return async (site) => {
    const child = spawn(kServer,
                        ['--listen', '127.0.0.1:0', '--database', 'postgresql://',
                         '--read-database', standby.address, '--site', site, '--rate', '0'],
                        {stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    const exited = new Promise((resolve) => child.on('exit', resolve));
    let gone = false;
    exited.then(() => (gone = true));
    const stop = async () => {
      if (!gone) {
        child.kill('SIGTERM');
      }
      await exited;
    };
    try {
      const port = await waitFor(() => {
        const line = /^skarmo-server: serving http:\/\/127\.0\.0\.1:(\d+)\/\n/.exec(out);
        if (!line && gone) {
          throw new Error(`the server ended; it wrote: ${out}${err}`);
        }
        return line ? line[1] : false;
      }, () => `the server to say where it serves; it wrote: ${out}${err}`, kWait);
      return {url: `http://127.0.0.1:${port}/`, stop};
    } catch (error) {
      await stop();
      throw error;
    }
  };
}

async function sendTape(url, name, file) {
  const tape = readFileSync(path.join(kTapes, file), 'latin1');
  const response = await fetch(new URL('api/v1/games', url),
                               {method: 'POST', body: JSON.stringify({name, tape})});
  const answer = await response.text();
  assert.equal(response.status, 201, answer);
  return JSON.parse(answer);
}

// The Tables view opened afresh, once its note says `wanted`; the note and the rows' names.
async function tablesSaying(page, wanted) {
  return waitFor(async () => {
    await page.click('#tables-open');
    const shown = await waitFor(async () => {
      const note = await page.textContent('#tables-note');
      return note !== 'Loading\u2026' && note;
    }, () => 'the Tables view to load');
    const names = await page.$$eval('#tables-rows tr',
                                    (rows) => rows.map((row) => row.cells[1].textContent));
    await page.click('#tables-close');
    return wanted.test(shown) && {note: shown, names};
  }, async () => `the Tables view to say ${wanted}`, kWait);
}

let browser;
let standby;
before(async () => {
  standby = await startStandby();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  standby?.stop();
});

test('a table read from a standby says it is less than a second behind, and how far once its ' +
     'replay stops', async () => {
  const site = await openSite(browser, {}, siteDir, serverReadingFrom(standby));
  try {
    await sendTape(site.server.url, 'ann', 'teleports.tape');
    const page = await site.context.newPage();
    await page.goto(site.server.url);
    await page.waitForSelector('#tables-open', {state: 'visible', timeout: kWait});
    const streaming = await tablesSaying(page, /^1 game\./);
    assert.deepEqual(streaming, {note: '1 game. Read from a copy, less than a second behind.',
                                 names: ['ann']});

    // Replay paused: the next game is missing from the copy, and the line says for how long.
    standby.sql('SELECT pg_wal_replay_pause()');
    try {
      await waitFor(() => standby.sql('SELECT pg_get_wal_replay_pause_state()') === 'paused',
                    () => 'the replay to pause', kWait);
      await sendTape(site.server.url, 'ben', 'past-level-20.tape');
      const paused = await tablesSaying(page, /may be missing/);
      assert.match(paused.note, new RegExp('^1 game\\. Read from a copy: the games of the last ' +
                                           '[1-9]\\d* s may be missing\\.$'));
      assert.deepEqual(paused.names, ['ann']);
    } finally {
      standby.sql('SELECT pg_wal_replay_resume()');
    }
    const caughtUp = await tablesSaying(page, /^2 games\./);
    assert.equal(caughtUp.note, '2 games. Read from a copy, less than a second behind.');
    assert.deepEqual(new Set(caughtUp.names), new Set(['ann', 'ben']));
  } finally {
    await site.close();
  }
});

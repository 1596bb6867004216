#!/usr/bin/env python3
"""skarmo-server under faults and hostile clients, over real HTTP on 127.0.0.1, on the store that
--store names. Each fault ends with what was acknowledged counted against what is stored, and
the suite prints the table of them.

  faults_test.py --server BIN --skarmo BIN --tapes DIR --made DIR --store sqlite|postgresql
                 [--pg-virtualenv BIN]

With --pg-virtualenv it runs itself again inside a throw-away cluster of its own, which a test
stops and starts. The disk-full test mounts a small tmpfs, which needs root.
"""
import argparse
import collections
import contextlib
import errno
import hashlib
import http.client
import json
import os
import pathlib
import re
import resource
import secrets
import selectors
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import contest_test
import server_test

ARGS = None
# Each fault's line: (fault, acknowledged, stored, lost, duplicated, unanswered, of them stored).
FAULTS = []
# How long a condition may take to come on a loaded machine.
GENEROUS = 120


def wait_for(condition, what, seconds=GENEROUS):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        threading.Event().wait(0.02)


def digest(text):
    """The SHA-256 of a tape's lines, which the store keeps ended by CR LF."""
    return hashlib.sha256("".join(line + "\r\n" for line in text.splitlines()).encode()).hexdigest()


def stream_tapes():
    folder = pathlib.Path(ARGS.made) / "stream"
    return [(folder / f"stream-{n}.tape").read_text() for n in range(1, 401)]


def stored_games(database):
    """Every game in the store as (id, the SHA-256 of its tape), read from the store itself."""
    if database.startswith("sqlite:"):
        with contextlib.closing(sqlite3.connect(database[len("sqlite:"):])) as connection:
            rows = connection.execute("SELECT id, tape FROM games").fetchall()
        return [(str(number), digest(text)) for number, text in rows]
    done = subprocess.run(["psql", "-At", "-F", " ", "-c", "SELECT id, encode(convert_to(tape, "
                           "'UTF8'), 'hex') FROM games"], check=True, capture_output=True,
                          text=True, timeout=60)
    rows = [line.split(" ") for line in done.stdout.splitlines()]
    return [(number, digest(bytes.fromhex(text).decode())) for number, text in rows]


def stored_commands(database):
    """Each contest game's commands as the store holds them, by the game's key."""
    sql = "SELECT game, commands FROM contest_games"
    if database.startswith("sqlite:"):
        with contextlib.closing(sqlite3.connect(database[len("sqlite:"):])) as connection:
            return dict(connection.execute(sql).fetchall())
    done = subprocess.run(["psql", "-At", "-F", " ", "-c", sql], check=True, capture_output=True,
                          text=True, timeout=60)
    return dict(line.split(" ") for line in done.stdout.splitlines())


def replay_turns(port, commands, name):
    """A new game of the contest open now played with the commands: the contest and its state."""
    _, contest = exchange(port, "/api/v1/contests/current", None)
    status, begun = exchange(port, f"/api/v1/contests/{contest['id']}/games", {"name": name})
    assert status == 201, begun
    state = begun["state"]
    for turn, command in enumerate(commands, 1):
        status, answer = exchange(port, f"/api/v1/contest-games/{begun['game']}/turns",
                                  {"turn": turn, "command": command})
        assert status == 200, answer
        state = answer["state"]
    return contest["id"], state


def status_of(port, path):
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        connection.request("GET", path)
        status = connection.getresponse().status
        connection.close()
        return status
    except OSError:
        return None


class Killable(server_test.Server):
    def kill(self):
        """SIGKILL: the process ends between any two instructions."""
        self.process.kill()
        self.process.wait(60)
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.killed = True

    def stop(self):
        if not getattr(self, "killed", False):
            super().stop()


def exchange(port, path, body):
    """POSTs the body: the status and the answer, or None and {} for no answer."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    try:
        connection.request("GET" if body is None else "POST", path,
                           body=None if body is None else json.dumps(body),
                           headers={"Content-Type": "application/json"})
        response = connection.getresponse()
        return response.status, json.loads(response.read())
    except (OSError, http.client.HTTPException, ValueError):
        return None, {}
    finally:
        connection.close()


class Clients:
    """Clients on threads that the test can hold between two attempts while it changes the
    server, and end."""

    def __init__(self, port, clients):
        self.port = port
        self.clients = clients
        self.odd = []
        self.changed = threading.Condition()
        self.held = False
        self.between = 0
        self.running = clients
        self.deadline = time.monotonic() + 300
        self.threads = []

    def begin(self, work, *arguments):
        def run():
            try:
                work(*arguments)
            finally:
                with self.changed:
                    self.running -= 1
                    self.changed.notify_all()

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        self.threads.append(thread)

    def going(self):
        return time.monotonic() < self.deadline

    def gate(self, also=lambda: True):
        with self.changed:
            self.between += 1
            self.changed.notify_all()
            self.changed.wait_for(lambda: not self.going() or (not self.held and also()))
            self.between -= 1

    def hold(self):
        """Returns once every client is between two attempts (or done), and keeps them there."""
        with self.changed:
            self.held = True
            if not self.changed.wait_for(lambda: self.between == self.running, GENEROUS):
                raise AssertionError("the clients did not come to a stop")

    def release(self):
        with self.changed:
            self.held = False
            self.changed.notify_all()

    def join(self):
        for thread in self.threads:
            thread.join(GENEROUS * 3)
        if any(thread.is_alive() for thread in self.threads):
            raise AssertionError("the clients did not end")

    def end(self):
        """Ends the clients at their next attempt."""
        with self.changed:
            self.deadline = 0
            self.changed.notify_all()
        for thread in self.threads:
            thread.join(GENEROUS)


class Stream(Clients):
    """Clients each sending its own tapes one after another, each tape again until it is answered
    201 or 409, as a player's client does after a lost answer. Each client takes a new name every
    few tapes, with a token it made before that name's first game, so that first games too are
    under way when a fault comes."""

    # Tapes sent under each name.
    PER_NAME = 4

    def __init__(self, port, texts, clients):
        super().__init__(port, clients)
        self.texts = texts
        # (tape, status or None for no answer, the monotonic time of the answer).
        self.attempts = []
        self.ids = {}
        self.allowed = len(texts)
        # Each name taken or being taken, with the token its client proposed.
        self.names = {}

    def post(self, name, index, token):
        body = {"name": name, "tape": self.texts[index]}
        if token:
            body["token"] = token
        status, answer = exchange(self.port, "/api/v1/games", body)
        with self.changed:
            self.attempts.append((index, status, time.monotonic()))
            if status == 201:
                self.ids[index] = answer["id"]
            elif status not in (None, 409, 503):
                self.odd.append((index, status, answer))
            self.changed.notify_all()
        return status, answer

    def start(self):
        for number in range(self.clients):
            self.begin(self.send, number, list(range(number, len(self.texts), self.clients)))

    def send(self, number, indices):
        for count, index in enumerate(indices):
            name = f"stream-{number}-{count // self.PER_NAME}"
            with self.changed:
                token = self.names.setdefault(name, secrets.token_hex(32))
            self.gate(lambda: len(self.ids) < self.allowed)
            while self.going():
                self.gate()
                status, _ = self.post(name, index, token)
                if status not in (None, 503):
                    break
                # A client's pause before it sends again.
                threading.Event().wait(0.02)

    def shut_out(self):
        """The names whose proposed token the server no longer takes: its check passed, a tape
        that is none is refused 400, never 401."""
        return [name for name, token in self.names.items()
                if exchange(self.port, "/api/v1/games",
                            {"name": name, "token": token, "tape": "none"})[0] != 400]

    def allow(self, acknowledged):
        """No tape begun once this many are acknowledged, until allowed more."""
        with self.changed:
            self.allowed = acknowledged
            self.changed.notify_all()

    def count(self, status, since=0.0):
        with self.changed:
            return sum(1 for _, each, at in self.attempts if each == status and at >= since)

    def unanswered(self):
        """The tapes of an attempt that had no answer or 503, and those then answered 409."""
        with self.changed:
            failed = {index for index, status, _ in self.attempts if status in (None, 503)}
            doubled = {index for index, status, _ in self.attempts if status == 409}
        return failed, doubled


class Players(Clients):
    """Clients each playing contest games turn by turn, one game after another under new names,
    each turn sent again until it is answered, as the page does after a lost answer."""

    def __init__(self, port, clients):
        super().__init__(port, clients)
        # (game, turn) -> (command, state) of each turn answered.
        self.turns = {}
        # (game, turn, command, status or None, the monotonic time of the answer).
        self.attempts = []
        self.contests = {}

    def start(self):
        for number in range(self.clients):
            self.begin(self.play, number)

    def new_game(self, number):
        for attempt in range(1000):
            self.gate()
            if not self.going():
                return None, None
            # A begun game whose answer was lost keeps its name: the next try takes another.
            _, contest = exchange(self.port, "/api/v1/contests/current", None)
            status, answer = exchange(self.port, f"/api/v1/contests/{contest.get('id')}/games",
                                      {"name": f"turns-{number}-{len(self.contests)}-{attempt}"})
            if status == 201:
                with self.changed:
                    self.contests[answer["game"]] = contest["id"]
                return answer["game"], answer["state"]
            if status not in (None, 503, 404):
                self.odd.append(("begin", status, answer))
                return None, None
            threading.Event().wait(0.02)
        return None, None

    def play(self, number):
        while self.going():
            game, state = self.new_game(number)
            turn = 1
            while game and state["outcome"] == "playing" and self.going():
                command = contest_test.safe_command(state)
                while self.going():
                    self.gate()
                    status, answer = exchange(self.port, f"/api/v1/contest-games/{game}/turns",
                                              {"turn": turn, "command": command})
                    with self.changed:
                        self.attempts.append((game, turn, command, status, time.monotonic()))
                        if status == 200:
                            self.turns[(game, turn)] = (command, answer["state"])
                        elif status not in (None, 503):
                            self.odd.append((game, turn, status, answer))
                        self.changed.notify_all()
                    if status == 200:
                        state = answer["state"]
                        break
                    if status not in (None, 503):
                        return
                    threading.Event().wait(0.02)
                turn += 1

    def count(self, status, since=0.0):
        with self.changed:
            return sum(1 for *_, each, at in self.attempts if each == status and at >= since)

    def unanswered(self):
        """(game, turn) -> command of each turn sent without an answer and not answered since."""
        with self.changed:
            return {(game, turn): command for game, turn, command, status, _ in self.attempts
                    if status is None and (game, turn) not in self.turns}


class Faults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skarmo-faults-")
        if ARGS.store == "postgresql":
            subprocess.run(["psql", "-q", "-c", "DROP TABLE IF EXISTS contest_games, contests, "
                            "contest_secret, games, players, schema_migrations, score_counts; "
                            "DROP FUNCTION IF EXISTS count_score()"],
                           check=True, capture_output=True)
            self.database = "postgresql://"
        else:
            self.database = f"sqlite:{self.folder}/table.sqlite"

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def account(self, fault, stream, stored, acknowledged, unanswered, unanswered_stored=None):
        """Counts the acknowledged tapes (tape -> id) against the games stored (id, tape digest),
        records the line and checks that none was lost or stored twice. `unanswered` are the
        tapes of an attempt answered 503 or not at all; of them stored, those the store holds
        (unless the caller knows better)."""
        digests = [digest(text) for text in stream.texts]
        times = collections.Counter(tape for _, tape in stored)
        by_id = dict(stored)
        lost = [i for i, number in acknowledged.items() if by_id.get(number) != digests[i]]
        duplicated = [i for i in range(len(digests)) if times[digests[i]] > 1]
        in_store = sum(1 for each in set(digests) if times[each])
        if unanswered_stored is None:
            unanswered_stored = sum(1 for i in unanswered if times[digests[i]])
        FAULTS.append((fault, len(acknowledged), in_store, len(lost), len(duplicated),
                       len(unanswered), unanswered_stored))
        print(f"{fault}: acknowledged {len(acknowledged)}, stored {in_store}, lost {len(lost)}, "
              f"duplicated {len(duplicated)}; unanswered {len(unanswered)}, of them stored "
              f"{unanswered_stored}")
        self.assertEqual(lost, [])
        self.assertEqual(duplicated, [])
        return times, digests

    def check_everything_stored_once(self, stream):
        """After the stream: every tape stored exactly once, under the id of its 201."""
        self.assertEqual(stream.odd, [])
        stored = stored_games(self.database)
        times = collections.Counter(tape for _, tape in stored)
        by_id = dict(stored)
        self.assertEqual([i for i, text in enumerate(stream.texts) if times[digest(text)] != 1],
                         [])
        self.assertEqual({i: by_id.get(number) for i, number in stream.ids.items()},
                         {i: digest(stream.texts[i]) for i in stream.ids})

    def account_turns(self, fault, players, stored, acknowledged, unanswered, after=False):
        """Counts the acknowledged turns against each game's commands in the store. `unanswered`
        are the turns then without an answer; `after`: read once each was answered since, when
        which of them the first attempt stored cannot be told."""
        lost, duplicated = [], []
        for game in players.contests:
            commands = stored.get(game, "")
            answered = {turn: command for (each, turn), (command, _) in acknowledged.items()
                        if each == game}
            lost += [(game, turn) for turn, command in answered.items()
                     if commands[turn - 1:turn] != command]
            # Past the last turn answered the store may hold only the one then under way.
            past = len(commands) - max(answered, default=0)
            if past > ((game, max(answered, default=0) + 1) in unanswered and not after):
                duplicated.append(game)
        unanswered_stored = "-" if after else sum(
            1 for (game, turn), command in unanswered.items()
            if stored.get(game, "")[turn - 1:turn] == command)
        FAULTS.append((fault, len(acknowledged), sum(map(len, stored.values())), len(lost),
                       len(duplicated), len(unanswered), unanswered_stored))
        print(f"{fault}: acknowledged {len(acknowledged)}, stored {sum(map(len, stored.values()))}"
              f", lost {len(lost)}, duplicated {len(duplicated)}; unanswered {len(unanswered)}, "
              f"of them stored {unanswered_stored}")
        self.assertEqual(lost, [])
        self.assertEqual(duplicated, [])

    def check_turns_stored_once(self, players):
        """After the games: every turn answered stored once, in its place, and no other."""
        self.assertEqual(players.odd, [])
        final = stored_commands(self.database)
        for game in players.contests:
            answered = sorted((turn, command) for (each, turn), (command, _)
                              in players.turns.items() if each == game)
            self.assertEqual(final.get(game, ""), "".join(c for _, c in answered), game)

    def test_kill_9_during_concurrent_submissions_and_contest_turns(self):
        texts = stream_tapes()[:160]
        server = Killable("--rate", "0", database=self.database)
        stream = Stream(server.port, texts, clients=8)
        players = Players(server.port, clients=4)
        try:
            # The turns come slower than the games: begun first, so that both are under way.
            players.start()
            wait_for(lambda: len(players.turns) >= 60, "60 turns acknowledged")
            stream.start()
            wait_for(lambda: len(stream.ids) >= 40, "40 submissions acknowledged")
            server.kill()
            stream.hold()
            players.hold()
            acknowledged = dict(stream.ids)
            stored = stored_games(self.database)
            turns = dict(players.turns)
            under_way = players.unanswered()
            self.account_turns(f"kill -9: turns ({ARGS.store})", players,
                               stored_commands(self.database), turns, under_way)
            self.assertGreater(len(under_way), 0, "no turn was under way at the kill")
            if self.database.startswith("sqlite:"):
                # The file is in WAL mode, kept in its header: the log was on disk at each commit.
                header = pathlib.Path(self.database[len("sqlite:"):]).read_bytes()[:20]
                self.assertEqual((header[18], header[19]), (2, 2))
            unanswered = stream.unanswered()[0] - set(acknowledged)
            times, digests = self.account(f"kill -9: submissions ({ARGS.store})", stream,
                                          stored, acknowledged, unanswered)
            self.assertGreater(len(unanswered), 0, "no submission was under way at the kill")
            killed_at = time.monotonic()
            server = Killable("--rate", "0", database=self.database)
            stream.port = players.port = server.port
            stream.release()
            players.release()
            stream.join()
            wait_for(lambda: all(each in players.turns for each in under_way),
                     "the turns under way at the kill answered")
            players.end()
            self.assertEqual(players.odd, [])
            # Each turn without an answer, sent again, is answered as the first would have been:
            # the state a game of the same commands on the same board comes to.
            final = stored_commands(self.database)
            for number, ((game, turn), command) in enumerate(under_way.items()):
                after = [status for each, number, _, status, at in players.attempts
                         if (each, number) == (game, turn) and at > killed_at and status]
                self.assertEqual(after[:1], [200], (game, turn))
                contest, state = replay_turns(server.port, final[game][:turn], f"again-{number}")
                self.assertEqual(contest, players.contests[game])
                self.assertEqual(players.turns[(game, turn)], (command, state))
            self.check_turns_stored_once(players)
            # Each retry of a tape without an answer is answered as the first was: 409 where
            # that was stored, else 201.
            for index in unanswered:
                after = [status for i, status, at in stream.attempts
                         if i == index and at > killed_at and status is not None]
                self.assertEqual(after[:1], [409 if times[digests[index]] else 201], index)
            self.check_everything_stored_once(stream)
            shut_out = stream.shut_out()
            print(f"kill -9 ({ARGS.store}): {len(stream.names)} names taken by the stream, "
                  f"shut out {len(shut_out)}")
            self.assertEqual(shut_out, [])
        finally:
            stream.end()
            players.end()
            server.stop()

    def test_postgresql_stopped_and_started_under_load(self):
        if ARGS.store != "postgresql":
            self.skipTest("a store to stop and start is PostgreSQL's")
        texts = stream_tapes()[160:320]
        server = server_test.Server("--rate", "0", database=self.database)
        stream = Stream(server.port, texts, clients=8)
        players = Players(server.port, clients=4)
        cluster = [os.environ["PGVERSION"], "regress"]
        try:
            players.start()
            wait_for(lambda: len(players.turns) >= 30, "30 turns acknowledged")
            # Some under way as it stops, and tapes enough left to send while it is away.
            stream.allow(50)
            stream.start()
            wait_for(lambda: len(stream.ids) >= 30, "30 submissions acknowledged")
            subprocess.run(["pg_ctlcluster", "--mode", "fast", *cluster, "stop"], check=True,
                           capture_output=True, timeout=GENEROUS)
            stopped = time.monotonic()
            stream.allow(len(texts))
            wait_for(lambda: stream.count(503, stopped) >= 100, "100 answers 503 while it is away")
            self.assertEqual(status_of(server.port, "/healthz"), 503)
            self.assertEqual(stream.count(201, stopped + 1), 0, "stored while the store was away")
            started = time.monotonic()
            subprocess.run(["pg_ctlcluster", *cluster, "start"], check=True, capture_output=True,
                           timeout=GENEROUS)
            wait_for(lambda: stream.count(201, started) > 0 and players.count(200, started) > 0,
                     "a submission stored and a turn played again")
            first = min(at for _, status, at in stream.attempts if status == 201 and at >= started)
            print(f"PostgreSQL away {started - stopped:.2f} s: {stream.count(503)} submissions "
                  f"and {players.count(503)} turns answered 503; the first game stored again "
                  f"{first - started:.2f} s after it was started, by the same server")
            self.assertEqual(status_of(server.port, "/healthz"), 200)
            stream.join()
            players.end()
            refused = {(game, turn): command for game, turn, command, status, _
                       in players.attempts if status in (None, 503)}
            self.account_turns("PostgreSQL stopped and started: turns", players,
                               stored_commands(self.database), players.turns, refused, after=True)
            self.check_turns_stored_once(players)
            unanswered, doubled = stream.unanswered()
            # A 409 is only ever the answer to a tape whose earlier attempt was stored unanswered.
            self.assertTrue(doubled <= unanswered, doubled - unanswered)
            self.account("PostgreSQL stopped and started: submissions", stream,
                         stored_games(self.database), stream.ids, unanswered, len(doubled))
            self.check_everything_stored_once(stream)
        finally:
            stream.end()
            players.end()
            server.stop()

    def test_sqlite_disk_full(self):
        if ARGS.store != "sqlite":
            self.skipTest("a disk of the store's own to fill is SQLite's")
        disk = pathlib.Path(self.folder) / "disk"
        disk.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,mode=0700",
                                  "skarmo-disk-full", str(disk)], capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"a tmpfs cannot be mounted here (root is needed): "
                          f"{mounted.stderr.strip()}")
        database = f"sqlite:{disk}/table.sqlite"
        texts = stream_tapes()[320:400]
        stream = Stream(None, texts, clients=1)
        server = None
        try:
            server = server_test.Server("--rate", "0", database=database)
            stream.port = server.port
            token = None

            def send(index):
                status, answer = stream.post("disk", index, token)
                return status, answer.get("token", token)

            for index in range(20):
                status, token = send(index)
                self.assertEqual(status, 201)
            filler = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT, 0o600)
            try:
                while True:
                    os.write(filler, b"\0" * 4096)
            except OSError as error:
                self.assertEqual(error.errno, errno.ENOSPC)
            finally:
                os.close(filler)
            refused = []
            for index in range(20, 60):
                status, token = send(index)
                self.assertIn(status, (201, 503))
                if status == 503:
                    refused.append(index)
                if len(refused) == 5:
                    break
            self.assertEqual(len(refused), 5, "the full disk refused nothing")
            print(f"disk full: the first 503 at game {refused[0] - 19} sent once the disk was full")
            self.assertEqual(status_of(server.port, "/api/v1/tables/all"), 200)
            path = database[len("sqlite:"):]
            with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True)) as check:
                self.assertEqual(check.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            stored = stored_games(database)
            self.database = database
            self.account("SQLite's disk full", stream, stored, dict(stream.ids), set(refused))
            # SQLite rolled each back whole: a 503 here stored nothing.
            self.assertFalse({digest(texts[i]) for i in refused} & {tape for _, tape in stored})
            (disk / "filler").unlink()
            for index in refused + list(range(refused[-1] + 1, refused[-1] + 6)):
                self.assertEqual(send(index)[0], 201, index)
            with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True)) as check:
                self.assertEqual(check.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            sent = {i for i, _, _ in stream.attempts}
            stored = collections.Counter(tape for _, tape in stored_games(database))
            self.assertEqual([i for i in sent if stored[digest(texts[i])] != 1], [])
        finally:
            try:
                if server:
                    server.stop()
            finally:
                subprocess.run(["umount", str(disk)], check=True, capture_output=True)


def raw(port, data, timeout=30):
    """Sends the bytes and reads until the server closes: the statuses of its answers in order,
    and whether it closed within the time-out."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        try:
            connection.sendall(data)
        except OSError:
            pass
        received = b""
        closed = False
        try:
            while True:
                part = connection.recv(65536)
                if not part:
                    closed = True
                    break
                received += part
        except OSError:
            closed = True
    return [int(s) for s in re.findall(rb"HTTP/1\.[01] (\d{3}) ", received)], closed


GET = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"


class Hostile(unittest.TestCase):
    """The HTTP side is the same whatever the store: run on SQLite alone."""

    def setUp(self):
        if ARGS.store != "sqlite":
            self.skipTest("the HTTP side is the same on either store: run on SQLite")
        self.folder = tempfile.mkdtemp(prefix="skarmo-hostile-")
        self.database = f"sqlite:{self.folder}/table.sqlite"

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_requests_over_their_bounds_and_garbage_are_refused_and_closed(self):
        chunked = b"".join(b"10000\r\n" + b"z" * 65536 + b"\r\n" for _ in range(5)) + b"0\r\n\r\n"
        cases = [
            ("a header line over 8 KiB", b"GET /healthz HTTP/1.1\r\nX-Big: " + b"x" * 9000 +
             b"\r\n\r\n", [431]),
            ("300 header lines, 12 KiB", b"GET /healthz HTTP/1.1\r\n" +
             b"".join(b"X-H%d: %s\r\n" % (i, b"y" * 30) for i in range(300)) + b"\r\n", [431]),
            ("a target over 8 KiB", b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n", [431]),
            ("a length over 256 KiB, no body sent", b"POST /api/v1/games HTTP/1.1\r\n"
             b"Content-Length: 300000\r\n\r\n", [413]),
            ("a chunked body over 256 KiB", b"POST /api/v1/games HTTP/1.1\r\n"
             b"Transfer-Encoding: chunked\r\n\r\n" + chunked, [413]),
            ("a length past 64 bits", b"POST /api/v1/games HTTP/1.1\r\n"
             b"Content-Length: 99999999999999999999999\r\n\r\n", [400]),
            ("two lengths", b"POST /api/v1/games HTTP/1.1\r\nContent-Length: 5\r\n"
             b"Content-Length: 6\r\n\r\nabcdef", [400]),
            ("binary garbage", b"\x00\xff" * 100 + b"\r\n\r\n", [400]),
            ("a TLS hello", bytes.fromhex("160301002a0100002603035a") + b"\x00" * 40, [400]),
            ("three requests pipelined, then garbage", GET * 3 + b"\x16\x03garbage\r\n\r\n",
             [200, 200, 200, 400]),
            ("100 requests pipelined, the last closing", GET * 99 +
             b"GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n", [200] * 100),
        ]
        server = server_test.Server("--rate", "0", database=self.database)
        try:
            for what, data, statuses in cases:
                with self.subTest(what):
                    self.assertEqual(raw(server.port, data), (statuses, True))
                    self.assertEqual(status_of(server.port, "/healthz"), 200)
        finally:
            server.stop()

    def test_idle_connections_past_1024_descriptors_are_held_while_others_are_served(self):
        idle_count = 1200
        wanted = idle_count + 200
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard < wanted:
            try:
                resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, wanted))
                hard = wanted
            except (ValueError, OSError):
                self.skipTest(f"the hard limit of open files is {hard}, below the {wanted} "
                              "this test needs, and cannot be raised here")
        # The server starts with the soft limit most systems give, and raises it itself.
        resource.setrlimit(resource.RLIMIT_NOFILE, (1024, hard))
        try:
            server = server_test.Server("--rate", "0", database=self.database)
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        idle = []
        try:
            limits = pathlib.Path(f"/proc/{server.process.pid}/limits").read_text()
            self.assertRegex(limits, rf"Max open files +{hard} +{hard} ")
            opened = {}
            for _ in range(idle_count):
                connection = socket.create_connection(("127.0.0.1", server.port), timeout=30)
                opened[connection.fileno()] = time.monotonic()
                idle.append(connection)
            before = time.monotonic()
            status, answer = server.submit("beside", server_test.tape("bot-1.tape"))
            self.assertEqual(status, 201, answer)
            self.assertEqual(status_of(server.port, "/api/v1/tables/all"), 200)
            answered = time.monotonic()
            # Each was accepted and kept until its own time-out, neither closed at once past a
            # bound nor left unaccepted; and the others were served while all were open.
            held = {}
            watch = selectors.DefaultSelector()
            for connection in idle:
                watch.register(connection, selectors.EVENT_READ)
            self.assertEqual(len(watch.select(0)), 0, "idle connections closed before the others "
                             "were served")
            deadline = time.monotonic() + GENEROUS
            while len(held) < idle_count and time.monotonic() < deadline:
                for key, _ in watch.select(1):
                    connection = key.fileobj
                    self.assertEqual(connection.recv(1), b"")
                    held[connection.fileno()] = time.monotonic() - opened[connection.fileno()]
                    watch.unregister(connection)
            watch.close()
            self.assertEqual(len(held), idle_count)
            print(f"{idle_count} idle connections, the server's limit of open files raised from "
                  f"1024 to {hard}: a submission and a table served beside them in "
                  f"{(answered - before) * 1000:.0f} ms; each closed by the server after "
                  f"{min(held.values()):.1f} to {max(held.values()):.1f} s")
            self.assertGreater(min(held.values()), 4)
        finally:
            for connection in idle:
                connection.close()
            server.stop()

    def test_clients_sending_a_byte_a_second_and_garbage_beside_a_well_behaved_one(self):
        slow_count = 100
        request = b"POST /api/v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"
        server = server_test.Server("--rate", "0", database=self.database)
        slow = {}
        ended = {}
        garbage = collections.Counter()
        stop = threading.Event()

        def pipeline():
            while not stop.is_set():
                statuses, _ = raw(server.port, GET * 2 + b"\x00garbage\r\n\r\n")
                garbage.update(statuses)

        sender = threading.Thread(target=pipeline)
        try:
            for _ in range(slow_count):
                connection = socket.create_connection(("127.0.0.1", server.port), timeout=30)
                connection.setblocking(False)
                slow[connection] = time.monotonic()
            sender.start()
            latencies = []
            sent = 0
            started = time.monotonic()
            # A byte a second from each slow client until the server has closed them all, and
            # between the bytes the well-behaved client's requests, one after another.
            while len(ended) < slow_count and time.monotonic() - started < GENEROUS:
                for connection, opened in slow.items():
                    if connection in ended:
                        continue
                    try:
                        if connection.recv(1) == b"":
                            ended[connection] = time.monotonic() - opened
                            continue
                    except BlockingIOError:
                        pass
                    except OSError:
                        ended[connection] = time.monotonic() - opened
                        continue
                    try:
                        connection.send(request[sent:sent + 1])
                    except OSError:
                        ended[connection] = time.monotonic() - opened
                sent += 1
                second = time.monotonic() + 1
                while time.monotonic() < second:
                    before = time.monotonic()
                    self.assertEqual(status_of(server.port, "/api/v1/tables/all"), 200)
                    latencies.append(time.monotonic() - before)
            stop.set()
            sender.join(GENEROUS)
            latencies.sort()
            print(f"{slow_count} clients at a byte a second closed after "
                  f"{min(ended.values()):.1f} to {max(ended.values()):.1f} s; pipelined garbage "
                  f"answered {dict(garbage)}; the well-behaved client served {len(latencies)} "
                  f"times, at most in {latencies[-1] * 1000:.0f} ms")
            self.assertEqual(len(ended), slow_count)
            self.assertGreater(min(ended.values()), 4)
            self.assertLess(max(ended.values()), 15)
            self.assertLess(latencies[-1], 5)
            self.assertGreater(garbage[400], 0)
            self.assertEqual(garbage[400] * 2, garbage[200])
        finally:
            stop.set()
            if sender.is_alive():
                sender.join(GENEROUS)
            for connection in slow:
                connection.close()
            server.stop()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--skarmo", "--tapes", "--made"):
        parser.add_argument(name, required=True)
    parser.add_argument("--store", choices=("sqlite", "postgresql"), required=True)
    parser.add_argument("--pg-virtualenv")
    ARGS, rest = parser.parse_known_args()
    server_test.ARGS = ARGS
    if not server_test.in_a_cluster_where_asked(ARGS, "faults_test.py"):
        return 1
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    print(f"\nfaults on {ARGS.store}: what was acknowledged against what is stored")
    widths = (13, 8, 6, 12, 12, 16)
    headings = ("acknowledged", "stored", "lost", "duplicated", "unanswered", "of them stored")
    print(f"{'fault':<44}" + "".join(f"{h:>{w}}" for h, w in zip(headings, widths)))
    for fault, *figures in FAULTS:
        print(f"{fault:<44}" + "".join(f"{n:>{w}}" for n, w in zip(figures, widths)))
    print(f"fault tests on {ARGS.store}: {time.monotonic() - started:.1f} s")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

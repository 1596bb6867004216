#!/usr/bin/env python3
"""Several skarmo-servers on one PostgreSQL, and a server reading its tables from a hot standby,
over real HTTP on 127.0.0.1, inside a throw-away cluster of pg_virtualenv (as server_test.py's
PostgreSQL run is).

  scale_test.py --server BIN --skarmo BIN --tapes DIR --made DIR --pg-virtualenv BIN [TEST...]

TEST names the classes to run (TwoServers, Contest, Standby); all by default.
"""
import argparse
import os
import pathlib
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import server_test as base
from server_test import tape

# Generous: a loaded machine may take seconds to replay or to start a cluster.
WAIT_SECONDS = 120


def psql(sql, *where):
    done = subprocess.run(["psql", "-qAtX", *where, "-c", sql], check=True, capture_output=True,
                          text=True, timeout=60)
    return done.stdout.strip()


def empty_store():
    """Everything the servers' migrations made, whatever it is, gone."""
    psql("DROP SCHEMA public CASCADE; CREATE SCHEMA public")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(what, check):
    """Polls check() until it gives something true, within WAIT_SECONDS; returns that."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        found = check()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {WAIT_SECONDS} s for {what}")
        time.sleep(0.05)


class Node:
    """A skarmo-server on the cluster's PostgreSQL with a state folder of its own, which it must
    leave empty: all it keeps is in the store."""

    def __init__(self, *extra):
        self.state = tempfile.mkdtemp(prefix="skarmo-state-")
        env = dict(os.environ, HOME=self.state, XDG_STATE_HOME=self.state)
        self.server = base.Server("--rate", "0", *extra, database="postgresql://", env=env)

    def __getattr__(self, name):
        return getattr(self.server, name)

    def stop(self):
        try:
            self.server.stop()
            if os.listdir(self.state):
                raise AssertionError(f"a server kept {os.listdir(self.state)} of its own")
        finally:
            shutil.rmtree(self.state, ignore_errors=True)

    def kill(self):
        """Ends the server with SIGKILL, as a machine lost would."""
        self.process.kill()
        self.process.wait(30)
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.state, ignore_errors=True)

    def rows(self, path="/api/v1/tables/all?limit=100"):
        status, answer, _ = self.request("GET", path)
        return status, answer


def started_together(count, *extra):
    """Servers started at once on the same empty store, each applying what it finds missing."""
    nodes, failures = [None] * count, []

    def start(i):
        try:
            nodes[i] = Node(*extra)
        except AssertionError as error:
            failures.append(error)

    threads = [threading.Thread(target=start, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(base.START_SECONDS * 2)
    if failures:
        for node in nodes:
            if node:
                node.stop()
        raise failures[0]
    return nodes


class TwoServers(unittest.TestCase):
    def setUp(self):
        empty_store()
        self.one, self.other = started_together(2)

    def tearDown(self):
        for node in (self.one, self.other):
            if node.process.returncode is None:
                node.stop()

    def test_servers_started_together_on_an_empty_store_all_serve_it(self):
        # The migrations race at every start: each server applies what it finds missing, under
        # the lock, and none fails on what another made.
        for round in range(3):
            empty_store()
            nodes = started_together(4)
            try:
                for node in nodes:
                    self.assertEqual(node.request("GET", "/healthz")[:2], (200, "ok\n"), round)
                    self.assertEqual(node.rows(), (200, {"rows": [], "next": None}))
            finally:
                for node in nodes:
                    node.stop()

    def test_a_game_sent_through_one_is_seen_and_its_name_served_through_the_other(self):
        status, first = self.one.submit("ann", tape("teleports.tape"))
        self.assertEqual(status, 201, first)
        token = first["token"]
        self.assertEqual([row["id"] for row in self.other.rows()[1]["rows"]], [first["id"]])
        status, game, _ = self.other.request("GET", f"/api/v1/games/{first['id']}")
        self.assertEqual((status, game["name"], game["tape"].splitlines()),
                         (200, "ann", tape("teleports.tape").splitlines()))
        # The name taken through one is taken through the other, and its token works there.
        for given, line in ((None, "the name is taken: its token is needed"),
                            ("0" * 64, "the token is not that of the name")):
            status, answer = self.other.submit("ann", tape("longest.tape"), given)
            self.assertEqual((status, answer["error"]), (401, line))
        status, second = self.other.submit("ann", tape("longest.tape"), token)
        self.assertEqual(status, 201, second)
        self.assertNotIn("token", second)
        # The same tape through the other server is the one stored already.
        self.assertEqual(self.other.submit("bob", tape("teleports.tape"))[0], 409)
        _, mine = self.one.rows("/api/v1/players/ann")
        self.assertEqual({row["id"] for row in mine["rows"]}, {first["id"], second["id"]})
        self.assertEqual(sorted(row["rank"] for row in self.one.rows()[1]["rows"]), [1, 2])
        # Withdrawn through the other, gone through both.
        status, answer, _ = self.other.request("DELETE", f"/api/v1/games/{first['id']}",
                                               {"token": token})
        self.assertEqual(status, 200, answer)
        self.assertEqual(self.one.request("GET", f"/api/v1/games/{first['id']}")[0], 404)
        self.assertEqual([row["id"] for row in self.one.rows()[1]["rows"]], [second["id"]])

    def test_tapes_and_new_names_raced_through_both_are_each_taken_once(self):
        texts = [tape(f"bot-{n}.tape") for n in range(1, 17)]
        answers, lock = [], threading.Lock()

        # Four senders, two through each server in opposite orders, each game under a name of
        # its own, so that only the tapes race.
        def send(sender):
            node = (self.one, self.other)[sender % 2]
            order = texts if sender < 2 else texts[::-1]
            for i, text in enumerate(order):
                status, answer = node.submit(f"s{sender}-{i}", text)
                with lock:
                    answers.append((text, status, answer))

        threads = [threading.Thread(target=send, args=(n,)) for n in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(len(answers), 64)
        for text in texts:
            self.assertEqual(sorted(s for each, s, _ in answers if each == text),
                             [201, 409, 409, 409])
        stored = {answer["id"] for _, status, answer in answers if status == 201}
        self.assertEqual({row["id"] for row in self.other.rows()[1]["rows"]}, stored)
        # A new name's first game through both at once, with two tapes: one takes the name.
        psql("DELETE FROM games; DELETE FROM players")
        for n in range(8):
            name, pair = f"race-{n}", (texts[2 * n], texts[2 * n + 1])
            start, results = threading.Barrier(2), [None, None]

            def first_game(i):
                start.wait(30)
                results[i] = (self.one, self.other)[i].submit(name, pair[i])

            racers = [threading.Thread(target=first_game, args=(i,)) for i in range(2)]
            for racer in racers:
                racer.start()
            for racer in racers:
                racer.join(60)
            with self.subTest(name):
                self.assertEqual(sorted(status for status, _ in results), [201, 401], results)
                won = [i for i, (status, _) in enumerate(results) if status == 201][0]
                token = results[won][1]["token"]
                lost = 1 - won
                status, answer = (self.one, self.other)[lost].submit(name, pair[lost], token)
                self.assertEqual(status, 201, answer)
        self.assertEqual(psql("SELECT COUNT(*) FROM players"), "8")

    def test_a_server_killed_loses_nothing_and_a_new_one_serves_it_all(self):
        stored, token = [], None
        for n in range(1, 9):
            status, answer = self.one.submit("kept", tape(f"bot-{n}.tape"), token)
            self.assertEqual(status, 201, answer)
            token = answer.get("token", token)
            stored.append(answer["id"])
        self.one.kill()
        self.assertEqual({row["id"] for row in self.other.rows()[1]["rows"]}, set(stored))
        fresh = Node()
        try:
            self.assertEqual({row["id"] for row in fresh.rows("/api/v1/players/kept")[1]["rows"]},
                             set(stored))
            status, answer = fresh.submit("kept", tape("bot-9.tape"), token)
            self.assertEqual(status, 201, answer)
            self.assertEqual(fresh.submit("other", tape("bot-1.tape"))[0], 409)
        finally:
            fresh.stop()


def safest_step(state):
    """The step whose cell is farthest from every robot, within the board and off the debris."""
    cells = state["cells"]
    me = next(c for c in cells if c["kind"] == "player")
    robots = [(c["x"], c["y"]) for c in cells if c["kind"] == "robot"]
    debris = {(c["x"], c["y"]) for c in cells if c["kind"] == "debris"}
    best = None
    for command, (dx, dy) in zip("89632147", ((0, -1), (1, -1), (1, 0), (1, 1), (0, 1),
                                              (-1, 1), (-1, 0), (-1, -1))):
        x, y = me["x"] + dx, me["y"] + dy
        if not (1 <= x <= 80 and 1 <= y <= 58) or (x, y) in debris:
            continue
        distance = min((max(abs(x - rx), abs(y - ry)) for rx, ry in robots), default=99)
        if best is None or distance > best[0]:
            best = (distance, command)
    return best[1] if best else "t"


class Contest(unittest.TestCase):
    """A contest game begun through one server goes on through another, and through a new one
    after the first is killed: every turn answered is kept."""

    def setUp(self):
        empty_store()
        self.one, self.other = started_together(2, "--contest-length", "3600")

    def tearDown(self):
        for node in (self.one, self.other):
            if node.process.returncode is None:
                node.stop()

    def post(self, node, path, body):
        status, answer, _ = node.request("POST", path, body)
        return status, answer

    def turn(self, node, game, number, command):
        return self.post(node, f"/api/v1/contest-games/{game}/turns",
                         {"turn": number, "command": command})

    def test_a_contest_game_goes_on_through_any_server_and_loses_no_turn_answered(self):
        contest = wait_for("a contest with a minute left", lambda: (
            (c := self.one.request("GET", "/api/v1/contests/current")[1]) and
            time.mktime(time.strptime(c["closes"], "%Y-%m-%dT%H:%M:%SZ")) - time.mktime(
                time.gmtime()) >= 60 and c))
        self.assertEqual(self.other.request("GET", "/api/v1/contests/current")[1]["commitment"],
                         contest["commitment"])
        status, begun = self.post(self.one, f"/api/v1/contests/{contest['id']}/games",
                                  {"name": "ann"})
        self.assertEqual(status, 201, begun)
        game, state = begun["game"], begun["state"]
        # The name taken by the contest is the shared table's too, on any server.
        status, stored = self.other.submit("ann", tape("teleports.tape"), begun["token"])
        self.assertEqual(status, 201, stored)

        def play(nodes, turns):
            nonlocal state
            for _ in range(turns):
                if state["outcome"] != "playing":
                    return
                number = state["turn"] + 1
                node = nodes[number % len(nodes)]
                command = safest_step(state)
                status, answer = self.turn(node, game, number, command)
                self.assertEqual(status, 200, answer)
                self.assertEqual(answer["state"]["turn"], number)
                # The turn sent again through any server is answered as it was played.
                for again in nodes:
                    self.assertEqual(self.turn(again, game, number, command), (200, answer))
                state = answer["state"]

        play((self.one, self.other), 6)
        # The next turn through both at once is played once: both get the same answer.
        if state["outcome"] == "playing":
            number, command = state["turn"] + 1, safest_step(state)
            start, answers = threading.Barrier(2), [None, None]

            def send(i):
                start.wait(30)
                answers[i] = self.turn((self.one, self.other)[i], game, number, command)

            racers = [threading.Thread(target=send, args=(i,)) for i in range(2)]
            for racer in racers:
                racer.start()
            for racer in racers:
                racer.join(60)
            self.assertEqual(answers[0], answers[1])
            self.assertEqual(answers[0][0], 200, answers[0])
            state = answers[0][1]["state"]
        last = state
        self.one.kill()
        fresh = Node("--contest-length", "3600")
        try:
            # What was answered is where the game stands on the others.
            if last["turn"] > 0:
                status, answer = self.turn(fresh, game, last["turn"], "e")
                self.assertEqual(status, 409, answer)
            play((self.other, fresh), 4)
            if last["outcome"] == "playing":
                self.assertGreater(state["turn"], last["turn"])
            print(f"contest game: {state['turn']} turns through three servers, "
                  f"{state['outcome']}")
            rows = self.other.request("GET", f"/api/v1/contests/{contest['id']}")[1]["rows"]
            self.assertEqual([(r["name"], r["turns"], r["score"]) for r in rows],
                             [("ann", state["turn"], state["score"])])
        finally:
            fresh.stop()


class Standby(unittest.TestCase):
    """A hot standby of the cluster, made by pg_basebackup -R in a data folder of its own on
    another port, and a server that reads the tables from it."""

    @classmethod
    def setUpClass(cls):
        bindir = subprocess.run([os.environ.get("PG_CONFIG", "pg_config"), "--bindir"],
                                check=True, capture_output=True, text=True).stdout.strip()
        cls.pg_ctl = os.path.join(bindir, "pg_ctl")
        # PostgreSQL runs as no root: as root, the cluster's own user runs the standby.
        cls.user = {"user": "postgres", "group": "postgres"} if os.geteuid() == 0 else {}
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="skarmo-standby-"))
        if cls.user:
            owner = pwd.getpwnam("postgres")
            os.chown(cls.folder, owner.pw_uid, owner.pw_gid)
        cls.data = cls.folder / "data"
        cls.port = free_port()
        subprocess.run([os.path.join(bindir, "pg_basebackup"), "-D", str(cls.data), "-R",
                        "-X", "stream", "-c", "fast"], check=True, capture_output=True,
                       timeout=WAIT_SECONDS, **cls.user)
        # A Debian cluster keeps its settings beside the data, not in it.
        cls.own("postgresql.conf", f"port = {cls.port}\nlisten_addresses = '127.0.0.1'\n"
                f"unix_socket_directories = '{cls.folder}'\nhot_standby = on\n")
        cls.own("pg_hba.conf", "host all all 127.0.0.1/32 scram-sha-256\n")
        cls.own("pg_ident.conf", "")
        subprocess.run([cls.pg_ctl, "-D", str(cls.data), "-l", str(cls.folder / "log"), "-w",
                        "-t", str(WAIT_SECONDS), "start"], check=True, capture_output=True,
                       timeout=WAIT_SECONDS + 30, **cls.user)
        cls.address = f"postgresql://127.0.0.1:{cls.port}/{os.environ['PGDATABASE']}"

    @classmethod
    def own(cls, name, text):
        path = cls.data / name
        path.write_text(text)
        if cls.user:
            shutil.chown(path, cls.user["user"], cls.user["group"])

    @classmethod
    def tearDownClass(cls):
        subprocess.run([cls.pg_ctl, "-D", str(cls.data), "-m", "fast", "-w", "stop"],
                       capture_output=True, timeout=WAIT_SECONDS, **cls.user)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def on_standby(self, sql):
        return psql(sql, "-h", "127.0.0.1", "-p", str(self.port))

    def setUp(self):
        empty_store()
        self.primary = Node()
        self.reader = Node("--read-database", self.address)

    def tearDown(self):
        self.on_standby("SELECT pg_wal_replay_resume()")
        self.primary.stop()
        self.reader.stop()

    def listed(self, path="/api/v1/tables/all?limit=100"):
        status, answer = self.reader.rows(path)
        self.assertIn(status, (200, 503), answer)
        return answer if status == 200 else None

    def test_a_game_sent_to_the_primary_is_read_from_the_standby_once_replayed(self):
        self.assertEqual(self.on_standby("SELECT pg_is_in_recovery()"), "t")
        # The tables are there once the standby has replayed the primary's migrations.
        wait_for("the tables on the standby", self.listed)
        status, first = self.primary.submit("ann", tape("teleports.tape"))
        self.assertEqual(status, 201, first)
        page = wait_for("the game on the standby", lambda: (
            (p := self.listed()) and [r["id"] for r in p["rows"]] == [first["id"]] and p))
        print(f"read from the standby: lag {page['lag']} s")
        self.assertGreaterEqual(page["lag"], 0)
        self.assertLess(page["lag"], WAIT_SECONDS)
        # Only a page read from a database of its own says how far behind it may be.
        self.assertNotIn("lag", self.primary.rows()[1])
        _, tapes = self.reader.rows("/api/v1/tables/all/tapes")
        self.assertEqual([(t["id"], t["tape"].splitlines()) for t in tapes["tapes"]],
                         [(first["id"], tape("teleports.tape").splitlines())])
        self.assertIn("lag", tapes)

        # Replay paused: a new game is missing from the standby's tables, which say they are
        # behind; its own id is read from the primary, so its sender sees it at once.
        self.on_standby("SELECT pg_wal_replay_pause()")
        wait_for("the replay paused", lambda: self.on_standby(
            "SELECT pg_get_wal_replay_pause_state()") == "paused")
        status, second = self.primary.submit("ann", tape("longest.tape"), first["token"])
        self.assertEqual(status, 201, second)
        behind = wait_for("the standby to say it is behind", lambda: (
            (p := self.listed()) and p["lag"] is not None and p["lag"] > 0 and p))
        print(f"the standby paused: lag {behind['lag']} s")
        self.assertEqual([r["id"] for r in behind["rows"]], [first["id"]])
        self.assertEqual(self.reader.request("GET", f"/api/v1/games/{second['id']}")[0], 200)
        _, mine = self.reader.rows("/api/v1/players/ann")
        self.assertEqual(([r["id"] for r in mine["rows"]], mine["lag"] > 0), ([first["id"]], True))

        self.on_standby("SELECT pg_wal_replay_resume()")
        caught_up = wait_for("the standby to catch up", lambda: (
            (p := self.listed()) and len(p["rows"]) == 2 and p["lag"] == 0 and p))
        self.assertEqual({r["id"] for r in caught_up["rows"]}, {first["id"], second["id"]})

    def test_a_standby_that_does_not_answer_is_503_for_tables_alone(self):
        wait_for("the tables on the standby", self.listed)
        subprocess.run([self.pg_ctl, "-D", str(self.data), "-m", "fast", "-w", "stop"],
                       check=True, capture_output=True, timeout=WAIT_SECONDS, **self.user)
        try:
            status, answer = self.reader.rows()
            self.assertEqual((status, answer), (503, {"error": "the store is unavailable"}))
            self.assertEqual(self.reader.request("GET", "/healthz")[0], 503)
            status, stored = self.reader.submit("ann", tape("teleports.tape"))
            self.assertEqual(status, 201, stored)
        finally:
            subprocess.run([self.pg_ctl, "-D", str(self.data), "-l", str(self.folder / "log"),
                            "-w", "-t", str(WAIT_SECONDS), "start"], check=True,
                           capture_output=True, timeout=WAIT_SECONDS + 30, **self.user)
        # Opened again at the next read.
        wait_for("the standby again", lambda: (
            (p := self.listed()) and [r["id"] for r in p["rows"]] == [stored["id"]]))


def main():
    parser = argparse.ArgumentParser()
    for name in ("--server", "--skarmo", "--tapes", "--made", "--pg-virtualenv"):
        parser.add_argument(name, required=True)
    args, rest = parser.parse_known_args()
    if not os.environ.get("PGHOST"):
        os.execv(args.pg_virtualenv, [args.pg_virtualenv, "-t", "-c", f"-p {free_port()}",
                                      sys.executable, *sys.argv])
    base.ARGS = argparse.Namespace(**vars(args), store="postgresql")
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    print(f"scale tests: {time.monotonic() - started:.1f} s")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

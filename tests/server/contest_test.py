#!/usr/bin/env python3
"""The contest of the day over real HTTP on 127.0.0.1, with contests of a few seconds, on the
store that --store names: an SQLite file in a temporary folder, or the PostgreSQL of the PG*
variables (a throw-away cluster of pg_virtualenv, as server_test.py makes it).

  contest_test.py --server BIN --skarmo BIN --replay BIN --store sqlite|postgresql
                  [--pg-virtualenv BIN]
"""
import argparse
import calendar
import hashlib
import http.client
import json
import os
import pathlib
import re
import secrets
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import server_test

ARGS = None
LENGTH = 8
GRACE = 2
# Generous: a loaded machine may be slow, and a contest must run its course.
WAIT_SECONDS = 120
VERDICT = re.compile(r"^(defeat|victory|given up) on level (\d+), score (\d+), (\d+) turns?: "
                     r"as recorded$")
STATE_KEYS = {"turn", "level", "score", "outcome", "cells"}
KINDS = {"player", "robot", "debris", "exit"}
# The steps' letters, clockwise from up, and where each leads.
STEPS = "89632147"
STEP_OFFSETS = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]


def safe_command(state):
    """A step that no robot can follow onto, the nearest the exit; else a teleport."""
    cells = {(cell["x"], cell["y"]): cell["kind"] for cell in state["cells"]}
    me = next(cell for cell, kind in cells.items() if kind == "player")
    robots = [cell for cell, kind in cells.items() if kind == "robot"]
    goal = next((cell for cell, kind in cells.items() if kind == "exit"), me)
    safe = []
    for letter, (dx, dy) in zip(STEPS, STEP_OFFSETS):
        x, y = me[0] + dx, me[1] + dy
        if not (1 <= x <= 80 and 1 <= y <= 58) or cells.get((x, y)) in ("debris", "robot"):
            continue
        if any(max(abs(rx - x), abs(ry - y)) <= 1 for rx, ry in robots):
            continue
        safe.append((max(abs(goal[0] - x), abs(goal[1] - y)), letter))
    return min(safe)[1] if safe else "t"


def seconds(iso):
    return calendar.timegm(time.strptime(iso, "%Y-%m-%dT%H:%M:%SZ"))


def wait_for(condition, what, timeout=WAIT_SECONDS):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"no {what} in {timeout} s")


class Client:
    """Requests to one server, every answer's status line, headers and body kept as text."""

    def __init__(self, server):
        self.server = server
        self.seen = []

    def request(self, method, path, body=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=30)
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        connection.request(method, path, body=data)
        response = connection.getresponse()
        text = response.read().decode()
        connection.close()
        headers = "".join(f"{name}: {value}\n" for name, value in response.getheaders())
        self.seen.append(f"{response.status}\n{headers}\n{text}")
        return response.status, json.loads(text), response

    def get(self, path):
        status, answer, _ = self.request("GET", path)
        return status, answer

    def post(self, path, body):
        status, answer, _ = self.request("POST", path, body)
        return status, answer

    def current(self):
        status, answer = self.get("/api/v1/contests/current")
        assert status == 200, answer
        return answer

    def fresh_contest(self, need):
        """The contest open now, once at least `need` seconds of it are left."""
        def ready():
            contest = self.current()
            return contest if seconds(contest["closes"]) - time.time() >= need else None
        return wait_for(ready, f"contest with {need} s left")

    def revealed(self, contest):
        def closed():
            status, answer = self.get(f"/api/v1/contests/{contest}")
            assert status == 200, answer
            return answer if answer["phase"] == "closed" else None
        return wait_for(closed, f"close of {contest}")

    def turn(self, game, number, command):
        return self.post(f"/api/v1/contest-games/{game}/turns", {"turn": number, "command": command})


def secret_of_store(folder):
    if ARGS.store == "sqlite":
        with sqlite3.connect(f"{folder}/table.sqlite") as db:
            return db.execute("SELECT secret FROM contest_secret").fetchone()[0]
    return subprocess.run(["psql", "-Atc", "SELECT secret FROM contest_secret"], check=True,
                          capture_output=True, text=True).stdout.strip()


def log_of(server):
    server.log.flush()
    server.log.seek(0)
    return server.log.read()


def verify_text(text, folder, name):
    path = pathlib.Path(folder) / f"{name}.tape"
    path.write_text(text)
    done = subprocess.run([ARGS.skarmo, "--verify", str(path)], capture_output=True, text=True,
                          timeout=120)
    return path, done.stdout.strip().split(": ", 1)[1]


def check_state(test, state, turn):
    test.assertEqual(set(state), STATE_KEYS)
    test.assertEqual(state["turn"], turn)
    test.assertIn(state["outcome"], ("playing", "defeat", "victory", "given up"))
    for cell in state["cells"]:
        test.assertEqual(set(cell), {"x", "y", "kind"})
        test.assertIn(cell["kind"], KINDS)
        test.assertTrue(1 <= cell["x"] <= 80 and 1 <= cell["y"] <= 58, cell)
    test.assertEqual(sum(cell["kind"] == "player" for cell in state["cells"]), 1)


class Fresh(unittest.TestCase):
    """Each test on a store of its own (PostgreSQL: the tables emptied first)."""

    def setUp(self):
        if ARGS.store == "postgresql":
            subprocess.run(["psql", "-q", "-c", "DROP TABLE IF EXISTS contest_games, contests, "
                            "contest_secret, games, players, schema_migrations, score_counts; "
                            "DROP FUNCTION IF EXISTS count_score()"],
                           check=True, capture_output=True)
        self.folder = tempfile.mkdtemp(prefix="skarmo-contest-test-")
        self.database = (f"sqlite:{self.folder}/table.sqlite" if ARGS.store == "sqlite"
                         else "postgresql://")
        self.servers = []

    def start(self, *extra):
        server = server_test.Server("--contest-length", str(LENGTH), *extra,
                                    database=self.database)
        self.servers.append(server)
        return server

    def tearDown(self):
        for server in self.servers:
            server.stop()


class WholeContest(Fresh):
    def test_a_contest_from_its_opening_to_its_tapes(self):
        server = self.start("--contest-grace", str(GRACE), "--rate", "0")
        client = Client(server)
        contest = client.fresh_contest(5)
        cid = contest["id"]
        self.assertRegex(contest["commitment"], r"^[0-9a-f]{64}$")
        self.assertEqual(contest["phase"], "open")
        self.assertNotIn("seed", contest)
        self.assertNotIn("nonce", contest)
        self.assertEqual(client.get(f"/api/v1/contests/{cid}/tapes")[0], 403)

        # All three begin while the contest is open; their turns may go on in the grace.
        status, bob = client.post(f"/api/v1/contests/{cid}/games", {"name": "bob"})
        self.assertEqual(status, 201, bob)
        status, cy = client.post(f"/api/v1/contests/{cid}/games", {"name": "cy"})
        self.assertEqual(status, 201, cy)

        # Ann plays to the end (a bot that scores, so that her game crosses levels), with a
        # turn sent twice and one sent too early on the way.
        status, started = client.post(f"/api/v1/contests/{cid}/games", {"name": "ann"})
        self.assertEqual(status, 201, started)
        self.assertRegex(started["token"], r"^[0-9a-f]{64}$")
        check_state(self, started["state"], 0)
        ann = started["game"]
        state = started["state"]
        number = 0
        while state["outcome"] == "playing" and number < 300:
            number += 1
            command = safe_command(state)
            status, answer = client.turn(ann, number, command)
            self.assertEqual(status, 200, answer)
            check_state(self, answer["state"], number)
            if number == 3:
                self.assertEqual(client.turn(ann, number, command), (200, answer))
                status, refused = client.turn(ann, number, "t" if command != "t" else "8")
                self.assertEqual((status, refused["error"]),
                                 (409, "turn 3 was played already, with another command"))
            if number == 4 and answer["state"]["outcome"] == "playing":
                status, refused = client.turn(ann, 6, "8")
                print(f"409 over HTTP: {refused['error']}")
                self.assertEqual((status, refused), (409, {"error": "turn 5 is next, not turn 6"}))
            state = answer["state"]
        if state["outcome"] == "playing":
            number += 1
            status, answer = client.turn(ann, number, "e")
            self.assertEqual(status, 200, answer)
            state = answer["state"]
        ann_turns = number
        status, refused = client.turn(ann, number + 1, "8")
        self.assertEqual((status, refused), (409, {"error": f"the game has ended: {state['outcome']}"}))

        status, again = client.post(f"/api/v1/contests/{cid}/games", {"name": "ann",
                                                                      "token": started["token"]})
        self.assertEqual((status, again), (409, {"error": "the name has a game in this contest already"}))

        # Bob leaves his game open; Cy gives his up.
        bob_turns = 0
        for command in "tt":
            bob_turns += 1
            status, answer = client.turn(bob["game"], bob_turns, command)
            self.assertEqual(status, 200, answer)
            if answer["state"]["outcome"] != "playing":
                break
        bob_open = answer["state"]["outcome"] == "playing"
        status, answer = client.turn(cy["game"], 1, "e")
        self.assertEqual((status, answer["state"]["outcome"]), (200, "given up"))

        # Once closed, no game begins, while the open ones may go on until the grace ends.
        wait_for(lambda: client.get(f"/api/v1/contests/{cid}")[1]["phase"] != "open", "close")
        status, refused = client.post(f"/api/v1/contests/{cid}/games", {"name": "dee"})
        self.assertEqual(status, 403, refused)
        closed = client.revealed(cid)
        during = client.seen[:-1]

        seed, nonce = closed["seed"], closed["nonce"]
        self.assertRegex(nonce, r"^[0-9a-f]{64}$")
        self.assertEqual(hashlib.sha256((nonce + seed).encode()).hexdigest(), contest["commitment"])
        shell = subprocess.run(f"printf %s {nonce}{seed} | sha256sum", shell=True, check=True,
                               capture_output=True, text=True).stdout
        print(f"commitment {contest['commitment']}; printf %s NONCESEED | sha256sum: {shell.strip()}")
        self.assertEqual(shell, f"{contest['commitment']}  -\n")

        # Nothing said before the reveal held the seed, the nonce or the store's secret; the log
        # holds none of them ever.
        secret = secret_of_store(self.folder)
        hidden = {"seed": seed, "seed in hex": f"{int(seed):x}", "padded hex": f"{int(seed):016x}",
                  "nonce": nonce, "secret": secret}
        for what, value in hidden.items():
            for answer in during:
                self.assertNotIn(value, answer, what)
            if what != "seed":
                self.assertNotIn(value, log_of(server), what)
        self.assertNotIn(secret, "".join(client.seen))

        status, tapes = client.get(f"/api/v1/contests/{cid}/tapes")
        self.assertEqual(status, 200, tapes)
        self.assertEqual((tapes["seed"], tapes["nonce"]), (seed, nonce))
        by_name = {each["name"]: each["tape"] for each in tapes["tapes"]}
        self.assertEqual(set(by_name), {"ann", "bob", "cy"})
        rows = {row["name"]: row for row in closed["rows"]}
        for name, text in by_name.items():
            path, verdict = verify_text(text, self.folder, name)
            print(f"skarmo --verify {name}: {verdict}")
            said = VERDICT.match(verdict)
            self.assertIsNotNone(said, verdict)
            row = rows[name]
            self.assertEqual((said.group(1), *map(int, said.groups()[1:])),
                             (row["result"], row["level"], row["score"], row["turns"]))
            self.assertIn(f"seed {seed}\r\ndraws 0\r\n", text)
        self.assertEqual(rows["ann"]["turns"], ann_turns)
        self.assertEqual(rows["cy"]["result"], "given up")
        if bob_open:
            # Left open, closed at the grace's end as given up, its end key appended.
            self.assertEqual((rows["bob"]["result"], rows["bob"]["turns"]), ("given up", bob_turns + 1))
            self.assertTrue(by_name["bob"].split("commands\r\n")[1].startswith("tt"[:bob_turns] + "e"))
        status, refused = client.turn(bob["game"], bob_turns + 1, "8")
        self.assertEqual(status, 409, refused)

        # Ann's game over HTTP ends on the board and score of its tape replayed.
        replayed = subprocess.run([ARGS.replay, str(pathlib.Path(self.folder) / "ann.tape")],
                                  check=True, capture_output=True, text=True).stdout
        self.assertEqual(json.loads(replayed), state)


class LeftOpen(Fresh):
    def test_a_game_left_open_is_closed_when_the_next_contest_is_asked_for(self):
        client = Client(self.start("--contest-grace", "1", "--rate", "0"))
        contest = client.fresh_contest(3)
        # A game still open after its first turn (one in a great many ends at once).
        for name in ("ann", "bob", "cy", "dee"):
            status, started = client.post(f"/api/v1/contests/{contest['id']}/games", {"name": name})
            self.assertEqual(status, 201, started)
            status, answer = client.turn(started["game"], 1, safe_command(started["state"]))
            self.assertEqual(status, 200, answer)
            if answer["state"]["outcome"] == "playing":
                break
        self.assertEqual(answer["state"]["outcome"], "playing")
        # Nothing but the contest after it is asked for, once the grace is over.
        wait_for(lambda: time.time() >= seconds(contest["reveals"]) + 0.1, "grace's end")
        client.current()
        self.assertEqual(self.stored(started["game"]), ("given up", answer["state"]["turn"] + 1))

    def stored(self, game):
        sql = f"SELECT outcome, commands FROM contest_games WHERE game = '{game}'"
        if ARGS.store == "sqlite":
            with sqlite3.connect(f"{self.folder}/table.sqlite") as db:
                outcome, commands = db.execute(sql).fetchone()
        else:
            outcome, commands = subprocess.run(["psql", "-AtF", "\t", "-c", sql], check=True,
                                               capture_output=True, text=True).stdout.strip().split("\t")
        self.assertTrue(commands.endswith("e"), commands)
        return outcome, len(commands)


class TwoServers(Fresh):
    def test_two_servers_of_one_store_share_the_commitment_and_every_game(self):
        first, second = Client(self.start("--rate", "0")), Client(self.start("--rate", "0"))
        contest = first.fresh_contest(3)
        self.assertEqual(second.current()["commitment"], contest["commitment"])
        status, started = second.post(f"/api/v1/contests/{contest['id']}/games", {"name": "ann"})
        self.assertEqual(status, 201, started)
        game = started["game"]
        status, one = first.turn(game, 1, "t")
        self.assertEqual(status, 200, one)
        self.assertEqual(second.turn(game, 1, "t"), (200, one))
        if one["state"]["outcome"] == "playing":
            status, two = second.turn(game, 2, "t")
            self.assertEqual(status, 200, two)
            self.assertEqual(first.turn(game, 2, "t"), (200, two))
        # The secret made by the first server is the second's: both have the same seeds.
        closed = first.revealed(contest["id"])
        self.assertEqual(second.get(f"/api/v1/contests/{contest['id']}")[1]["seed"], closed["seed"])


class Bounds(Fresh):
    def test_one_game_an_address_and_twenty_turns_a_second(self):
        client = Client(self.start())
        contest = client.fresh_contest(4)
        games = f"/api/v1/contests/{contest['id']}/games"
        status, started = client.post(games, {"name": "ann"})
        self.assertEqual(status, 201, started)
        status, refused = client.post(games, {"name": "bob"})
        self.assertEqual((status, refused),
                         (409, {"error": "a game of this contest was begun from this address already"}))
        # At 20 turns a second none is refused for its rate...
        paced = []
        begun = time.monotonic()
        for number in range(1, 31):
            time.sleep(max(0.0, begun + number / 20 - time.monotonic()))
            paced.append(client.turn(started["game"], number, "t")[0])
        self.assertNotIn(429, paced)
        # ...and a burst well above that is, saying when to try again.
        burst = [client.request("POST", f"/api/v1/contest-games/{started['game']}/turns",
                                {"turn": 31, "command": "t"}) for _ in range(40)]
        limited = [response for status, _, response in burst if status == 429]
        self.assertTrue(limited, [status for status, _, _ in burst])
        self.assertEqual(limited[0].getheader("Retry-After"), "1")

    def test_refusals_and_the_grace_of_a_shorter_contest(self):
        client = Client(self.start("--rate", "0"))
        contest = client.current()
        self.assertEqual(seconds(contest["closes"]) - seconds(contest["opens"]), LENGTH)
        # No grace given: a tenth of a contest shorter than 6000 s, in whole seconds.
        self.assertEqual(seconds(contest["reveals"]) - seconds(contest["closes"]), LENGTH // 10)
        later = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(seconds(contest["opens"]) + 10 * LENGTH))
        games = f"/api/v1/contests/{contest['id']}/games"
        status, ann = client.post(games, {"name": "ann"})
        self.assertEqual(status, 201, ann)
        cases = [
            ("a contest not open yet", "GET", f"/api/v1/contests/{later}", None, 404),
            ("a contest never held", "GET", "/api/v1/contests/2020-01-01", None, 404),
            ("a game in a contest not open", "POST", f"/api/v1/contests/{later}/games", {"name": "x"}, 404),
            ("no name", "POST", games, {"token": "x"}, 400),
            ("a name of another form", "POST", games, {"name": "<b>"}, 400),
            ("a taken name without its token", "POST", games, {"name": "ann"}, 401),
            ("a taken name with another token", "POST", games, {"name": "ann", "token": "0" * 64}, 401),
            ("a free name with a token of another form", "POST", games, {"name": "new", "token": "0" * 31}, 400),
            ("no game of that key", "POST", "/api/v1/contest-games/" + "0" * 32 + "/turns",
             {"turn": 1, "command": "8"}, 404),
            ("turn 0", "POST", f"/api/v1/contest-games/{ann['game']}/turns", {"turn": 0, "command": "8"}, 400),
            ("a command of no tape", "POST", f"/api/v1/contest-games/{ann['game']}/turns",
             {"turn": 1, "command": "5"}, 400),
            ("two commands", "POST", f"/api/v1/contest-games/{ann['game']}/turns",
             {"turn": 1, "command": "88"}, 400),
            ("turns read with GET", "GET", f"/api/v1/contest-games/{ann['game']}/turns", None, 405),
        ]
        for what, method, path, body, expected in cases:
            with self.subTest(what):
                status, answer, _ = client.request(method, path, body)
                self.assertEqual(status, expected, answer)
                self.assertEqual(set(answer), {"error"})

    def test_a_token_proposed_with_a_free_name_keeps_the_name_when_the_answer_is_lost(self):
        client = Client(self.start("--rate", "0"))
        contest = client.current()
        games = f"/api/v1/contests/{contest['id']}/games"
        proposed = secrets.token_urlsafe(32)
        status, first = client.post(games, {"name": "dee", "token": proposed})
        self.assertEqual((status, first.get("token")), (201, proposed), first)
        # Sent again as if its answer were lost: the name is the client's, and so is its game,
        # taken up again where it stands; never a second one.
        status, again = client.post(games, {"name": "dee", "token": proposed})
        self.assertEqual((status, again), (200, {"game": first["game"], "state": first["state"]}))
        status, played = client.turn(first["game"], 1, safe_command(first["state"]))
        self.assertEqual((status, played["state"]["outcome"]), (200, "playing"), played)
        status, again = client.post(games, {"name": "dee", "token": proposed})
        self.assertEqual((status, again), (200, {"game": first["game"], "state": played["state"]}))
        self.assertEqual(client.post(games, {"name": "dee"})[0], 401)
        self.assertEqual(client.post(games, {"name": "dee", "token": secrets.token_hex(32)})[0], 401)
        # The token is the name's on the shared table too: its check passed, the tape is next.
        self.assertEqual(client.server.submit("dee", "no tape", proposed)[0], 400)
        self.assertEqual(client.server.submit("dee", "no tape", secrets.token_hex(32))[0], 401)
        # A free name proposed with many tokens at once goes to one of them.
        tokens = [secrets.token_hex(32) for _ in range(8)]
        answers = [None] * len(tokens)
        barrier = threading.Barrier(len(tokens))

        def begin(i):
            barrier.wait(30)
            answers[i] = client.post(games, {"name": "raced", "token": tokens[i]})

        threads = [threading.Thread(target=begin, args=(i,)) for i in range(len(tokens))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        self.assertEqual(sorted(status for status, _ in answers), [201] + [401] * 7, answers)
        winner = next(i for i, (status, _) in enumerate(answers) if status == 201)
        self.assertEqual(answers[winner][1]["token"], tokens[winner])

    def test_a_day_long_contest_is_named_by_its_day(self):
        server = server_test.Server("--rate", "0", database=self.database)
        self.servers.append(server)
        contest = Client(server).current()
        self.assertEqual(contest["id"], time.strftime("%Y-%m-%d", time.gmtime(seconds(contest["opens"]))))
        self.assertTrue(contest["opens"].endswith("T00:00:00Z"))
        self.assertEqual(seconds(contest["reveals"]) - seconds(contest["closes"]), 600)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--skarmo", "--replay"):
        parser.add_argument(name, required=True)
    parser.add_argument("--store", choices=("sqlite", "postgresql"), required=True)
    parser.add_argument("--pg-virtualenv")
    ARGS, rest = parser.parse_known_args()
    server_test.ARGS = ARGS
    if not server_test.in_a_cluster_where_asked(ARGS, "contest_test.py"):
        return 1
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    print(f"contest tests on {ARGS.store}: {time.monotonic() - started:.1f} s")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

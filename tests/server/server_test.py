#!/usr/bin/env python3
"""The server over real HTTP on 127.0.0.1, on the store that --store names: an SQLite file in a
temporary folder, or the PostgreSQL of the PG* variables (a throw-away cluster of pg_virtualenv).

  server_test.py --server BIN --skarmo BIN --tapes DIR --made DIR --store sqlite|postgresql
                 [--pg-virtualenv BIN]

With --pg-virtualenv it runs itself again inside a cluster of its own, in a temporary folder
(-t, as root too) on a port that was free, so that two runs at once do not meet.
"""
import argparse
import http.client
import json
import os
import pathlib
import re
import resource
import shutil
import socket
import secrets
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

ARGS = None
# Generous: a loaded machine may take seconds to start a program.
START_SECONDS = 60
# The connections the server holds at once.
BOUND = 2048
VERDICT = re.compile(r"^(defeat|victory) on level (\d+), score (\d+), (\d+) turns: as recorded$")


class Server:
    """A skarmo-server of its own, on a free port, stopped by its process id."""

    def __init__(self, *extra, database=None, site=None, env=None):
        self.folder = tempfile.mkdtemp(prefix="skarmo-server-test-")
        if database is None:
            database = (f"sqlite:{self.folder}/table.sqlite" if ARGS.store == "sqlite"
                        else "postgresql://")
        command = [ARGS.server, "--listen", "127.0.0.1:0", "--database", database, *extra]
        if site:
            command += ["--site", site]
        self.log = open(os.path.join(self.folder, "stderr"), "w+")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, text=True,
                                        env=env)
        line = [None]
        reader = threading.Thread(target=lambda: line.__setitem__(0, self.process.stdout.readline()))
        reader.start()
        reader.join(START_SECONDS)
        match = re.match(r"^skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n$", line[0] or "")
        if not match:
            self.stop()
            raise AssertionError(f"the server did not say where it serves: {line[0]!r}")
        self.port = int(match.group(1))

    def request(self, method, path, body=None, headers=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        connection.request(method, path, body=data, headers=headers or {})
        response = connection.getresponse()
        text = response.read().decode()
        connection.close()
        kind = response.getheader("Content-Type", "")
        return response.status, (json.loads(text) if kind.startswith("application/json") else text), response

    def submit(self, name, tape, token=None):
        body = {"name": name, "tape": tape}
        if token is not None:
            body["token"] = token
        status, answer, _ = self.request("POST", "/api/v1/games", body)
        return status, answer

    def stop(self):
        """Stops the server with SIGTERM; fails unless it ends with status 0, its log said."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.log.seek(0)
        said = self.log.read()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        if self.process.returncode != 0:
            raise AssertionError(f"the server ended with {self.process.returncode}:\n{said}")


def open_files(test, wanted):
    """Raises this process's limit of open files to its hard limit, and that to `wanted` where
    it is lower and may be raised (as root); else skips. Returns the limit."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    try:
        hard = max(hard, wanted)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    except (ValueError, OSError):
        test.skipTest(f"the limit of open files cannot be raised to the {wanted} this test needs")
    return hard


def verify(path):
    """What skarmo --verify says of one tape file, without its name."""
    done = subprocess.run([ARGS.skarmo, "--verify", str(path)], capture_output=True, text=True,
                          timeout=120)
    return done.stdout.strip().split(": ", 1)[1]


def tape(name):
    for folder in (ARGS.tapes, ARGS.made):
        path = pathlib.Path(folder) / name
        if path.exists():
            return path.read_text()
    raise FileNotFoundError(name)


def changed_command(text):
    """The tape with the first command of its third line of commands (turn 129) changed."""
    lines = text.splitlines()
    at = lines.index("commands") + 3
    lines[at] = ("2" if lines[at][0] == "t" else "t") + lines[at][1:]
    return "\n".join(lines) + "\n"


def with_field(text, field, value):
    return re.sub(rf"(?m)^{field} .*$", f"{field} {value}", text, count=1)


class Fresh(unittest.TestCase):
    """Each test on a store of its own (PostgreSQL: the tables emptied first)."""

    def setUp(self):
        if ARGS.store == "postgresql":
            subprocess.run(["psql", "-q", "-c", "DROP TABLE IF EXISTS contest_games, contests, "
                            "contest_secret, games, players, schema_migrations, score_counts; "
                            "DROP FUNCTION IF EXISTS "
                            "count_score()"], check=True, capture_output=True)
        self.server = Server("--rate", "0")

    def tearDown(self):
        self.server.stop()


class Submissions(Fresh):
    def test_every_regression_tape_ranks_as_verify_says(self):
        paths = sorted(pathlib.Path(ARGS.tapes).glob("*.tape"))
        expected = []
        for path in paths:
            said = VERDICT.match(verify(path))
            self.assertIsNotNone(said, path)
            result, level, score, turns = said.group(1), *map(int, said.groups()[1:])
            status, answer = self.server.submit("bot", path.read_text(), getattr(self, "token", None))
            self.assertEqual(status, 201, answer)
            self.token = answer.get("token", getattr(self, "token", None))
            self.assertEqual((answer["result"], answer["level"], answer["score"], answer["turns"]),
                             (result, level, score, turns), path)
            expected.append((score, answer["id"]))
        status, table, _ = self.server.request("GET", "/api/v1/tables/all?limit=100")
        self.assertEqual(status, 200)
        best = sorted(expected, key=lambda row: -row[0])
        self.assertEqual([(row["score"], row["id"]) for row in table["rows"]], best)
        self.assertEqual([row["rank"] for row in table["rows"]], list(range(1, len(best) + 1)))
        self.assertIsNone(table["next"])

    def test_a_changed_command_is_refused_with_the_verifiers_line(self):
        changed = changed_command(tape("past-level-20.tape"))
        path = pathlib.Path(self.server.folder) / "changed.tape"
        path.write_text(changed)
        status, answer = self.server.submit("bot", changed)
        print(f"422 over HTTP: {answer['error']}")
        self.assertEqual((status, answer), (422, {"error": verify(path)}))
        self.assertIn("the board differs in turns 101 to 200", answer["error"])

    def test_a_claimed_higher_score_is_refused_and_never_stored(self):
        text = tape("teleports.tape")
        claimed = with_field(text, "score", "999999")
        status, answer = self.server.submit("bot", claimed)
        print(f"422 over HTTP: {answer['error']}")
        self.assertEqual(status, 422)
        self.assertIn("score 999999", answer["error"])
        self.assertIn("(the replay: defeat on level 13, score 229, 523 turns)", answer["error"])
        _, table, _ = self.server.request("GET", "/api/v1/tables/all")
        self.assertEqual(table["rows"], [])

    def test_the_same_tape_twice_is_409_under_any_name(self):
        text = tape("teleports.tape")
        status, first = self.server.submit("first", text)
        self.assertEqual(status, 201)
        for name, token in (("first", first["token"]), ("second", None)):
            status, answer = self.server.submit(name, text.replace("\n", "\r\n"), token)
            print(f"409 over HTTP: {answer['error']}")
            self.assertEqual(status, 409)
        # The refused first game of a new name took no name.
        status, answer = self.server.submit("second", tape("longest.tape"))
        self.assertEqual(status, 201)
        self.assertIn("token", answer)

    def test_refusals_of_the_tape_and_the_table(self):
        cases = [
            ("not a tape", "hello\n", 400, "not a tape"),
            ("cut short", "\n".join(tape("teleports.tape").splitlines()[:9]), 400, None),
            ("over 64 KiB", tape("teleports.tape") + "x" * 65536, 413, "the tape is over 64 KiB"),
            ("draws over the bound", with_field(tape("teleports.tape"), "draws", "10000001"), 413,
             "the tape's draws are over 10000000"),
            ("daily with another seed", with_field(tape("teleports.tape"), "source", "daily"), 422,
             "a daily tape whose seed is not that of its date or the day before"),
            ("given up", tape("given-up.tape"), 422, "a game given up enters no table"),
            ("no score", tape("no-score.tape"), 422, "a game that scored nothing enters no table"),
        ]
        for what, text, expected, line in cases:
            with self.subTest(what):
                status, answer = self.server.submit("bot", text)
                print(f"{status} over HTTP ({what}): {answer['error']}")
                self.assertEqual(status, expected, answer)
                if line:
                    self.assertEqual(answer["error"], line)
        _, table, _ = self.server.request("GET", "/api/v1/tables/all")
        self.assertEqual(table["rows"], [])

    def test_daily_tapes_of_their_date_or_the_day_before_enter_that_days_table(self):
        for name, day in (("daily-of-its-date.tape", "2026-12-21"),
                          ("daily-of-the-day-before.tape", "2026-12-20")):
            status, answer = self.server.submit(name[:20], tape(name))
            self.assertEqual(status, 201, answer)
            _, table, _ = self.server.request("GET", f"/api/v1/tables/daily/{day}")
            self.assertEqual([row["id"] for row in table["rows"]], [answer["id"]], day)

    def test_bad_bodies_are_400(self):
        for raw in (b"", b"{", b"[]", b'{"name": "bob"}', b'{"name": 1, "tape": "x"}',
                    b'{"name": "bob", "tape": "x", "token": 5}', b"\xff\xfe"):
            with self.subTest(raw):
                status, answer, _ = self.server.request("POST", "/api/v1/games", raw=raw,
                                                        headers={"Content-Type": "application/json"})
                self.assertEqual(status, 400, answer)
                self.assertEqual(list(answer), ["error"])


class Names(Fresh):
    def test_names_outside_the_set_are_refused(self):
        text = tape("teleports.tape")
        for name in ("<script>alert(1)</script>", "<b>", 'a"b', "a'b", "a`b", "tab\there",
                     "new\nline", "nul\x00", "bell\x07", "del\x7f", "\u202eevil", "a\u200bb",
                     "\u2066x", "\ufeffbom", "", "x" * 21, "caf\u00e9"):
            with self.subTest(name=name):
                status, answer = self.server.submit(name, text)
                self.assertEqual(status, 400, answer)
                self.assertTrue(answer["error"].startswith("a name is 1 to 20 letters"))
        status, answer = self.server.submit("Ann-Marie_2.0 x" + "y" * 5, text)
        self.assertEqual(status, 201, answer)

    def test_a_taken_name_needs_its_token(self):
        status, first = self.server.submit("ann", tape("teleports.tape"))
        self.assertEqual(status, 201)
        token = first["token"]
        self.assertRegex(token, r"^[0-9a-f]{64}$")
        for given, line in ((None, "the name is taken: its token is needed"),
                            ("0" * 64, "the token is not that of the name")):
            status, answer = self.server.submit("ann", tape("longest.tape"), given)
            print(f"401 over HTTP: {answer['error']}")
            self.assertEqual((status, answer["error"]), (401, line))
        status, second = self.server.submit("ann", tape("longest.tape"), token)
        self.assertEqual(status, 201, second)
        self.assertNotIn("token", second)
        _, rows, _ = self.server.request("GET", "/api/v1/players/ann")
        self.assertEqual([row["id"] for row in rows["rows"]], [second["id"], first["id"]])
        # Withdrawn only with the name's token.
        status, answer, _ = self.server.request("DELETE", f"/api/v1/games/{first['id']}",
                                                {"token": "1" * 64})
        self.assertEqual(status, 401, answer)
        status, answer, _ = self.server.request("DELETE", f"/api/v1/games/{first['id']}",
                                                {"token": token})
        self.assertEqual(status, 200, answer)
        self.assertEqual(self.server.request("GET", f"/api/v1/games/{first['id']}")[0], 404)
        self.assertEqual(self.server.request("DELETE", f"/api/v1/games/{first['id']}",
                                             {"token": token})[0], 404)

    def test_a_token_proposed_before_the_first_game_keeps_the_name_when_its_answer_is_lost(self):
        proposed = secrets.token_hex(32)
        status, first = self.server.submit("keeper", tape("teleports.tape"), proposed)
        self.assertEqual((status, first.get("token")), (201, proposed), first)
        # The same game again, as a client does that never saw the answer: the name is its own.
        status, again = self.server.submit("keeper", tape("teleports.tape"), proposed)
        self.assertEqual((status, again), (409, {"error": "the same seed, draws and commands are "
                                                          "stored already"}))
        status, later = self.server.submit("keeper", tape("longest.tape"), proposed)
        self.assertEqual(status, 201, later)
        self.assertNotIn("token", later)
        # A proposed token never takes a name taken already.
        status, answer = self.server.submit("keeper", tape("bot-1.tape"), secrets.token_hex(32))
        self.assertEqual((status, answer["error"]), (401, "the token is not that of the name"))

    def test_the_forms_of_a_proposed_token(self):
        accepted = [("32 hex digits", secrets.token_hex(16)), ("43 of base64url", secrets.token_urlsafe(32)),
                    ("128 characters", "A-_z" * 32)]
        refused = [("31 characters", "a" * 31), ("129 characters", "a" * 129), ("empty", ""),
                   ("base64's padding", secrets.token_urlsafe(32) + "="),
                   ("base64's plus and slash", "+/" * 20), ("a space", "a" * 20 + " " + "b" * 20),
                   ("a byte over 127", "\u00e9" * 40), ("a control", "a" * 40 + "\n")]
        for n, (what, token) in enumerate(refused):
            with self.subTest(what):
                status, answer = self.server.submit(f"form {n}", tape(f"bot-{n + 1}.tape"), token)
                self.assertEqual(status, 400, answer)
                self.assertTrue(answer["error"].startswith("a token sent with a free name is 32 to 128"))
        print(f"400 over HTTP: {answer['error']}")
        # Nothing taken by a refused token: each name's next game takes it.
        for n, (what, token) in enumerate(accepted):
            with self.subTest(what):
                status, answer = self.server.submit(f"form {n}", tape(f"bot-{n + 1}.tape"), token)
                self.assertEqual((status, answer.get("token")), (201, token), answer)

    def test_sql_in_every_field_is_only_text(self):
        sql = "'; DROP TABLE games; --"
        # The game's version is kept as the tape says it.
        text = tape("teleports.tape").replace("game 0.1.3", f"game {sql}")
        status, stored = self.server.submit("sql", text)
        self.assertEqual(status, 201, stored)
        self.assertEqual(self.server.request("GET", f"/api/v1/games/{stored['id']}")[1]["game"], sql)
        attempts = [
            ("POST", "/api/v1/games", {"name": sql, "tape": text}, 400),
            ("POST", "/api/v1/games", {"name": "sql", "tape": text, "token": sql}, 401),
            ("POST", "/api/v1/games", {"name": "x", "tape": sql}, 400),
            ("POST", "/api/v1/games", {"name": "x", "tape": text}, 409),
            ("GET", "/api/v1/games/" + urllib.parse.quote(f"1{sql}"), None, 404),
            ("GET", "/api/v1/players/" + urllib.parse.quote(sql), None, 404),
            ("GET", "/api/v1/players/" + urllib.parse.quote("sql' OR '1'='1"), None, 404),
            ("GET", "/api/v1/tables/seed/" + urllib.parse.quote(f"1 OR 1=1"), None, 404),
            ("GET", "/api/v1/tables/daily/" + urllib.parse.quote(sql), None, 404),
            ("GET", "/api/v1/tables/all?limit=" + urllib.parse.quote(f"1{sql}"), None, 400),
            ("GET", "/api/v1/tables/all?after=" + urllib.parse.quote(f"1.1{sql}"), None, 400),
            ("DELETE", f"/api/v1/games/{stored['id']}", {"token": f"x' OR '1'='1"}, 401),
        ]
        for method, path, body, expected in attempts:
            with self.subTest(path=path, body=body):
                self.assertEqual(self.server.request(method, path, body)[0], expected)
        status, table, _ = self.server.request("GET", "/api/v1/tables/all")
        self.assertEqual([row["id"] for row in table["rows"]], [stored["id"]])


class Tables(Fresh):
    def test_pages_ranks_and_tapes_that_verify_to_every_listed_figure(self):
        token = None
        names = sorted(p.name for p in pathlib.Path(ARGS.tapes).glob("*.tape"))
        for name in names:
            status, answer = self.server.submit("pages", tape(name), token)
            self.assertEqual(status, 201, answer)
            token = answer.get("token", token)
        rows, path = [], "/api/v1/tables/all?limit=1"
        while path:
            status, page, _ = self.server.request("GET", path)
            self.assertEqual(status, 200)
            self.assertEqual(len(page["rows"]), 1)
            _, tapes, _ = self.server.request("GET", path.replace("?", "/tapes?"))
            self.assertEqual([t["id"] for t in tapes["tapes"]], [r["id"] for r in page["rows"]])
            for row, entry in zip(page["rows"], tapes["tapes"]):
                file = pathlib.Path(self.server.folder) / f"{entry['id']}.tape"
                file.write_text(entry["tape"])
                self.assertEqual(verify(file), f"{row['result']} on level {row['level']}, score "
                                 f"{row['score']}, {row['turns']} turns: as recorded")
            rows += page["rows"]
            path = page["next"]
        self.assertEqual([r["rank"] for r in rows], list(range(1, len(names) + 1)))
        scores = [r["score"] for r in rows]
        self.assertEqual(scores, sorted(scores, reverse=True))
        self.assertEqual(set(rows[0]), {"rank", "name", "score", "level", "turns", "result",
                                        "date", "game", "id"})
        status, game, _ = self.server.request("GET", f"/api/v1/games/{rows[0]['id']}")
        self.assertEqual(status, 200)
        self.assertEqual({k: game[k] for k in ("id", "name", "score", "level", "turns", "result",
                                                "date")},
                         {k: rows[0][k] for k in ("id", "name", "score", "level", "turns",
                                                  "result", "date")})
        # The seed table holds the games of one seed; ranks count within it.
        _, seeded, _ = self.server.request("GET", "/api/v1/tables/seed/1")
        self.assertEqual([r["rank"] for r in seeded["rows"]], [1])
        self.assertEqual(seeded["rows"][0]["score"], 2)
        _, empty, _ = self.server.request("GET", "/api/v1/tables/daily/2026-12-21")
        self.assertEqual(empty, {"rows": [], "next": None})

    def test_each_rank_counts_the_better_games_stored_and_not_those_withdrawn(self):
        names = sorted(p.name for p in pathlib.Path(ARGS.tapes).glob("*.tape"))
        names += [f"bot-{n}.tape" for n in range(1, 17)]
        stored, token = [], None
        for name in names:
            status, answer = self.server.submit("ranks", tape(name), token)
            self.assertEqual(status, 201, answer)
            token = answer.get("token", token)
            score, number = answer["score"], int(answer["id"])
            better = sum(1 for s, n in stored if s > score or (s == score and n < number))
            self.assertEqual(answer["rank"], better + 1, name)
            stored.append((score, number))
        # Equal scores rank by the earlier game, and a game withdrawn no longer counts.
        self.assertLess(len({s for s, _ in stored}), len(stored))
        best = max(stored, key=lambda game: (game[0], -game[1]))
        status, _, _ = self.server.request("DELETE", f"/api/v1/games/{best[1]}", {"token": token})
        self.assertEqual(status, 200)
        stored.remove(best)
        expected = sorted(stored, key=lambda game: (-game[0], game[1]))
        _, rows, _ = self.server.request("GET", "/api/v1/players/ranks")
        ranked = {int(row["id"]): row["rank"] for row in rows["rows"]}
        for rank, (_, number) in enumerate(expected, 1):
            if number in ranked:
                self.assertEqual(ranked[number], rank)
        _, page, _ = self.server.request("GET", f"/api/v1/tables/all?limit=3&after="
                                                f"{expected[2][0]}.{expected[2][1]}")
        self.assertEqual([(int(r["id"]), r["rank"]) for r in page["rows"]],
                         [(n, rank) for rank, (_, n) in enumerate(expected[3:6], 4)])

    def test_health_metrics_and_unknown_paths(self):
        self.assertEqual(self.server.request("GET", "/healthz")[:2], (200, "ok\n"))
        self.server.submit("m", "no tape")
        status, text, response = self.server.request("GET", "/metrics")
        self.assertEqual(status, 200)
        self.assertTrue(response.getheader("Content-Type").startswith("text/plain; version=0.0.4"))
        self.assertIn('skarmo_refusals_total{kind="not a tape"} 1', text)
        self.assertIn('skarmo_requests_total{route="submit",status="400"} 1', text)
        self.assertIn("skarmo_verification_seconds_count 1", text)
        for path, status in (("/api/v1/nothing", 404), ("/api/v1/tables/week", 404),
                             ("/api/v1/tables/all?limit=0", 400),
                             ("/api/v1/tables/all?limit=101", 400), ("/", 404)):
            with self.subTest(path):
                self.assertEqual(self.server.request("GET", path)[0], status)
        self.assertEqual(self.server.request("GET", "/api/v1/games")[0], 405)


class Bounds(Fresh):
    def test_bodies_and_headers_over_their_bounds(self):
        status, answer, _ = self.server.request("POST", "/api/v1/games",
                                                raw=b"{" + b" " * (256 * 1024) + b"}")
        print(f"413 over HTTP: {answer['error']}")
        self.assertEqual((status, answer), (413, {"error": "the body is over 256 KiB"}))
        status, answer, _ = self.server.request("GET", "/healthz", headers={"X-Big": "x" * 9000})
        print(f"431 over HTTP: {answer['error']}")
        self.assertEqual((status, answer), (431, {"error": "the header is over 8 KiB"}))
        status, answer, _ = self.server.request("POST", "/api/v1/games",
                                                raw=json.dumps({"name": "b", "tape": "x" * 70000}).encode())
        self.assertEqual((status, answer), (413, {"error": "the tape is over 64 KiB"}))
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)

    def test_a_client_sending_a_byte_a_second_is_closed_while_others_are_served(self):
        slow = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
        request = b"POST /api/v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n" + b"{" * 100
        started = time.monotonic()
        closed_after = None
        served = []
        for byte in request:
            try:
                slow.sendall(bytes([byte]))
            except OSError:
                closed_after = time.monotonic() - started
                break
            before = time.monotonic()
            self.assertEqual(self.server.request("GET", "/healthz")[0], 200)
            served.append(time.monotonic() - before)
            slow.settimeout(1.0)
            try:
                if slow.recv(1) == b"":
                    closed_after = time.monotonic() - started
                    break
            except socket.timeout:
                pass
            if time.monotonic() - started > 30:
                break
        slow.close()
        print(f"slow client closed after {closed_after:.1f} s; the others served in at most "
              f"{max(served) * 1000:.0f} ms")
        self.assertIsNotNone(closed_after, "the slow client was never closed")
        self.assertLess(closed_after, 10)
        self.assertGreater(closed_after, 4)
        self.assertLess(max(served), 2)

    def test_connections_past_the_bound_are_closed_and_the_idle_ones_time_out(self):
        open_files(self, BOUND + 100)
        idle = [socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
                for _ in range(BOUND)]
        try:
            # Each idle one is a session once the server has accepted it: wait until all are.
            deadline = time.monotonic() + 30
            while True:
                extra = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
                extra.settimeout(0.5)
                try:
                    closed = extra.recv(1) == b""
                except socket.timeout:
                    closed = False
                extra.close()
                if closed or time.monotonic() > deadline:
                    break
            self.assertTrue(closed, f"a connection past {BOUND} was kept open")
            started = time.monotonic()
            for connection in idle:
                connection.settimeout(30)
                self.assertEqual(connection.recv(1), b"")
            waited = time.monotonic() - started
            print(f"{BOUND} idle connections closed by the server within {waited:.1f} s")
            self.assertEqual(self.server.request("GET", "/healthz")[0], 200)
        finally:
            for connection in idle:
                connection.close()

    def test_too_many_from_one_client_is_429_with_retry_after(self):
        limited = Server("--rate", "2")
        try:
            statuses = [limited.request("POST", "/api/v1/games", {"name": "r", "tape": "x"})
                        for _ in range(3)]
            self.assertEqual([s[0] for s in statuses], [400, 400, 429])
            status, answer, response = statuses[2]
            print(f"429 over HTTP: {answer['error']}")
            self.assertTrue(1 <= int(response.getheader("Retry-After")) <= 60)
        finally:
            limited.stop()


class AtOnce(Fresh):
    def test_each_tape_sent_four_times_at_once_is_stored_once(self):
        texts = [tape(f"bot-{n}.tape") for n in range(1, 17)]
        answers = []
        lock = threading.Lock()

        # Four senders, two in each order, each game under a name of its own, so that only the
        # tapes race.
        def send(sender):
            order = texts if sender % 2 else texts[::-1]
            for i, text in enumerate(order):
                status, answer = self.server.submit(f"p{sender}-{i}", text)
                with lock:
                    answers.append((text, status, answer))

        threads = [threading.Thread(target=send, args=(n,)) for n in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(len(answers), 64)
        for text in texts:
            statuses = sorted(status for each, status, _ in answers if each == text)
            self.assertEqual(statuses, [201, 409, 409, 409])
        stored = {answer["id"] for _, status, answer in answers if status == 201}
        _, table, _ = self.server.request("GET", "/api/v1/tables/all?limit=100")
        self.assertEqual({row["id"] for row in table["rows"]}, stored)
        self.assertEqual(len(table["rows"]), 16)

    def at_once(self, sends):
        """Runs each send (a function of no arguments) on a thread of its own, all together."""
        answers = [None] * len(sends)
        start = threading.Barrier(len(sends))

        def run(i):
            start.wait(30)
            answers[i] = sends[i]()

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(sends))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        return answers

    def test_a_free_name_sent_by_many_at_once_gives_one_token(self):
        texts = [tape(f"bot-{n}.tape") for n in range(1, 17)]
        answers = self.at_once([lambda text=text: self.server.submit("shared", text)
                                for text in texts])
        statuses = sorted(status for status, _ in answers)
        self.assertEqual(statuses, [201] + [401] * 15, answers)
        token = next(answer["token"] for status, answer in answers if status == 201)
        later = [text for (status, _), text in zip(answers, texts) if status == 401]
        self.assertEqual(self.server.submit("shared", later[0], token)[0], 201)

    def test_a_free_name_proposed_with_many_tokens_at_once_goes_to_one_of_them(self):
        texts = [tape(f"bot-{n}.tape") for n in range(1, 17)]
        tokens = [secrets.token_hex(32) for _ in texts]
        answers = self.at_once([lambda text=text, token=token: self.server.submit("raced", text, token)
                                for text, token in zip(texts, tokens)])
        self.assertEqual(sorted(status for status, _ in answers), [201] + [401] * 15, answers)
        winner = next(n for n, (status, _) in enumerate(answers) if status == 201)
        self.assertEqual(answers[winner][1]["token"], tokens[winner])
        loser = (winner + 1) % len(texts)
        self.assertEqual(self.server.submit("raced", texts[loser], tokens[loser])[0], 401)
        self.assertEqual(self.server.submit("raced", texts[loser], tokens[winner])[0], 201)

    def test_a_first_game_sent_many_times_at_once_with_its_proposed_token_is_stored_once(self):
        # A client that sent again before the first answer came: one 201, the rest 409, none 401.
        proposed = secrets.token_hex(32)
        answers = self.at_once([lambda: self.server.submit("eager", tape("bot-3.tape"), proposed)
                                for _ in range(8)])
        self.assertEqual(sorted(status for status, _ in answers), [201] + [409] * 7, answers)
        _, rows, _ = self.server.request("GET", "/api/v1/players/eager")
        self.assertEqual(len(rows["rows"]), 1)

    def test_a_free_names_first_game_stored_already_leaves_the_name_free(self):
        stored = tape("bot-16.tape")
        self.assertEqual(self.server.submit("owner", stored)[0], 201)
        names = [f"late-{n}" for n in range(1, 16)]
        answers = self.at_once([lambda name=name: self.server.submit(name, stored)
                                for name in names])
        self.assertEqual([status for status, _ in answers], [409] * 15, answers)
        # Each name is still free: its next first game takes it, with a token.
        for name, n in zip(names, range(1, 16)):
            status, answer = self.server.submit(name, tape(f"bot-{n}.tape"))
            self.assertEqual(status, 201, answer)
            self.assertIn("token", answer)


class Send(Fresh):
    """skarmo --send over real HTTP, with a home of its own for the name's token and the tapes."""

    RANKED = re.compile(r"^(.+): rank (\d+) on (http://127\.0\.0\.1:\d+), game (\S+)\n$")

    def setUp(self):
        super().setUp()
        self.home = pathlib.Path(self.server.folder) / "home"
        self.config = self.home / "config" / "skarmo"
        games = self.home / "state" / "skarmo" / "games"
        games.mkdir(parents=True)
        # The newest kept tape is the one sent when none is named.
        for name, source in (("2027-01-01T10-00-00.000Z-1.tape", "teleports.tape"),
                             ("2027-01-02T10-00-00.000Z-1.tape", "longest.tape")):
            (games / name).write_text(tape(source))
        self.newest = games / "2027-01-02T10-00-00.000Z-1.tape"

    def send(self, *arguments, url=None):
        environment = {"PATH": os.environ["PATH"], "HOME": str(self.home),
                       "XDG_CONFIG_HOME": str(self.home / "config"),
                       "XDG_STATE_HOME": str(self.home / "state")}
        started = time.monotonic()
        done = subprocess.run([ARGS.skarmo, "--send", url or f"http://127.0.0.1:{self.server.port}",
                               *arguments], capture_output=True, text=True, env=environment,
                              timeout=120)
        return done.returncode, done.stdout, done.stderr, time.monotonic() - started

    def test_a_rank_printed_and_the_token_kept_for_the_names_next_game(self):
        path = self.server.folder + "/teleports.tape"
        pathlib.Path(path).write_text(tape("teleports.tape"))
        code, out, err, _ = self.send("--name", "Ann Lee", path)
        print(f"--send printed: {out.strip()}")
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, self.RANKED)
        self.assertEqual(self.RANKED.match(out).group(1, 2), (path, "1"))
        kept = self.config / "table-names"
        self.assertEqual(kept.stat().st_mode & 0o7777, 0o600)
        self.assertEqual(self.config.stat().st_mode & 0o777, 0o700)
        server, token, name = kept.read_text().rstrip("\r\n").split(" ", 2)
        self.assertEqual((server, name), (f"http://127.0.0.1:{self.server.port}", "Ann Lee"))
        self.assertRegex(token, r"^[0-9a-f]{64}$")
        # The name kept, its token sent with the newest kept tape: the name is taken, so the game
        # is stored only with it.
        code, out, err, _ = self.send()
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(self.RANKED.match(out).group(1), str(self.newest))
        _, rows, _ = self.server.request("GET", "/api/v1/players/Ann%20Lee")
        self.assertEqual(len(rows["rows"]), 2)
        # A token goes to the server that gave it alone: another asks for the name again and
        # gives a token of its own, kept beside the first.
        other = Server("--rate", "0", database=f"sqlite:{self.server.folder}/other.sqlite")
        try:
            url = f"http://127.0.0.1:{other.port}"
            code, out, err, _ = self.send(url=url)
            self.assertEqual((code, err), (2, f"skarmo: --name NAME is needed for the first game "
                                              f"sent to {url}\n"))
            code, out, err, _ = self.send("--name", "Ann Lee", path, url=url)
            self.assertEqual((code, err), (0, ""), out)
            lines = kept.read_text().splitlines()
            self.assertEqual(lines[0], f"http://127.0.0.1:{self.server.port} {token} Ann Lee")
            self.assertRegex(lines[1], rf"^{url} [0-9a-f]{{64}} Ann Lee$")
            self.assertNotIn(token, lines[1])
        finally:
            other.stop()

    def test_the_token_is_kept_before_the_first_game_so_a_lost_answer_loses_no_name(self):
        url = f"http://127.0.0.1:{self.server.port}"
        kept = self.config / "table-names"
        # No server answers: the token made for the name is kept all the same.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            free = f"http://127.0.0.1:{probe.getsockname()[1]}"
        code, _, _, _ = self.send("--name", "Cam", url=free)
        self.assertEqual(code, 1)
        self.assertEqual(kept.stat().st_mode & 0o7777, 0o600)
        self.assertRegex(kept.read_text(), rf"^{free} [0-9a-f]{{64}} Cam\n$")
        # The first game's answer lost: stored under the kept token, which the player never saw
        # come back. The same game again is 409, and the name his.
        proposed = secrets.token_hex(32)
        kept.write_text(f"{url} {proposed} Dan\n")
        self.assertEqual(self.server.submit("Dan", tape("longest.tape"), proposed)[0], 201)
        code, out, err, _ = self.send("--name", "Dan", str(self.newest))
        self.assertEqual((code, out, err), (1, f"{self.newest}: refused (409): the same seed, draws "
                                               "and commands are stored already\n", ""))
        path = self.server.folder + "/teleports.tape"
        pathlib.Path(path).write_text(tape("teleports.tape"))
        code, out, err, _ = self.send(path)
        self.assertEqual((code, err), (0, ""), out)
        self.assertRegex(out, self.RANKED)
        self.assertEqual(kept.read_text(), f"{url} {proposed} Dan\n")
        # A name that is another's: refused, and the token made for it forgotten, so that the
        # next send without a name is Dan's again.
        status, _ = self.server.submit("Eve", tape("bot-1.tape"))
        self.assertEqual(status, 201)
        code, out, err, _ = self.send("--name", "Eve", path)
        self.assertEqual((code, out), (1, f"{path}: refused (401): the token is not that of the "
                                          "name\n"), err)
        self.assertNotIn(" Eve", kept.read_text())
        code, out, _, _ = self.send("--name", "<b>", path)
        self.assertRegex(out, r"^.+: refused \(400\): a name is 1 to 20 letters")
        self.assertEqual(kept.read_text(), f"{url} {proposed} Dan\n")
        code, out, err, _ = self.send(path)
        self.assertEqual((code, out), (1, f"{path}: refused (409): the same seed, draws and "
                                          "commands are stored already\n"), err)

    def test_refusals_are_one_line_each_escaped(self):
        code, out, err, _ = self.send("--name", "ann", str(self.newest), str(self.newest))
        lines = out.splitlines()
        print(f"--send printed: {lines[-1]}")
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 2, out)
        self.assertRegex(lines[0] + "\n", self.RANKED)
        self.assertEqual(lines[1], f"{self.newest}: refused (409): the same seed, draws and "
                                   "commands are stored already")
        code, out, err, _ = self.send("--name", "bell\x07", str(self.newest))
        self.assertEqual(code, 1)
        self.assertRegex(out, r"^.+: refused \(400\): a name is 1 to 20 letters[^\x00-\x1f]*\n$")
        # The name of a file that is no tape is said with its control characters escaped.
        odd = pathlib.Path(self.server.folder) / "odd\x1b[2Jname.tape"
        odd.write_text("hello\n")
        code, out, err, _ = self.send("--name", "ann", str(odd))
        self.assertEqual((code, out), (1, f"{self.server.folder}/odd\\x1b[2Jname.tape: not a tape\n"))

    def test_the_token_is_never_read_from_a_file_or_folder_others_may_reach(self):
        self.config.mkdir(parents=True)
        kept = self.config / "table-names"
        kept.write_text(f"http://127.0.0.1:{self.server.port} {'0' * 64} ann\n")
        for what, file_mode, folder_mode, line in (
                ("a file others may read", 0o644, 0o700, "not a file that only its owner may read"),
                ("a folder others may write", 0o600, 0o777, "not the player's own folder")):
            with self.subTest(what):
                kept.chmod(file_mode)
                self.config.chmod(folder_mode)
                code, out, err, _ = self.send()
                self.assertEqual((code, out), (1, ""))
                self.assertIn(line, err)
                self.assertEqual(len(err.splitlines()), 1, err)
        self.config.chmod(0o700)
        _, table, _ = self.server.request("GET", "/api/v1/tables/all")
        self.assertEqual(table["rows"], [])

    def test_no_name_yet_and_no_server_are_one_line(self):
        code, out, err, _ = self.send()
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, f"skarmo: --name NAME is needed for the first game sent to "
                              f"http://127.0.0.1:{self.server.port}\n")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            free = probe.getsockname()[1]
        code, out, err, seconds = self.send("--name", "ann", url=f"http://127.0.0.1:{free}")
        print(f"--send said, with no server: {err.strip()}")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, f"skarmo: http://127.0.0.1:{free}: no answer: Couldn't connect to "
                              "server\n")
        self.assertLess(seconds, 60)
        # A server that takes the connection and never answers: the total time-out ends it.
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(4)
            port = silent.getsockname()[1]
            code, out, err, seconds = self.send("--name", "ann", url=f"http://127.0.0.1:{port}")
        print(f"--send said, with a silent server, after {seconds:.1f} s: {err.strip()}")
        self.assertEqual((code, out), (1, ""))
        self.assertRegex(err, rf"^skarmo: http://127\.0\.0\.1:{port}: no answer: Timeout was "
                              r"reached\n$")
        self.assertLess(seconds, 60)

    def test_a_certificate_nobody_vouches_for_is_refused(self):
        folder = pathlib.Path(self.server.folder)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", str(folder / "key.pem"), "-out", str(folder / "cert.pem")],
                       check=True, capture_output=True, timeout=60)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(folder / "cert.pem", folder / "key.pem")
        with socket.socket() as plain:
            plain.bind(("127.0.0.1", 0))
            plain.listen(4)
            port = plain.getsockname()[1]

            def handshake():
                connection, _ = plain.accept()
                try:
                    context.wrap_socket(connection, server_side=True).close()
                except (ssl.SSLError, OSError):
                    connection.close()

            thread = threading.Thread(target=handshake)
            thread.start()
            code, out, err, _ = self.send("--name", "ann", url=f"https://127.0.0.1:{port}")
            thread.join(60)
        print(f"--send said, to a self-signed server: {err.strip()}")
        self.assertEqual((code, out), (1, ""))
        self.assertRegex(err, r"^skarmo: https://127\.0\.0\.1:\d+: no answer: .*[Cc]ertificate")


class LostStore(Fresh):
    def test_a_store_that_went_away_is_503_and_nothing_stored_then_opened_again(self):
        if ARGS.store != "postgresql":
            self.skipTest("a connection to end is PostgreSQL's")

        def psql(database, sql):
            where = ["-d", database] if database else []
            return subprocess.run(["psql", "-qAt", *where, "-c", sql], check=True,
                                  capture_output=True, text=True).stdout.strip()

        # The server's database, as the same PG* variables name it.
        database = psql(None, "SELECT current_database()")
        # Every connection ended and no new one let in: each of the server's connections finds
        # its loss and fails to open another.
        psql("template1", f'ALTER DATABASE "{database}" ALLOW_CONNECTIONS false')
        try:
            psql("template1", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                 f"datname = '{database}'")
            status, answer = self.server.submit("lost", tape("teleports.tape"))
            print(f"503 over HTTP: {answer['error']}")
            self.assertEqual((status, answer), (503, {"error": "the store is unavailable"}))
        finally:
            psql("template1", f'ALTER DATABASE "{database}" ALLOW_CONNECTIONS true')
        status, answer = self.server.submit("lost", tape("teleports.tape"))
        self.assertEqual(status, 201, answer)
        self.assertIn("token", answer)
        _, table, _ = self.server.request("GET", "/api/v1/tables/all")
        self.assertEqual([row["id"] for row in table["rows"]], [answer["id"]])


class Site(unittest.TestCase):
    def test_the_site_is_served_from_its_folder_alone(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="skarmo-site-"))
        try:
            (folder / "site").mkdir()
            (folder / "site" / "index.html").write_text("<p>page</p>")
            (folder / "site" / "app.js").write_text("1;")
            (folder / "secret.html").write_text("secret")
            (folder / "site" / "out.html").symlink_to(folder / "secret.html")
            (folder / "site" / "link").symlink_to(folder)
            server = Server(database=f"sqlite:{folder}/t.sqlite", site=str(folder / "site"))
            try:
                self.assertEqual(server.request("GET", "/")[:2], (200, "<p>page</p>"))
                status, _, response = server.request("GET", "/app.js")
                self.assertEqual((status, response.getheader("Content-Type")),
                                 (200, "text/javascript; charset=utf-8"))
                for path in ("/out.html", "/link/secret.html", "/../secret.html",
                             "/%2e%2e/secret.html", "/site/../secret.html", "//etc/passwd",
                             "/index.html%00", "/nothing.html"):
                    with self.subTest(path):
                        self.assertEqual(server.request("GET", path)[0], 404)
            finally:
                server.stop()
        finally:
            shutil.rmtree(folder)



def in_a_cluster_where_asked(args, tool):
    """For --store postgresql: runs this script again inside a throw-away cluster of
    pg_virtualenv on a free port, where none is set up yet; False, said in a line, where there
    is no cluster and no pg_virtualenv to make one."""
    if args.store != "postgresql" or os.environ.get("PGHOST"):
        return True
    if args.pg_virtualenv:
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        os.execv(args.pg_virtualenv, [args.pg_virtualenv, "-t", "-c", f"-p {port}",
                                      sys.executable, *sys.argv])
    print(f"{tool}: --store postgresql runs inside pg_virtualenv", file=sys.stderr)
    return False

def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--skarmo", "--tapes", "--made"):
        parser.add_argument(name, required=True)
    parser.add_argument("--store", choices=("sqlite", "postgresql"), required=True)
    parser.add_argument("--pg-virtualenv")
    ARGS, rest = parser.parse_known_args()
    if not in_a_cluster_where_asked(ARGS, "server_test.py"):
        return 1
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    print(f"server tests on {ARGS.store}: {time.monotonic() - started:.1f} s")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

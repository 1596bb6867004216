#!/usr/bin/env python3
"""A contest turn beside a static file of the same size, from one skarmo-server in the same run,
with 1,000 contest games under way: each request timed alone on a kept-alive connection to
127.0.0.1, the two interleaved, while other connections play turns of the other games.

  contest_latency.py --server BIN [--database sqlite:PATH|postgresql://...] [--games N]
                     [--requests N] [--load-rate TURNS_A_SECOND] [--seconds S]

Prints the p50 and p99 of each, and the turn's p99 over the file's (target: at most 3). Bounded:
N timed requests of each (2,000 by default), the other games' turns at a fixed rate (1,000 a
second in all by default), S seconds in all (300), every request to 127.0.0.1.
"""
import argparse
import http.client
import json
import multiprocessing
import pathlib
import sys
import tempfile
import time

from serving import server_command, start_server

TARGET = 3.0
# The steps' letters, clockwise from up, and where each leads.
STEPS = "89632147"
STEP_OFFSETS = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]
LOADERS = 4



def next_command(state):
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


def call(connection, method, path, body=None):
    started = time.perf_counter_ns()
    connection.request(method, path, body=None if body is None else json.dumps(body),
                       headers={"Content-Type": "application/json"} if body is not None else {})
    response = connection.getresponse()
    data = response.read()
    return time.perf_counter_ns() - started, response.status, data


class Games:
    """Games of the contest under way, each with its next turn; a game that ends is replaced by
    a new one under a new name, so that as many stay under way."""

    def __init__(self, port, contest, prefix):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        self.contest = contest
        self.prefix = prefix
        self.begun = 0
        self.games = []

    def begin(self):
        self.begun += 1
        _, status, data = call(self.connection, "POST", f"/api/v1/contests/{self.contest}/games",
                               {"name": f"{self.prefix}{self.begun}"})
        if status != 201:
            sys.exit(f"contest_latency.py: a game not begun: {status} {data[:200]!r}")
        answer = json.loads(data)
        self.games.append([answer["game"], 1, answer["state"]])

    def turn(self, index):
        """Plays the next turn of game `index`: its time and answer, the game replaced when it
        has ended."""
        game = self.games[index]
        elapsed, status, data = call(self.connection, "POST",
                                     f"/api/v1/contest-games/{game[0]}/turns",
                                     {"turn": game[1], "command": next_command(game[2])})
        if status != 200:
            sys.exit(f"contest_latency.py: a turn refused: {status} {data[:200]!r}")
        game[1] += 1
        game[2] = json.loads(data)["state"]
        if game[2]["outcome"] != "playing":
            self.games.pop(index)
            self.begin()
        return elapsed, data


def load(port, contest, prefix, count, rate, ready, stop, turns, which, seconds):
    """Begins `count` games, then plays their turns in turn at `rate` a second until stopped."""
    games = Games(port, contest, prefix)
    for _ in range(count):
        games.begin()
    ready.wait(seconds)
    deadline = time.monotonic() + seconds
    due = time.monotonic()
    index = 0
    while not stop.is_set() and time.monotonic() < deadline:
        due += 1 / rate
        time.sleep(max(0.0, due - time.monotonic()))
        index = (index + 1) % len(games.games)
        games.turn(index)
        turns[which] += 1


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--database")
    parser.add_argument("--games", type=int, default=1000)
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--load-rate", type=float, default=1000)
    parser.add_argument("--seconds", type=float, default=300)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="skarmo-contest-latency-") as folder:
        site = pathlib.Path(folder) / "site"
        site.mkdir()
        process, port = start_server(server_command(
            args.server, args.database or f"sqlite:{folder}/table.sqlite", "--site", str(site)))
        try:
            static = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            _, _, data = call(static, "GET", "/api/v1/contests/current")
            contest = json.loads(data)["id"]
            run = int(time.time())
            timed = Games(port, contest, f"t{run}-")
            timed.begin()
            # The other games are played by processes of their own, so that the timed
            # requests wait on no lock of this one's.
            ready = multiprocessing.Barrier(LOADERS + 1)
            stop = multiprocessing.Event()
            load_turns = multiprocessing.Array("q", LOADERS)
            share = [(args.games - 1) // LOADERS + (i < (args.games - 1) % LOADERS)
                     for i in range(LOADERS)]
            loaders = [multiprocessing.Process(
                target=load, args=(port, contest, f"l{run}-{i}-", share[i],
                                   args.load_rate / LOADERS, ready, stop, load_turns, i,
                                   args.seconds)) for i in range(LOADERS)]
            for loader in loaders:
                loader.start()
            ready.wait(args.seconds)
            _, answer = timed.turn(0)
            (site / "same-size.json").write_bytes(answer)
            deadline = time.monotonic() + args.seconds
            began = time.monotonic()
            times = {"turn": [], "file": []}
            warm = 100
            try:
                for i in range(args.requests + warm):
                    if time.monotonic() > deadline:
                        break
                    turn_time, _ = timed.turn(0)
                    file_time, status, body = call(static, "GET", "/same-size.json")
                    if status != 200 or len(body) != len(answer):
                        sys.exit("contest_latency.py: the file is not the answer's size")
                    if i >= warm:
                        times["turn"].append(turn_time)
                        times["file"].append(file_time)
            finally:
                stop.set()
                for loader in loaders:
                    loader.join(60)
            took = time.monotonic() - began
            _, _, data = call(static, "GET", f"/api/v1/contests/{contest}")
            under_way = json.loads(data)["games"]
            p99 = {kind: percentile(values, 0.99) / 1e6 for kind, values in times.items()}
            print(f"{args.games} games under way ({under_way} begun in all), the others' turns at "
                  f"{sum(load_turns) / took:.0f} a second from {LOADERS} processes")
            for kind, values in times.items():
                print(f"{kind}: {len(values)} requests of {len(answer)} bytes, "
                      f"p50 {percentile(values, 0.5) / 1e6:.3f} ms, p99 {p99[kind]:.3f} ms")
            print(f"a contest turn: p99 {p99['turn'] / p99['file']:.2f} times the static file's "
                  f"(target: at most {TARGET:g})")
        finally:
            process.terminate()
            process.wait(60)


if __name__ == "__main__":
    main()

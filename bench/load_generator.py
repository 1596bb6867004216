#!/usr/bin/env python3
"""Open-loop load on one skarmo-server of its own, on 127.0.0.1 alone: each kind of request is
sent at its set rate whatever the answers' speed, so that a slow server cannot slow the load and
hide its own latency; each request is timed from the moment it was due, not from when it could
be sent.

  load_generator.py --server BIN --database sqlite:PATH|postgresql://... --tapes DIR
                    [--turn RATE] [--games N] [--submit RATE] [--read RATE] [--static RATE]
                    [--seconds S] [--workers N] [--connections N (448)] [--server-cpus LIST]

The kinds: `turn`, contest turns round N games of the contest open now (1,000, begun before the
load), each game's turns one after another, each the step farthest from the robots, a game
over replaced by a new one whose beginning takes that turn's place; `submit`, each tape of DIR
sent once under a new name (distinct tapes, as skarmo_bench_tapes writes them); `read`, the
first page of the table of all games; `static`, a file of the site of exactly that page's size,
the floor every other kind is measured against. Prints, for each kind, the requests sent and
answered as expected, the errors by status (or "refused" for a connection that failed, "late"
for an answer not come when the run ended), and the p50, p99 and largest times, and each p99
over the floor's. Bounded: S seconds of load (20; at most 300), then at most 30 s for the last
answers, and at most one request per tape for `submit`. The server runs with --rate 0, which
lifts the contest's bounds too; the first 40 tapes are sent before the load, so that the page
read is a full one. --server-cpus (as taskset takes them, e.g. 2-9) pins the server, so that
the generator and a PostgreSQL started under taskset on other cores take none of its cores.
"""
import argparse
import asyncio
import http.client
import json
import multiprocessing
import os
import pathlib
import re
import sys
import tempfile
import time

from serving import server_command, start_server

LONGEST_RUN = 300
# Sent before the load, so that the page read is a full one.
WARM_GAMES = 40
LAST_ANSWERS = 30
# A kept connection idle longer than this may be one the server is closing.
IDLE_SECONDS = 3



def request_bytes(method, path, body=None):
    head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    if body is None:
        return (head + "\r\n").encode()
    data = body.encode()
    return (head + f"Content-Type: application/json\r\nContent-Length: {len(data)}\r\n\r\n"
            ).encode() + data


class Connections:
    """Kept-alive connections to the server, opened as the load needs them, at most `most`."""

    def __init__(self, port, most):
        self.port, self.idle, self.open = port, [], 0
        self.free = asyncio.Semaphore(most)

    async def exchange(self, data):
        """Sends one request; returns the answer's status and body."""
        async with self.free:
            now = time.monotonic()
            while self.idle and now - self.idle[-1][2] > IDLE_SECONDS:
                self.idle.pop()[1].close()
            if self.idle:
                reader, writer, _ = self.idle.pop()
            else:
                reader, writer = await asyncio.open_connection("127.0.0.1", self.port)
            try:
                writer.write(data)
                head = await reader.readuntil(b"\r\n\r\n")
                status = int(head.split(b" ", 2)[1])
                length = re.search(rb"(?i)\r\ncontent-length: *(\d+)", head)
                body = await reader.readexactly(int(length.group(1)) if length else 0)
            except BaseException:
                writer.close()
                raise
            if re.search(rb"(?i)\r\nconnection: *close", head):
                writer.close()
            else:
                self.idle.append((reader, writer, time.monotonic()))
            return status, body


async def run_kind(connections, due_times, sender, times, errors, lateness):
    async def one(i, due):
        try:
            error = await sender.send(i, connections)
        except (OSError, asyncio.IncompleteReadError, ValueError, IndexError, KeyError):
            error = "refused"
        if error is None:
            times.append(time.monotonic() - due)
        else:
            errors[error] = errors.get(error, 0) + 1

    tasks = []
    for i, due in enumerate(due_times):
        wait = due - time.monotonic()
        if wait > 0:
            await asyncio.sleep(wait)
        tasks.append(asyncio.create_task(one(i, due)))
        lateness.append(time.monotonic() - due)
    return tasks


def worker(job):
    """One process's share of every kind: its own due times, connections and counts."""
    port, start_at, plans, most = job

    async def main():
        connections = Connections(port, most)
        for _, _, _, sender in plans.values():
            await sender.prepare(connections)
        if time.time() > start_at:
            sys.exit("load_generator.py: the contest games took too long to begin")
        results, kinds = {}, []
        # The schedules are in time.monotonic(); start_at is in time.time().
        offset = time.monotonic() - time.time()
        for kind, (rate, count, phase, sender) in plans.items():
            due = [start_at + offset + phase + i / rate for i in range(count)]
            results[kind] = ([], {}, [])
            kinds.append(run_kind(connections, due, sender, *results[kind]))
        task_lists = await asyncio.gather(*kinds)
        tasks = [task for each in task_lists for task in each]
        _, late = await asyncio.wait(tasks, timeout=LAST_ANSWERS) if tasks else (None, [])
        for task in late:
            task.cancel()
        for kind, each in zip(plans, task_lists):
            count = sum(1 for task in each if task in late)
            if count:
                results[kind][1]["late"] = count
        return results

    return asyncio.run(main())


class Fixed:
    """The same request each time."""

    def __init__(self, data, expected):
        self.data, self.expected = data, expected

    async def prepare(self, connections):
        pass

    async def send(self, _, connections):
        status, _ = await connections.exchange(self.data)
        return None if status == self.expected else str(status)


class Submissions(Fixed):
    """The i-th of one worker's share of the tapes, under a new name."""

    def __init__(self, texts, number):
        super().__init__(None, 201)
        self.texts, self.number = texts, number

    async def send(self, i, connections):
        body = json.dumps({"name": f"load-{self.number}-{i}", "tape": self.texts[i]})
        status, _ = await connections.exchange(request_bytes("POST", "/api/v1/games", body))
        return None if status == 201 else str(status)


def safest_step(state):
    """The step whose cell is farthest from every robot, on the board and off the debris."""
    cells = state["cells"]
    me = next(c for c in cells if c["kind"] == "player")
    robots = [(c["x"], c["y"]) for c in cells if c["kind"] == "robot"]
    debris = {(c["x"], c["y"]) for c in cells if c["kind"] == "debris"}
    best = (-1, "t")
    for command, (dx, dy) in zip("89632147", ((0, -1), (1, -1), (1, 0), (1, 1), (0, 1),
                                              (-1, 1), (-1, 0), (-1, -1))):
        x, y = me["x"] + dx, me["y"] + dy
        if 1 <= x <= 80 and 1 <= y <= 58 and (x, y) not in debris:
            distance = min((max(abs(x - rx), abs(y - ry)) for rx, ry in robots), default=99)
            best = max(best, (distance, command))
    return best[1]


class Turns:
    """Turns of a worker's share of the contest games, round the games in turn, each game's
    turns one after another; a game over is replaced by a new one, whose beginning takes that
    turn's place."""

    def __init__(self, contest, games, number):
        self.contest, self.games, self.number, self.begun = contest, games, number, 0

    async def prepare(self, connections):
        self.locks = [asyncio.Lock() for _ in range(self.games)]
        self.keys, self.states = [None] * self.games, [None] * self.games
        for first in range(0, self.games, 50):
            errors = await asyncio.gather(*(self.begin(game, connections) for game in
                                            range(first, min(first + 50, self.games))))
            if any(errors):
                sys.exit(f"load_generator.py: a contest game was refused: {errors}")

    async def begin(self, game, connections):
        self.begun += 1
        body = json.dumps({"name": f"c{self.number}-{self.begun}"})
        status, answer = await connections.exchange(
            request_bytes("POST", f"/api/v1/contests/{self.contest}/games", body))
        if status != 201:
            return str(status)
        begun = json.loads(answer)
        self.keys[game], self.states[game] = begun["game"], begun["state"]
        return None

    async def send(self, i, connections):
        game = i % self.games
        async with self.locks[game]:
            state = self.states[game]
            if state["outcome"] != "playing":
                return await self.begin(game, connections)
            body = json.dumps({"turn": state["turn"] + 1, "command": safest_step(state)})
            status, answer = await connections.exchange(request_bytes(
                "POST", f"/api/v1/contest-games/{self.keys[game]}/turns", body))
            if status != 200:
                return str(status)
            self.states[game] = json.loads(answer)["state"]
            return None


def percentile(ordered, share):
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--turn", type=float, default=1000, help="contest turns a second")
    parser.add_argument("--games", type=int, default=1000, help="contest games under way")
    parser.add_argument("--submit", type=float, default=200, help="submissions a second")
    parser.add_argument("--read", type=float, default=1000, help="table pages a second")
    parser.add_argument("--static", type=float, default=1000, help="static files a second")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--workers", type=int, default=max(1, os.cpu_count() // 4))
    # Below the server's bound of 512, past which it closes what it accepts.
    parser.add_argument("--connections", type=int, default=448,
                        help="most connections open at once, shared out among the workers")
    parser.add_argument("--server-cpus", help="the server's cores, as taskset takes them")
    args = parser.parse_args()
    if not 0 < args.seconds <= LONGEST_RUN:
        sys.exit(f"load_generator.py: --seconds is more than 0 and at most {LONGEST_RUN}")
    texts = [path.read_text() for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))]
    wanted = int(args.submit * args.seconds) + WARM_GAMES
    if wanted > len(texts):
        sys.exit(f"load_generator.py: {wanted} submissions need as many tapes; {args.tapes} has "
                 f"{len(texts)}")
    with tempfile.TemporaryDirectory(prefix="skarmo-load-") as site:
        process, port = start_server(server_command(args.server, args.database, "--site", site,
                                                    cpus=args.server_cpus))
        try:
            # A full first page to read, and the floor: a static file of exactly its size.
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            for i, text in enumerate(texts[:WARM_GAMES]):
                connection.request("POST", "/api/v1/games",
                                   body=json.dumps({"name": f"warm-{i}", "tape": text}))
                connection.getresponse().read()
            connection.request("GET", "/api/v1/tables/all")
            page = connection.getresponse().read()
            connection.close()
            (pathlib.Path(site) / "floor.json").write_bytes(page)
            texts = texts[WARM_GAMES:]
            head = request_bytes("GET", "/api/v1/tables/all")
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            connection.request("GET", "/api/v1/contests/current")
            contest = json.loads(connection.getresponse().read())["id"]
            connection.close()
            kinds = {"turn": args.turn, "submit": args.submit, "read": args.read,
                     "static": args.static}
            start_at = time.time() + 2 + args.games / 100
            jobs = []
            for number in range(args.workers):
                plans = {}
                for kind, rate in kinds.items():
                    count = int(rate * args.seconds) // args.workers
                    if rate <= 0 or count == 0:
                        continue
                    # Each worker's requests fall between the others'.
                    phase = number / rate
                    if kind == "turn":
                        sender = Turns(contest, args.games // args.workers, number)
                    elif kind == "submit":
                        sender = Submissions(texts[number::args.workers], number)
                    elif kind == "read":
                        sender = Fixed(head, 200)
                    else:
                        sender = Fixed(request_bytes("GET", "/floor.json"), 200)
                    plans[kind] = (rate / args.workers, count, phase, sender)
                jobs.append((port, start_at, plans, max(1, args.connections // args.workers)))
            with multiprocessing.Pool(args.workers) as pool:
                shares = pool.map(worker, jobs)
        finally:
            process.terminate()
            process.wait(60)
    report(kinds, shares, args)


def report(kinds, shares, args):
    print(f"open loop for {args.seconds:g} s from {args.workers} processes, each kind at its "
          "rate whatever the answers' speed; times from when each request was due")
    p99s = {}
    for kind, rate in kinds.items():
        times = sorted(t for share in shares if kind in share for t in share[kind][0])
        errors = {}
        for share in shares:
            for what, count in share.get(kind, ([], {}, []))[1].items():
                errors[what] = errors.get(what, 0) + count
        sent = len(times) + sum(errors.values())
        if sent == 0:
            continue
        line = f"{kind:7} {rate:7g}/s {sent:7d} sent, {len(times):7d} answered as expected"
        if times:
            p99s[kind] = percentile(times, 0.99)
            line += (f", p50 {percentile(times, 0.5) * 1000:8.2f} ms, p99 "
                     f"{p99s[kind] * 1000:8.2f} ms, max {times[-1] * 1000:8.2f} ms")
        line += f"; errors: {dict(sorted(errors.items())) or 'none'}"
        print(line)
    # Past a millisecond or so the generator, not the server, set the times.
    late = sorted(t for share in shares for kind in share for t in share[kind][2])
    if late:
        print(f"the generator's own lateness in sending: p50 {percentile(late, 0.5) * 1000:.2f} "
              f"ms, p99 {percentile(late, 0.99) * 1000:.2f} ms")
    floor = p99s.get("static")
    if floor:
        for kind, p99 in p99s.items():
            if kind != "static":
                print(f"{kind} p99 over the static floor's: {p99 / floor:.2f}")


if __name__ == "__main__":
    main()

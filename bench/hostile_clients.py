#!/usr/bin/env python3
"""A well-behaved client's latency at skarmo-server beside hostile clients, on 127.0.0.1: its
p50 and p99 alone, then beside a thousand idle connections, a hundred clients sending a byte a
second, and requests over their bounds and pipelined garbage (each opened again once the server
closes it). The ratio of the two p99s is the figure (target: at most 2).

  hostile_clients.py --server BIN --tapes DIR [--rate N] [--seconds S] [--rounds R]

The well-behaved client asks for the first page of the table of all games (of the tapes in DIR,
sent first) at N a second (50), each on a new connection, for S seconds (10) alone and then S
beside the hostile clients, R times (3): the requests go out at their times whatever the
answers' speed. Bounded: every part stops by itself.
"""
import argparse
import http.client
import json
import multiprocessing
import pathlib
import resource
import selectors
import shutil
import socket
import sys
import tempfile
import threading
import time

from serving import server_command, start_server

TARGET = 2.0
IDLE = 1000
SLOW = 100
# Over-bound requests and garbage, each on a connection of its own, a second.
GARBAGE_RATE = 100
SLOW_REQUEST = b"POST /api/v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"
GARBAGE = [
    b"GET /healthz HTTP/1.1\r\nX-Big: " + b"x" * 9000 + b"\r\n\r\n",
    b"POST /api/v1/games HTTP/1.1\r\nContent-Length: 300000\r\n\r\n",
    b"GET /healthz HTTP/1.1\r\n\r\n" * 3 + b"\x16\x03\x01garbage\r\n\r\n",
    b"\x00\xff" * 200 + b"\r\n\r\n",
]



def hostile(port, until, ready, stop):
    """Runs in a process of its own, so that it takes no time from the well-behaved client."""
    watch = selectors.DefaultSelector()
    counts = {"idle": 0, "slow": 0, "garbage": 0, "closed": 0}

    def open_one(kind):
        connection = socket.create_connection(("127.0.0.1", port), timeout=30)
        connection.setblocking(False)
        watch.register(connection, selectors.EVENT_READ, [kind, 0])
        counts[kind] += 1

    def garbage():
        sent = 0
        begun = time.monotonic()
        while time.monotonic() < until and not stop.is_set():
            with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
                try:
                    connection.sendall(GARBAGE[sent % len(GARBAGE)])
                    while connection.recv(65536):
                        pass
                except OSError:
                    pass
            sent += 1
            counts["garbage"] += 1
            pause = begun + sent / GARBAGE_RATE - time.monotonic()
            if pause > 0:
                time.sleep(pause)

    for _ in range(IDLE):
        open_one("idle")
    for _ in range(SLOW):
        open_one("slow")
    # The server takes connections in their order: once one opened after them is answered, it
    # has taken them all.
    probe = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    probe.request("GET", "/healthz")
    probe.getresponse().read()
    probe.close()
    sender = threading.Thread(target=garbage)
    sender.start()
    ready.set()
    next_byte = time.monotonic() + 1
    while time.monotonic() < until and not stop.is_set():
        for key, _ in watch.select(max(0.0, next_byte - time.monotonic())):
            try:
                closed = key.fileobj.recv(4096) == b""
            except OSError:
                closed = True
            if closed:
                watch.unregister(key.fileobj)
                key.fileobj.close()
                counts["closed"] += 1
                open_one(key.data[0])
        if time.monotonic() >= next_byte:
            next_byte += 1
            for key in list(watch.get_map().values()):
                kind, at = key.data
                if kind == "slow":
                    try:
                        key.fileobj.send(SLOW_REQUEST[at % len(SLOW_REQUEST):][:1])
                    except OSError:
                        pass
                    key.data[1] = at + 1
    sender.join()
    print(f"hostile clients: {counts['idle']} idle and {counts['slow']} byte-a-second "
          f"connections opened ({counts['closed']} closed by the server and opened again), "
          f"{counts['garbage']} over-bound or garbage requests")


def measure(port, rate, seconds):
    """The well-behaved client's latencies (None for an error), each request sent at its time
    (open loop) and timed from then, so that a late start counts against the server."""
    latencies = []
    begun = time.monotonic()
    for n in range(int(rate * seconds)):
        due = begun + n / rate
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        try:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            connection.request("GET", "/api/v1/tables/all")
            response = connection.getresponse()
            response.read()
            connection.close()
            latencies.append(time.monotonic() - due if response.status == 200 else None)
        except OSError:
            latencies.append(None)
    return latencies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--rate", type=float, default=50)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < IDLE + SLOW + 100:
        sys.exit(f"hostile_clients.py: {hard} open files at most, too few")
    folder = tempfile.mkdtemp(prefix="skarmo-hostile-")
    process, port = start_server(server_command(args.server, f"sqlite:{folder}/table.sqlite"))
    try:
        token = None
        for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))[:200]:
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            body = {"name": "bench", "tape": path.read_text()}
            if token:
                body["token"] = token
            connection.request("POST", "/api/v1/games", body=json.dumps(body))
            token = json.loads(connection.getresponse().read()).get("token", token)
            connection.close()
        # Rounds of each in turn, so that what else the machine does falls on both alike.
        alone, beside = [], []
        for _ in range(args.rounds):
            alone += measure(port, args.rate, args.seconds)
            ready, stop = multiprocessing.Event(), multiprocessing.Event()
            others = multiprocessing.Process(
                target=hostile, args=(port, time.monotonic() + args.seconds + 120, ready, stop))
            others.start()
            if not ready.wait(60):
                sys.exit("hostile_clients.py: the hostile clients did not start")
            beside += measure(port, args.rate, args.seconds)
            stop.set()
            others.join(60)
        figures = {}
        for what, latencies in (("alone", alone), ("beside hostile", beside)):
            answered = sorted(latency for latency in latencies if latency is not None)
            p50, p99 = answered[len(answered) // 2], answered[int(len(answered) * 0.99)]
            figures[what] = p99
            print(f"well-behaved client {what}: {len(latencies)} requests, p50 {p50 * 1000:.2f} "
                  f"ms, p99 {p99 * 1000:.2f} ms, {len(latencies) - len(answered)} errors")
        print(f"p99 beside the hostile clients / alone: "
              f"{figures['beside hostile'] / figures['alone']:.2f} (target: at most {TARGET:g})")
    finally:
        process.terminate()
        process.wait(60)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()

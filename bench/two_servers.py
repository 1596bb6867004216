#!/usr/bin/env python3
"""Submissions a second of two skarmo-servers on one PostgreSQL, each held to half the cores
with taskset, against one server held to the first half alone: the same distinct tapes from the
same client processes on 127.0.0.1, into a store emptied before each, one after the other in
one run. Run it inside a throw-away cluster (the PostgreSQL of the PG* variables):

  pg_virtualenv -t -c "-p PORT" python3 two_servers.py --server BIN --tapes DIR
                [--clients N] [--seconds S]

Prints each rate and the ratio of two servers' to one's (target: at least 1.7). The clients and
PostgreSQL are not held: they run where the system puts them. Every tape is sent at most once a
run; bounded by S seconds (10) of each.
"""
import argparse
import http.client
import json
import multiprocessing
import os
import pathlib
import re
import subprocess
import sys
import threading
import time

TARGET = 1.7


def start(server, cores):
    process = subprocess.Popen(["taskset", "-c", ",".join(map(str, cores)), server, "--listen",
                                "127.0.0.1:0", "--database", "postgresql://", "--rate", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = [None]
    reader = threading.Thread(target=lambda: line.__setitem__(0, process.stdout.readline()))
    reader.start()
    reader.join(120)
    match = re.match(r"^skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n$", line[0] or "")
    if not match:
        process.kill()
        sys.exit(f"two_servers.py: the server did not start: {line[0]!r}")
    return process, int(match.group(1))


def client(job):
    port, number, texts, start_at, deadline = job
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    statuses = {}
    while time.time() < start_at:
        time.sleep(0.001)
    for i, text in enumerate(texts):
        if time.time() > deadline:
            break
        connection.request("POST", "/api/v1/games",
                           body=json.dumps({"name": f"c{number}-{i}", "tape": text}),
                           headers={"Content-Type": "application/json"})
        response = connection.getresponse()
        response.read()
        statuses[response.status] = statuses.get(response.status, 0) + 1
    return statuses, time.time()


def rate(server, core_sets, texts, clients, seconds):
    """Games stored a second by one server on each of core_sets, the clients shared out."""
    subprocess.run(["psql", "-qX", "-c", "DROP SCHEMA public CASCADE; CREATE SCHEMA public"],
                   check=True, capture_output=True)
    servers = [start(server, cores) for cores in core_sets]
    try:
        start_at = time.time() + 2
        deadline = start_at + seconds
        jobs = [(servers[n % len(servers)][1], n, texts[n::clients], start_at, deadline)
                for n in range(clients)]
        with multiprocessing.Pool(clients) as pool:
            results = pool.map(client, jobs)
    finally:
        for process, _ in servers:
            process.terminate()
            process.wait(60)
    statuses = {}
    for counted, _ in results:
        for status, count in counted.items():
            statuses[status] = statuses.get(status, 0) + count
    took = max(ended for _, ended in results) - start_at
    stored = statuses.get(201, 0)
    held = " and ".join(f"cores {c[0]}-{c[-1]}" for c in core_sets)
    print(f"{len(core_sets)} server(s) on {held}: {stored} stored in {took:.2f} s "
          f"(answers: {dict(sorted(statuses.items()))}): {stored / took:.0f} games/s")
    return stored / took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--clients", type=int, default=2 * os.cpu_count())
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    if not os.environ.get("PGHOST"):
        sys.exit("two_servers.py: run it inside pg_virtualenv (no PGHOST)")
    texts = [path.read_text() for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))]
    cores = sorted(os.sched_getaffinity(0))
    half = len(cores) // 2
    first, second = cores[:half], cores[half:2 * half]
    one = rate(args.server, [first], texts, args.clients, args.seconds)
    two = rate(args.server, [first, second], texts, args.clients, args.seconds)
    print(f"two servers over one, each held to {half} of {len(cores)} cores: {two / one:.2f} "
          f"(target: at least {TARGET:g})")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Submissions a second of two skarmo-servers on one PostgreSQL, each held to half the servers'
cores with taskset, against one server held to the first half alone: the same distinct tapes
from the same client processes on 127.0.0.1, into a store emptied before each, one after the
other in one run. Run it inside a throw-away cluster (the PostgreSQL of the PG* variables),
itself and the cluster held to cores the servers are not given:

  taskset -c OTHERS pg_virtualenv -t -o fsync=on python3 two_servers.py --server BIN
                --tapes DIR --server-cpus LIST [--processes P] [--connections N] [--seconds S]

--server-cpus (as taskset takes them, e.g. 2-9) is split into halves, one for each server.
Prints each rate, how busy the servers' cores and the others (the clients' and PostgreSQL's)
were meanwhile, so that a bound outside the servers shows, and the ratio of two servers' to
one's (target: at least 1.7). Every tape is sent at most once a run; bounded by S seconds (10)
of each.
"""
import argparse
import asyncio
import json
import multiprocessing
import os
import pathlib
import re
import subprocess
import sys
import time

from serving import server_command, start_server

TARGET = 1.7


def cpus_of(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return sorted(cpus)


def cpu_times():
    """Each core's busy and total jiffies, from /proc/stat."""
    times = {}
    for line in pathlib.Path("/proc/stat").read_text().splitlines():
        match = re.match(r"^cpu(\d+) (.*)$", line)
        if match:
            fields = [int(f) for f in match.group(2).split()]
            idle = fields[3] + fields[4]
            times[int(match.group(1))] = (sum(fields[:8]) - idle, sum(fields[:8]))
    return times


def busy(before, after, cpus):
    """The share of the cores' time that was busy between the two readings."""
    worked = sum(after[c][0] - before[c][0] for c in cpus)
    total = sum(after[c][1] - before[c][1] for c in cpus)
    return worked / total if total else 0



async def connection(port, name, texts, deadline, statuses):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    for i, text in enumerate(texts):
        if time.time() > deadline:
            break
        data = json.dumps({"name": f"{name}-{i}", "tape": text}).encode()
        writer.write(b"POST /api/v1/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                     b"application/json\r\nContent-Length: " + str(len(data)).encode() +
                     b"\r\n\r\n" + data)
        head = await reader.readuntil(b"\r\n\r\n")
        status = int(head[9:12])
        length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
        await reader.readexactly(length)
        statuses[status] = statuses.get(status, 0) + 1
    writer.close()


def client(job):
    """One process's connections, each to its server, each sending its share of the tapes."""
    shares, start_at, deadline = job

    async def run():
        statuses = {}
        while time.time() < start_at:
            await asyncio.sleep(0.001)
        await asyncio.gather(*(connection(port, name, texts, deadline, statuses)
                               for port, name, texts in shares))
        return statuses, time.time()

    return asyncio.run(run())


def rate(server, core_sets, texts, args):
    """Games stored a second by one server on each of core_sets, the connections shared out."""
    subprocess.run(["psql", "-qX", "-c", "DROP SCHEMA public CASCADE; CREATE SCHEMA public"],
                   check=True, capture_output=True)
    servers = [start_server(server_command(server, "postgresql://",
                                           cpus=",".join(map(str, cores))))
               for cores in core_sets]
    try:
        start_at = time.time() + 2
        deadline = start_at + args.seconds
        shares = [(servers[n % len(servers)][1], f"c{n}", texts[n::args.connections])
                  for n in range(args.connections)]
        jobs = [(shares[p::args.processes], start_at, deadline) for p in range(args.processes)]
        with multiprocessing.Pool(args.processes) as pool:
            waiting = pool.map_async(client, jobs)
            time.sleep(max(0, start_at - time.time()))
            before = cpu_times()
            results = waiting.get()
            after = cpu_times()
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
    mine = [c for cores in core_sets for c in cores]
    others = sorted(os.sched_getaffinity(0) - set(cpus_of(args.server_cpus)))
    print(f"{len(core_sets)} server(s) on {held}: {stored} stored in {took:.2f} s "
          f"(answers: {dict(sorted(statuses.items()))}): {stored / took:.0f} games/s; busy: "
          f"the servers' cores {busy(before, after, mine):.0%}, the clients' and PostgreSQL's "
          f"{len(others)} ({busy(before, after, others):.0%})")
    return stored / took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--server-cpus", required=True)
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--connections", type=int, default=256)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    if not os.environ.get("PGHOST"):
        sys.exit("two_servers.py: run it inside pg_virtualenv (no PGHOST)")
    cores = cpus_of(args.server_cpus)
    if set(cores) & os.sched_getaffinity(0):
        print("two_servers.py: the clients and PostgreSQL share cores with the servers; hold "
              "them to others with taskset", file=sys.stderr)
    texts = [path.read_text() for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))]
    half = len(cores) // 2
    first, second = cores[:half], cores[half:2 * half]
    one = rate(args.server, [first], texts, args)
    two = rate(args.server, [first, second], texts, args)
    print(f"two servers over one, each held to {half} cores: {two / one:.2f} "
          f"(target: at least {TARGET:g})")


if __name__ == "__main__":
    main()

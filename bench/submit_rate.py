#!/usr/bin/env python3
"""Submissions of distinct tapes at skarmo-server's full rate (--rate 0), from client processes
on 127.0.0.1, each holding many kept-alive connections, each connection with a name of its own.

  submit_rate.py --server BIN --verifier BIN --database sqlite:PATH|postgresql://... --tapes DIR
                 [--server-cpus LIST] [--processes P] [--connections N] [--seconds S]

In the same run, `--verifier` (skarmo_bench_tapes) first times verifyTape alone on one thread
over the same tapes, on one of the server's CPUs. --server-cpus (as taskset takes them, e.g.
2-9) pins the server, so that the clients (and a PostgreSQL started outside this tool under
taskset) take none of its cores; the cores counted are then the server's. Prints the games
stored a second and their ratio to the cores times one verification's rate (target: at least
0.7). Every tape is sent once; bounded by S seconds (300).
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

TARGET = 0.7


def cpus_of(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return sorted(cpus)



def request(name, token, text):
    body = {"name": name, "tape": text}
    if token:
        body["token"] = token
    data = json.dumps(body).encode()
    return (b"POST /api/v1/games HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/json\r\nContent-Length: " + str(len(data)).encode() +
            b"\r\n\r\n" + data)


async def connection(port, name, texts, deadline, statuses):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    token = None
    for text in texts:
        if time.time() > deadline:
            break
        writer.write(request(name, token, text))
        head = await reader.readuntil(b"\r\n\r\n")
        status = int(head[9:12])
        length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
        body = await reader.readexactly(length)
        if token is None and status == 201:
            token = json.loads(body).get("token")
        statuses[status] = statuses.get(status, 0) + 1
    writer.close()


def client(job):
    port, first, shares, start_at, deadline = job

    async def run():
        statuses = {}
        while time.time() < start_at:
            await asyncio.sleep(0.001)
        await asyncio.gather(*(connection(port, f"rate-{first + i}", texts, deadline, statuses)
                               for i, texts in enumerate(shares)))
        return statuses, time.time()

    return asyncio.run(run())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--verifier", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--server-cpus")
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--connections", type=int, default=256)
    parser.add_argument("--seconds", type=float, default=300)
    args = parser.parse_args()
    cpus = cpus_of(args.server_cpus) if args.server_cpus else sorted(os.sched_getaffinity(0))
    verified = subprocess.run(["taskset", "-c", str(cpus[-1]), args.verifier, "--verify",
                               args.tapes], capture_output=True, text=True, timeout=300)
    match = re.search(r"one thread: (\d+) tapes/s", verified.stdout)
    if verified.returncode != 0 or not match:
        sys.exit(f"submit_rate.py: the verifier failed: {verified.stderr.strip()}")
    one = float(match.group(1))
    texts = [path.read_text() for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))]
    process, port = start_server(server_command(
        args.server, args.database, cpus=",".join(map(str, cpus)) if args.server_cpus else None))
    try:
        start_at = time.time() + 2
        deadline = start_at + args.seconds
        shares = [texts[n::args.connections] for n in range(args.connections)]
        each = -(-args.connections // args.processes)
        jobs = [(port, p * each, shares[p * each:(p + 1) * each], start_at, deadline)
                for p in range(args.processes)]
        with multiprocessing.Pool(args.processes) as pool:
            results = pool.map(client, jobs)
        seconds = max(ended for _, ended in results) - start_at
        statuses = {}
        for counted, _ in results:
            for status, count in counted.items():
                statuses[status] = statuses.get(status, 0) + count
        stored = statuses.get(201, 0)
        rate = stored / seconds
        print(f"{stored} of {len(texts)} tapes stored in {seconds:.2f} s over "
              f"{args.connections} connections (answers: {dict(sorted(statuses.items()))}): "
              f"{rate:.0f} games/s")
        print(f"{verified.stdout.strip()}; the server on {len(cpus)} cores: "
              f"{rate / (len(cpus) * one):.2f} times cores x one verification's rate "
              f"(target: at least {TARGET:g}); {rate / one:.2f} times one thread's")
    finally:
        process.terminate()
        process.wait(60)


if __name__ == "__main__":
    main()

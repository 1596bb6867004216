#!/usr/bin/env python3
"""Submissions of distinct tapes at skarmo-server's full rate (--rate 0), from client processes
on 127.0.0.1, each with a kept-alive connection and a name of its own.

  submit_rate.py --server BIN --database sqlite:PATH|postgresql://... --tapes DIR
                 --one-core RATE [--clients N] [--seconds S]

--one-core is verifyTape's rate alone on one core over the same tapes, as skarmo_bench_tapes
prints it. Prints the games stored a second and their ratio to the cores times that rate
(target: at least 0.7). Every tape is sent once; bounded by S seconds (300).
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

TARGET = 0.7


def start(server, database):
    process = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--database", database,
                                "--rate", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = [None]
    reader = threading.Thread(target=lambda: line.__setitem__(0, process.stdout.readline()))
    reader.start()
    reader.join(120)
    match = re.match(r"^skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n$", line[0] or "")
    if not match:
        process.kill()
        sys.exit(f"submit_rate.py: the server did not start: {line[0]!r}")
    return process, int(match.group(1))


def client(job):
    port, number, texts, start_at, deadline = job
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    token, statuses = None, {}
    while time.time() < start_at:
        time.sleep(0.001)
    for text in texts:
        if time.time() > deadline:
            break
        body = {"name": f"rate-{number}", "tape": text}
        if token:
            body["token"] = token
        connection.request("POST", "/api/v1/games", body=json.dumps(body),
                           headers={"Content-Type": "application/json"})
        response = connection.getresponse()
        answer = json.loads(response.read())
        token = answer.get("token", token)
        statuses[response.status] = statuses.get(response.status, 0) + 1
    return statuses, time.time()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--tapes", required=True)
    parser.add_argument("--one-core", type=float, required=True)
    parser.add_argument("--clients", type=int, default=2 * os.cpu_count())
    parser.add_argument("--seconds", type=float, default=300)
    args = parser.parse_args()
    texts = [path.read_text() for path in sorted(pathlib.Path(args.tapes).glob("*.tape"))]
    process, port = start(args.server, args.database)
    try:
        start_at = time.time() + 2
        deadline = start_at + args.seconds
        jobs = [(port, n, texts[n::args.clients], start_at, deadline) for n in range(args.clients)]
        with multiprocessing.Pool(args.clients) as pool:
            results = pool.map(client, jobs)
        seconds = max(ended for _, ended in results) - start_at
        statuses = {}
        for counted, _ in results:
            for status, count in counted.items():
                statuses[status] = statuses.get(status, 0) + count
        stored = statuses.get(201, 0)
        cores = os.cpu_count()
        rate = stored / seconds
        print(f"{stored} of {len(texts)} tapes stored in {seconds:.2f} s by {args.clients} "
              f"clients (answers: {dict(sorted(statuses.items()))}): {rate:.0f} games/s")
        print(f"one verification alone: {args.one_core:.0f} tapes/s; {cores} cores: "
              f"{rate / (cores * args.one_core):.2f} times cores x one verification's rate "
              f"(target: at least {TARGET:g}); {rate / args.one_core:.2f} times one core's")
    finally:
        process.terminate()
        process.wait(60)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A table's first page beside a static file of the same size, from one skarmo-server in the same
run: each request timed alone on a kept-alive connection to 127.0.0.1, the two interleaved.

  table_latency.py --server BIN --database sqlite:PATH|postgresql://... [--requests N]
                   [--seconds S] [--table PATH] [--submit TAPE]

Prints the p50 and p99 of each, and the page's p99 over the file's (target: at most 2). With
--submit, also the time of one submission of that tape into the store, ranked among all its
games. Bounded: N requests of each (2,000 by default) and S seconds in all (300).
"""
import argparse
import http.client
import json
import os
import pathlib
import sys
import tempfile
import time

from serving import server_command, start_server

TARGET = 2.0



def timed_get(connection, path):
    started = time.perf_counter_ns()
    connection.request("GET", path)
    response = connection.getresponse()
    body = response.read()
    elapsed = time.perf_counter_ns() - started
    if response.status != 200:
        sys.exit(f"table_latency.py: GET {path}: {response.status}")
    return elapsed, body


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--table", default="/api/v1/tables/all")
    parser.add_argument("--submit")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="skarmo-latency-") as site:
        process, port = start_server(server_command(args.server, args.database, "--site", site))
        try:
            table = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            static = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            _, page = timed_get(table, args.table)
            (pathlib.Path(site) / "same-size.json").write_bytes(page)
            rows = len(json.loads(page)["rows"])
            times = {"page": [], "file": []}
            deadline = time.monotonic() + args.seconds
            warm = 100
            for i in range(args.requests + warm):
                if time.monotonic() > deadline:
                    break
                page_time, _ = timed_get(table, args.table)
                file_time, body = timed_get(static, "/same-size.json")
                if len(body) != len(page):
                    sys.exit("table_latency.py: the file is not the page's size")
                if i >= warm:
                    times["page"].append(page_time)
                    times["file"].append(file_time)
            p99 = {kind: percentile(values, 0.99) / 1e6 for kind, values in times.items()}
            for kind, values in times.items():
                print(f"{kind}: {len(values)} requests of {len(page)} bytes, "
                      f"p50 {percentile(values, 0.5) / 1e6:.3f} ms, p99 {p99[kind]:.3f} ms")
            print(f"{args.table} ({rows} rows): p99 {p99['page'] / p99['file']:.2f} times the "
                  f"static file's (target: at most {TARGET:g})")
            if args.submit:
                body = json.dumps({"name": f"latency-{os.getpid()}", "tape": pathlib.Path(args.submit).read_text()})
                started = time.perf_counter_ns()
                table.request("POST", "/api/v1/games", body=body,
                              headers={"Content-Type": "application/json"})
                response = table.getresponse()
                answer = json.loads(response.read())
                elapsed = (time.perf_counter_ns() - started) / 1e6
                print(f"one submission: {response.status} in {elapsed:.1f} ms, "
                      f"rank {answer.get('rank')}, {answer.get('error', '')}")
        finally:
            process.terminate()
            process.wait(60)


if __name__ == "__main__":
    main()

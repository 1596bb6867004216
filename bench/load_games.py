#!/usr/bin/env python3
"""Fills a store of skarmo-server with many games at once, for the benchmark of its tables.

  load_games.py --server BIN --database sqlite:PATH|postgresql://... [--games N]

The server makes the store's tables by its own migrations first; then the games are made by the
database itself in one statement: names bench-0 to bench-999, scores 1 to 5,000, 1,000 days, a
short stand-in for each tape (no tape is replayed from this store). Prints the games stored, the
time taken and the disk the store takes. Not run in CI: it takes minutes and gigabytes.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import threading
import time

NAMES = 1000
DAYS = 1000


def migrate(server, database):
    """Starts the server on the store until it serves (its migrations done), then stops it."""
    process = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--database", database],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = [None]
    reader = threading.Thread(target=lambda: line.__setitem__(0, process.stdout.readline()))
    reader.start()
    reader.join(60)
    process.terminate()
    process.wait(30)
    if not re.match(r"^skarmo-server: serving ", line[0] or ""):
        sys.exit(f"load_games.py: the server did not start on {database}: {line[0]!r}")


def sqlite_load(path, games):
    import sqlite3
    connection = sqlite3.connect(path, isolation_level=None)
    connection.execute("PRAGMA cache_size = -2000000")
    connection.execute("BEGIN")
    connection.executemany("INSERT INTO players (name, token_digest, created) VALUES (?, ?, ?)",
                           [(f"bench-{i}", "0" * 64, "2027-01-01T00:00:00Z") for i in range(NAMES)])
    connection.execute(f"""
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {int(games)})
        INSERT INTO games (name, score, level, turns, result, date, game_version, seed, draws,
                           source, daily, fingerprint, tape, received)
        SELECT 'bench-' || (i % {NAMES}), 1 + abs(random()) % 5000, 1 + abs(random()) % 40,
               1 + abs(random()) % 3000, 'defeat', date('2024-01-01', '+' || (i % {DAYS}) || ' days'),
               '0.1.3', CAST(abs(random()) AS TEXT), 0, 'daily',
               date('2024-01-01', '+' || (i % {DAYS}) || ' days'), 'bench-' || i,
               'a stand-in for the tape of game ' || i, '2027-01-01T00:00:00Z'
        FROM n""")
    connection.execute("COMMIT")
    connection.execute("ANALYZE")
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    connection.close()
    return sum(p.stat().st_size for p in pathlib.Path(path).parent.glob(pathlib.Path(path).name + "*"))


def postgres_load(games):
    # The triggers (the score counts) and the keys are left out while the games go in, in one
    # transaction; the counts are then made once, as the migration makes them.
    load = f"""
        SET session_replication_role = replica;
        INSERT INTO players (name, token_digest, created)
          SELECT 'bench-' || i, repeat('0', 64), '2027-01-01T00:00:00Z'
          FROM generate_series(0, {NAMES - 1}) AS i;
        INSERT INTO games (name, score, level, turns, result, date, game_version, seed, draws,
                           source, daily, fingerprint, tape, received)
          SELECT 'bench-' || (i % {NAMES}), 1 + floor(random() * 5000)::int,
                 1 + floor(random() * 40)::int, 1 + floor(random() * 3000)::int, 'defeat',
                 to_char(DATE '2024-01-01' + (i % {DAYS}), 'YYYY-MM-DD'), '0.1.3',
                 floor(random() * 9e18)::bigint::text, 0, 'daily',
                 to_char(DATE '2024-01-01' + (i % {DAYS}), 'YYYY-MM-DD'), 'bench-' || i,
                 'a stand-in for the tape of game ' || i, '2027-01-01T00:00:00Z'
          FROM generate_series(1, {int(games)}) AS i;
        DELETE FROM score_counts;
        INSERT INTO score_counts SELECT score, COUNT(*) FROM games GROUP BY score;"""
    done = subprocess.run(["psql", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-c", load,
                           "-c", "VACUUM ANALYZE games",
                           "-c", "SELECT pg_database_size(current_database())"],
                          check=True, capture_output=True, text=True)
    return int(done.stdout.split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--games", type=int, default=10_000_000)
    args = parser.parse_args()
    migrate(args.server, args.database)
    started = time.monotonic()
    if args.database.startswith("sqlite:"):
        size = sqlite_load(args.database[len("sqlite:"):], args.games)
    else:
        size = postgres_load(args.games)
    print(f"load_games.py: {args.games} games stored in {time.monotonic() - started:.0f} s; "
          f"the store takes {size / 1e9:.2f} GB")


if __name__ == "__main__":
    main()

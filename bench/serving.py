"""A skarmo-server for the benchmark tools: started on a free port of 127.0.0.1, with the rate
limits lifted, and waited for until it says where it serves."""

import os
import re
import subprocess
import sys
import threading


def server_command(server, database, *options, cpus=None):
    """The command line of `server` on `database` with `options`, held to `cpus` (a taskset
    list) when given."""
    pin = ["taskset", "-c", cpus] if cpus else []
    return pin + [server, "--listen", "127.0.0.1:0", "--database", database, "--rate", "0",
                  *options]


def start_server(command):
    """Starts `command` and returns its process and port once it serves; a server that has not
    said so within two minutes is killed, and the tool exits saying what it printed."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    line = [None]
    reader = threading.Thread(target=lambda: line.__setitem__(0, process.stdout.readline()))
    reader.start()
    reader.join(120)
    match = re.match(r"^skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n$", line[0] or "")
    if not match:
        process.kill()
        sys.exit(f"{os.path.basename(sys.argv[0])}: the server did not start: {line[0]!r}")
    return process, int(match.group(1))

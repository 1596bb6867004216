"""Runs a program in a private Xvfb with no window manager.

    under_xvfb.py PROGRAM [ARGUMENT...]

Exits with the program's exit code; its output passes through.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from xharness import XServer, run_main  # noqa: E402

TIMEOUT = 600


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with XServer() as server:
        return subprocess.run(sys.argv[1:], env=server.env(), stdin=subprocess.DEVNULL,
                              timeout=TIMEOUT).returncode


if __name__ == "__main__":
    run_main(main)

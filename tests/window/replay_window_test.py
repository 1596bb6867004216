"""--replay of a tape in a real window under a private Xvfb, driven with real key presses.

    replay_window_test.py SKARMO FONT_SOURCE TAPE

Checks that the replay opens on the tape's first turns without the opening screens, that row
60 follows it at 4 turns a second, that space pauses, the right arrow and "." step one turn,
the up and down arrows double and halve the speed, End goes to the last turn and Home back
to the first, and that Escape ends it with status 0. Nothing may be written: the working
folder and the state folder stay empty.
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from screen_text import ScreenText  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

STATUS = re.compile(r"replay: turn (\d+) of (\d+), (.*)")


def turns_of(tape):
    with open(tape, encoding="ascii") as text:
        for line in text:
            if line.startswith("turns "):
                return int(line.split()[1])
    raise HarnessError(f"{tape} has no turns line")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    game, font_source, tape = sys.argv[1:]
    total = turns_of(tape)
    text = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as state, \
            XServer() as server:
        with server.launch([game, "--replay", os.path.abspath(tape)], cwd=work,
                           env={"XDG_STATE_HOME": state}) as program:
            window = server.find_window(game_caption(game) + " replay")
            server.focus(window)

            def status():
                return text.text(server.pixels(window), 60).rstrip()

            def wait_for(check, what):
                found = {}

                def matches():
                    line = status()
                    parts = STATUS.fullmatch(line)
                    if parts and check(int(parts.group(1)), parts.group(3)):
                        found["line"] = line
                        found["turn"] = int(parts.group(1))
                        return True
                    return False

                wait_until(matches, 30, what)
                print(f"ok: {what}: {found['line']!r}", flush=True)
                return found["turn"]

            first = wait_for(lambda turn, rest: rest == "4 turns a second" and turn >= 1,
                             "the replay plays at 4 turns a second")
            later = wait_for(lambda turn, rest: turn >= first + 2, "it goes on by itself")
            server.key("space")
            paused = wait_for(lambda turn, rest: rest.endswith("paused") and turn >= later,
                              "space pauses")
            server.key("period")
            wait_for(lambda turn, rest: turn == paused + 1 and rest.endswith("paused"),
                     "a full stop steps one turn")
            server.key("Right")
            wait_for(lambda turn, rest: turn == paused + 2, "the right arrow steps one turn")
            server.key("Up")
            wait_for(lambda turn, rest: rest == "8 turns a second, paused",
                     "the up arrow doubles the speed")
            server.key("Down", "Down")
            wait_for(lambda turn, rest: rest == "2 turns a second, paused",
                     "the down arrow halves it")
            if status() != f"replay: turn {paused + 2} of {total}, 2 turns a second, paused":
                raise HarnessError(f"the paused replay moved on: {status()!r}")
            server.key("End")
            wait_for(lambda turn, rest: turn == total and rest == "at the end",
                     "End goes to the last turn")
            server.key("Home")
            wait_for(lambda turn, rest: turn == 0 and rest.endswith("paused"),
                     "Home starts again, still paused")
            server.key("space")
            wait_for(lambda turn, rest: turn >= 1 and rest == "2 turns a second",
                     "space resumes")
            server.key("Escape")
            code = program.wait()
            if code != 0:
                raise HarnessError(f"the replay ends with status {code}")
            print("ok: Escape ends the replay with status 0", flush=True)
        for folder in (work, state):
            if os.listdir(folder):
                raise HarnessError(f"the replay wrote {os.listdir(folder)} into {folder}")
        print("ok: nothing was written", flush=True)
    return 0


if __name__ == "__main__":
    run_main(main)

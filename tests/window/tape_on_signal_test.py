"""A game ended by a signal on the end's picture or on the table, as a logout or a closed
terminal ends it, still leaves its tape.

    tape_on_signal_test.py SKARMO FONT_SOURCE

For each case starts the game in a real window under a private Xvfb, with its own HOME and XDG
folders, chooses ascii mode and steps toward the nearest robot until the game is lost; then,
on the defeat picture or on the table after a key, sends the signal. The game must end by it,
and its state folder must hold the game's one tape, which `skarmo --verify` finds as recorded.
"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game_window_test import (FIRST_STATUS, HEADING, HELP_PAGE, PROMPT_ROW, Game,  # noqa: E402
                              ascii_marks)
from screen_text import ScreenText  # noqa: E402
from xharness import (HarnessError, XServer, game_caption, own_folders, run_main,  # noqa: E402
                      wait_until)

CASES = [("SIGTERM at the table", signal.SIGTERM, True),
         ("SIGHUP at the table", signal.SIGHUP, True),
         ("SIGTERM on the defeat picture", signal.SIGTERM, False)]


def play_case(binary, reader, what, sent, at_table):
    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        folders = own_folders(folder)
        with server.launch([binary], folder, folders) as program:
            window = server.find_window(game_caption(binary))
            server.focus(window)
            game = Game(server, window, reader, ascii_marks(reader))
            server.key("space")
            game.wait_for_row(PROMPT_ROW, HELP_PAGE[PROMPT_ROW])
            server.key("a")
            game.wait_for_row(59, FIRST_STATUS)
            game.play_until_lost()
            wait_until(lambda: game.defeat_picture_shown(game.pixels()), server.timeout,
                       "the defeat picture")
            if at_table:
                server.key("x")
                game.wait_for_row(1, HEADING)
            os.kill(program.pid, sent)
            code = program.wait(server.timeout)
            if code != -sent:
                raise HarnessError(f"{what}: the game ended with {code}, not by the signal")
        games = os.path.join(folders["XDG_STATE_HOME"], "skarmo", "games")
        tapes = os.listdir(games) if os.path.isdir(games) else []
        if len(tapes) != 1:
            raise HarnessError(f"{what}: the state folder holds {tapes}")
        checked = subprocess.run([binary, "--verify", os.path.join(games, tapes[0])],
                                 capture_output=True, text=True, timeout=server.timeout)
        if checked.returncode != 0 or not checked.stdout.endswith(": as recorded\n"):
            raise HarnessError(f"{what}: --verify says {checked.stdout!r} {checked.stderr!r}")
        print(f"ok: {what} leaves the game's tape, as recorded", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, font_source = sys.argv[1:]
    reader = ScreenText(font_source)
    for what, sent, at_table in CASES:
        play_case(binary, reader, what, sent, at_table)
    return 0


if __name__ == "__main__":
    run_main(main)

"""Ten thousand keys outside the key table, as fast as the X server takes them, into the game.

    key_flood_test.py SKARMO FONT_SOURCE

Past the opening screens, in graphical mode, floods the game with "x" during a game and again
at the play-again question. The game must
keep running, still take a step key after the first flood, and end on "n" with exit code 0.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from Xlib import X, XK, display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from game_window_test import (FIRST_STATUS, HELP_PAGE, MAKER, MAKER_COLUMN,  # noqa: E402
                              PROMPT_ROW, QUESTION, SPRITE_MARKS, Game)
from xharness import play_game, run_main  # noqa: E402

FLOOD = 10000
# Requests sent between flushes: the X server takes them as fast as it can read them.
BATCH = 200


def flood(server, keysym_name, count):
    connection = xdisplay.Display(server.display)
    try:
        code = connection.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        for sent in range(count):
            xtest.fake_input(connection, X.KeyPress, code)
            xtest.fake_input(connection, X.KeyRelease, code)
            if sent % BATCH == BATCH - 1:
                connection.flush()
        connection.sync()
    finally:
        connection.close()


def play(server, program, window, reader):
    server.focus(window)
    game = Game(server, window, reader, SPRITE_MARKS)
    game.wait_for_row(58, " " * (MAKER_COLUMN - 1) + MAKER)
    server.key("space")
    game.wait_for_row(PROMPT_ROW, HELP_PAGE[PROMPT_ROW])
    server.key("g")
    game.wait_for_row(59, FIRST_STATUS)

    flood(server, "x", FLOOD)
    print(f"ok: {FLOOD} x keys sent during a game", flush=True)
    game.take_safe_step([("4", (-1, 0)), ("6", (1, 0)), ("8", (0, -1)), ("2", (0, 1))])
    print("ok: a step key still takes a turn", flush=True)

    server.key("Escape")
    game.wait_for_row(2, QUESTION)
    flood(server, "x", FLOOD)
    print(f"ok: {FLOOD} x keys sent at the question", flush=True)
    game.wait_for_row(2, QUESTION)
    game.answer_no(program)


if __name__ == "__main__":
    run_main(lambda: play_game(__doc__, play))

"""Alt+Enter and F11 under a window manager (openbox), and on a bare X server, each on a
private Xvfb of its own.

    full_screen_test.py PROBE SKARMO FONT_SOURCE

First the window probe, which writes every key that the game would poll: each switch into
full screen and back must happen, and no key text may arrive for it. Then the game binary on
its first board: the switches show the same board, twice over in full screen, and the next
game key still takes exactly one turn. Last the game on an X server that no window manager
runs on (a kiosk), where the game fills the screen itself: the same board twice over, centred,
and after each switch back the window as it was, in size and place.
"""

import contextlib
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from frame_checks import FRAME, wait_for_view, whole_multiple  # noqa: E402
from game_window_test import (  # noqa: E402
    FIRST_STATUS, PLAYER_MARK, SPRITE_MARKS, Game)
from screen_text import ScreenText  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

SCREEN = (1600, 1200)
PROBE_CAPTION = "Skarmo full-screen test"
MARKER, MARKER_TEXT = "z", "7a"
SENTINEL, SENTINEL_TEXT = "q", "71"
FULL_SCREEN_STATE = "_NET_WM_STATE_FULLSCREEN"
# The switches in turn, each with the state it leads to.
SWITCHES = [("alt+Return", True), ("F11", False), ("F11", True), ("alt+KP_Enter", False)]
STEPS = [("4", (-1, 0)), ("6", (1, 0)), ("8", (0, -1)), ("2", (0, 1)),
         ("7", (-1, -1)), ("9", (1, -1)), ("1", (-1, 1)), ("3", (1, 1))]


def wait_for_full_screen(server, window, wanted):
    size = SCREEN if wanted else FRAME

    def reached():
        full = FULL_SCREEN_STATE in server.window_states(window)
        return full == wanted and server.window_size(window) == size

    wait_until(reached, server.timeout,
               f"the window {'in full screen' if wanted else 'back at 640 x 480'}")


def check_probe(server, probe):
    with server.launch([probe, PROBE_CAPTION, SENTINEL_TEXT, "120", "wait"]) as program:
        if program.next_line() != "ready":
            raise HarnessError(f"the probe did not start: {program.received}")
        window = server.find_window(PROBE_CAPTION)
        server.focus(window)
        for keys, full in SWITCHES:
            server.key(keys)
            wait_for_full_screen(server, window, full)
            server.key(MARKER)
            texts = program.lines_until(MARKER_TEXT)
            if texts:
                raise HarnessError(f"{keys} reached the game's keys as {texts}")
            print(f"ok: {keys} switches full screen {'on' if full else 'off'}, no key arrives",
                  flush=True)
        server.key(SENTINEL)
        if program.remaining_lines() != [SENTINEL_TEXT] or program.wait() != 0:
            raise HarnessError(f"the probe did not end cleanly: {program.received}")


def player_cell(capture):
    dy, dx, colour = PLAYER_MARK
    cells = [(x, y) for y in range(1, 59) for x in range(1, 81)
             if capture.pixel((x - 1) * 8 + dx, (y - 1) * 8 + dy) == colour]
    if len(cells) != 1:
        raise HarnessError(f"{len(cells)} player figures on the board")
    return cells[0]


@contextlib.contextmanager
def first_board(server, binary, reader):
    """The game in a window of its own, at its first graphical board: the window and a
    capture of it."""
    with tempfile.TemporaryDirectory() as folder, server.launch([binary], cwd=folder):
        window = server.find_window(game_caption(binary))
        server.focus(window)
        server.key("g")
        wait_until(lambda: reader.text(server.pixels(window), 59).rstrip() == FIRST_STATUS,
                   server.timeout, f"row 59 to read {FIRST_STATUS!r}")
        yield window, server.capture(window)


def check_game(server, binary, reader):
    with first_board(server, binary, reader) as (window, reference):

        # The full screen is 1600 x 1200: twice over, with 160 and 120 pixels of black.
        in_full_screen = whole_multiple(reference, 2, 160, 120, SCREEN)
        as_before = whole_multiple(reference, 1, 0, 0, FRAME)
        for keys, full in SWITCHES:
            server.key(keys)
            wait_for_full_screen(server, window, full)
            wait_for_view(server, window, in_full_screen if full else as_before,
                          f"the same board {'twice over' if full else 'as before'} after {keys}")
        print("ok: the board is shown twice over in full screen and unchanged after it",
              flush=True)

        game = Game(server, window, reader, SPRITE_MARKS)
        key = game.safe_key(STEPS)
        if key is None:
            raise HarnessError("no safe step on the first board")
        x, y = player_cell(reference)
        dx, dy = dict(STEPS)[key]
        target = (x + dx, y + dy)
        server.key(key)
        wait_until(lambda: player_cell(server.capture(window)) == target, server.timeout,
                   f"the player to step from {x}, {y} to {target} after {key}")
        print(f"ok: the next game key {key} takes one step, from {x}, {y} to {target}",
              flush=True)


def placement(server, window):
    """The window's top left corner on the screen and its size."""
    info = server.run("xwininfo", "-id", str(window))
    corner = tuple(int(re.search(rf"^\s*Absolute upper-left {axis}:\s*(-?\d+)", info,
                                 re.M).group(1)) for axis in "XY")
    return corner, server.window_size(window)


def check_game_without_window_manager(server, binary, reader):
    with first_board(server, binary, reader) as (window, reference):
        before = placement(server, window)
        in_full_screen = whole_multiple(reference, 2, 160, 120, SCREEN)
        as_before = whole_multiple(reference, 1, 0, 0, FRAME)
        for keys, full in SWITCHES:
            server.key(keys)
            wanted = ((0, 0), SCREEN) if full else before
            wait_until(lambda: placement(server, window) == wanted, server.timeout,
                       f"the window at {wanted} after {keys}, not {placement(server, window)}")
            wait_for_view(server, window, in_full_screen if full else as_before,
                          f"the whole board {'twice over' if full else 'as before'} after {keys}")
            done = ("fills the screen with the board twice over, centred" if full
                    else "puts the window back as it was")
            print(f"ok: without a window manager {keys} {done}", flush=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    probe, binary, font_source = sys.argv[1:]
    reader = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as home, XServer(*SCREEN) as server:
        with server.start_window_manager(["openbox", "--sm-disable"], home):
            check_probe(server, probe)
            check_game(server, binary, reader)
    with XServer(*SCREEN) as server:
        check_game_without_window_manager(server, binary, reader)
    return 0


if __name__ == "__main__":
    run_main(main)

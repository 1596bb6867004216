"""Keys and window changes that come after the game has been left alone, under a private Xvfb.

    quiet_keys_test.py SKARMO FONT_SOURCE

The game sleeps while it waits; whatever it sleeps on, a key must still be answered. For each
quiet of 0.1 s, 1 s and 5 s, a fresh game is left alone for that long at each screen where it
waits and then given the key that leaves that screen: a space at the splash, "g" at the help
page's mode prompt, Escape at the board and "y" at the play-again question; each key's effect
must show within the usual time-out. Then, after another quiet at the board, the window is
resized, and uncovered after another window lay over it: both times the frame must be drawn
again. The quiet itself is the condition under test, so it is a plain sleep; every wait for the
game is for what the window shows.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from Xlib import X, display as xdisplay  # noqa: E402

from frame_checks import FRAME, wait_for_view, whole_multiple  # noqa: E402
from game_window_test import FIRST_STATUS, MAKER, PROMPT_ROW, QUESTION  # noqa: E402
from screen_text import ScreenText  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

QUIETS = (0.1, 1.0, 5.0)
MODE_PROMPT = " Play ascii [A] or graphical [G]?"
COVER_COLOUR = 0xFF00FF


class QuietGame:
    def __init__(self, server, window, reader):
        self.server = server
        self.window = window
        self.reader = reader

    def row_text(self, row):
        return self.reader.text(self.server.pixels(self.window), row).rstrip()

    def wait_for_row(self, row, text, what):
        wait_until(lambda: self.row_text(row) == text, self.server.timeout, what)

    def key_after_quiet(self, quiet, key, row, text, screen):
        """Leaves the game alone for `quiet` seconds, then presses `key`; the window must then
        show `text` on `row`."""
        time.sleep(quiet)
        started = time.monotonic()
        self.server.key(key)
        self.wait_for_row(row, text, f"{key!r} after {quiet} s of quiet at {screen}")
        print(f"ok: {key!r} after {quiet} s of quiet at {screen} answered in "
              f"{(time.monotonic() - started) * 1000:.0f} ms", flush=True)


def cover(server, window):
    """Maps a window of another colour over the game's own, then destroys it: the game's window
    shows that colour until the game draws its frame again."""
    connection = xdisplay.Display(server.display)
    try:
        target = connection.create_resource_object("window", window)
        geometry = target.get_geometry()
        origin = target.translate_coords(connection.screen().root, 0, 0)
        lid = connection.screen().root.create_window(
            -origin.x, -origin.y, geometry.width, geometry.height, 0,
            connection.screen().root_depth, background_pixel=COVER_COLOUR,
            override_redirect=True)
        lid.map()
        connection.sync()

        def covered():
            middle = (-origin.x + geometry.width // 2, -origin.y + geometry.height // 2)
            image = connection.screen().root.get_image(*middle, 1, 1, X.ZPixmap, 0xFFFFFFFF)
            return int.from_bytes(image.data[:3], "little") == COVER_COLOUR

        wait_until(covered, server.timeout, "the cover over the game's window")
        lid.destroy()
        connection.sync()
    finally:
        connection.close()


def play_after_quiet(server, binary, reader, folder, quiet):
    with server.launch([binary], cwd=folder) as program:
        game = QuietGame(server, server.find_window(game_caption(binary)), reader)
        wait_until(lambda: game.row_text(58).strip() == MAKER, server.timeout,
                   "the splash with the maker's name")
        server.focus(game.window)
        game.key_after_quiet(quiet, "space", PROMPT_ROW, MODE_PROMPT.rstrip(), "the splash")
        game.key_after_quiet(quiet, "g", 59, FIRST_STATUS, "the mode prompt")
        game.key_after_quiet(quiet, "Escape", 2, QUESTION, "the board")
        game.key_after_quiet(quiet, "y", 59, FIRST_STATUS, "the play-again question")
        if quiet == QUIETS[-1]:
            redraw_after_quiet(server, game, quiet)
        server.key("Escape")
        game.wait_for_row(2, QUESTION, "the question after Escape")
        server.key("n")
        code = program.wait(server.timeout)
        if code != 0:
            raise HarnessError(f"the game ended with exit code {code}")


def redraw_after_quiet(server, game, quiet):
    reference = server.capture(game.window)
    server.move(game.window, 0, 0)
    time.sleep(quiet)
    server.resize(game.window, 1300, 1000)
    wait_for_view(server, game.window, whole_multiple(reference, 2, 10, 20, (1300, 1000)),
                  f"the frame twice over after {quiet} s of quiet and a resize")
    print(f"ok: after {quiet} s of quiet a resize redraws the frame", flush=True)
    server.resize(game.window, *FRAME)
    wait_for_view(server, game.window, whole_multiple(reference, 1, 0, 0, FRAME),
                  "the frame back at 640 x 480")
    time.sleep(quiet)
    cover(server, game.window)
    wait_for_view(server, game.window, whole_multiple(reference, 1, 0, 0, FRAME),
                  f"the frame drawn again after {quiet} s of quiet and a cover")
    print(f"ok: after {quiet} s of quiet the uncovered window is drawn again", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, font_source = sys.argv[1], sys.argv[2]
    reader = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        for quiet in QUIETS:
            play_after_quiet(server, binary, reader, folder, quiet)
    return 0


if __name__ == "__main__":
    run_main(main)

"""The game binary's window when resized, under a private Xvfb with no window manager.

    game_scaling_test.py SKARMO FONT_SOURCE

Starts the game, checks the window's size, the minimum size it asks for and its icon, goes to
the first board ("g" is no key of the board; where the opening screens come first it ends the
splash and chooses the graphical board), and takes that frame at 640 x 480 as the reference.
Then it resizes the window: at 1300 x 1000 the frame must be shown at twice its size, centred,
each of its pixels a square of 2 x 2, black around it; at 500 x 400, which no window manager
keeps from happening here, the whole frame must be shown scaled down and centred.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from frame_checks import BLACK, FRAME, scaled_down, wait_for_view, whole_multiple  # noqa: E402
from game_window_test import FIRST_STATUS, PLAYER_MARK  # noqa: E402
from xharness import HarnessError, play_game, run_main, wait_until  # noqa: E402

ICON_SIZE = 64


def check_icon(server, window, board):
    """The icon is the player's sprite eight times over, opaque where the board shows the
    sprite's colours and transparent where the board shows black through it."""
    icons = server.icon(window)
    sizes = [(width, height) for width, height, _ in icons]
    if sizes != [(ICON_SIZE, ICON_SIZE)]:
        raise HarnessError(f"the window's icons are {sizes}, not one of 64 x 64")
    pixels = icons[0][2]
    players = [(x, y) for y in range(1, 59) for x in range(1, 81)
               if board.pixel((x - 1) * 8 + PLAYER_MARK[1], (y - 1) * 8 + PLAYER_MARK[0])
               == PLAYER_MARK[2]]
    if len(players) != 1:
        raise HarnessError(f"{len(players)} player figures on the board")
    px, py = players[0]
    scale = ICON_SIZE // 8
    for y in range(ICON_SIZE):
        for x in range(ICON_SIZE):
            drawn = board.pixel((px - 1) * 8 + x // scale, (py - 1) * 8 + y // scale)
            expected = 0 if drawn == BLACK else 0xFF000000 | drawn
            if pixels[y * ICON_SIZE + x] != expected:
                raise HarnessError(f"icon pixel {x}, {y} is {pixels[y * ICON_SIZE + x]:08x}, "
                                   f"not {expected:08x} as the player is drawn")


def play(server, program, window, reader):
    size = server.window_size(window)
    if size != FRAME:
        raise HarnessError(f"the window opens at {size[0]} x {size[1]}, not 640 x 480")
    minimum = server.minimum_size(window)
    if minimum != FRAME:
        raise HarnessError(f"the window asks for a minimum size of {minimum}")
    print("ok: the window opens at 640 x 480 and asks for that as its minimum",
          flush=True)

    server.focus(window)
    server.key("g")
    wait_until(lambda: reader.text(server.pixels(window), 59).rstrip() == FIRST_STATUS,
               server.timeout, f"row 59 to read {FIRST_STATUS!r}")
    reference = server.capture(window)
    check_icon(server, window, reference)
    print("ok: the window's icon is the player's sprite at 64 x 64, with alpha",
          flush=True)

    server.move(window, 0, 0)
    server.resize(window, 1300, 1000)
    wait_for_view(server, window, whole_multiple(reference, 2, 10, 20, (1300, 1000)),
                  "the frame twice over, centred, at 1300 x 1000")
    print("ok: at 1300 x 1000 every frame pixel is a 2 x 2 square, centred on black",
          flush=True)

    # 500 / 640 is the smaller ratio: 500 x 375, with 12 rows of black above.
    blends = [0]
    server.resize(window, 500, 400)
    wait_for_view(server, window,
                  scaled_down(reference, 0, 12, 500, 375, (500, 400), blends),
                  "the whole frame scaled down, centred, at 500 x 400")
    if blends[0] == 0:
        raise HarnessError("the frame scaled down shows no blended pixel: no filtering")
    print(f"ok: at 500 x 400 the whole frame is shown at 500 x 375, centred; "
          f"{blends[0]} pixels are blends", flush=True)

    server.resize(window, *FRAME)
    wait_for_view(server, window, whole_multiple(reference, 1, 0, 0, FRAME),
                  "the frame as it was, back at 640 x 480")
    print("ok: back at 640 x 480 the frame is as it was", flush=True)
    program.stop()


if __name__ == "__main__":
    run_main(lambda: play_game(__doc__, play))

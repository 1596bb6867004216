"""The game binary's window when resized, under a private Xvfb with no window manager.

    game_scaling_test.py SKARMO FONT_SOURCE

Starts the game, checks the window's size, the minimum size it asks for and its icon, goes to
the first board ("g" is no key of the board; where the opening screens come first it ends the
splash and chooses the graphical board), and takes that frame at 640 x 480 as the reference.
Then it resizes the window: at 1300 x 1000 the frame must be shown at twice its size, centred,
each of its pixels a square of 2 x 2, black around it; at 500 x 400, which no window manager
keeps from happening here, the whole frame must be shown scaled down and centred.
"""

import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from screen_text import ScreenText  # noqa: E402
from xharness import HarnessError, XServer, wait_until  # noqa: E402

CAPTION = "Skarmo v0.1.3"
FIRST_STATUS = "SKARMO  Level: 1 Score: 0"
FRAME = (640, 480)
BLACK = 0x000000
# A pixel of the player's sprite that no other sprite has in that place: (row, column, colour).
PLAYER_MARK = (0, 3, 0xFFC0CB)
ICON_SIZE = 64


def wait_for_view(server, window, check, what):
    """Waits until check(capture) finds nothing wrong; fails with its last finding."""
    found = {"last": "nothing read yet"}

    def good():
        found["last"] = check(server.capture(window))
        return found["last"] is None

    try:
        wait_until(good, server.timeout, what)
    except HarnessError:
        raise HarnessError(f"{what}: {found['last']}") from None


def black_outside(capture, left, top, width, height):
    """None when every pixel outside the rectangle is black."""
    for y in range(capture.height):
        inside_rows = top <= y < top + height
        row = capture.rows[y]
        columns = (range(0, left), range(left + width, capture.width)) if inside_rows else (
            range(capture.width),)
        for span in columns:
            for x in span:
                if row[x] != BLACK:
                    return f"pixel {x}, {y} outside the frame is {row[x]:06x}, not black"
    return None


def scaled_by_whole_multiple(reference, scale, left, top):
    def check(capture):
        if (capture.width, capture.height) != (left * 2 + FRAME[0] * scale,
                                              top * 2 + FRAME[1] * scale):
            return f"the window is {capture.width} x {capture.height}"
        for y in range(FRAME[1]):
            source = reference.rows[y]
            expected = [colour for colour in source for _ in range(scale)]
            for dy in range(scale):
                shown = capture.rows[top + y * scale + dy][left:left + FRAME[0] * scale]
                if shown != expected:
                    x = next(i for i, (a, b) in enumerate(zip(shown, expected)) if a != b)
                    return (f"frame pixel {x // scale}, {y} is shown as {shown[x]:06x} at "
                            f"{left + x}, {top + y * scale + dy}, not {expected[x]:06x}")
        return black_outside(capture, left, top, FRAME[0] * scale, FRAME[1] * scale)
    return check


def channels(colour):
    return colour >> 16, colour >> 8 & 0xFF, colour & 0xFF


def scaled_down(reference, left, top, width, height, blends):
    """Every shown pixel lies, channel by channel, within the colours of the frame pixels
    around the point it is taken from, as any filter that keeps the frame whole gives; the
    number of shown colours that are no frame colour there goes to blends[0]."""
    scale = width / FRAME[0]

    def around(shown, source):
        lows = [min(values) for values in zip(*map(channels, source))]
        highs = [max(values) for values in zip(*map(channels, source))]
        return all(low - 1 <= value <= high + 1
                   for value, low, high in zip(channels(shown), lows, highs))

    def check(capture):
        if (capture.width, capture.height) != (500, 400):
            return f"the window is {capture.width} x {capture.height}"
        blends[0] = 0
        for y in range(height):
            sy = math.floor((y + 0.5) / scale - 0.5)
            source_rows = [reference.rows[v] for v in range(max(0, sy - 1), min(FRAME[1], sy + 3))]
            for x in range(width):
                sx = math.floor((x + 0.5) / scale - 0.5)
                source = [row[u] for row in source_rows
                          for u in range(max(0, sx - 1), min(FRAME[0], sx + 3))]
                shown = capture.rows[top + y][left + x]
                if not around(shown, source):
                    return (f"pixel {left + x}, {top + y} is {shown:06x}, which no filter "
                            f"makes of the frame pixels near {sx}, {sy}")
                if shown not in source:
                    blends[0] += 1
        return black_outside(capture, left, top, width, height)
    return check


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


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, font_source = sys.argv[1], sys.argv[2]
    reader = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        with server.launch([binary], cwd=folder) as program:
            window = server.find_window(CAPTION)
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
            wait_for_view(server, window, scaled_by_whole_multiple(reference, 2, 10, 20),
                          "the frame twice over, centred, at 1300 x 1000")
            print("ok: at 1300 x 1000 every frame pixel is a 2 x 2 square, centred on black",
                  flush=True)

            # 500 / 640 is the smaller ratio: 500 x 375, with 12 rows of black above.
            blends = [0]
            server.resize(window, 500, 400)
            wait_for_view(server, window, scaled_down(reference, 0, 12, 500, 375, blends),
                          "the whole frame scaled down, centred, at 500 x 400")
            if blends[0] == 0:
                raise HarnessError("the frame scaled down shows no blended pixel: no filtering")
            print(f"ok: at 500 x 400 the whole frame is shown at 500 x 375, centred; "
                  f"{blends[0]} pixels are blends", flush=True)

            server.resize(window, *FRAME)
            wait_for_view(server, window, scaled_by_whole_multiple(reference, 1, 0, 0),
                          "the frame as it was, back at 640 x 480")
            print("ok: back at 640 x 480 the frame is as it was", flush=True)
            program.stop()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except HarnessError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)

"""Checks of how a window shows the game's 640 x 480 frame, on captures of the window.

Each check takes a Capture and returns None when all is well, else what it found wrong, so
that a wait can retry it and report its last finding.
"""

from xharness import HarnessError, wait_until

FRAME = (640, 480)
BLACK = 0x000000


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
        row = capture.rows[y]
        if top <= y < top + height:
            spans = (range(0, left), range(left + width, capture.width))
        else:
            spans = (range(capture.width),)
        for span in spans:
            for x in span:
                if row[x] != BLACK:
                    return f"pixel {x}, {y} outside the frame is {row[x]:06x}, not black"
    return None


def whole_multiple(reference, scale, left, top, window_size):
    """The frame of `reference` at a whole multiple, its top left at (left, top), every frame
    pixel a square of scale x scale, black around it, in a window of window_size."""
    def check(capture):
        if (capture.width, capture.height) != window_size:
            return f"the window is {capture.width} x {capture.height}"
        for y in range(FRAME[1]):
            expected = [colour for colour in reference.rows[y] for _ in range(scale)]
            for dy in range(scale):
                shown = capture.rows[top + y * scale + dy][left:left + FRAME[0] * scale]
                if shown != expected:
                    x = next(i for i, (a, b) in enumerate(zip(shown, expected)) if a != b)
                    return (f"frame pixel {x // scale}, {y} is shown as {shown[x]:06x} at "
                            f"{left + x}, {top + y * scale + dy}, not {expected[x]:06x}")
        return black_outside(capture, left, top, FRAME[0] * scale, FRAME[1] * scale)
    return check


def _channels(colour):
    return colour >> 16, colour >> 8 & 0xFF, colour & 0xFF


def scaled_down(reference, left, top, width, height, window_size, blends):
    """The whole frame scaled down into the rectangle, black around it. Every shown pixel lies,
    channel by channel, within the colours of the frame pixels around the point it is taken
    from, as any filter that keeps the frame whole gives; the number of shown colours that are
    no frame colour there goes to blends[0]."""
    scale = width / FRAME[0]

    def around(shown, source):
        lows = [min(values) for values in zip(*map(_channels, source))]
        highs = [max(values) for values in zip(*map(_channels, source))]
        return all(low - 1 <= value <= high + 1
                   for value, low, high in zip(_channels(shown), lows, highs))

    def check(capture):
        if (capture.width, capture.height) != window_size:
            return f"the window is {capture.width} x {capture.height}"
        blends[0] = 0
        for y in range(height):
            sy = int((y + 0.5) / scale - 0.5)
            source_rows = [reference.rows[v]
                           for v in range(max(0, sy - 1), min(FRAME[1], sy + 3))]
            for x in range(width):
                sx = int((x + 0.5) / scale - 0.5)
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

"""Real key events into the SDL window, under a private Xvfb.

    window_keys_test.py PROBE poll|wait

Runs the window probe, checks the window's caption, size and picture, then sends each key
and checks the key texts that the game would poll. Every key is followed by a marker key, and
the texts before the marker must be exactly the expected ones: a key delivered twice, or a key
that should give nothing, shows up there.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from xharness import XServer, run_main, settled_value  # noqa: E402

MARKER = "z"
MARKER_TEXT = "7a"
SENTINEL = "q"
SENTINEL_TEXT = "71"
PROBE_TIMEOUT_SECONDS = 120

# The probe's quadrant colours as the window must show them: the top left one is stored with a
# top byte of 0x00, as the sprites are.
QUADRANTS = {(0, 0): "ff0000", (1, 0): "00ff00", (0, 1): "0000ff", (1, 1): "ffff00"}
BLACK = "000000"

# (what is pressed, the xdotool key arguments, the expected key texts in hex)
KEYS = [
    ("Up", ["Up"], ["ff48"]),
    ("Down", ["Down"], ["ff50"]),
    ("Left", ["Left"], ["ff4b"]),
    ("Right", ["Right"], ["ff4d"]),
    ("Home", ["Home"], ["ff47"]),
    ("End", ["End"], ["ff4f"]),
    ("Page Up", ["Prior"], ["ff49"]),
    ("Page Down", ["Next"], ["ff51"]),
    ("Insert", ["Insert"], ["ff52"]),
    ("Delete", ["Delete"], ["ff53"]),
    ("F1", ["F1"], ["ff3b"]),
    ("F10 twice, which switch the scale and back", ["F10", "F10"], []),
    ("F12", ["F12"], ["ff86"]),
    ("t", ["t"], ["74"]),
    ("T", ["T"], ["54"]),
    ("8", ["8"], ["38"]),
    ("Escape", ["Escape"], ["1b"]),
    ("Enter", ["Return"], ["0d"]),
    ("Backspace", ["BackSpace"], ["08"]),
    ("Tab", ["Tab"], ["09"]),
    ("Shift alone", ["Shift_L"], []),
    ("Pause, which has no scan code of its own", ["Pause"], []),
]

# (the keypad key by its keysym with NumLock on, the expected text with NumLock off, with it on)
# The keys are pressed by keycode: `xdotool key KP_8` would switch NumLock itself.
KEYPAD = [
    ("KP_8", "ff48", "38"),
    ("KP_2", "ff50", "32"),
    ("KP_4", "ff4b", "34"),
    ("KP_6", "ff4d", "36"),
    ("KP_7", "ff47", "37"),
    ("KP_9", "ff49", "39"),
    ("KP_1", "ff4f", "31"),
    ("KP_3", "ff51", "33"),
    ("KP_5", "ff4c", "35"),
    ("KP_0", "ff52", "30"),
    ("KP_Decimal", "ff53", "2e"),
]


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        verdict = "ok" if got == expected else "FAILED"
        print(f"{verdict}: {what}: got {got}, expected {expected}", flush=True)
        if got != expected:
            self.failures.append(what)


def hex_colour(pixel, x, y):
    return f"{pixel(x, y):06x}"


def quadrant_colours(pixel, scale, left, top):
    """The colour at each quadrant's centre, for the picture shown `scale` times over with its
    top left corner at (left, top)."""
    return {(column, row): hex_colour(pixel, left + scale * (160 + 320 * column),
                                      top + scale * (120 + 240 * row))
            for column, row in QUADRANTS}


def check_picture(check, server, window):
    check.equal("quadrant colours at 640 x 480",
                settled_value(lambda: quadrant_colours(server.pixels(window), 1, 0, 0),
                              QUADRANTS, server.timeout),
                QUADRANTS)

    # 1400 x 1000 holds the picture twice over, centred with black borders.
    server.move(window, 0, 0)
    server.resize(window, 1400, 1000)
    check.equal("window size after resizing", server.window_size(window), (1400, 1000))

    def scaled():
        pixel = server.pixels(window)
        borders = [hex_colour(pixel, x, y)
                   for x, y in ((30, 500), (1370, 500), (700, 10), (700, 990))]
        return quadrant_colours(pixel, 2, 60, 20), borders

    check.equal("quadrant colours and borders scaled twice over",
                settled_value(scaled, (QUADRANTS, [BLACK] * 4), server.timeout),
                (QUADRANTS, [BLACK] * 4))


def press(check, server, program, what, keys, expected):
    """Sends the keys, then the marker; the texts before the marker must be `expected`."""
    if keys:
        server.key(*keys)
    server.key(MARKER)
    check.equal(what, program.lines_until(MARKER_TEXT), expected)


def check_keys(check, server, window, program):
    for what, keys, expected in KEYS:
        press(check, server, program, what, keys, expected)

    # A character the keyboard map lacks comes through text input in code page 437.
    code = server.bind_spare_keycode("eacute")
    press(check, server, program, "e acute", [str(code)], ["82"])

    server.set_num_lock(False)
    for keysym, off_text, _ in KEYPAD:
        press(check, server, program, f"{keysym} with NumLock off",
              [str(server.keycode(keysym))], [off_text])
    press(check, server, program, "NumLock", ["Num_Lock"], [])
    check.equal("NumLock after pressing it", server.num_lock(), True)
    for keysym, _, on_text in KEYPAD:
        press(check, server, program, f"{keysym} with NumLock on",
              [str(server.keycode(keysym))], [on_text])

    server.request_close(window)
    press(check, server, program, "close request", [], ["ff6b"])


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("poll", "wait"):
        sys.exit(__doc__)
    probe, mode = sys.argv[1], sys.argv[2]
    check = Check()
    with XServer() as server:
        caption = f"Skarmo window test ({mode})"
        with server.launch([probe, caption, SENTINEL_TEXT, str(PROBE_TIMEOUT_SECONDS),
                            mode]) as program:
            check.equal("first line", program.next_line(), "ready")
            window = server.find_window(caption)
            check.equal("window size", server.window_size(window), (640, 480))
            check_picture(check, server, window)
            server.focus(window)
            check_keys(check, server, window, program)

            server.key(SENTINEL)
            check.equal("lines up to the end", program.remaining_lines(), [SENTINEL_TEXT])
            check.equal("exit code", program.wait(), 0)
    if check.failures:
        print(f"{len(check.failures)} checks failed: {check.failures}")
        return 1
    return 0


if __name__ == "__main__":
    run_main(main)

"""The fill scale, chosen with F10, under a private Xvfb with no window manager.

    fill_scale_test.py SCALE_PROBE SKARMO

The probe shows a checkerboard of text cells. At 1280 x 800 and at 1920 x 1080, with the fill
scale, every cell must cover the same number of screen pixels as every other within one, the
frame centred on black, and every edge between cells at most one blended pixel wide, as a frame
drawn sharp at the whole multiple above and filtered down gives. F10 itself gives the probe no
key. The choice is kept in the config folder: a restart shows the fill scale at once, the game
finds it through XDG_CONFIG_HOME, and a folder that cannot be written gives one line on
standard error while the choice still lasts for the run.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from frame_checks import wait_for_view  # noqa: E402
from xharness import (HarnessError, Program, XServer, game_caption, run_main,  # noqa: E402
                      wait_until)

CAPTION = "skarmo scale probe"
LIGHT, DARK, BLACK = 0xFFFFFF, 0x0000FF, 0x000000
COLUMNS, ROWS, CELL = 80, 60, 8


def kind(pixel):
    """The class of a shown pixel: the light cells, the dark cells or the black around."""
    if pixel >> 16 > 127:
        return "light"
    return "dark" if pixel & 0xFF > 127 else "black"


def runs(line):
    """(kind, start, length, blends) of each stretch of one kind along a line of pixels; a
    blend is a pixel that is none of the three colours."""
    found = []
    for at, pixel in enumerate(line):
        what = kind(pixel)
        if not found or found[-1][0] != what:
            found.append([what, at, 0, 0])
        found[-1][2] += 1
    return found


def longest_blend(line):
    longest = current = 0
    for pixel in line:
        current = current + 1 if pixel not in (LIGHT, DARK, BLACK) else 0
        longest = max(longest, current)
    return longest


def check_line(line, cells, start, length, what, sharp, dark_first):
    """None when the line shows `cells` cells alternating from light (or from dark), from
    `start` over
    `length` pixels, with black before and after, each cell as wide as every other within
    one."""
    found = runs(line)
    inner = [run for run in found if run[0] != "black"]
    if len(inner) != cells:
        return f"{what}: {len(inner)} cells, not {cells}"
    if inner[0][1] != start or inner[-1][1] + inner[-1][2] != start + length:
        return (f"{what}: the cells span {inner[0][1]} to {inner[-1][1] + inner[-1][2]}, "
                f"not {start} to {start + length}")
    if any(run[0] != ("light" if (i + dark_first) % 2 == 0 else "dark")
           for i, run in enumerate(inner)):
        return f"{what}: the cells do not alternate"
    widths = [run[2] for run in inner]
    if max(widths) - min(widths) > 1:
        return f"{what}: cells from {min(widths)} to {max(widths)} pixels wide"
    if longest_blend(line) > sharp:
        return f"{what}: an edge {longest_blend(line)} blended pixels wide"
    return None


def filled(window_size, left, top, width, height, sharp, widths):
    """The frame at (left, top), width x height, cells even within one pixel; the widths of
    the cells seen go into the set `widths`."""
    def check(capture):
        if (capture.width, capture.height) != window_size:
            return f"the window is {capture.width} x {capture.height}"
        widths.clear()
        for row in range(ROWS):
            y = top + int((row + 0.5) * height / ROWS)
            line = capture.rows[y]
            problem = check_line(line, COLUMNS, left, width, f"row of cells {row}", sharp,
                                 row % 2)
            if problem:
                return problem
            widths.update(run[2] for run in runs(line) if run[0] != "black")
        for column in range(COLUMNS):
            x = left + int((column + 0.5) * width / COLUMNS)
            line = [capture.rows[y][x] for y in range(capture.height)]
            problem = check_line(line, ROWS, top, height, f"column of cells {column}", sharp,
                                 column % 2)
            if problem:
                return problem
            widths.update(run[2] for run in runs(line) if run[0] != "black")
        return None
    return check


def launch_probe(server, probe, folder):
    # Standard error joins the lines the harness reads.
    program = server.launch(["/bin/sh", "-c", 'exec "$0" "$@" 2>&1', probe, folder])
    if program.next_line() != "ready":
        raise HarnessError(f"the probe did not start: {program.received}")
    return program, server.find_window(CAPTION)


def at_size(server, window, size):
    server.move(window, 0, 0)
    server.resize(window, *size)
    wait_until(lambda: server.window_size(window) == size, server.timeout, f"{size}")


def show_fill(server, window, size, left, top, width, height):
    widths = set()
    wait_for_view(server, window, filled(size, left, top, width, height, 1, widths),
                  f"the filled frame at {size[0]} x {size[1]}")
    print(f"ok: at {size[0]} x {size[1]} the fill scale shows the frame at {width} x {height} "
          f"from {left}, {top}; cells of {sorted(widths)} pixels, edges at most one pixel "
          "blended", flush=True)


def press_f10(server, window, program):
    """F10, then Escape: F10 must give no key of its own."""
    server.focus(window)
    server.key("F10")
    server.key("Escape")
    lines = program.remaining_lines()
    keys = [line for line in lines if line.startswith("key")]
    if keys != ["key 1b"]:
        raise HarnessError(f"F10 and Escape gave the keys {keys}")
    return [line for line in lines if not line.startswith("key")]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    probe, game = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as home, XServer(width=2000, height=1200) as server:
        config = os.path.join(home, "skarmo")
        program, window = launch_probe(server, probe, config)
        at_size(server, window, (1280, 800))
        wait_for_view(server, window, filled((1280, 800), 320, 160, 640, 480, 0, set()),
                      "the whole multiple by default")
        print("ok: the whole multiple is the default: 1x at 1280 x 800", flush=True)
        server.focus(window)
        server.key("F10")
        show_fill(server, window, (1280, 800), 106, 0, 1067, 800)
        at_size(server, window, (1920, 1080))
        show_fill(server, window, (1920, 1080), 240, 0, 1440, 1080)
        with open(os.path.join(config, "frame-scale")) as kept:
            print(f"ok: the choice is kept: frame-scale reads {kept.read().strip()!r}",
                  flush=True)
        said = press_f10(server, window, program)
        if said:
            raise HarnessError(f"the probe said {said}")
        program.stop()

        # Back at the whole multiple when the run ended: the next run starts there.
        with open(os.path.join(config, "frame-scale")) as kept:
            if kept.read().strip() != "whole":
                raise HarnessError("the second F10 was not kept")
        program, window = launch_probe(server, probe, config)
        at_size(server, window, (1920, 1080))
        wait_for_view(server, window, filled((1920, 1080), 320, 60, 1280, 960, 0, set()),
                      "the whole multiple after a restart")
        server.focus(window)
        server.key("F10")
        show_fill(server, window, (1920, 1080), 240, 0, 1440, 1080)
        program.stop()
        program, window = launch_probe(server, probe, config)
        at_size(server, window, (1280, 800))
        show_fill(server, window, (1280, 800), 106, 0, 1067, 800)
        print("ok: a restart keeps the fill scale", flush=True)
        program.stop()

        # The game itself finds the folder through XDG_CONFIG_HOME.
        env = server.env()
        env["XDG_CONFIG_HOME"] = home
        with tempfile.TemporaryDirectory() as folder:
            with Program([game], env, cwd=folder) as skarmo:
                game_window = server.find_window(game_caption(game))
                at_size(server, game_window, (1280, 800))

                def black_bands(capture):
                    if (capture.width, capture.height) != (1280, 800):
                        return f"the window is {capture.width} x {capture.height}"
                    for x in (0, 105, 1173, 1279):
                        if any(capture.rows[y][x] != BLACK for y in range(800)):
                            return f"column {x} is not black"
                    if all(pixel == BLACK for pixel in capture.rows[400][106:1173]):
                        return "nothing is shown between the bands"
                    return None
                wait_for_view(server, game_window, black_bands,
                              "the game filled to 1067 x 800")
                print("ok: the game reads the choice from $XDG_CONFIG_HOME/skarmo", flush=True)
                skarmo.stop()

        # A folder that cannot be made: one line, and the choice still lasts for the run.
        blocker = os.path.join(home, "a-file")
        with open(blocker, "w"):
            pass
        program, window = launch_probe(server, probe, os.path.join(blocker, "skarmo"))
        at_size(server, window, (1280, 800))
        server.focus(window)
        server.key("F10")
        show_fill(server, window, (1280, 800), 106, 0, 1067, 800)
        server.key("F10")
        wait_for_view(server, window, filled((1280, 800), 320, 160, 640, 480, 0, set()),
                      "the whole multiple again")
        said = press_f10(server, window, program)
        if len(said) != 1 or not said[0].startswith(
                "skarmo: the choice of scale lasts for this run only: "):
            raise HarnessError(f"the probe said {said}, not one line about the choice")
        print(f"ok: a folder that cannot be made gives one line: {said[0]!r}", flush=True)
        program.stop()
    return 0


if __name__ == "__main__":
    run_main(main)

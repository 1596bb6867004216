"""Measures the game binary in a real window under a private Xvfb, against the least SDL program.

    measure_game.py SKARMO REFERENCE FONT_SOURCE [--seconds S] [--keys N] [--runs R]
                    [--beside OTHER] [--speak]

REFERENCE is skarmo_sdl_reference. OTHER, another build of the game (say, of the main branch),
is measured beside SKARMO in the same seconds: idle at the same screens and keys in turn.
With --speak the games run with --speak, speaking through the real speech-dispatcher that
they start themselves in the test's own home (dispatcher.py), ended at the end. Prints four
sets of figures; nothing is gated.

- Start-up: from the launch to the first frame with content on the screen (the finished
  splash with the maker's name), against the reference
  program's launch to its one frame; the median of R runs each. Peak memory (VmHWM) of both
  at that point.
- Idle CPU: the game waiting at the help page's mode prompt, at the board and at the
  play-again question, each for S seconds, beside a loop of bare 1 ms sleeps (the floor for
  any loop that pauses 1 ms a pass) and the reference's plain SDL loop of SDL_PollEvent and
  SDL_Delay(1) in a window of its own, over the same seconds. For each: the share of a core,
  the wake-ups a second (one a pass for an idle loop), the run time a wake-up; the game's and
  the SDL loop's ratio to the bare sleeps; and the game's own time a pass, its run time a
  wake-up less that of the bare sleeps. Beside them, whether the game keeps to at most 10
  wake-ups a second and at most a tenth of the bare sleeps' share of a core.
- Latency: N teleport keys sent through XTEST at human pace (to each game in turn); for each,
  the time from the key to the first changed picture in the window (the player's cell
  before the key, read alone, as the player leaves it); the median and the worst, and the time
  of one read. A key that loses the game is not counted, and a new game is started.
- The game's peak memory after all of it.

CPU time is read from the kernel's per-thread run time of each process, in nanoseconds, with
the number of times its threads were put on a processor. An idle loop wakes once a pass, so the
run time a wake-up of the bare sleeps is the fixed cost of a wake-up on this machine.
"""

import argparse
import contextlib
import glob
import os
import random
import re
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from Xlib import X, XK, display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

import dispatcher  # noqa: E402
from screen_text import ScreenText  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

REFERENCE_FRAME = "Skarmo reference frame"
REFERENCE_LOOP = "Skarmo reference loop"
REFERENCE_SLEEP = "Skarmo reference sleep"
REFERENCE_COLOUR = 0x336699
# One pixel of the player's sprite that no other sprite has there: (pixel row, column, colour).
PLAYER_MARK = (0, 3, 0xFFC0CB)
QUESTION = "Do you want to play again? [Y/N]"
FIRST_STATUS = "SKARMO  Level: 1 Score: 0"
MAKER = "Brelloquin"
MODE_PROMPT = " Play ascii [A] or graphical [G]?"
STATUS = re.compile(r"SKARMO  Level: (\d+) Score: (\d+)")
POLL_SECONDS = 0.002
# Between looks at one cell for the latency, which cost a twentieth of a whole picture.
CELL_POLL_SECONDS = 0.0005


def run_time(pid):
    """The run time in seconds of every thread of the process so far, and how many times its
    threads were put on a processor (for an idle loop, one wake-up a pass)."""
    seconds = 0
    runs = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as stat:
                fields = stat.read().split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        seconds += int(fields[0]) / 1e9
        runs += int(fields[2])
    return seconds, runs


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise HarnessError(f"no VmHWM for process {pid}")


class Screen:
    """Fast reads of one server's windows through a connection of its own."""

    def __init__(self, server, reader):
        self.connection = xdisplay.Display(server.display)
        self.root = self.connection.screen().root
        self.reader = reader

    def close(self):
        self.connection.close()

    def windows_named(self, caption):
        """The ids of the windows whose name is `caption`."""
        found = {}
        pending = [self.root]
        while pending:
            window = pending.pop()
            try:
                if window.get_wm_name() == caption:
                    found[window.id] = window
                pending.extend(window.query_tree().children)
            except Exception:  # a window that went away while we looked
                continue
        return found

    def image(self, window, top=0, height=480):
        """The window's pixels of rows top..top+height-1, as bytes, or None while unmapped."""
        try:
            return window.get_image(0, top, 640, height, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return None

    def player_cell(self, window):
        """The top left pixel of the cell where the player's sprite stands, or None."""
        data = self.image(window)
        if data is None:
            return None
        pixel = self.pixel_reader(data)
        for y in range(0, 58 * 8, 8):
            for x in range(0, 640, 8):
                if pixel(x + PLAYER_MARK[1], y + PLAYER_MARK[0]) == PLAYER_MARK[2]:
                    return x, y
        return None

    def cell_image(self, window, corner):
        """The 8 x 8 pixels of one cell, as bytes, or None while unmapped."""
        try:
            return window.get_image(*corner, 8, 8, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return None

    @staticmethod
    def pixel_reader(data, top=0, width=640):
        stride = len(data) // (len(data) // (width * 4))

        def pixel(x, y):
            at = (y - top) * stride + x * 4
            return data[at + 2] << 16 | data[at + 1] << 8 | data[at]

        return pixel

    def row_text(self, window, row):
        top = (row - 1) * 8
        data = self.image(window, top, 8)
        if data is None:
            return None
        return self.reader.text(self.pixel_reader(data, top), row).rstrip()

    def centre_colour(self, window):
        data = self.image(window, 240, 1)
        if data is None:
            return None
        return self.pixel_reader(data, 240)(320, 240)

    def wait_for_window(self, caption, content, timeout):
        """A window `caption` once content(window) holds for it. Looked up afresh each time:
        a program may make more than one window of that name and show only the last."""
        def shown():
            for window in self.windows_named(caption).values():
                if content(window):
                    return window
            return None

        return self.wait(shown, timeout, f"the first frame of {caption!r}")

    def wait_until_gone(self, caption, timeout):
        """Until the server has destroyed every window `caption` of programs that ended."""
        self.wait(lambda: not self.windows_named(caption), timeout,
                  f"the windows {caption!r} to go")

    def wait(self, condition, timeout, what, interval=POLL_SECONDS):
        return wait_until(condition, timeout, what, interval=interval)

    def send_key(self, keysym_name):
        code = self.connection.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.connection, X.KeyPress, code)
        xtest.fake_input(self.connection, X.KeyRelease, code)
        self.connection.sync()


def first_content(screen, window):
    """Whether the window shows the game's first frame with content: the finished splash."""
    return (screen.row_text(window, 58) or "").strip() == MAKER


def start_up(server, screen, args, launch, content, folder):
    """Seconds from launch to content, and VmHWM in KiB once it is shown."""
    caption = game_caption(args.skarmo) if launch[0] == args.skarmo else REFERENCE_FRAME
    started = time.monotonic()
    with server.launch(launch, cwd=folder) as program:
        screen.wait_for_window(caption, content, server.timeout)
        elapsed = time.monotonic() - started
        memory = peak_memory_kib(program.pid)
    screen.wait_until_gone(caption, server.timeout)
    return elapsed, memory


def measure_start_up(server, screen, args, folder):
    def splash_shown(window):
        return first_content(screen, window)

    def reference_frame(window):
        return screen.centre_colour(window) == REFERENCE_COLOUR

    reference = [args.reference, REFERENCE_FRAME, "frame"]
    # One run of each first, so that both find the libraries in the page cache.
    start_up(server, screen, args, reference, reference_frame, folder)
    start_up(server, screen, args, [args.skarmo], splash_shown, folder)
    game_runs, reference_runs = [], []
    for _ in range(args.runs):
        reference_runs.append(start_up(server, screen, args, reference, reference_frame, folder))
        game_runs.append(start_up(server, screen, args, [args.skarmo], splash_shown, folder))
    game_time = statistics.median(run[0] for run in game_runs)
    reference_time = statistics.median(run[0] for run in reference_runs)
    game_memory = statistics.median(run[1] for run in game_runs)
    reference_memory = statistics.median(run[1] for run in reference_runs)
    print(f"start-up to first frame: game {game_time * 1000:.0f} ms, reference "
          f"{reference_time * 1000:.0f} ms, ratio {game_time / reference_time:.2f} "
          f"(median of {args.runs})", flush=True)
    print(f"peak memory at first frame (VmHWM): game {game_memory / 1024:.1f} MiB, reference "
          f"{reference_memory / 1024:.1f} MiB, ratio {game_memory / reference_memory:.2f}",
          flush=True)


def measure_idle(what, games, reference, sleeper, seconds):
    """Prints the loops' run time over the same seconds. The bare sleeps are the floor: the
    game's ratio to them is what the game adds to its 1 ms pauses, or saves on them."""
    names = [game.name for game in games] + ["SDL loop", "bare sleeps"]
    processes = [game.program for game in games] + [reference, sleeper]
    before = [run_time(process.pid) for process in processes]
    time.sleep(seconds)
    after = [run_time(process.pid) for process in processes]
    cpus, wakeups = zip(
        *((end[0] - start[0], max(end[1] - start[1], 1)) for start, end in zip(before, after)))
    reference_cpu, sleep_cpu = cpus[-2], cpus[-1]
    print(f"idle at {what} (over {seconds:.0f} s, load {os.getloadavg()[0]:.1f}): "
          f"SDL loop / bare sleeps {reference_cpu / sleep_cpu:.2f}", flush=True)
    for name, cpu, count in zip(names, cpus, wakeups):
        print(f"  {name:<12} {100 * cpu / seconds:5.2f} % of a core, {count / seconds:6.1f} "
              f"wake-ups a second, {1e6 * cpu / count:6.1f} us a wake-up", flush=True)
    for game, cpu, count in zip(games, cpus, wakeups):
        share = cpu / sleep_cpu
        kept = count / seconds <= 10 and share <= 0.1
        own = 1e6 * (cpu / count - sleep_cpu / wakeups[-1])
        print(f"  {game.name}: / bare sleeps {share:.3f}, / SDL loop {cpu / reference_cpu:.3f}, "
              f"own time a wake-up {own:.1f} us; at most 10 wake-ups a second and a tenth of "
              f"the bare sleeps: {'yes' if kept else 'no'}", flush=True)


def on_board(screen, window):
    """Whether the window shows a board: its status line stands whole on row 59."""
    return STATUS.fullmatch(screen.row_text(window, 59) or "") is not None


def back_to_a_new_game(screen, window, timeout):
    """From a lost game's picture and high-score table, by keys, to the question; then "y"."""
    deadline = time.monotonic() + timeout
    while screen.row_text(window, 2) != QUESTION:
        if time.monotonic() > deadline:
            raise HarnessError("no play-again question after a lost game")
        screen.send_key("x")
        time.sleep(0.3)
    screen.send_key("y")
    screen.wait(lambda: screen.row_text(window, 59) == FIRST_STATUS, timeout, "a new game")


class Game:
    """One game under measurement: its process, its window, and its latencies so far."""

    def __init__(self, name, program, window):
        self.name = name
        self.program = program
        self.window = window
        self.delays = []
        self.lost = 0


def teleport_latency(screen, server, game, timeout):
    """The seconds from one teleport key to the changed frame, or None for a lost game."""
    server.focus(game.window.id)
    time.sleep(random.uniform(0.15, 0.35))
    # The player leaves its cell: watching that cell alone, each look costs little.
    corner = screen.player_cell(game.window)
    if corner is None:
        raise HarnessError("no player on the board")
    before = screen.cell_image(game.window, corner)
    sent = time.monotonic()
    screen.send_key("t")
    changed = screen.wait(
        lambda: (screen.cell_image(game.window, corner) or before) != before and
        time.monotonic(), timeout, "the frame after a key", CELL_POLL_SECONDS)
    # A teleport next to a robot loses the game: the picture that follows is no turn's
    # frame. Looked at again a little later, as the picture builds up from the left.
    time.sleep(0.05)
    if not on_board(screen, game.window):
        game.lost += 1
        back_to_a_new_game(screen, game.window, timeout)
        return None
    return changed - sent


def measure_latency(screen, server, games, count, timeout):
    while any(len(game.delays) < count for game in games):
        for game in games:
            if len(game.delays) < count:
                delay = teleport_latency(screen, server, game, timeout)
                if delay is not None:
                    game.delays.append(delay)
    corner = screen.player_cell(games[0].window) or (0, 0)
    started = time.monotonic()
    for _ in range(20):
        screen.cell_image(games[0].window, corner)
    read_ms = (time.monotonic() - started) * 1000 / 20
    for game in games:
        delays = sorted(game.delays)
        print(f"latency of {game.name}, key to changed frame, {count} teleports: median "
              f"{statistics.median(delays) * 1000:.1f} ms, worst {delays[-1] * 1000:.1f} ms "
              f"({game.lost} lost games not counted; a read of the window takes {read_ms:.1f} ms)",
              flush=True)


def each_game(screen, server, games, key, condition, what):
    """Sends `key` to every game in turn and waits until condition(window) holds for each."""
    for game in games:
        server.focus(game.window.id)
        screen.send_key(key)
        screen.wait(lambda: condition(game.window), server.timeout, f"{what} of {game.name}")


def measure_games_in_windows(screen, server, args, games, reference, sleeper):
    """Idle CPU at each waiting screen, then the latency, then the peak memory."""
    each_game(screen, server, games, "space",
              lambda window: screen.row_text(window, 40) == MODE_PROMPT.rstrip(),
              "the mode prompt")
    measure_idle("the mode prompt", games, reference, sleeper, args.seconds)
    each_game(screen, server, games, "g",
              lambda window: screen.row_text(window, 59) == FIRST_STATUS, "the first board")
    measure_idle("the board", games, reference, sleeper, args.seconds)
    each_game(screen, server, games, "Escape",
              lambda window: screen.row_text(window, 2) == QUESTION, "the question")
    measure_idle("the play-again question", games, reference, sleeper, args.seconds)
    each_game(screen, server, games, "y",
              lambda window: screen.row_text(window, 59) == FIRST_STATUS, "a new game")
    measure_latency(screen, server, games, args.keys, server.timeout)
    for game in games:
        print(f"peak memory of {game.name} after all of it (VmHWM): "
              f"{peak_memory_kib(game.program.pid) / 1024:.1f} MiB", flush=True)


def open_games(stack, screen, server, args, folder):
    """Starts the game, and the other build beside it, each in a folder of its own, and
    places their windows side by side where nothing covers them."""
    builds = [("game", args.skarmo)] + ([("other build", args.beside)] if args.beside else [])
    env = server.env()
    if args.speak:
        dispatcher.prepare(env)
        stack.callback(lambda: (process := dispatcher.pid(env)) and
                       dispatcher.stop(process, server.timeout))
    games = []
    for index, (name, binary) in enumerate(builds):
        place = os.path.join(folder, name.replace(" ", "-"))
        os.mkdir(place)
        program = stack.enter_context(
            server.launch([binary] + (["--speak"] if args.speak else []), cwd=place, env=env))
        caption = game_caption(binary)
        # Looked for among the windows not yet placed: both builds may share a caption.
        placed = {game.window.id for game in games}
        window = screen.wait_for_window(
            caption, lambda shown: shown.id not in placed and first_content(screen, shown),
            server.timeout)
        server.move(window.id, 660 * index, 0)
        games.append(Game(name, program, window))
    if args.speak:
        process = wait_until(lambda: dispatcher.pid(env), server.timeout,
                             "the speech-dispatcher the games start")
        print(f"the games speak through speech-dispatcher {process}", flush=True)
    return games


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("skarmo")
    parser.add_argument("reference")
    parser.add_argument("font_source")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--beside", help="another build of the game, measured beside it")
    parser.add_argument("--speak", action="store_true",
                        help="the games speak, through a speech-dispatcher they start")
    args = parser.parse_args()
    # The programs run in a folder of their own.
    args.skarmo = os.path.abspath(args.skarmo)
    args.reference = os.path.abspath(args.reference)
    if args.beside:
        args.beside = os.path.abspath(args.beside)
    reader = ScreenText(args.font_source)

    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        screen = Screen(server, reader)
        try:
            measure_start_up(server, screen, args, folder)
            with server.launch([args.reference, REFERENCE_LOOP, "loop"]) as reference, \
                    server.launch([args.reference, REFERENCE_SLEEP, "sleep"]) as sleeper:
                if reference.next_line() != "ready" or sleeper.next_line() != "ready":
                    raise HarnessError("the reference programs did not start")
                # Below the game's window, which the server centres: without a window manager
                # windows overlap, and a covered window's pixels cannot be read back.
                for caption, left in ((REFERENCE_LOOP, 0), (REFERENCE_SLEEP, 800)):
                    for found in screen.windows_named(caption):
                        server.move(found, left, 860)
                with contextlib.ExitStack() as stack:
                    games = open_games(stack, screen, server, args, folder)
                    measure_games_in_windows(screen, server, args, games, reference, sleeper)
        finally:
            screen.close()
    return 0


if __name__ == "__main__":
    run_main(main)

"""The game at the command line, with no display: --help and --version answer and exit 0, or
exit 1 with one line on stderr when their answer cannot be written, a bad use of an option (an
unknown one, a stray word, a value an option does not take) says so in one line and exits 2
before any window, a check of a tape that is missing exits 1, and without a display to open
its window on the game says so in one line, its own, and exits 1.

    command_line_test.py SKARMO VERSION

Every case runs the real executable with DISPLAY unset, or pointing at a display where
nothing listens, so that a game that tried to open its window could only fail or hang; its
home, state, config, cache and runtime folders are the test's own.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from xharness import HarnessError, own_folders, run_main  # noqa: E402

TIME_LIMIT = 10
NO_DISPLAY = "skarmo: cannot open the window: "


def silent_display():
    """A display name where no X server listens, from :98 up."""
    number = 98
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


# The folders of a home of the test's own, made by main().
HOME = {}


def environment(display, wayland=None):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env.update(HOME)
    if display is not None:
        env["DISPLAY"] = display
    if wayland is not None:
        env["WAYLAND_DISPLAY"] = wayland
    return env


def run_game(game, args, display, wayland=None):
    try:
        return subprocess.run([game, *args], env=environment(display, wayland),
                              stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"skarmo {' '.join(args)} with DISPLAY={display} still runs after "
                           f"{TIME_LIMIT} s") from None


def check_answers(game, version):
    cases = [
        (["--version"], lambda out: out == f"skarmo {version}\n"),
        (["--help"], lambda out: out.startswith("Usage: skarmo [--seed N | --daily]")
         and "--verify FILE..." in out and "--replay FILE" in out
         and "shiscore.dat" in out and "man 6 skarmo" in out and "Escape" in out),
        # The first of the two decides, whatever else stands beside it.
        (["extra", "--version", "--help"], lambda out: out == f"skarmo {version}\n"),
        (["--help", "--version"], lambda out: out.startswith("Usage: skarmo")),
        (["-v", "-h"], lambda out: out.startswith("Usage: skarmo")),
    ]
    for args, expected in cases:
        result = run_game(game, args, None)
        if result.returncode != 0 or not expected(result.stdout) or result.stderr:
            raise HarnessError(f"skarmo {' '.join(args)} exits {result.returncode} with\n"
                               f"{result.stdout}\nand on stderr {result.stderr!r}")
        print(f"ok: skarmo {' '.join(args)} answers on stdout and exits 0 without a display",
              flush=True)


def check_failed_write(game):
    """Standard output on a full device: the write fails with ENOSPC when it is flushed."""
    for args in (["--version"], ["--help"]):
        with open("/dev/full", "w") as full:
            result = subprocess.run([game, *args], env=environment(None),
                                    stdin=subprocess.DEVNULL, stdout=full,
                                    stderr=subprocess.PIPE, text=True, timeout=TIME_LIMIT)
        expected = "skarmo: cannot write to standard output: No space left on device\n"
        if result.returncode != 1 or result.stderr != expected:
            raise HarnessError(f"skarmo {' '.join(args)} >/dev/full exits {result.returncode} "
                               f"with stderr {result.stderr!r}")
        print(f"ok: skarmo {' '.join(args)} >/dev/full exits 1 and says so in one line",
              flush=True)


def check_bad_use(game):
    """Each with a display named where nothing answers: a game that went on to open its window
    would say that it cannot."""
    see_help = "; skarmo --help lists the options\n"
    silent = silent_display()
    cases = [
        (["-v"], 2, f'skarmo: unknown option "-v"{see_help}'),
        (["foo"], 2, f'skarmo: unexpected argument "foo"{see_help}'),
        (["--daily", "5"], 2, f'skarmo: unexpected argument "5"{see_help}'),
        (["--seed=5", "--speak=yes"], 2, f'skarmo: --speak takes no value, not "yes"{see_help}'),
        (["--seed=x"], 2,
         'skarmo: --seed takes a whole number from 0 to 18446744073709551615, not "x"\n'),
        (["--seed"], 2, "skarmo: --seed needs a number\n"),
        (["--seed", "x1"], 2,
         'skarmo: --seed takes a whole number from 0 to 18446744073709551615, not "x1"\n'),
        (["--seed", "18446744073709551616"], 2,
         "skarmo: --seed takes a whole number from 0 to 18446744073709551615, not "
         '"18446744073709551616"\n'),
        (["--daily", "--seed", "3"], 2,
         "skarmo: only one of --seed, --daily, --replay, --verify, --send and --contest at a time\n"),
        (["--verify"], 2, "skarmo: --verify needs at least one tape\n"),
    ]
    for args, status, said in cases:
        result = run_game(game, args, silent)
        if result.returncode != status or result.stderr != said or result.stdout:
            raise HarnessError(f"skarmo {' '.join(args)} exits {result.returncode}, "
                               f"stdout {result.stdout!r}, stderr {result.stderr!r}")
        print(f"ok: skarmo {' '.join(args)} exits {status} and says {said.strip()!r}",
              flush=True)
    missing = "/nonexistent/skarmo-test.tape"
    unread = f"{missing}: cannot be read: No such file or directory\n"
    result = run_game(game, ["--verify", missing], None)
    if result.returncode != 1 or result.stdout != unread:
        raise HarnessError(f"skarmo --verify {missing} exits {result.returncode}, "
                           f"stdout {result.stdout!r}, stderr {result.stderr!r}")
    print("ok: skarmo --verify of a missing tape exits 1 and says so", flush=True)
    result = run_game(game, ["--replay", missing], None)
    if (result.returncode != 1 or result.stdout
            or result.stderr != f"skarmo: {unread}"):
        raise HarnessError(f"skarmo --replay {missing} exits {result.returncode}, "
                           f"stdout {result.stdout!r}, stderr {result.stderr!r}")
    print("ok: skarmo --replay of a missing tape exits 1 before any window", flush=True)


def check_no_display(game):
    silent = silent_display()
    # As over ssh, where no session made a runtime folder either.
    runtime = HOME.pop("XDG_RUNTIME_DIR")
    result = run_game(game, [], None)
    HOME["XDG_RUNTIME_DIR"] = runtime
    expected = f"{NO_DISPLAY}no display is set (DISPLAY and WAYLAND_DISPLAY are empty) (SDL: "
    if (result.returncode != 1 or len(result.stderr.splitlines()) != 1
            or not result.stderr.startswith(expected)):
        raise HarnessError(f"without a display or XDG_RUNTIME_DIR the game exits "
                           f"{result.returncode}, stderr {result.stderr!r}")
    print(f"ok: without a display or XDG_RUNTIME_DIR the game exits 1 and says only "
          f"{result.stderr.strip()!r}", flush=True)
    cases = [
        (None, None, "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)"),
        (silent, None, f"the display {silent} does not answer"),
        (None, "skarmo-no-wayland", "the Wayland display skarmo-no-wayland does not answer"),
        (silent, "skarmo-no-wayland",
         f"neither the display {silent} nor the Wayland display skarmo-no-wayland answers"),
    ]
    for display, wayland, reason in cases:
        result = run_game(game, [], display, wayland)
        # The game's line alone: no video driver whose display nobody named speaks first.
        ours = result.stderr.splitlines()
        expected = f"{NO_DISPLAY}{reason} (SDL: "
        if (result.returncode != 1 or len(ours) != 1 or not ours[0].startswith(expected)
                or not result.stderr.endswith("\n") or result.stdout):
            raise HarnessError(f"with DISPLAY={display!r} and WAYLAND_DISPLAY={wayland!r} the "
                               f"game exits {result.returncode}, stdout {result.stdout!r}, "
                               f"stderr {result.stderr!r}, not {expected!r}...")
        print(f"ok: with DISPLAY={display} and WAYLAND_DISPLAY={wayland} the game exits 1 and "
              f"says {ours[0]!r}", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    game, version = sys.argv[1:]
    with tempfile.TemporaryDirectory() as root:
        HOME.update(own_folders(root))
        check_answers(game, version)
        check_failed_write(game)
        check_bad_use(game)
        check_no_display(game)
    return 0


if __name__ == "__main__":
    run_main(main)

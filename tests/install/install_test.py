"""`cmake --install` into a temporary prefix, and what the desktop does with that install.

    install_test.py CMAKE BUILD_DIR APP_ID

Installs, compares the files with the expected list, has desktop-file-validate, appstreamcli
and man check their files, then starts the desktop entry's command under a private Xvfb with
a chosen environment and checks the folder the game runs in.
"""

import configparser
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from layout import installed_files  # noqa: E402
from xharness import HarnessError, Program, XServer, run_main  # noqa: E402

CAPTION = "Skarmo v0.1.3"


def run(*args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise HarnessError(f"{' '.join(args)} failed ({result.returncode}):\n"
                           f"{result.stdout}{result.stderr}")
    return result


def files_under(prefix):
    found = []
    for folder, _, names in os.walk(prefix):
        found += [os.path.relpath(os.path.join(folder, name), prefix) for name in names]
    return sorted(found)


def check_files(prefix, app_id):
    expected = installed_files(app_id)
    found = files_under(prefix)
    if found != expected:
        missing = sorted(set(expected) - set(found))
        extra = sorted(set(found) - set(expected))
        raise HarnessError(f"the install misses {missing} and holds more: {extra}")
    for program in ("bin/skarmo", "bin/skarmo-launch"):
        if not os.access(os.path.join(prefix, program), os.X_OK):
            raise HarnessError(f"{program} is not executable")
    print(f"ok: the install holds exactly the {len(expected)} files expected", flush=True)


def check_desktop_entry(prefix, app_id):
    path = os.path.join(prefix, "share/applications", f"{app_id}.desktop")
    run("desktop-file-validate", path)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    section = entry["Desktop Entry"]
    wanted = {"Exec": "skarmo-launch", "Icon": app_id, "Categories": "Game;ArcadeGame;",
              "Type": "Application", "Terminal": "false"}
    got = {key: section.get(key) for key in wanted}
    if got != wanted:
        raise HarnessError(f"the desktop entry has {got}, not {wanted}")
    print("ok: desktop-file-validate accepts the entry, which runs the launcher", flush=True)
    return shlex.split(section["Exec"])


def check_metainfo(prefix, app_id):
    path = os.path.join(prefix, "share/metainfo", f"{app_id}.metainfo.xml")
    result = run("appstreamcli", "validate", "--no-net", path)
    print(f"ok: appstreamcli validate --no-net accepts the metainfo: "
          f"{result.stdout.strip().splitlines()[-1]}", flush=True)


def check_manual(prefix):
    path = os.path.join(prefix, "share/man/man6/skarmo.6")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    result = run("man", "--warnings", "-l", path, env=env)
    if result.stderr:
        raise HarnessError(f"man warns about the page:\n{result.stderr}")
    text = " ".join(result.stdout.split())
    for words in ("SKARMO(6)", "turn-based chase game", "Teleport", "Escape",
                  "Do you want to play again? [Y/N]", "A or G", "Alt+Enter or F11",
                  "shiscore.dat", "in the working folder", "$XDG_DATA_HOME/skarmo/",
                  "~/.local/share/skarmo/"):
        if words not in text:
            raise HarnessError(f"the manual page does not say {words!r}:\n{result.stdout}")
    print("ok: man -l renders the page without warnings; it names the keys and the "
          "high-score file", flush=True)


def started_folder(command, env, cwd):
    """The folder the game runs in once its window is open, for a command started in cwd."""
    with XServer() as server:
        env = dict(env, DISPLAY=server.display, SDL_VIDEODRIVER="x11")
        with Program(command, env, cwd) as program:
            server.find_window(CAPTION)
            # The launcher execs the game, so the process is the game by now.
            return os.readlink(f"/proc/{program.pid}/cwd")


def check_launcher(prefix, command):
    with tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, "home")
        desktop_folder = os.path.join(scratch, "desktop")
        os.makedirs(home)
        os.makedirs(desktop_folder)
        base = {key: value for key, value in os.environ.items() if key != "XDG_DATA_HOME"}
        base["HOME"] = home
        base["PATH"] = os.path.join(prefix, "bin") + os.pathsep + base.get("PATH", "")
        data_home = os.path.join(scratch, "data home")
        cases = [
            ("the launcher with XDG_DATA_HOME", command, {"XDG_DATA_HOME": data_home},
             os.path.join(data_home, "skarmo")),
            ("the launcher without XDG_DATA_HOME", command, {},
             os.path.join(home, ".local/share/skarmo")),
            ("the launcher with an empty XDG_DATA_HOME", command, {"XDG_DATA_HOME": ""},
             os.path.join(home, ".local/share/skarmo")),
            ("the launcher with a relative XDG_DATA_HOME", command,
             {"XDG_DATA_HOME": "relative"}, os.path.join(home, ".local/share/skarmo")),
            ("the game binary on its own", [os.path.join(prefix, "bin/skarmo")],
             {"XDG_DATA_HOME": data_home}, desktop_folder),
        ]
        for what, args, extra, expected in cases:
            folder = started_folder(args, dict(base, **extra), desktop_folder)
            if os.path.realpath(folder) != os.path.realpath(expected):
                raise HarnessError(f"{what} runs the game in {folder}, not {expected}")
            print(f"ok: {what} starts the game in {os.path.relpath(expected, scratch)}",
                  flush=True)
        if os.listdir(desktop_folder):
            raise HarnessError(f"the start folder holds {os.listdir(desktop_folder)}")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build, app_id = sys.argv[1:]
    with tempfile.TemporaryDirectory() as prefix:
        run(cmake, "--install", build, "--prefix", prefix)
        check_files(prefix, app_id)
        command = check_desktop_entry(prefix, app_id)
        check_metainfo(prefix, app_id)
        check_manual(prefix)
        check_launcher(prefix, command)
    return 0


if __name__ == "__main__":
    run_main(main)

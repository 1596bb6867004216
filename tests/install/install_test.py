"""`cmake --install` into a temporary prefix, and what the desktop does with that install.

    install_test.py CMAKE BUILD_DIR APP_ID

Installs, compares the files with the expected list, has desktop-file-validate, appstreamcli
and man check their files, then starts the desktop entry's command under a private Xvfb with
a chosen environment, the install not on PATH, and checks the folder the game runs in and
that the window's class is the one the entry names. The prefix holds a space, which the entry's
Exec must quote; the launcher is also started by a relative path, through a link and through
a relative PATH entry, and must run the game beside it alone.
"""

import configparser
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from layout import installed_files  # noqa: E402
from xharness import (HarnessError, Program, XServer, game_caption, own_folders,  # noqa: E402
                      run_main)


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


def exec_arguments(value):
    """The arguments of an Exec value, as the desktop entry rules read it: the string escapes
    first, then words split at spaces outside double quotes, where a backslash escapes
    ", `, $ and itself."""
    unescaped = value.replace("\\\\", "\0").replace("\\s", " ").replace("\0", "\\")
    arguments, word, quoted, index = [], None, False, 0
    while index < len(unescaped):
        char = unescaped[index]
        if quoted and char == "\\" and unescaped[index + 1:index + 2] in ('"', "`", "$", "\\"):
            word += unescaped[index + 1]
            index += 1
        elif char == '"':
            quoted = not quoted
            word = word or ""
        elif char == " " and not quoted:
            if word is not None:
                arguments.append(word)
            word = None
        else:
            word = (word or "") + char
        index += 1
    if quoted:
        raise HarnessError(f"the Exec value {value!r} leaves a quote open")
    if word is not None:
        arguments.append(word)
    return [argument.replace("%%", "%") for argument in arguments]


def check_desktop_entry(prefix, app_id):
    path = os.path.join(prefix, "share/applications", f"{app_id}.desktop")
    run("desktop-file-validate", path)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    section = entry["Desktop Entry"]
    wanted = {"Icon": app_id, "StartupWMClass": app_id, "Categories": "Game;StrategyGame;",
              "Type": "Application", "Terminal": "false"}
    got = {key: section.get(key) for key in wanted}
    if got != wanted:
        raise HarnessError(f"the desktop entry has {got}, not {wanted}")
    command = exec_arguments(section["Exec"])
    if command != [os.path.join(prefix, "bin/skarmo-launch")]:
        raise HarnessError(f"the entry's Exec {section['Exec']!r} reads as {command}")
    speak = entry["Desktop Action speak"]
    if section.get("Actions") != "speak;" or speak.get("Name") != "Play with speech" or \
            exec_arguments(speak.get("Exec", "")) != command + ["--speak"]:
        raise HarnessError(f"the desktop entry's action to play with speech is {dict(speak)}")
    print(f"ok: desktop-file-validate accepts the entry, which runs the installed launcher by "
          f"its absolute path, quoted: {section['Exec']}, and its action plays with speech",
          flush=True)
    return command, section["StartupWMClass"]


def check_metainfo(prefix, app_id):
    path = os.path.join(prefix, "share/metainfo", f"{app_id}.metainfo.xml")
    result = run("appstreamcli", "validate", "--no-net", path)
    with open(path, encoding="utf-8") as metainfo:
        controls = re.findall(r"<control>([^<]*)</control>", metainfo.read())
    if controls != ["keyboard", "gamepad"]:
        raise HarnessError(f"the metainfo's controls are {controls}")
    print(f"ok: appstreamcli validate --no-net accepts the metainfo: "
          f"{result.stdout.strip().splitlines()[-1]}", flush=True)
    pedantic = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                              capture_output=True, text=True, timeout=120)
    print(f"appstreamcli validate --no-net --pedantic says:\n{pedantic.stdout.strip()}",
          flush=True)


def check_manual(prefix):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    pages = {}
    for name in ("skarmo", "skarmo-launch"):
        path = os.path.join(prefix, f"share/man/man6/{name}.6.gz")
        result = run("man", "--warnings", "-l", path, env=env)
        if result.stderr:
            raise HarnessError(f"man warns about {name}.6.gz:\n{result.stderr}")
        pages[name] = result.stdout
    if pages["skarmo-launch"] != pages["skarmo"]:
        raise HarnessError("the launcher's manual page is not the game's")
    text = " ".join(pages["skarmo"].split())
    for words in ("SKARMO(6)", "turn-based chase game", "Teleport", "Escape",
                  "Do you want to play again? [Y/N]", "A or G", "Alt+Enter or F11",
                  "shiscore.dat", "in the working folder", "$XDG_DATA_HOME/skarmo/",
                  "~/.local/share/skarmo/", "--help", "--version",
                  "Num Lock off", "Home, Page Up, End and Page Down, which take no turn",
                  "-h", "--seed=5", "/usr/share/doc/skarmo/", "https://github.com/skarmo/skarmo"):
        if words not in text:
            raise HarnessError(f"the manual page does not say {words!r}:\n{pages['skarmo']}")
    print("ok: man -l renders the page and the launcher's link to it without warnings; it "
          "names the options, the keys and the high-score file", flush=True)


def started_game(command, env, cwd, caption):
    """The folder the game runs in once its window is open, for a command started in cwd, and
    the class of its window (WM_CLASS as xprop reads it)."""
    with XServer() as server:
        env = dict(env, DISPLAY=server.display, SDL_VIDEODRIVER="x11")
        with Program(command, env, cwd) as program:
            window = server.find_window(caption)
            # The launcher execs the game, so the process is the game by now.
            folder = os.readlink(f"/proc/{program.pid}/cwd")
            wm_class = server.run("xprop", "-id", str(window), "WM_CLASS")
    # WM_CLASS(STRING) = "instance", "class"
    return folder, wm_class.split("=", 1)[-1].split(",")[-1].strip().strip('"')


def check_launcher(prefix, command, window_class):
    with tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, "home")
        desktop_folder = os.path.join(scratch, "desktop")
        os.makedirs(home)
        os.makedirs(desktop_folder)
        base = {key: value for key, value in os.environ.items() if key != "XDG_DATA_HOME"}
        base.update((variable, folder) for variable, folder in own_folders(home).items()
                    if variable != "XDG_DATA_HOME")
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
        caption = game_caption(os.path.join(prefix, "bin/skarmo"))
        for what, args, extra, expected in cases:
            folder, wm_class = started_game(args, dict(base, **extra), desktop_folder, caption)
            if os.path.realpath(folder) != os.path.realpath(expected):
                raise HarnessError(f"{what} runs the game in {folder}, not {expected}")
            if wm_class != window_class:
                raise HarnessError(f"{what}: the window's class is {wm_class!r}, the entry's "
                                   f"StartupWMClass {window_class!r}")
            print(f"ok: {what} starts the game in {os.path.relpath(expected, scratch)}, its "
                  f"window of class {wm_class}", flush=True)
        if os.listdir(desktop_folder):
            raise HarnessError(f"the start folder holds {os.listdir(desktop_folder)}")
        check_launcher_paths(prefix, scratch, base, caption, window_class)
        check_answers_make_no_folder(prefix, scratch, base)


def check_launcher_paths(prefix, scratch, base, caption, window_class):
    """A skarmo planted in the data folder, where the launcher changes to, must never run: only
    the game beside the launcher does, however the launcher was found."""
    data_home = os.path.join(scratch, "planted")
    planted_folder = os.path.join(data_home, "skarmo")
    marker = os.path.join(scratch, "the planted skarmo ran")
    os.makedirs(planted_folder)
    planted = os.path.join(planted_folder, "skarmo")
    with open(planted, "w") as script:
        script.write(f"#!/bin/sh\ntouch '{marker}'\n")
    os.chmod(planted, 0o755)
    links = os.path.join(scratch, "links")
    os.makedirs(links)
    os.symlink(os.path.join(prefix, "bin/skarmo-launch"), os.path.join(links, "skarmo-launch"))
    env = dict(base, XDG_DATA_HOME=data_home)
    bin_folder = os.path.join(prefix, "bin")
    cases = [
        ("by a relative path", ["./skarmo-launch"], bin_folder, env),
        ("by its absolute path", [os.path.join(bin_folder, "skarmo-launch")], scratch, env),
        ("through a link", [os.path.join(links, "skarmo-launch")], scratch, env),
        ("through a relative PATH entry", ["skarmo-launch"], prefix,
         dict(env, PATH="bin:" + env.get("PATH", "/usr/bin:/bin"))),
    ]
    for what, args, cwd, case_env in cases:
        folder, wm_class = started_game(args, case_env, cwd, caption)
        if os.path.exists(marker) or wm_class != window_class:
            raise HarnessError(f"the launcher started {what} ran the planted skarmo")
        if os.path.realpath(folder) != os.path.realpath(planted_folder):
            raise HarnessError(f"the launcher started {what} runs the game in {folder}")
        print(f"ok: the launcher started {what} runs the installed game, not the planted one",
              flush=True)


def check_answers_make_no_folder(prefix, scratch, base):
    data_home = os.path.join(scratch, "answers")
    for argument in ("--help", "--version"):
        result = run(os.path.join(prefix, "bin/skarmo-launch"), argument,
                     env=dict(base, XDG_DATA_HOME=data_home), cwd=scratch)
        if not result.stdout or os.path.exists(data_home):
            raise HarnessError(f"skarmo-launch {argument} printed {result.stdout!r} and made "
                               f"{data_home}: {os.path.exists(data_home)}")
        print(f"ok: skarmo-launch {argument} answers and makes no folder", flush=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build, app_id = sys.argv[1:]
    # A space in the prefix, which the desktop entry's Exec has to quote.
    with tempfile.TemporaryDirectory(prefix="skarmo prefix ") as prefix:
        run(cmake, "--install", build, "--prefix", prefix)
        check_files(prefix, app_id)
        command, window_class = check_desktop_entry(prefix, app_id)
        check_metainfo(prefix, app_id)
        check_manual(prefix)
        check_launcher(prefix, command, window_class)
    return 0


if __name__ == "__main__":
    run_main(main)

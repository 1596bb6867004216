"""The Debian package that CPack makes, and one install of it on this system.

    package_test.py CPACK_CONFIG APP_ID

Makes the package in a temporary folder, checks its files against the package's list (the
programs in /usr/games) and its dependencies, the game's hardening (hardening-check) and its
debug symbols in the package beside it, then, as root only, installs it with apt-get,
opens the installed game's window under a private Xvfb, and removes the package again whatever happens. A lock file
keeps two runs on this machine from installing it at the same time. Without root the test
stops after the checks of the package file and reports itself skipped (77).
"""

import fcntl
import os
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from debian_package import debug_package, make_package, run  # noqa: E402
from layout import packaged_files  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main  # noqa: E402

PACKAGE = "skarmo"
GAME = "/usr/games/skarmo"
SKIPPED = 77
LOCK_FILE = "/tmp/skarmo-package-test.lock"
APT_LOCK_WAIT = ["-o", "DPkg::Lock::Timeout=600"]


def check_contents(package, app_id):
    listed = []
    for line in run("dpkg-deb", "-c", package).splitlines():
        # A link is listed as "path -> target".
        mode, path = line.split()[0], line.split(" -> ")[0].split()[-1]
        if not mode.startswith("d"):
            listed.append(path.removeprefix("./usr/"))
    expected = packaged_files(app_id)
    if sorted(listed) != expected:
        raise HarnessError(f"the package holds {sorted(listed)}, not {expected}")
    print(f"ok: dpkg-deb -c lists the {len(expected)} files of the package under /usr, the "
          "game in /usr/games", flush=True)


def check_depends(package):
    depends = run("dpkg-deb", "-f", package, "Depends").strip()
    names = [alternative.split()[0] for entry in depends.split(",")
             for alternative in entry.split("|")]
    development = [name for name in names if name.endswith("-dev")]
    if development or "libsdl2-2.0-0" not in names or "libc6" not in names:
        raise HarnessError(f"Depends: {depends}")
    print(f"ok: Depends names only runtime libraries: {depends}", flush=True)
    recommends = run("dpkg-deb", "-f", package, "Recommends").strip()
    if recommends != "speech-dispatcher":
        raise HarnessError(f"Recommends: {recommends!r}, not speech-dispatcher for --speak")
    print(f"ok: Recommends: {recommends}", flush=True)


def build_id(binary):
    for line in run("readelf", "-n", binary).splitlines():
        if "Build ID:" in line:
            return line.split("Build ID:")[1].strip()
    raise HarnessError(f"{binary} has no build id")


def check_hardening(game):
    """hardening-check exits 1 on any protection it misses; stack clash protection may read
    "unknown" where no function has a frame large enough to need the probes."""
    result = subprocess.run(["hardening-check", game], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0 or " no" in result.stdout.replace("unknown, no", ""):
        raise HarnessError(f"hardening-check {game} exits {result.returncode}:\n"
                           f"{result.stdout}{result.stderr}")
    print(f"ok: hardening-check passes:\n{result.stdout.strip()}", flush=True)


def check_debug_symbols(package, folder):
    """The game is stripped, and the debug package holds its debug file by its build id."""
    unpacked = os.path.join(folder, "unpacked")
    run("dpkg-deb", "-x", package, unpacked)
    game = unpacked + GAME
    sections = run("readelf", "-S", "-W", game)
    if ".debug_info" in sections or ".symtab" in sections or ".comment" in sections:
        raise HarnessError(f"the packaged game keeps sections it should not:\n{sections}")
    identity = build_id(game)
    debug_file = f"./usr/lib/debug/.build-id/{identity[:2]}/{identity[2:]}.debug"
    debug = debug_package(package)
    listed = [line.split()[-1] for line in run("dpkg-deb", "-c", debug).splitlines()]
    if debug_file not in listed:
        raise HarnessError(f"{os.path.basename(debug)} lacks {debug_file}: {listed}")
    symbols = os.path.join(folder, "symbols")
    run("dpkg-deb", "-x", debug, symbols)
    if ".debug_info" not in run("readelf", "-S", "-W", os.path.join(symbols, debug_file)):
        raise HarnessError(f"{debug_file} holds no debug information")
    print(f"ok: the game is stripped, and {os.path.basename(debug)} holds its debug "
          f"information as {debug_file}", flush=True)
    return game


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout == "install ok installed"


def install_and_open(package):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    folder, name = os.path.split(package)
    try:
        run("apt-get", "install", "-y", "--no-install-recommends", *APT_LOCK_WAIT,
            "./" + name, cwd=folder, env=env, timeout=900)
        if not installed():
            raise HarnessError("apt-get did not leave the package installed")
        with tempfile.TemporaryDirectory() as cwd, XServer() as server:
            with server.launch([GAME], cwd=cwd):
                window = server.find_window(game_caption(GAME))
                size = server.window_size(window)
                if size != (640, 480):
                    raise HarnessError(f"the installed game's window is {size}")
        check_hardening(GAME)
        print("ok: installed with apt-get, the installed game opens its 640 x 480 window",
              flush=True)
    finally:
        run("apt-get", "remove", "-y", "--purge", *APT_LOCK_WAIT, PACKAGE, env=env,
            timeout=900)
    if installed() or os.path.exists(GAME):
        raise HarnessError("the package is still installed after its removal")
    print("ok: the package is removed again", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    config, app_id = sys.argv[1:]
    # A termination runs the clean-up of `finally` too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    signal.signal(signal.SIGINT, lambda *_: sys.exit("interrupted"))
    with tempfile.TemporaryDirectory() as folder:
        package = make_package(config, folder)
        check_contents(package, app_id)
        check_depends(package)
        check_hardening(check_debug_symbols(package, folder))
        if os.geteuid() != 0:
            print("skipped: installing the package needs root", flush=True)
            return SKIPPED
        with open(LOCK_FILE, "w", encoding="utf-8") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if installed():
                raise HarnessError(f"a package {PACKAGE} is installed already; "
                                   "it is not this test's to replace")
            install_and_open(package)
    return 0


if __name__ == "__main__":
    run_main(main)

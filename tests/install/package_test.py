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

from debian_package import check_debug_symbols, check_hardening, make_packages, run  # noqa: E402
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
        package = make_packages(config, folder)[PACKAGE]
        check_contents(package, app_id)
        check_depends(package)
        check_hardening(check_debug_symbols(package, GAME, folder))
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

"""What the tests of the Debian packages share: running a tool, making the packages with CPack
from a build's CPackConfig.cmake, and the checks of a packaged program's hardening and debug
symbols."""

import glob
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from xharness import HarnessError  # noqa: E402


def run(*args, timeout=120, **kwargs):
    """Standard output of a command that must succeed."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise HarnessError(f"{' '.join(args)} failed ({result.returncode}):\n"
                           f"{result.stdout}{result.stderr}")
    return result.stdout


PACKAGES = ("skarmo", "skarmo-server")


def make_packages(config, folder, env=None):
    """The .deb files that one cpack run makes in `folder`, by package name: the game's and the
    server's; each one's debug symbols' .ddeb stands beside it."""
    run("cpack", "-G", "DEB", "--config", config, "-B", folder, timeout=300, env=env)
    made = {os.path.basename(path).split("_")[0]: path
            for path in glob.glob(os.path.join(folder, "*.deb"))}
    if sorted(made) != sorted(PACKAGES):
        raise HarnessError(f"cpack made {sorted(made.values())}, not the packages {PACKAGES}")
    return made


def debug_package(package):
    """The debug symbols' package that cpack made beside `package`."""
    folder, name = os.path.split(package)
    packages = glob.glob(os.path.join(folder, name.split("_")[0] + "-dbgsym_*.ddeb"))
    if len(packages) != 1:
        raise HarnessError(f"cpack made {packages} beside {package}, not one debug package")
    return packages[0]


def build_id(binary):
    for line in run("readelf", "-n", binary).splitlines():
        if "Build ID:" in line:
            return line.split("Build ID:")[1].strip()
    raise HarnessError(f"{binary} has no build id")


def check_hardening(program):
    """hardening-check exits 1 on any protection it misses; stack clash protection may read
    "unknown" where no function has a frame large enough to need the probes."""
    result = subprocess.run(["hardening-check", program], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0 or " no" in result.stdout.replace("unknown, no", ""):
        raise HarnessError(f"hardening-check {program} exits {result.returncode}:\n"
                           f"{result.stdout}{result.stderr}")
    print(f"ok: hardening-check passes:\n{result.stdout.strip()}", flush=True)


def check_debug_symbols(package, program, folder):
    """The program (its path once installed) is stripped, and the debug package holds its
    debug file by its build id. Answers the program's path in the package unpacked."""
    unpacked = os.path.join(folder, "unpacked")
    run("dpkg-deb", "-x", package, unpacked)
    binary = unpacked + program
    sections = run("readelf", "-S", "-W", binary)
    if ".debug_info" in sections or ".symtab" in sections or ".comment" in sections:
        raise HarnessError(f"the packaged {program} keeps sections it should not:\n{sections}")
    identity = build_id(binary)
    debug_file = f"./usr/lib/debug/.build-id/{identity[:2]}/{identity[2:]}.debug"
    debug = debug_package(package)
    listed = [line.split()[-1] for line in run("dpkg-deb", "-c", debug).splitlines()]
    if debug_file not in listed:
        raise HarnessError(f"{os.path.basename(debug)} lacks {debug_file}: {listed}")
    symbols = os.path.join(folder, "symbols")
    run("dpkg-deb", "-x", debug, symbols)
    if ".debug_info" not in run("readelf", "-S", "-W", os.path.join(symbols, debug_file)):
        raise HarnessError(f"{debug_file} holds no debug information")
    print(f"ok: {program} is stripped, and {os.path.basename(debug)} holds its debug "
          f"information as {debug_file}", flush=True)
    return binary

"""Two builds of the packages from two copies of the source at different paths, with
SOURCE_DATE_EPOCH set from the last commit, give the same bytes, the game's and the server's.

    reproducible_test.py SOURCE_DIR BUILD_DIR

The first packages come from this build; the second from a copy of the same source files
(those git tracks, and new ones it does not ignore) at another path, configured as this build
is for the packages but with the tests and the benchmarks off, which keeps the second build
short. On a difference it names the files inside the packages that differ.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

from debian_package import make_packages, run
from xharness import HarnessError, run_main

SKIPPED = 77
# The settings of the first build that the package depends on, given to the second.
FORWARDED = ("CMAKE_BUILD_TYPE", "CMAKE_CXX_COMPILER", "CMAKE_CXX_FLAGS", "SKARMO_FONT_FILE",
             "SKARMO_PACKAGE_MAINTAINER", "SKARMO_HOMEPAGE", "SKARMO_DEBIAN_REVISION",
             "SKARMO_SERVER_SITE")
JOBS = "4"


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def cached_settings(build):
    settings = []
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            found = re.match(r"^([A-Z_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if found and found.group(1) in FORWARDED:
                settings.append(f"-D{found.group(1)}={found.group(2)}")
    return settings


def copy_source(source, target):
    listed = run("git", "-C", source, "ls-files", "-z", "--cached", "--others",
                 "--exclude-standard")
    for name in filter(None, listed.split("\0")):
        origin = os.path.join(source, name)
        if os.path.lexists(origin):
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(origin, os.path.join(target, name), follow_symlinks=False)


def contents(package, folder):
    """The digest of every file the package holds, and of its control files."""
    run("dpkg-deb", "-R", package, folder)
    found = {}
    for place, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(place, name)
            if not os.path.islink(path):
                found[os.path.relpath(path, folder)] = digest(path)
    return found


def differences(first, second, scratch):
    one = contents(first, os.path.join(scratch, "first"))
    two = contents(second, os.path.join(scratch, "second"))
    return sorted(name for name in set(one) | set(two) if one.get(name) != two.get(name))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, build = sys.argv[1:]
    commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                            capture_output=True, text=True, timeout=60)
    if commit.returncode != 0:
        print(f"skipped: {source} is no git checkout: {commit.stderr.strip()}", flush=True)
        return SKIPPED
    env = dict(os.environ, SOURCE_DATE_EPOCH=commit.stdout.strip())
    with tempfile.TemporaryDirectory() as scratch:
        firsts = make_packages(os.path.join(build, "CPackConfig.cmake"),
                               os.path.join(scratch, "first package"), env)
        other = os.path.join(scratch, "another place", "skarmo-second-copy")
        other_build = os.path.join(other, "build")
        copy_source(source, other)
        run("cmake", "-S", other, "-B", other_build, *cached_settings(build),
            "-DSKARMO_BUILD_TESTS=OFF", "-DSKARMO_BUILD_BENCHMARKS=OFF", timeout=300)
        run("cmake", "--build", other_build, "-j", JOBS, timeout=1200)
        seconds = make_packages(os.path.join(other_build, "CPackConfig.cmake"),
                                os.path.join(scratch, "second package"), env)
        print(f"SOURCE_DATE_EPOCH={env['SOURCE_DATE_EPOCH']}", flush=True)
        for name, first in firsts.items():
            second = seconds[name]
            sums = digest(first), digest(second)
            print(f"sha256 {sums[0]}  {build} -> {os.path.basename(first)}", flush=True)
            print(f"sha256 {sums[1]}  {other} -> {os.path.basename(second)}", flush=True)
            if sums[0] != sums[1]:
                os.makedirs(os.path.join(scratch, name))
                changed = differences(first, second, os.path.join(scratch, name))
                raise HarnessError(f"the two packages {name} differ, in "
                                   f"{changed or 'their archive only'}")
            print(f"ok: the two packages {name} are byte for byte the same", flush=True)
    return 0


if __name__ == "__main__":
    run_main(main)

"""What the tests of the Debian package share: running a tool, and making the package with
CPack from a build's CPackConfig.cmake."""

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


def make_package(config, folder, env=None):
    """The one .deb that cpack makes in `folder`; its debug symbols' .ddeb stands beside it."""
    run("cpack", "-G", "DEB", "--config", config, "-B", folder, timeout=300, env=env)
    packages = glob.glob(os.path.join(folder, "*.deb"))
    if len(packages) != 1:
        raise HarnessError(f"cpack made {packages}, not one package")
    return packages[0]


def debug_package(package):
    """The debug symbols' package that cpack made beside `package`."""
    folder = os.path.dirname(package)
    packages = glob.glob(os.path.join(folder, "*-dbgsym_*.ddeb"))
    if len(packages) != 1:
        raise HarnessError(f"cpack made {packages} beside {package}, not one debug package")
    return packages[0]

"""The Debian packages under lintian: no tag at all, down to the pedantic ones.

    lintian_test.py CPACK_CONFIG

Makes the game's and the server's packages and their debug symbols' packages in a temporary
folder and runs lintian on each, first failing on errors and warnings, then at the pedantic
level. The overrides that a package carries are each explained in its data/lintian-overrides
or data/server-lintian-overrides; a debug package, which may carry no file of lintian's, has
one tag that the list below allows.
"""

import os
import subprocess
import sys
import tempfile

from debian_package import debug_package, make_packages
from xharness import HarnessError, run_main


def lintian(package, *options):
    result = subprocess.run(["lintian", *options, package], capture_output=True, text=True,
                            timeout=600)
    # As root lintian says that it would rather not run so; that is no finding.
    notes = [line for line in result.stderr.splitlines()
             if line != "running with root privileges is not recommended!"]
    return result.returncode, result.stdout.splitlines(), notes


# A package checked on its own cannot show lintian where its documentation folder's link
# leads: the folder of the package whose symbols it holds, which it depends on by its exact
# version.
ALLOWED = {
    f"I: {name}-dbgsym: cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package"
    for name in ("skarmo", "skarmo-server")
}


def check(package):
    name = os.path.basename(package)
    code, tags, notes = lintian(package, "--fail-on", "error,warning")
    findings = [tag for tag in tags if tag.startswith(("E:", "W:"))]
    if code != 0 or findings or notes:
        raise HarnessError(f"lintian exits {code} on {name}:\n" + "\n".join(tags + notes))
    print(f"ok: lintian finds no error and no warning in {name}", flush=True)
    _, below, _ = lintian(package, "--display-level", ">=pedantic")
    if set(below) - ALLOWED:
        raise HarnessError(f"lintian --display-level '>=pedantic' tags {name}:\n" +
                           "\n".join(below))
    print(f"ok: lintian --display-level '>=pedantic' finds nothing else in {name}: "
          f"{below or 'no tag'}", flush=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        for package in make_packages(sys.argv[1], folder).values():
            check(package)
            check(debug_package(package))
    return 0


if __name__ == "__main__":
    run_main(main)

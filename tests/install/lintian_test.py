"""The Debian package under lintian: no tag at all, down to the pedantic ones.

    lintian_test.py CPACK_CONFIG

Makes the package in a temporary folder and runs lintian on it, first failing on errors and
warnings, then at the pedantic level. The overrides that the package carries are each
explained in its data/lintian-overrides.
"""

import subprocess
import sys
import tempfile

from debian_package import make_package
from xharness import HarnessError, run_main


def lintian(package, *options):
    result = subprocess.run(["lintian", *options, package], capture_output=True, text=True,
                            timeout=600)
    # As root lintian says that it would rather not run so; that is no finding.
    notes = [line for line in result.stderr.splitlines()
             if line != "running with root privileges is not recommended!"]
    return result.returncode, result.stdout.splitlines(), notes


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        package = make_package(sys.argv[1], folder)
        code, tags, notes = lintian(package, "--fail-on", "error,warning")
        findings = [tag for tag in tags if tag.startswith(("E:", "W:"))]
        if code != 0 or findings or notes:
            raise HarnessError(f"lintian exits {code} on the package:\n" +
                               "\n".join(tags + notes))
        print(f"ok: lintian finds no error and no warning in the package "
              f"(output: {tags or 'none'})", flush=True)
        _, below, _ = lintian(package, "--display-level", ">=pedantic")
        if below:
            raise HarnessError("lintian --display-level '>=pedantic' tags the package:\n" +
                               "\n".join(below))
        print("ok: lintian --display-level '>=pedantic' finds nothing either", flush=True)
    return 0


if __name__ == "__main__":
    run_main(main)

"""The server's Debian package, which the same CPack run makes beside the game's, its system
service, and the server started from it as the service starts it.

    server_package_test.py CPACK_CONFIG [SITE_DIR]

Makes the packages in a temporary folder and checks the server's: its files (with the browser
site of SITE_DIR where the build carries one) and their modes, its dependencies (the runtime
libraries the server links, none of the game's window), its conffile, the server's hardening
and debug symbols. As root the package is then installed into a throw-away root with
`dpkg --root` (else unpacked there with `dpkg-deb -x`), where `systemd-analyze security
--offline=yes` scores the unit's sandbox, which fails the test above 2.0. The installed server
is then started with the unit's ExecStart line and its environment file, as systemd starts it:
the file's variables alone in the environment, the unit's umask, as nobody when the test runs
as root. Two values stand in for the machine's, on a shared machine: the address (a free port
on 127.0.0.1) and the state folder that systemd would make (a temporary one for
/var/lib/skarmo-server). It must say where it serves on standard output and the rest on
standard error, answer /healthz (and / with the site), keep its table in the state folder and
end with status 0 on SIGTERM. Last, `dpkg --remove` keeps the settings and `--purge` removes
them. This machine starts no unit: where systemd runs as PID 1 the unit's start under it
belongs to a test that owns the machine.
"""

import http.client
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "window"))

from debian_package import check_debug_symbols, check_hardening, make_packages, run  # noqa: E402
from layout import server_packaged_files  # noqa: E402
from xharness import HarnessError, run_main  # noqa: E402

PACKAGE = "skarmo-server"
SERVER = "/usr/bin/skarmo-server"
UNIT = "lib/systemd/system/skarmo-server.service"
SETTINGS = "/etc/default/skarmo-server"
STATE = "/var/lib/skarmo-server"
MOST_EXPOSURE = 2.0
START_SECONDS = 60
NOBODY = 65534


def check_contents(package, site):
    listed, modes = [], {}
    for line in run("dpkg-deb", "-c", package).splitlines():
        mode, path = line.split()[0], line.split()[-1].removeprefix("./")
        if not mode.startswith("d"):
            listed.append(path)
            modes[path] = mode
    site_files = [] if site is None else sorted(
        os.path.relpath(os.path.join(folder, name), site)
        for folder, _, names in os.walk(site) for name in names)
    expected = server_packaged_files(site_files)
    if sorted(listed) != expected:
        raise HarnessError(f"the package holds {sorted(listed)}, not {expected}")
    wanted = {SERVER[1:]: "-rwxr-xr-x", SETTINGS[1:]: "-rw-------", UNIT: "-rw-r--r--"}
    wrong = {path: modes[path] for path, mode in wanted.items() if modes[path] != mode}
    if wrong:
        raise HarnessError(f"modes {wrong}, not {wanted}")
    print(f"ok: dpkg-deb -c lists the {len(expected)} files of the package"
          f"{f', {len(site_files)} of them the site' if site_files else ''}; the settings "
          "root's alone", flush=True)


def check_control(package):
    depends = run("dpkg-deb", "-f", package, "Depends").strip()
    names = [alternative.split()[0] for entry in depends.split(",")
             for alternative in entry.split("|")]
    needed = {"libc6", "libpq5", "libsqlite3-0", "libssl3", "libstdc++6"}
    window = [name for name in names if name.startswith(("libsdl2", "libx11", "libspeechd"))]
    development = [name for name in names if name.endswith("-dev")]
    if needed - set(names) or window or development:
        raise HarnessError(f"Depends: {depends}")
    print(f"ok: Depends names the server's runtime libraries alone: {depends}", flush=True)
    with tempfile.TemporaryDirectory() as control:
        run("dpkg-deb", "-e", package, control)
        with open(os.path.join(control, "conffiles"), encoding="utf-8") as listed:
            conffiles = listed.read().split()
    if conffiles != [SETTINGS]:
        raise HarnessError(f"the conffiles are {conffiles}, not {SETTINGS}")
    print(f"ok: {SETTINGS} is the package's conffile", flush=True)


def install(package, root):
    """The package installed into `root` by dpkg as root, else its files unpacked there."""
    if os.geteuid() != 0:
        run("dpkg-deb", "-x", package, root)
        print(f"ok: unpacked into {root} (installing with dpkg --root needs root)", flush=True)
        return False
    admin = os.path.join(root, "var", "lib", "dpkg")
    for folder in ("info", "updates"):
        os.makedirs(os.path.join(admin, folder))
    open(os.path.join(admin, "status"), "w", encoding="utf-8").close()
    # Its libraries are this system's, which the throw-away root's own database cannot know.
    dpkg(root, "--force-depends", "-i", package)
    conffiles = run("dpkg-query", f"--admindir={admin}", "-W", "-f=${Conffiles}", PACKAGE)
    if SETTINGS not in conffiles:
        raise HarnessError(f"dpkg keeps no conffile {SETTINGS}: {conffiles!r}")
    print(f"ok: dpkg --root installs it into {root}, {SETTINGS} kept as a conffile", flush=True)
    return True


def dpkg(root, *args):
    run("dpkg", f"--root={root}", "--log=/dev/null", *args, timeout=300)


def service_section(unit_path):
    """The unit's [Service] settings, each name with its values in order."""
    settings, section = {}, None
    with open(unit_path, encoding="utf-8") as unit:
        for line in unit:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif section == "Service" and line and not line.startswith(("#", ";")):
                name, value = line.split("=", 1)
                settings.setdefault(name.strip(), []).append(value.strip())
    return settings


def check_sandbox(root):
    """systemd-analyze's score of the unit as installed, and the settings it was asked for."""
    result = subprocess.run(
        ["systemd-analyze", "security", "--offline=yes", f"--root={root}", os.path.basename(UNIT)],
        capture_output=True, text=True, timeout=120)
    print(result.stdout, end="", flush=True)
    found = re.search(r"Overall exposure level for skarmo-server\.service: (\d+\.\d+)",
                      result.stdout)
    if result.returncode != 0 or not found:
        raise HarnessError(f"systemd-analyze security exits {result.returncode}:\n"
                           f"{result.stdout}{result.stderr}")
    exposure = float(found.group(1))
    if exposure > MOST_EXPOSURE:
        raise HarnessError(f"the unit's exposure is {exposure}, above {MOST_EXPOSURE}")
    settings = service_section(os.path.join(root, UNIT))
    asked = {"DynamicUser": ["yes"], "StateDirectory": ["skarmo-server"],
             "ProtectSystem": ["strict"], "NoNewPrivileges": ["yes"],
             "RestrictAddressFamilies": ["AF_INET AF_INET6 AF_UNIX"],
             "EnvironmentFile": [SETTINGS]}
    differing = {name: settings.get(name) for name, values in asked.items()
                 if settings.get(name) != values}
    if differing:
        raise HarnessError(f"the unit sets {differing}, not {asked}")
    print(f"ok: systemd-analyze security --offline=yes scores the unit {exposure}, at most "
          f"{MOST_EXPOSURE}; it sets {sorted(asked)} as asked", flush=True)
    return settings


def environment_file(path):
    """The variables of a systemd environment file: NAME=VALUE lines, # and ; comments, a
    value in quotes taken without them."""
    variables = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith(("#", ";")):
                name, value = line.split("=", 1)
                variables[name.strip()] = " ".join(shlex.split(value)) if value else ""
    return variables


def exec_start(line, variables):
    """The arguments of an ExecStart line as systemd makes them: a word ${NAME} is the value
    as one argument, a word $NAME the value split at white space."""
    arguments = []
    for word in shlex.split(line):
        whole = re.fullmatch(r"\$\{(\w+)\}", word)
        split = re.fullmatch(r"\$(\w+)", word)
        if whole:
            arguments.append(variables.get(whole.group(1), ""))
        elif split:
            arguments += variables.get(split.group(1), "").split()
        else:
            arguments.append(re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), ""),
                                    word))
    return arguments


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request("GET", path)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, body


def start_as_the_unit(root, settings, folder, with_site):
    """The installed server started by the unit's ExecStart line with its environment file."""
    if settings["EnvironmentFile"] != [SETTINGS] or len(settings["ExecStart"]) != 1:
        raise HarnessError(f"the unit's start is not one ExecStart with {SETTINGS}: {settings}")
    variables = environment_file(root + SETTINGS)
    if not variables.get("SKARMO_SERVER_DATABASE", "").startswith(f"sqlite:{STATE}/"):
        raise HarnessError(f"the settings keep the table outside {STATE}: {variables}")
    state = os.path.join(folder, "state")
    os.mkdir(state, 0o700)
    variables["SKARMO_SERVER_LISTEN"] = "127.0.0.1:0"
    variables["SKARMO_SERVER_DATABASE"] = variables["SKARMO_SERVER_DATABASE"].replace(STATE, state)
    arguments = exec_start(settings["ExecStart"][0], variables)
    # What systemd adds to the file's variables for this unit.
    variables.update(PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin",
                     STATE_DIRECTORY=state)
    if arguments[0] != SERVER:
        raise HarnessError(f"the unit starts {arguments[0]}, not {SERVER}")
    # Where the site is served from is the installed one.
    arguments = [root + SERVER] + [root + value if value.startswith("/usr/share/") else value
                                   for value in arguments[1:]]
    if ("--site" in arguments) != with_site:
        raise HarnessError(f"the unit starts {arguments}, {'without' if with_site else 'with'} "
                           "the site")
    umask = int(settings["UMask"][0], 8)
    prefix = []
    if os.geteuid() == 0:
        os.chown(state, NOBODY, NOBODY)
        os.chmod(folder, 0o755)
        prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                  "--no-new-privs"]
    log_path = os.path.join(folder, "stderr")
    with open(log_path, "w+", encoding="utf-8") as log:
        server = subprocess.Popen(prefix + arguments, env=variables, stdout=subprocess.PIPE,
                                  stderr=log, text=True, preexec_fn=lambda: os.umask(umask))
        try:
            said = [None]
            reader = threading.Thread(
                target=lambda: said.__setitem__(0, server.stdout.readline()))
            reader.start()
            reader.join(START_SECONDS)
            found = re.fullmatch(r"skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n",
                                 said[0] or "")
            if not found:
                log.seek(0)
                raise HarnessError(f"the server said {said[0]!r}, not where it serves:\n"
                                   f"{log.read()}")
            port = int(found.group(1))
            health = get(port, "/healthz")
            if health[0] != 200 or health[1].strip() != b"ok":
                raise HarnessError(f"/healthz answers {health}")
            page = get(port, "/")
            if with_site and page[0] != 200 or not with_site and page[0] != 404:
                raise HarnessError(f"/ answers {page[0]} {'with' if with_site else 'without'} "
                                   "the site")
        finally:
            server.send_signal(signal.SIGTERM)
            code = server.wait(60)
            server.stdout.close()
        log.seek(0)
        logged = log.read()
    table = os.path.join(state, "table.sqlite")
    if code != 0 or f"skarmo-server: the table is in {table}\n" not in logged:
        raise HarnessError(f"the server ended with {code}, its standard error:\n{logged}")
    if not os.path.isfile(table):
        raise HarnessError(f"no table in the state folder: {os.listdir(state)}")
    print(f"ok: started as the unit starts it ({shlex.join(arguments)}), it answers /healthz "
          f"{health[0]} and / {page[0]}, says on standard error where its table is, keeps it "
          "in the state folder and ends with 0 on SIGTERM", flush=True)


def remove_and_purge(root):
    dpkg(root, "--remove", PACKAGE)
    if os.path.exists(root + SERVER) or not os.path.exists(root + SETTINGS):
        raise HarnessError("dpkg --remove leaves the server or takes the settings")
    dpkg(root, "--purge", PACKAGE)
    if os.path.exists(root + SETTINGS):
        raise HarnessError("dpkg --purge leaves the settings")
    print("ok: dpkg --remove takes the server and keeps the settings; --purge takes them",
          flush=True)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    config = sys.argv[1]
    site = sys.argv[2] if len(sys.argv) == 3 else None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    with tempfile.TemporaryDirectory() as folder:
        package = make_packages(config, os.path.join(folder, "packages"))[PACKAGE]
        check_contents(package, site)
        check_control(package)
        check_hardening(check_debug_symbols(package, SERVER, folder))
        root = os.path.join(folder, "root")
        installed = install(package, root)
        settings = check_sandbox(root)
        start_as_the_unit(root, settings, folder, site is not None)
        if installed:
            remove_and_purge(root)
    return 0


if __name__ == "__main__":
    run_main(main)

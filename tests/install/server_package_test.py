"""The server's Debian package, which the same CPack run makes beside the game's, its system
service, and the server started from it as the service starts it and under systemd.

    server_package_test.py CPACK_CONFIG [SITE_DIR]

Makes the packages in a temporary folder and checks the server's: its files (with the browser
site of SITE_DIR where the build carries one) and their modes, its dependencies (the runtime
libraries the server links, none of the game's window), its conffile, the server's hardening
and debug symbols. As root the package is then installed into a throw-away root with
`dpkg --root` (else unpacked there with `dpkg-deb -x`), where `systemd-analyze security
--offline=yes` scores the unit's sandbox, which fails the test above 2.0.

The installed server is then started with the unit's ExecStart line and its environment file,
as systemd starts it: the file's variables in the environment, the unit's umask, as nobody when
the test runs as root. Two values stand in for the machine's, on a shared machine: the address
(a free port on 127.0.0.1) and the state folder that systemd would make (a temporary one for
/var/lib/skarmo-server). It must say where it serves on standard output and the rest on
standard error, answer /healthz (and / with the site), keep its table in the state folder and
end with status 0 on SIGTERM.

As root, systemd itself then starts the unit in a container (systemd-nspawn booting this
machine's /usr in a volatile root on a network of its own, the throw-away root's /usr laid over
it, the settings as installed): a game sent is stored in the state folder under the service's
own user, the journal has its lines, the running unit scores at most 2.0 too, and it stops with
status 0; then the same on a PostgreSQL of the container through its socket. Where no container
can be made (no systemd-nspawn, or a machine that forbids it) that part says so and is left
out. Last,
`dpkg --remove` keeps the settings and `--purge` removes them.
"""

import glob
import http.client
import json
import os
import re
import shlex
import shutil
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
from xharness import HarnessError, run_main, wait_until  # noqa: E402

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
    recommends = run("dpkg-deb", "-f", package, "Recommends").strip()
    if recommends != "libnss-systemd":
        raise HarnessError(f"Recommends: {recommends!r}, not libnss-systemd, which names the "
                           "service's user for PostgreSQL's peer authentication")
    print(f"ok: Recommends: {recommends}", flush=True)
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
    # /lib within /usr, as on Debian 12, so that /usr alone holds the unit and the server.
    os.makedirs(os.path.join(root, "usr", "lib"))
    os.symlink("usr/lib", os.path.join(root, "lib"))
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


def exposure_within_bound(analysis):
    """The overall exposure that systemd-analyze security printed, at most the bound."""
    print(analysis, end="", flush=True)
    found = re.search(r"Overall exposure level for skarmo-server\.service: (\d+\.\d+)",
                      analysis)
    if not found:
        raise HarnessError(f"systemd-analyze security says no overall exposure:\n{analysis}")
    exposure = float(found.group(1))
    if exposure > MOST_EXPOSURE:
        raise HarnessError(f"the unit's exposure is {exposure}, above {MOST_EXPOSURE}")
    return exposure


def check_sandbox(root):
    """systemd-analyze's score of the unit as installed, and the settings it was asked for."""
    result = subprocess.run(
        ["systemd-analyze", "security", "--offline=yes", f"--root={root}", os.path.basename(UNIT)],
        capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise HarnessError(f"systemd-analyze security exits {result.returncode}:\n"
                           f"{result.stdout}{result.stderr}")
    exposure = exposure_within_bound(result.stdout)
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


# Run inside the container's network: the health, one game sent and the table it enters.
CLIENT = """
import http.client, json, sys
def ask(method, path, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=30)
    connection.request(method, path, body=body)
    response = connection.getresponse()
    return [response.status, response.read().decode()]
with open(sys.argv[2], encoding="utf-8") as tape:
    game = json.dumps({"name": "packaged", "tape": tape.read()})
print(json.dumps([ask("GET", "/healthz"), ask("POST", "/api/v1/games", game),
                  ask("GET", "/api/v1/tables/all")]))
"""


class Container:
    """This machine's /usr booted by systemd-nspawn in a volatile container with a network of
    its own, the throw-away root's /usr laid over it and its settings bound in; commands run
    in it through nsenter, and the container halts on leaving."""

    def __init__(self, root, folder):
        self.log = open(os.path.join(folder, "container"), "w+", encoding="utf-8")
        # Where no systemd runs this machine there is none to make the container a scope of
        # its own: it stays in the test's.
        scope = [] if os.path.isdir("/run/systemd/system") else ["--keep-unit"]
        self.nspawn = subprocess.Popen(
            ["systemd-nspawn", "--directory=/", "--volatile=yes", "--boot", "--register=no",
             *scope, "--private-network", f"--machine=skarmo-test-{os.getpid()}",
             "--console=pipe", f"--overlay-ro=/usr:{root}/usr:/usr",
             f"--bind-ro={root}{SETTINGS}:{SETTINGS}", "--", "--unit=basic.target"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.leader = None
        self.root = root

    def booted(self):
        """Whether systemd in the container has started: False when systemd-nspawn ends before,
        as on a machine that lets it make no container; a failure when systemd does not come up
        in a container that runs."""
        def state():
            if self.nspawn.poll() is not None:
                return "ended"
            # The container's init is systemd-nspawn's child of that name; another child may
            # stand there for a moment before.
            children = subprocess.run(["ps", "--ppid", str(self.nspawn.pid), "-o", "pid=,comm="],
                                      capture_output=True, text=True).stdout.split()
            leaders = [pid for pid, name in zip(children[::2], children[1::2])
                       if name == "systemd"]
            if not leaders:
                return None
            self.leader = leaders[0]
            said = subprocess.run(self.enter("systemctl", "is-system-running"),
                                  capture_output=True, text=True).stdout.strip()
            return said if said in ("running", "degraded") else None
        try:
            return wait_until(state, START_SECONDS, "systemd in the container") != "ended"
        except HarnessError as error:
            raise HarnessError(f"{error}:\n{self.said()}") from None

    def enter(self, *command, namespaces="-a"):
        return ["nsenter", "-t", self.leader, namespaces, *command]

    def run(self, *command, namespaces="-a"):
        return run(*self.enter(*command, namespaces=namespaces))

    def said(self):
        self.log.seek(0)
        return self.log.read()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.nspawn.poll() is None:
            self.nspawn.terminate()
            try:
                self.nspawn.wait(60)
            except subprocess.TimeoutExpired:
                self.nspawn.kill()
                self.nspawn.wait()
        self.log.close()


def send_a_game(container, listen):
    """/healthz, a game sent and the table's rows, asked inside the container's network."""
    tape = os.path.join(HERE, "..", "tapes", "defeat-on-level-1.tape")
    health, sent, table = json.loads(container.run(
        sys.executable, "-c", CLIENT, listen.rsplit(":", 1)[1], tape, namespaces="-n"))
    rows = json.loads(table[1]).get("rows", []) if table[0] == 200 else []
    if health[0] != 200 or sent[0] != 201 or [row["name"] for row in rows] != ["packaged"]:
        raise HarnessError(f"under systemd: /healthz {health}, the game sent {sent}, the "
                           f"table {table}")
    return health[0], sent[0]


def start_unit(container):
    """Starts the unit and waits for the server to say where it serves, which its journal of
    this start shows; a unit that fails fails with that journal. Answers the journal."""
    unit = f"{PACKAGE}.service"
    container.run("systemctl", "start", unit)
    invocation = container.run("systemctl", "show", "-p", "InvocationID", "--value", unit).strip()

    def journal():
        return container.run("journalctl", f"_SYSTEMD_INVOCATION_ID={invocation}", "-o", "cat",
                             "--no-pager")

    def ready():
        logged = journal()
        if "skarmo-server: serving http://" in logged:
            return logged
        state = container.run("systemctl", "show", "-p", "ActiveState", "--value", unit).strip()
        if state != "active":
            raise HarnessError(f"under systemd the unit is {state}:\n{logged}")
        return None
    return wait_until(ready, START_SECONDS, "the server under systemd to say where it serves")


def stop_unit(container):
    container.run("systemctl", "stop", f"{PACKAGE}.service")
    result = container.run("systemctl", "show", "-p", "Result", "-p", "ExecMainStatus",
                           f"{PACKAGE}.service").split()
    if result != ["Result=success", "ExecMainStatus=0"]:
        raise HarnessError(f"under systemd it stopped with {result}")


# A PostgreSQL of the container's own, run by nobody, answering on its socket alone with peer
# authentication, and the service's role and database as the settings' comments say to make
# them; glibc looks the service's user up through systemd, as libnss-systemd sets on Debian.
POSTGRESQL = """
set -e
printf 'passwd: files systemd\\ngroup: files systemd\\n' > /etc/nsswitch.conf
mkdir /tmp/postgresql /run/postgresql
chown nobody /tmp/postgresql /run/postgresql
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
as_nobody "$1/initdb" -D /tmp/postgresql -A peer -U nobody >/dev/null
as_nobody "$1/pg_ctl" -D /tmp/postgresql -l /tmp/postgresql/log -w \
    -o "-k /run/postgresql -c listen_addresses=" start >/dev/null
as_nobody psql -q -h /run/postgresql -d postgres -c 'CREATE ROLE "skarmo-server" LOGIN' \
    -c 'CREATE DATABASE skarmo OWNER "skarmo-server"'
"""


def on_local_postgresql(container):
    """The unit on a PostgreSQL of the same machine, through its socket, with the settings'
    variables: its sandbox lets the local socket through, and no password is needed."""
    binaries = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not binaries:
        raise HarnessError("no PostgreSQL server installed (Debian's postgresql)")
    container.run("sh", "-c", POSTGRESQL, "sh", os.path.dirname(binaries[-1]))
    # A later environment file overrides the settings' values.
    container.run("sh", "-c", "printf '%s\\n' SKARMO_SERVER_DATABASE=postgresql:// "
                  "PGHOST=/run/postgresql PGDATABASE=skarmo > /etc/skarmo-postgresql && "
                  f"mkdir /etc/systemd/system/{PACKAGE}.service.d && printf '%s\\n' [Service] "
                  "EnvironmentFile=/etc/skarmo-postgresql "
                  f"> /etc/systemd/system/{PACKAGE}.service.d/postgresql.conf && "
                  "systemctl daemon-reload")
    start_unit(container)
    listen = environment_file(container.root + SETTINGS)["SKARMO_SERVER_LISTEN"]
    send_a_game(container, listen)
    stored = container.run("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                           "psql", "-h", "/run/postgresql", "-d", "skarmo", "-Atc",
                           "SELECT name FROM games").split()
    stop_unit(container)
    if stored != ["packaged"]:
        raise HarnessError(f"the local PostgreSQL holds {stored}, not the game sent")
    print("ok: under systemd on a PostgreSQL of this machine through its socket, peer "
          "authenticated as the service's user, the game sent is stored there", flush=True)


def under_systemd(root, folder):
    """The unit started by systemd itself, its settings as installed: a game sent to it is
    stored in the state folder that systemd made, owned by the service's own user; then the
    same on a local PostgreSQL."""
    if shutil.which("systemd-nspawn") is None:
        print("not started under systemd: no systemd-nspawn (Debian's systemd-container)",
              flush=True)
        return
    with Container(root, folder) as container:
        if not container.booted():
            print("not started under systemd: systemd-nspawn makes no container on this "
                  f"machine:\n{container.said()}", flush=True)
            return
        logged = start_unit(container)
        listen = environment_file(root + SETTINGS)["SKARMO_SERVER_LISTEN"]
        health, sent = send_a_game(container, listen)
        owner = container.run("stat", "-c", "%u %a", f"{STATE}/table.sqlite").split()
        if owner[0] == "0" or owner[1] != "600" or \
                f"skarmo-server: serving http://{listen}/" not in logged:
            raise HarnessError(f"under systemd the table is owned by {owner}; the journal:\n"
                               f"{logged}")
        exposure = exposure_within_bound(
            container.run("systemd-analyze", "security", "--no-pager", PACKAGE))
        stop_unit(container)
        print(f"ok: under systemd (systemd-nspawn) the unit starts with its settings as "
              f"installed, answers /healthz {health} on {listen}, stores a game sent ({sent}) "
              f"in {STATE} as its own user ({owner[0]}, mode {owner[1]}), logs to the journal, "
              f"scores {exposure} and stops with 0", flush=True)
        on_local_postgresql(container)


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
            under_systemd(root, folder)
            remove_and_purge(root)
    return 0


if __name__ == "__main__":
    run_main(main)

"""The real speech-dispatcher, as `skarmo --speak` starts it itself, kept in a test's own home.

prepare(env) gives the dispatcher the system's settings with its sound sent through ALSA to
nowhere, in the home of `env`; pid(env) is the pid the dispatcher started there wrote; stop()
ends it by that pid.
"""

import os
import shutil
import signal

from xharness import HarnessError, wait_until


def prepare(env):
    """Readies `env` (a test's own home) for a dispatcher the game starts: no address of a
    server elsewhere, and sound to nowhere, since a test machine has no sound device and a
    dispatcher that cannot open one answers each message only after seconds."""
    if shutil.which("speech-dispatcher") is None:
        raise HarnessError("speech-dispatcher is not installed (scripts/packages.sh lists it)")
    env.pop("SPEECHD_ADDRESS", None)
    settings = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
    os.makedirs(settings, exist_ok=True)
    with open("/etc/speech-dispatcher/speechd.conf", encoding="utf-8") as system, \
            open(os.path.join(settings, "speechd.conf"), "w", encoding="utf-8") as own:
        own.write(system.read() + '\nAudioOutputMethod "alsa"\n')
    with open(os.path.join(env["HOME"], ".asoundrc"), "w", encoding="utf-8") as alsa:
        alsa.write("pcm.!default { type null }\n")


def pid(env):
    """The pid the speech-dispatcher started in the runtime folder of `env` wrote, or None."""
    path = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher/pid/speech-dispatcher.pid")
    try:
        with open(path, encoding="ascii") as file:
            return int(file.read().split()[0])
    except (FileNotFoundError, IndexError, ValueError):
        return None


def stop(process, timeout):
    """Ends the dispatcher `process` and waits until it has gone: asked first, then killed, as
    speech-dispatcher 0.11 may hang in its own clean-up."""
    def gone():
        try:
            with open(f"/proc/{process}/stat", encoding="ascii") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True

    for sent, wait in ((signal.SIGTERM, 5.0), (signal.SIGKILL, timeout)):
        try:
            os.kill(process, sent)
        except ProcessLookupError:
            return
        try:
            wait_until(gone, wait, f"speech-dispatcher {process} to end")
            return
        except HarnessError:
            if sent == signal.SIGKILL:
                raise

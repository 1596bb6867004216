"""`skarmo --speak` in a real window, under a private Xvfb, against a small server that speaks
speech-dispatcher's text protocol over its socket.

    speech_test.py SKARMO FONT_SOURCE

The server answers every command as the real one does and keeps the text of each message;
the game's words must arrive in order as the keys lead through the splash, the help page, a
level, two reading keys and the question. Without a server the game says so in one line on
standard error and plays on, after its tone (three short notes, centred, 0.42 s) through the
audio device, here SDL's disk driver; there each key waits for the screen it is meant for, read
back from the window, since the game drops the keys that come before its first board.

A server that takes each message and keeps its reply, as a dispatcher does that cannot open
its sound device, holds no screen: the game plays on and ends as usual.

Then the real speech-dispatcher, not running: the game starts it itself, in the runtime, config
and cache folders of the test's own home, says nothing on standard error, and waiting at the
mode prompt it sleeps as a silent game does, at most 10 wake-ups a second. The dispatcher it
started is ended by the pid it wrote.
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dispatcher  # noqa: E402
from game_window_test import (FIRST_STATUS, HELP_PAGE, PROMPT_ROW, QUESTION,  # noqa: E402
                              SPRITE_MARKS, Game)
from measure_game import run_time  # noqa: E402
from screen_text import ScreenText  # noqa: E402
from sound_file import RATE, frames_written, heard  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

# The seconds over which the wake-ups at the mode prompt are counted, and the most allowed.
IDLE_SECONDS = 3.0
MOST_WAKE_UPS_A_SECOND = 10

# Each key of a game without speech, and the row and text of the screen that takes it.
SILENT_KEYS = [
    ("space", None),
    ("a", (PROMPT_ROW, HELP_PAGE[PROMPT_ROW])),
    ("Escape", (59, FIRST_STATUS)),
    ("n", (2, QUESTION)),
]


class SpeechServer:
    """Accepts clients on a Unix socket; every message spoken lands in `messages`."""

    def __init__(self, path, hold=False):
        """With `hold` a message's text is taken and its reply kept until `release()`, as a
        dispatcher does that cannot open its sound device."""
        self.messages = []
        self._answer = threading.Event()
        if not hold:
            self._answer.set()
        self.commands = []
        # Each message's priority, and the client's stream, on which events are told.
        self.priorities = []
        self.stream = None
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(4)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            client, _ = self._listener.accept()
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        stream = client.makefile("rwb", buffering=0)
        self.stream = stream
        receiving = None
        message_id = 0
        priority = "text"
        for raw in stream:
            line = raw.decode("utf-8").rstrip("\r\n")
            if receiving is not None:
                if line == ".":
                    message_id += 1
                    self.priorities.append(priority)
                    self.messages.append("\n".join(receiving))
                    receiving = None
                    self._answer.wait()
                    stream.write(f"225-{message_id}\r\n225 OK MESSAGE QUEUED\r\n".encode())
                else:
                    # A line that starts with a dot comes with a second one before it.
                    receiving.append(line[1:] if line.startswith("..") else line)
                continue
            self.commands.append(line)
            if line.upper() == "SPEAK":
                receiving = []
                stream.write(b"230 OK RECEIVING DATA\r\n")
            elif line.upper().startswith("CANCEL"):
                stream.write(b"210 OK CANCELED\r\n")
            elif line.upper().startswith("SET SELF PRIORITY"):
                priority = line.split()[-1].lower()
                stream.write(b"202 OK PRIORITY SET\r\n")
            elif line.upper().startswith("SET SELF CLIENT_NAME"):
                stream.write(b"208 OK CLIENT NAME SET\r\n")
            else:
                stream.write(b"200 OK\r\n")

    def release(self):
        self._answer.set()

    def tell_end(self, message_id):
        """Tells the client that message `message_id` (counted from 1) has been spoken."""
        self.stream.write(f"702-{message_id}\r\n702-1\r\n702 END\r\n".encode())

    def wait_for(self, count, timeout):
        wait_until(lambda: len(self.messages) >= count, timeout,
                   f"{count} messages (have {self.messages})")


def expect(what, condition, failures):
    print(f"{'ok' if condition else 'FAILED'}: {what}", flush=True)
    if not condition:
        failures.append(what)


def play_speaking(binary, server, folder, env, press_keys):
    """Runs the game with --speak in `env`, presses its keys (`press_keys(window)`) once its
    window is focused and returns its exit status and standard error. `press_keys` is given
    the window and the game's pid."""
    program = subprocess.Popen([binary, "--speak"], env=env, cwd=folder,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        window = server.find_window(game_caption(binary))
        server.focus(window)
        press_keys(window, program.pid)
        code = program.wait(server.timeout)
        return code, program.stderr.read()
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def speaks_in_order(binary, server, folder, failures):
    env = server.env()
    path = os.path.join(folder, "speechd.sock")
    speech = SpeechServer(path)
    env["SPEECHD_ADDRESS"] = f"unix_socket:{path}"

    def press_keys(_window, _pid):
        # Each key once the words before it have come, so that the order is the game's own.
        steps = [(1, "space"), (2, "a"), (3, "s"), (4, "e"), (5, "Escape"), (6, "n")]
        for count, key in steps:
            speech.wait_for(count, server.timeout)
            server.key(key)

    code, stderr = play_speaking(binary, server, folder, env, press_keys)
    said = speech.messages
    print("received:", said, flush=True)
    expect("the game ends with status 0", code == 0, failures)
    expect("nothing on standard error", stderr == "", failures)
    expect("six messages", len(said) == 6, failures)
    if len(said) < 6:
        return
    expect("the splash's maker", said[0] == "Brelloquin", failures)
    expect("the help page row by row",
           said[1].startswith("Skarmo\nSkarmo is based on the classic Zundrel game.")
           and said[1].endswith("Play ascii [A] or graphical [G]?"), failures)
    # A robot may start next to the player, and then its danger is said first, with the ways no
    # step takes.
    expect("the level's start",
           re.match(r"(Danger: [^.]*\. (No step [^.]*\. )?)?Level 1\. 10 robots\. Nearest: robot ",
                    said[2])
           is not None, failures)
    expect("the status key", said[3] == "Level 1, score 0.", failures)
    expect("the exit key", said[4].startswith("Exit "), failures)
    expect("the question", said[5] == "Do you want to play again? [Y/N]", failures)
    cancels = sum(1 for command in speech.commands if command.upper().startswith("CANCEL"))
    expect("each message cancels the stale one first", cancels == 6, failures)


def plays_on_while_the_dispatcher_holds_its_reply(binary, reader, server, folder, failures):
    env = server.env()
    path = os.path.join(folder, "speechd.sock")
    speech = SpeechServer(path, hold=True)
    env["SPEECHD_ADDRESS"] = f"unix_socket:{path}"

    def press_keys(window, _pid):
        game = Game(server, window, reader, SPRITE_MARKS)
        for key, screen in SILENT_KEYS:
            if screen is not None:
                game.wait_for_row(*screen)
            server.key(key)

    try:
        code, stderr = play_speaking(binary, server, folder, env, press_keys)
    finally:
        speech.release()
    print("received while holding the reply:", speech.messages, flush=True)
    expect("with the dispatcher's reply held, the game plays to its end with status 0",
           code == 0, failures)
    expect("nothing on standard error", stderr == "", failures)
    expect("the splash's words reached the dispatcher", speech.messages[:1] == ["Brelloquin"],
           failures)


def plays_on_without_a_server(binary, reader, server, folder, failures):
    env = server.env()
    # The library's own leak on this path is suppressed by its name, which only the slow
    # unwinder finds on the stack.
    if "LSAN_OPTIONS" in env:
        env["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
    env["SPEECHD_ADDRESS"] = f"unix_socket:{os.path.join(folder, 'nobody.sock')}"
    tone = os.path.join(folder, "tone.raw")
    env["SDL_AUDIODRIVER"] = "disk"
    env["SDL_DISKAUDIOFILE"] = tone

    def press_keys(window, _pid):
        # The device plays the tone out before the game's end closes it.
        wait_until(lambda: frames_written(tone) > RATE // 2, server.timeout,
                   "half a second of sound")
        game = Game(server, window, reader, SPRITE_MARKS)
        for key, screen in SILENT_KEYS:
            if screen is not None:
                game.wait_for_row(*screen)
            server.key(key)

    code, stderr = play_speaking(binary, server, folder, env, press_keys)
    print("stderr:", repr(stderr), flush=True)
    expect("without a server the game still ends with status 0", code == 0, failures)
    expect("one line on standard error",
           stderr == "skarmo: no speech-dispatcher answers; playing without speech\n", failures)
    sound = heard(tone)
    print("tone:", sound, flush=True)
    expect("the tone through the audio device, 0.42 s in the middle",
           sound is not None and abs(sound["frames"] - 0.42 * RATE) < 0.01 * RATE
           and abs(sound["left"] - sound["right"]) < 0.01 * sound["left"], failures)


def starts_the_dispatcher_and_sleeps(binary, reader, server, folder, failures):
    env = server.env()
    dispatcher.prepare(env)
    found = {}

    def press_keys(window, pid):
        game = Game(server, window, reader, SPRITE_MARKS)
        server.key("space")
        game.wait_for_row(PROMPT_ROW, HELP_PAGE[PROMPT_ROW])
        found["pid"] = wait_until(lambda: dispatcher.pid(env), server.timeout,
                                  "the speech-dispatcher the game starts")
        before = run_time(pid)
        time.sleep(IDLE_SECONDS)
        after = run_time(pid)
        found["wake_ups"] = (after[1] - before[1]) / IDLE_SECONDS
        found["cpu"] = 100 * (after[0] - before[0]) / IDLE_SECONDS
        for key, screen in SILENT_KEYS[1:]:
            if screen is not None:
                game.wait_for_row(*screen)
            server.key(key)

    try:
        code, stderr = play_speaking(binary, server, folder, env, press_keys)
    finally:
        if "pid" in found:
            dispatcher.stop(found["pid"], server.timeout)
    print("stderr:", repr(stderr), flush=True)
    expect("with speech-dispatcher started by the game, it ends with status 0", code == 0,
           failures)
    expect("the game started speech-dispatcher itself, in the test's runtime folder",
           "pid" in found, failures)
    expect("nothing on standard error", stderr == "", failures)
    if "wake_ups" in found:
        print(f"idle at the mode prompt with --speak and speech-dispatcher: "
              f"{found['wake_ups']:.1f} wake-ups a second, {found['cpu']:.2f} % of a core",
              flush=True)
        expect(f"at most {MOST_WAKE_UPS_A_SECOND} wake-ups a second at the mode prompt",
               found["wake_ups"] <= MOST_WAKE_UPS_A_SECOND, failures)


def main():
    if len(sys.argv) != 3:
        print("usage: speech_test.py SKARMO FONT_SOURCE", file=sys.stderr)
        return 2
    reader = ScreenText(sys.argv[2])
    failures = []
    with XServer() as server:
        with tempfile.TemporaryDirectory() as folder:
            speaks_in_order(sys.argv[1], server, folder, failures)
        with tempfile.TemporaryDirectory() as folder:
            plays_on_while_the_dispatcher_holds_its_reply(sys.argv[1], reader, server, folder,
                                                          failures)
        with tempfile.TemporaryDirectory() as folder:
            plays_on_without_a_server(sys.argv[1], reader, server, folder, failures)
        with tempfile.TemporaryDirectory() as folder:
            starts_the_dispatcher_and_sleeps(sys.argv[1], reader, server, folder, failures)
    if failures:
        raise HarnessError(f"{len(failures)} checks failed: {failures}")
    return 0


if __name__ == "__main__":
    run_main(main)

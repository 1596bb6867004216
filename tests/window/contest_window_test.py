"""skarmo --contest against a real skarmo-server on 127.0.0.1, in a real window under a
private Xvfb, played with real key presses.

    contest_window_test.py SKARMO SKARMO_SERVER FONT_SOURCE

Starts a server of its own on an SQLite file, then the game with --contest and a name: the
splash, the help page, "a" for ascii mode, and the server's first board. Steps once; stops the
server and steps again: the status row must say that the connection is lost and that the turn
is sent again; starts the server again on the same port and store, and the turn must be played
once. Then steps toward the nearest robot until the game is lost, through the defeat picture to
the game's result, and checks the contest's table on the server: the name, the score and level
the window showed, the result and exactly as many turns as keys were pressed. The name's token
must be kept in $XDG_CONFIG_HOME/skarmo/table-names, readable by its owner alone.

Then a second name plays with --speak, against a small server of speech-dispatcher's protocol:
the level's start, a reading key, every turn and the game's end must be said.
"""

import calendar
import http.client
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game_window_test import (DIAGONALS, FIRST_STATUS, STATUS, STEP_KEYS, Game,  # noqa: E402
                              ascii_marks)
from screen_text import ScreenText  # noqa: E402
from speech_test import SpeechServer  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

NAME = "Window Player"
LOST = re.compile(r"SKARMO  Level: (\d+) Score: (\d+)  Connection lost: turn (\d+) sent again")
RESULT = re.compile(r"Your game of the contest of the day has ended: score (\d+), level (\d+)\.")
START_SECONDS = 60


class ContestServer:
    """skarmo-server on an SQLite file of its own; stopped and started again on its port."""

    def __init__(self, binary, folder):
        self.binary = binary
        self.database = f"sqlite:{folder}/contest.sqlite"
        self.log = open(os.path.join(folder, "server.log"), "w+")
        self.port = 0
        self.process = None

    def start(self):
        command = [self.binary, "--listen", f"127.0.0.1:{self.port}", "--database",
                   self.database, "--rate", "0"]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log,
                                        text=True)
        line = [None]
        reader = threading.Thread(
            target=lambda: line.__setitem__(0, self.process.stdout.readline()))
        reader.start()
        reader.join(START_SECONDS)
        found = re.match(r"^skarmo-server: serving http://127\.0\.0\.1:(\d+)/\n$", line[0] or "")
        if not found:
            raise HarnessError(f"the server did not say where it serves: {line[0]!r}")
        self.port = int(found.group(1))

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(30)
            self.process.stdout.close()
        self.process = None

    def get(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        connection.request("GET", path)
        response = connection.getresponse()
        answer = json.loads(response.read().decode())
        connection.close()
        return response.status, answer


def speaks(binary, reader, xserver, url, folder):
    """A contest game with --speak: its words as a game's are said."""
    path = os.path.join(folder, "speechd.sock")
    speech = SpeechServer(path)
    env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"),
           "XDG_STATE_HOME": os.path.join(folder, "state"),
           "SPEECHD_ADDRESS": f"unix_socket:{path}"}

    def heard(check, what):
        wait_until(lambda: any(check(message) for message in speech.messages), xserver.timeout,
                   f"{what} in the words said: {speech.messages[-3:]}")

    with xserver.launch([binary, "--contest", url, "--name", "Listener", "--speak"], cwd=folder,
                        env=env) as program:
        window = xserver.find_window(game_caption(binary) + " contest")
        xserver.focus(window)
        game = Game(xserver, window, reader, ascii_marks(reader))
        xserver.key("space")
        game.wait_for_row(40, " Play ascii [A] or graphical [G]?")
        xserver.key("a")
        game.wait_for_row(59, FIRST_STATUS)
        heard(lambda words: re.search(r"Level 1\. 10 robots\.", words), "the level's start")
        xserver.key("s")
        heard(lambda words: words == "Level 1, score 0.", "the status key's words")
        before = len(speech.messages)
        turns = game.play_until_lost()
        heard(lambda words: words.startswith("Caught by a robot. Game over, score "),
              "the game's end")
        if len(speech.messages) - before < turns:
            raise HarnessError(f"{turns} turns but {len(speech.messages) - before} messages")
        print(f"ok: with --speak, {turns} turns told in words, the last "
              f"{speech.messages[-1]!r}", flush=True)
        xserver.key("space")
        heard(lambda words: words.startswith("Your game of the contest of the day has ended"),
              "the result's words")
        xserver.key("space")
        code = program.wait(xserver.timeout)
        if code != 0:
            raise HarnessError(f"the speaking game ended with exit code {code}")


def wait_out_a_closing_contest(server, timeout):
    """Waits, near UTC midnight, for the day's contest to close, so that both games are played
    in one contest: they take well under two minutes."""
    _, contest = server.get("/api/v1/contests/current")
    closes = calendar.timegm(time.strptime(contest["closes"], "%Y-%m-%dT%H:%M:%SZ"))
    if closes - time.time() < 120:
        wait_until(lambda: time.time() > closes + 1, timeout + 120, "the day's contest to close")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    binary, server_binary, font_source = sys.argv[1:]
    reader = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as folder, XServer() as xserver:
        server = ContestServer(server_binary, folder)
        server.start()
        wait_out_a_closing_contest(server, xserver.timeout)
        config = os.path.join(folder, "config")
        url = f"http://127.0.0.1:{server.port}"
        try:
            with xserver.launch([binary, "--contest", url, "--name", NAME], cwd=folder,
                                env={"XDG_CONFIG_HOME": config,
                                     "XDG_STATE_HOME": os.path.join(folder, "state")}) as program:
                window = xserver.find_window(game_caption(binary) + " contest")
                xserver.focus(window)
                game = Game(xserver, window, reader, ascii_marks(reader))
                xserver.key("space")
                game.wait_for_row(40, " Play ascii [A] or graphical [G]?")
                xserver.key("a")
                game.wait_for_row(59, FIRST_STATUS)
                game.check_mode(True)
                print("ok: the contest's first board is drawn in ascii mode", flush=True)
                names = os.path.join(config, "skarmo", "table-names")
                kept = open(names, encoding="utf-8").read().split("\n")[0].split(" ", 2)
                if kept[0] != url or kept[2] != NAME or len(kept[1]) != 64:
                    raise HarnessError(f"table-names keeps {kept!r}")
                if stat.S_IMODE(os.stat(names).st_mode) != 0o600:
                    raise HarnessError("table-names may be read by others")
                print("ok: the name's token is kept in table-names, 0600", flush=True)

                # The first turns where no robot can take the player, so that the game is still
                # on when the server goes.
                steps = [(key, step) for step, key in STEP_KEYS.items()] + DIAGONALS
                pressed = 0
                game.press_and_wait_for_change(game.safe_key(steps) or "t")
                pressed += 1

                server.stop()
                key = game.safe_key(steps) or "t"
                xserver.key(key)
                pressed += 1
                wait_until(lambda: LOST.fullmatch(game.row_text(59)), xserver.timeout,
                           "the status row to say that the connection is lost")
                line = game.row_text(59)
                if int(LOST.fullmatch(line).group(3)) != pressed:
                    raise HarnessError(f"the lost turn is not turn {pressed}: {line!r}")
                print(f"ok: with the server stopped, row 59 reads {line!r}", flush=True)
                server.start()
                # The turn answered: the next board, or the defeat picture after it.
                wait_until(lambda: STATUS.fullmatch(game.row_text(59)) or
                           game.picture_begun(game.pixels()), xserver.timeout,
                           "the turn to be answered once the server is back")
                print(f"ok: the server back on port {server.port}, row 59 reads "
                      f"{game.row_text(59)!r}", flush=True)

                if not game.picture_begun(game.pixels()):
                    pressed += game.play_until_lost()
                wait_until(lambda: game.defeat_picture_shown(game.pixels()), xserver.timeout,
                           "the defeat picture")
                print(f"ok: the game is lost after {pressed} turns, the defeat picture shown",
                      flush=True)
                xserver.key("space")
                wait_until(lambda: RESULT.fullmatch(game.row_text(1)), xserver.timeout,
                           "the game's result")
                result = RESULT.fullmatch(game.row_text(1))
                score, level = int(result.group(1)), int(result.group(2))
                print(f"ok: row 1 reads {game.row_text(1)!r}", flush=True)
                xserver.key("space")
                code = program.wait(xserver.timeout)
                if code != 0:
                    raise HarnessError(f"the game ended with exit code {code}")
            status, contest = server.get("/api/v1/contests/current")
            rows = [row for row in contest.get("rows", []) if row["name"] == NAME]
            expected = {"name": NAME, "score": score, "level": level, "turns": pressed,
                        "result": "defeat"}
            if status != 200 or len(rows) != 1 or \
                    {key: rows[0].get(key) for key in expected} != expected:
                raise HarnessError(f"the contest's table: {status} {contest!r}, "
                                   f"expected {expected!r}")
            print(f"ok: the contest's table has {rows[0]!r}: every turn played once", flush=True)
            speaks(binary, reader, xserver, url, folder)
        finally:
            server.stop()
    return 0


if __name__ == "__main__":
    run_main(main)

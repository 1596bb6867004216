"""The game's cues in a real window, under a private Xvfb, through SDL's disk audio driver,
which writes what the device plays (silence too) to the file SDL_DISKAUDIOFILE names.

    sound_window_test.py SKARMO FONT_SOURCE

Without --sound the game never opens the audio device, and no file is written. With it, each
turn is heard: a turn whose one cue is the step's (the player moved, no robot next to it, none
wrecked) is 50 ms long, at the pan of the nearest robot that the window shows and at the pitch
of its distance. With --speak the sounds are on, and beneath the words: while the words of a
danger are being spoken (from their start, which stops the turn's own cues, until the
stand-in speech-dispatcher tells of their end), the next turn's cues are not played; once it
has, they are.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game_window_test import (DIAGONALS, FIRST_STATUS, HELP_PAGE, PROMPT_ROW,  # noqa: E402
                              SPRITE_MARKS, Game)
from screen_text import ScreenText  # noqa: E402
from sound_file import RATE, frames_written, heard  # noqa: E402
from speech_test import SpeechServer  # noqa: E402
from xharness import HarnessError, XServer, game_caption, run_main, wait_until  # noqa: E402

STEPS = [("8", (0, -1)), ("4", (-1, 0)), ("6", (1, 0)), ("2", (0, 1))] + DIAGONALS


def start(binary, server, folder, arguments, extra_env=None):
    env = dict(server.env(), **(extra_env or {}))
    for name in ("HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(folder, name.lower())
    env["SDL_AUDIODRIVER"] = "disk"
    env["SDL_DISKAUDIOFILE"] = os.path.join(folder, "sound.raw")
    return subprocess.Popen([binary] + arguments, env=env, cwd=folder,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def audio_threads(pid):
    """The names of the process's threads that SDL's audio device runs."""
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                names.append(comm.read().strip())
        except FileNotFoundError:
            continue
    return [name for name in names if name.startswith("SDLAudio")]


def turn_sound(path, written, pid, timeout):
    """The heard span of what the turn played whose key came when the file held `written`
    frames; None for silence. The device, opened again for its cues once it has closed, writes
    the file from its start; the wait ends once half a second past the key is written (every
    turn's cues are shorter) or, where the turn may be silent, once the device of process
    `pid` is closed (called only after the turn has played its cues, if any)."""
    start = [written]

    def ready():
        size = frames_written(path)
        if size < start[0]:
            start[0] = 0
        return size > start[0] + RATE // 2 or (pid is not None and not audio_threads(pid))

    wait_until(ready, timeout, "half a second of the turn's sound")
    return heard(path, start[0])


def to_first_board(game, server):
    server.key("space")
    game.wait_for_row(PROMPT_ROW, HELP_PAGE[PROMPT_ROW])
    server.key("g")
    game.wait_for_row(59, FIRST_STATUS)


def finish(program, server):
    server.key("Escape")
    server.key("n")
    code = program.wait(server.timeout)
    stderr = program.stderr.read()
    if code != 0 or stderr:
        raise HarnessError(f"the game ended with status {code} and said {stderr!r}")


def nearest(game):
    """The player's cell, the robots and the offsets of the nearest of them, by steps."""
    pixel = game.pixels()
    (px, py), = game.cells_with(pixel, game.marks["player"])
    robots = game.cells_with(pixel, game.marks["robot"])
    steps = min(max(abs(x - px), abs(y - py)) for x, y in robots)
    offsets = [(x - px, y - py) for x, y in robots if max(abs(x - px), abs(y - py)) == steps]
    return (px, py), len(robots), steps, offsets


def silent_without_the_option(binary, reader, server, folder):
    program = start(binary, server, folder, [])
    window = server.find_window(game_caption(binary))
    server.focus(window)
    game = Game(server, window, reader, SPRITE_MARKS)
    to_first_board(game, server)
    game.take_safe_step(STEPS)
    finish(program, server)
    if os.path.exists(os.path.join(folder, "sound.raw")):
        raise HarnessError("the audio device was opened without --sound")
    print("ok: without --sound the audio device is never opened", flush=True)


def a_step_is_heard_where_its_robot_is(binary, reader, server, folder):
    program = start(binary, server, folder, ["--sound"])
    window = server.find_window(game_caption(binary))
    server.focus(window)
    game = Game(server, window, reader, SPRITE_MARKS)
    to_first_board(game, server)
    path = os.path.join(folder, "sound.raw")
    seen_thread = False
    for _ in range(40):
        player, robots, near, _ = nearest(game)
        written = frames_written(path)
        # Robots that follow step by step are left by a teleport, whose turn is not measured.
        if near <= 2:
            game.press_and_wait_for_change("t")
        else:
            game.take_safe_step(STEPS)
        moved, left, steps, offsets = nearest(game)
        pans = {round(dx / math.hypot(dx, dy), 6) if dx else 0.0 for dx, dy in offsets}
        # Each turn is heard.
        sound = turn_sound(path, written, None, server.timeout)
        if sound is None:
            raise HarnessError("a turn gave no sound")
        seen_thread = seen_thread or bool(audio_threads(program.pid))
        if near <= 2 or moved == player or left != robots or steps == 1 or len(pans) != 1:
            continue
        pan = pans.pop()
        seconds = sound["frames"] / RATE
        left_share = sound["left"] / (sound["left"] + sound["right"])
        expected = math.cos((pan + 1) * math.pi / 4) ** 2
        print(f"step cue: {sound['frames']} frames ({seconds:.4f} s), left share "
              f"{left_share:.4f} for pan {pan:.4f} (expected {expected:.4f}), robot {steps} "
              "steps away", flush=True)
        # The device's thread wakes at every buffer: it is gone a second or so after the cue.
        if not seen_thread:
            raise HarnessError("no thread of SDL's audio device seen while the cues played")
        wait_until(lambda: not audio_threads(program.pid), server.timeout,
                   "the audio device to close after the cue")
        print("ok: the audio device closes once the cue is over", flush=True)
        finish(program, server)
        if abs(seconds - 0.05) > 0.003:
            raise HarnessError(f"the step's cue lasts {seconds} s, not 50 ms")
        if abs(left_share - expected) > 1e-3:
            raise HarnessError(f"the left channel holds {left_share} of the cue, not {expected}")
        print("ok: a step is heard for 50 ms at the pan of the nearest robot", flush=True)
        return
    raise HarnessError("no turn of a single step cue in 40 turns")


def no_cue_over_a_dangers_words(binary, reader, server, folder):
    socket_path = os.path.join(folder, "speechd.sock")
    speech = SpeechServer(socket_path)
    # A seed of its own, so that the teleports below land where they landed when the test was
    # written: a teleport beside a robot would end the game before the turn the test waits for.
    program = start(binary, server, folder, ["--speak", "--seed=20270104"],
                    {"SPEECHD_ADDRESS": f"unix_socket:{socket_path}"})
    window = server.find_window(game_caption(binary))
    server.focus(window)
    game = Game(server, window, reader, SPRITE_MARKS)
    to_first_board(game, server)
    path = os.path.join(folder, "sound.raw")

    def turn(key):
        """Presses `key` and returns what the turn played and its words."""
        said = len(speech.messages)
        written = frames_written(path)
        server.key(key)
        speech.wait_for(said + 1, server.timeout)
        return turn_sound(path, written, program.pid, server.timeout), speech.messages[-1]

    # Toward the nearest robot until it is 3 steps away, then away from where any robot
    # stands, until a turn's words are a danger's.
    for _ in range(60):
        _, _, near, _ = nearest(game)
        key = game.next_step(game.pixels()) if near > 3 else game.safe_key(STEPS) or "t"
        if key is None:
            raise HarnessError("the player left the board before any danger")
        sound, words = turn(key)
        if words.startswith("Caught"):
            raise HarnessError("caught before any danger was said")
        if words.startswith("Danger"):
            break
    else:
        raise HarnessError("no danger in 60 steps toward the robots")
    if speech.priorities[-1] != "important":
        raise HarnessError(f"the danger came at priority {speech.priorities[-1]}")
    # Its own cues stop as its words begin: the danger's two beeps take 0.12 s.
    print("the danger's turn:", sound, flush=True)
    if sound is not None and sound["frames"] >= 0.12 * RATE:
        raise HarnessError("the danger's turn's cues played on under its words")
    # Its words still sound: the next turn is silent.
    sound, words = turn(game.safe_key(STEPS) or "t")
    if sound is not None:
        raise HarnessError("a cue played over a danger's words")
    print(f"ok: no cue while the danger's words are spoken ({words[:40]!r} next)", flush=True)
    # Once the last danger's words have ended, a turn without danger is heard (a danger's turn
    # stops its own cues as its words begin).
    for _ in range(20):
        if speech.priorities[-1] == "important":
            speech.tell_end(len(speech.messages))
        # A teleport leaves the robots that follow.
        sound, words = turn("t")
        if words.startswith("Caught"):
            raise HarnessError("caught before a turn without danger")
        if not words.startswith("Danger"):
            break
    else:
        raise HarnessError("20 turns of danger in a row")
    if sound is None:
        raise HarnessError("no cue once the danger's words had ended")
    print("ok: once they have ended, the next turn is heard", flush=True)
    program.kill()
    program.wait()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    reader = ScreenText(sys.argv[2])
    with XServer() as server:
        with tempfile.TemporaryDirectory() as folder:
            silent_without_the_option(sys.argv[1], reader, server, folder)
        with tempfile.TemporaryDirectory() as folder:
            a_step_is_heard_where_its_robot_is(sys.argv[1], reader, server, folder)
        with tempfile.TemporaryDirectory() as folder:
            no_cue_over_a_dangers_words(sys.argv[1], reader, server, folder)
    return 0


if __name__ == "__main__":
    run_main(main)

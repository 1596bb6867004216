"""The game binary in a real window under a private Xvfb, played with real key presses.

    game_window_test.py SKARMO FONT_SOURCE MODE_KEY

Starts the game and checks the window, the splash picture with the maker's name and, after a
space, the help page row for row; chooses the display mode with MODE_KEY ("a" for ascii, "g"
for graphical) and checks that the board is drawn in that mode. Then plays a few keys, gives
up with Escape, asks the window to close at the play-again question (which ignores it) and
answers "y", closes the window during the next game (which ends that game but not the
program), then steps safely until the status line shows points and toward the nearest robot
until the game is lost, checks the defeat picture, the high-score table with the game's line,
the bytes of "shiscore.dat" and the play-again question, and answers "n": the game must end
with exit code 0. The boards of the later games must be drawn in the chosen mode too.
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from screen_text import ScreenText  # noqa: E402
from xharness import (HarnessError, XServer, game_caption, run_main, settled_value,  # noqa: E402
                      wait_until)

QUESTION = "Do you want to play again? [Y/N]"
FIRST_STATUS = "SKARMO  Level: 1 Score: 0"
STATUS = re.compile(r"SKARMO  Level: (\d+) Score: (\d+)")
HEADING = " " * 33 + "High Scores"
HIGH_SCORE_FILE = "shiscore.dat"
ENTRY = re.compile(rb"Score: +(\d{1,10}) Level: +(\d{1,3})")
MAX_TURNS = 400

# One pixel of each sprite that no other sprite has in that place: (pixel row, column, colour).
ROBOT_MARK = (0, 2, 0xFF0000)
PLAYER_MARK = (0, 3, 0xFFC0CB)
EXIT_MARK = (0, 1, 0x007FFF)
DEBRIS_MARK = (7, 0, 0x918151)
SPRITE_MARKS = {"robot": ROBOT_MARK, "player": PLAYER_MARK, "exit": EXIT_MARK,
                "debris": DEBRIS_MARK}

# The glyph and its colour of each kind in ascii mode.
GLYPHS = {"robot": ("R", 0xB31B1B), "player": ("@", 0xFF7E00), "exit": ("<", 0x00BFFF),
          "debris": ("*", 0xF0DC82)}

MAKER = "Brelloquin"
MAKER_COLUMN = 35

# The help page once it asks for the mode: row -> text from column 1. A sprite cell reads as
# "?", as it matches no glyph. Every other row is blank.
HELP_PAGE = {
    2: " " * 36 + "Skarmo",
    5: " Skarmo is based on the classic Zundrel game. The goal is to move the ",
    7: " character to the level exit. After each move, the robots will move one space",
    9: " toward the character. If a robot touches the character, the game is over. If ",
    11: " a robot collides with another robot, the colliding robot will turn to debri.",
    13: " Debri will also destroy a robots, creating more debri. For each robot destroyed",
    16: " you will score 1 point. You will score 10 points when you reach the level exit.",
    20: " Move using the numpad with numlock on. You can move in all 8 cardinal ",
    22: " directions. Press 't' to teleport to a random position. Robots can move",
    24: " any direction toward the character as well. Each level has one more robot",
    26: " than the previous level. If you make it to level 100 you win the game, ",
    28: " scoring an additonal 100 points. You can exit using the ESC key.",
    31: " You can play Skarmo in either ascii mode or graphical mode:",
    34: " Ascii: Robot: R Debri: * Exit: < Character: @",
    37: " Graphical: Robot: ?  Debri: ?  Exit: ?  Character: ?",
    40: " Play ascii [A] or graphical [G]?",
}
PROMPT_ROW = 40
# The legend glyphs on row 34 and the sprites on row 37, by column.
LEGEND_GLYPHS = {16: "robot", 25: "debris", 33: "exit", 46: "player"}
LEGEND_SPRITES = {20: "robot", 30: "debris", 39: "exit", 53: "player"}

# The digit keys for each step (dx, dy).
STEP_KEYS = {(0, -1): "8", (1, -1): "9", (1, 0): "6", (1, 1): "3",
             (0, 1): "2", (-1, 1): "1", (-1, 0): "4", (-1, -1): "7"}

DIAGONALS = [("7", (-1, -1)), ("9", (1, -1)), ("1", (-1, 1)), ("3", (1, 1))]

WHITE = 0xFFFFFF
BLACK = 0x000000


def sign(value):
    return (value > 0) - (value < 0)


def ascii_marks(reader):
    """A lit pixel of each kind's glyph in its colour: (pixel row, column, colour)."""
    marks = {}
    for kind, (glyph, colour) in GLYPHS.items():
        dy, dx = reader.lit_pixel(glyph)
        marks[kind] = (dy, dx, colour)
    return marks


def check_splash(pixel, reader):
    name = reader.text(pixel, 58, MAKER_COLUMN, len(MAKER))
    if name != MAKER:
        raise HarnessError(f"row 58 reads {name!r} at column {MAKER_COLUMN}, not {MAKER!r}")
    for column in range(MAKER_COLUMN, MAKER_COLUMN + len(MAKER)):
        _, foreground, background = reader.cell(pixel, 58, column)
        if (foreground, background) != (BLACK, WHITE):
            raise HarnessError(f"the name is not black on white at column {column}")
    if any(pixel(x, 4) != WHITE for x in range(0, 640, 8)):
        raise HarnessError("row 1 of the splash picture is not white")


def check_help_page(pixel, reader):
    for row in range(1, 61):
        expected = HELP_PAGE.get(row, "").ljust(80)
        shown = reader.text(pixel, row)
        if shown != expected:
            raise HarnessError(f"help page row {row} reads {shown!r}, not {expected!r}")
        for column in range(1, 81):
            character, foreground, background = reader.cell(pixel, row, column)
            if character is None or character == " " and background == BLACK:
                continue
            wanted = WHITE
            if row == 34 and column in LEGEND_GLYPHS:
                wanted = GLYPHS[LEGEND_GLYPHS[column]][1]
            if (foreground, background) != (wanted, BLACK):
                raise HarnessError(f"help page row {row} column {column} has the colours "
                                   f"{foreground:06X} on {background:06X}")
    for column, kind in LEGEND_SPRITES.items():
        dy, dx, colour = SPRITE_MARKS[kind]
        if pixel((column - 1) * 8 + dx, 36 * 8 + dy) != colour:
            raise HarnessError(f"the {kind} sprite is not in row 37, column {column}")


class Game:
    def __init__(self, server, window, reader, marks):
        self.server = server
        self.window = window
        self.reader = reader
        self.marks = marks

    def pixels(self):
        return self.server.pixels(self.window)

    def answer_no(self, program):
        """Answers "n" at the play-again question: the game must end with exit code 0."""
        self.server.key("n")
        code = program.wait(self.server.timeout)
        if code != 0:
            raise HarnessError(f"the game ended with exit code {code}")
        print("ok: n ends the game with exit code 0", flush=True)

    def row_text(self, row):
        return self.reader.text(self.pixels(), row).rstrip()

    def wait_for_row(self, row, text):
        wait_until(lambda: self.row_text(row) == text, self.server.timeout,
                   f"row {row} to read {text!r}")

    def snapshot(self):
        pixel = self.pixels()
        return tuple(pixel(x, y) for y in range(0, 480, 4) for x in range(0, 640, 4))

    def press_and_wait_for_change(self, key):
        before = self.snapshot()
        self.server.key(key)
        wait_until(lambda: self.snapshot() != before, self.server.timeout,
                   f"the window to change after {key}")

    def cells_with(self, pixel, mark):
        dy, dx, colour = mark
        return [(x, y) for y in range(1, 59) for x in range(1, 81)
                if pixel((x - 1) * 8 + dx, (y - 1) * 8 + dy) == colour]

    def defeat_picture_shown(self, pixel):
        white_top = all(pixel(x, 4) == WHITE for x in range(4, 640, 8))
        game_letters = all(pixel((column - 1) * 8 + 4, 2 * 8 + 4) == BLACK
                           for column in range(25, 32))
        return white_top and game_letters and pixel(636, 476) == WHITE

    def safe_key(self, choices):
        """The first of the (key, (dx, dy)) choices whose step lands on an empty cell that no
        robot can reach in the same turn."""
        pixel = self.pixels()
        players = self.cells_with(pixel, self.marks["player"])
        if len(players) != 1:
            raise HarnessError(f"{len(players)} player figures on the board")
        px, py = players[0]
        robots = self.cells_with(pixel, self.marks["robot"])
        for key, (dx, dy) in choices:
            x, y = px + dx, py + dy
            if not (1 <= x <= 80 and 1 <= y <= 56):
                continue
            cell = self.reader.cell(pixel, y, x)
            if cell[0] != " " or cell[2] != BLACK:
                continue
            if all(max(abs(rx - x), abs(ry - y)) >= 2 for rx, ry in robots):
                return key
        return None

    def take_safe_step(self, choices):
        """Presses the first safe choice, or any safe diagonal; on a board that allows no safe
        step at all, gives up and starts a fresh game first."""
        for _ in range(3):
            key = self.safe_key(choices + DIAGONALS)
            if key is not None:
                self.press_and_wait_for_change(key)
                return
            self.server.key("Escape")
            self.wait_for_row(2, QUESTION)
            self.server.key("y")
            self.wait_for_row(59, FIRST_STATUS)
        raise HarnessError("three boards in a row without a safe step")

    def next_step(self, pixel):
        """The digit key of a step toward the nearest robot, or toward the exit when none is
        left; None when the player is not on the board."""
        players = self.cells_with(pixel, self.marks["player"])
        if len(players) != 1:
            return None
        px, py = players[0]
        robots = self.cells_with(pixel, self.marks["robot"])
        targets = robots or self.cells_with(pixel, self.marks["exit"])
        if not targets:
            return "t"
        tx, ty = min(targets, key=lambda t: max(abs(t[0] - px), abs(t[1] - py)))
        dx, dy = sign(tx - px), sign(ty - py)
        # With no robot left to move, a step refused by debris would change nothing.
        blocked = (px + dx, py + dy) in self.cells_with(pixel, self.marks["debris"])
        return "t" if not robots and blocked else STEP_KEYS[(dx, dy)]

    def check_mode(self, ascii_mode):
        """The board shows the player's figure as the glyph in ascii mode and as the sprite in
        graphical mode, and not the other way round."""
        pixel = self.pixels()
        glyph_players = [(x, y) for y in range(1, 59) for x in range(1, 81)
                         if self.reader.cell(pixel, y, x)[0] == "@"]
        sprite_players = self.cells_with(pixel, PLAYER_MARK)
        found = (len(glyph_players), len(sprite_players))
        if found != ((1, 0) if ascii_mode else (0, 1)):
            raise HarnessError(f"{found[0]} player glyphs and {found[1]} player sprites on the "
                               f"board in {'ascii' if ascii_mode else 'graphical'} mode")

    @staticmethod
    def picture_begun(pixel):
        """The picture's first column has reached the top left cells, which no board sprite
        paints white."""
        return pixel(4, 4) == WHITE and pixel(4, 12) == WHITE

    def score(self):
        """The score that the status line shows, or None when it shows none."""
        status = STATUS.fullmatch(self.row_text(59))
        return int(status.group(2)) if status else None

    def play_until_scored(self, choices):
        """Steps safely until the status line shows a positive score; that score."""
        for _ in range(MAX_TURNS):
            points = self.score()
            if points:
                return points
            self.take_safe_step(choices)
        raise HarnessError(f"no points in {MAX_TURNS} safe turns")

    def play_until_lost(self):
        for turn in range(MAX_TURNS):
            pixel = self.pixels()
            if self.picture_begun(pixel):
                return turn
            key = self.next_step(pixel)
            if key is None:
                wait_until(lambda: self.defeat_picture_shown(self.pixels()), self.server.timeout,
                           "the defeat picture")
                return turn
            self.press_and_wait_for_change(key)
        raise HarnessError(f"the game was not lost in {MAX_TURNS} turns")


def check_table(game, folder, least_points):
    """The file holds the game's one 28-byte line with CR LF, and the table shows it under
    the heading in white on black."""
    with open(os.path.join(folder, HIGH_SCORE_FILE), "rb") as stored:
        contents = stored.read()
    line = contents[:-2]
    entry = ENTRY.fullmatch(line)
    if len(line) != 28 or not contents.endswith(b"\r\n") or not entry:
        raise HarnessError(f"{HIGH_SCORE_FILE} holds {contents!r}")
    if int(entry.group(1)) < least_points:
        raise HarnessError(f"{HIGH_SCORE_FILE} holds {contents!r}, below {least_points}")
    # The table is printed a line a frame: the heading may stand before the entry does.
    shown = settled_value(lambda: game.row_text(2), line.decode(), game.server.timeout)
    if shown != line.decode():
        raise HarnessError(f"the table shows {shown!r} under the heading, the file {line!r}")
    if game.row_text(3):
        raise HarnessError(f"the table shows more than one entry: {game.row_text(3)!r}")
    _, foreground, background = game.reader.cell(game.pixels(), 1, 34)
    if (foreground, background) != (WHITE, BLACK):
        raise HarnessError(f"the heading is {foreground:06x} on {background:06x}")
    print(f"ok: the table shows {shown!r}, which the file holds with CR LF", flush=True)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("a", "g"):
        print(__doc__, file=sys.stderr)
        return 2
    binary, font_source, mode_key = sys.argv[1:]
    ascii_mode = mode_key == "a"
    reader = ScreenText(font_source)
    marks = ascii_marks(reader) if ascii_mode else SPRITE_MARKS
    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        with server.launch([binary], cwd=folder) as program:
            window = server.find_window(game_caption(binary))
            size = server.window_size(window)
            if size != (640, 480):
                raise HarnessError(f"the window is {size[0]} x {size[1]}, not 640 x 480")
            server.focus(window)
            game = Game(server, window, reader, marks)

            game.wait_for_row(58, " " * (MAKER_COLUMN - 1) + MAKER)
            check_splash(game.pixels(), reader)
            print("ok: the splash shows the maker's name black on white on row 58", flush=True)

            server.key("space")
            game.wait_for_row(PROMPT_ROW, HELP_PAGE[PROMPT_ROW])
            check_help_page(game.pixels(), reader)
            print("ok: after a space the help page stands row for row and waits", flush=True)

            server.key(mode_key)
            game.wait_for_row(59, FIRST_STATUS)
            game.check_mode(ascii_mode)
            print(f"ok: {mode_key} starts the first game in "
                  f"{'ascii' if ascii_mode else 'graphical'} mode", flush=True)
            # Arrow keys, the keypad with NumLock off and the digit row, each pressed where
            # it cannot lose the game.
            keypad_up = str(server.keycode("KP_Up"))
            keypad_left = str(server.keycode("KP_Left"))
            choices = [("Up", (0, -1)), ("Left", (-1, 0)), (keypad_up, (0, -1)),
                       (keypad_left, (-1, 0)), ("4", (-1, 0)), ("6", (1, 0)),
                       ("Down", (0, 1)), ("2", (0, 1)), ("Right", (1, 0))]
            for turn in range(4):
                game.take_safe_step(choices[turn:] + choices[:turn])
            print("ok: four steps each took a turn", flush=True)

            server.key("Escape")
            game.wait_for_row(2, QUESTION)
            if any(game.row_text(row) for row in (1, 3, 59)):
                raise HarnessError("the question does not stand on a cleared screen")
            if os.listdir(folder):
                raise HarnessError(f"a game given up left {os.listdir(folder)} behind")
            print("ok: Escape leads to the question on a cleared screen, no file written",
                  flush=True)

            server.request_close(window)
            server.key("y")
            game.wait_for_row(59, FIRST_STATUS)
            game.check_mode(ascii_mode)
            print("ok: the close button is ignored at the question; y starts a new game at "
                  "once, in the same mode", flush=True)

            game.take_safe_step(choices)
            server.request_close(window)
            game.wait_for_row(2, QUESTION)
            print("ok: the close button during a game leads to the question", flush=True)

            server.key("Y")
            game.wait_for_row(59, FIRST_STATUS)
            points = game.play_until_scored(choices)
            print(f"ok: the status line shows {points} points", flush=True)
            turns = game.play_until_lost()
            wait_until(lambda: game.defeat_picture_shown(game.pixels()), server.timeout,
                       "the whole defeat picture")
            print(f"ok: lost after {turns} more turns; the defeat picture is shown", flush=True)

            server.key("x")
            game.wait_for_row(1, HEADING)
            check_table(game, folder, points)

            server.key("k")
            game.wait_for_row(2, QUESTION)
            if game.row_text(1) or game.row_text(3):
                raise HarnessError("the question does not stand on a cleared screen")
            print("ok: a key leaves the table and the question follows", flush=True)

            game.answer_no(program)
    return 0


if __name__ == "__main__":
    run_main(main)

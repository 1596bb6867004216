"""Reads text back from a window's pixels with the game's own glyphs.

The glyphs come from the font source that the build generates, so a cell is read exactly as
the game drew it: a cell of two colours is the glyph whose pixels are the one colour.
"""

import re

CELL = 8
COLUMNS = 80
ROWS = 60


def load_glyphs(font_source):
    """Maps each glyph's 64 pixels, as an integer, to its code-page-437 character."""
    with open(font_source, encoding="utf-8") as source:
        rows = re.findall(r"\{\s*((?:0x[0-9A-Fa-f]{2}\s*,\s*){7}0x[0-9A-Fa-f]{2})\s*\}",
                          source.read())
    if len(rows) != 256:
        raise ValueError(f"{font_source} holds {len(rows)} glyphs, not 256")
    glyphs = {}
    for code in sorted(range(256), key=lambda c: (not 32 <= c < 127, c)):
        bits = 0
        for byte in rows[code].split(","):
            bits = bits << 8 | int(byte, 16)
        glyphs.setdefault(bits, code)
    return glyphs


class ScreenText:
    def __init__(self, font_source):
        self._glyphs = load_glyphs(font_source)

    def lit_pixel(self, character):
        """(pixel row, pixel column) of the first pixel that the glyph of `character` paints
        in the foreground colour."""
        bits = next(b for b, code in self._glyphs.items() if code == ord(character))
        for index in range(CELL * CELL):
            if bits >> (CELL * CELL - 1 - index) & 1:
                return divmod(index, CELL)
        raise ValueError(f"the glyph of {character!r} has no lit pixel")

    def cell(self, pixel, row, column):
        """(character, foreground, background) of text cell (row, column), counted from 1;
        character None when the cell matches no glyph in two colours."""
        left, top = (column - 1) * CELL, (row - 1) * CELL
        first = pixel(left, top)
        second = None
        mask = 0
        for y in range(top, top + CELL):
            for x in range(left, left + CELL):
                colour = pixel(x, y)
                mask <<= 1
                if colour == first:
                    mask |= 1
                elif second is None or colour == second:
                    second = colour
                else:
                    return None, None, None
        if second is None:
            return " ", first, first
        full = (1 << 64) - 1
        if mask in self._glyphs:
            return chr(self._glyphs[mask]), first, second
        if full ^ mask in self._glyphs:
            return chr(self._glyphs[full ^ mask]), second, first
        return None, None, None

    def text(self, pixel, row, column=1, length=COLUMNS):
        characters = []
        for c in range(column, min(COLUMNS, column + length - 1) + 1):
            character = self.cell(pixel, row, c)[0]
            characters.append("?" if character is None else character)
        return "".join(characters)

// Reads a 640 x 480 frame back as the game's 80 x 60 text cells: a character with its
// foreground and background where the cell's pixels are a glyph in two colours, the name of a
// sprite where they are one of the game's sprites on black, and the pixels themselves otherwise.
// The same code reads the canvas (inside the page) and the headless backend's frames (here).

const kColumns = 80;
const kWidth = 640;
const kSpriteNames = ['robot', 'debris', 'exit', 'player'];

// The tables the reader needs, from the reference folder's font and sprites: plain data, so
// that they can be handed to the page.
export function readerTables(fontBytes, spriteWords) {
  const preference = (code) => (code >= 32 && code < 127 ? code : 256 + code);
  const glyphs = {};
  for (let code = 0; code < 256; ++code) {
    const key = Array.from(fontBytes.subarray(code * 8, code * 8 + 8),
                           (b) => b.toString(16).padStart(2, '0')).join('');
    if (!(key in glyphs) || preference(code) < preference(glyphs[key])) {
      glyphs[key] = code;
    }
  }
  const sprites = kSpriteNames.map((name, index) => ({
    name,
    pixels: Array.from(spriteWords.subarray(index * 64, index * 64 + 64), (w) => w & 0xFFFFFF),
  }));
  return {glyphs, sprites};
}

// `rgbAt(px, py)` gives a pixel as 0xRRGGBB. Returns the 60 * 80 cells, row after row.
// Self-contained, so that the page can run it from its source.
export function readCells(rgbAt, tables) {
  const preference = (code) => (code >= 32 && code < 127 ? code : 256 + code);
  const hex = (bits) => bits.map((b) => b.toString(16).padStart(2, '0')).join('');
  const cells = [];
  for (let row = 0; row < 60; ++row) {
    for (let column = 0; column < 80; ++column) {
      const pixels = [];
      for (let py = 0; py < 8; ++py) {
        for (let px = 0; px < 8; ++px) {
          pixels.push(rgbAt(column * 8 + px, row * 8 + py));
        }
      }
      const sprite = tables.sprites.find((s) => s.pixels.every((p, i) => p === pixels[i]));
      const first = pixels[0];
      const colours = [...new Set(pixels)];
      if (colours.length === 1 && !sprite) {
        cells.push({character: 32, foreground: first, background: first});
        continue;
      }
      let cell = null;
      if (colours.length === 2 && !sprite) {
        const second = colours[1];
        const firstBits = [];
        for (let py = 0; py < 8; ++py) {
          let bits = 0;
          for (let px = 0; px < 8; ++px) {
            bits = (bits << 1) | (pixels[py * 8 + px] === first ? 1 : 0);
          }
          firstBits.push(bits);
        }
        const asForeground = tables.glyphs[hex(firstBits)];
        const asBackground = tables.glyphs[hex(firstBits.map((b) => ~b & 0xFF))];
        if (asForeground !== undefined &&
            (asBackground === undefined || preference(asForeground) <= preference(asBackground))) {
          cell = {character: asForeground, foreground: first, background: second};
        } else if (asBackground !== undefined) {
          cell = {character: asBackground, foreground: second, background: first};
        }
      }
      cells.push(cell || (sprite ? {sprite: sprite.name} : {pixels: pixels.join(',')}));
    }
  }
  return cells;
}

export function cellAt(cells, row, column) {
  return cells[(row - 1) * kColumns + (column - 1)];
}

// The characters of a row, a cell that is no character as '?'.
export function rowText(cells, row) {
  let text = '';
  for (let column = 1; column <= kColumns; ++column) {
    const cell = cellAt(cells, row, column);
    text += cell.character === undefined ? '?' : String.fromCharCode(cell.character);
  }
  return text;
}

const colour = (value) => '0x' + value.toString(16).toUpperCase().padStart(6, '0');

export function describeCell(cell) {
  if (cell.sprite) {
    return `the ${cell.sprite} sprite`;
  }
  if (cell.pixels) {
    return `pixels ${cell.pixels.split(',').slice(0, 8).map(Number).map(colour).join(' ')} ...`;
  }
  return `'${String.fromCharCode(cell.character)}' (${cell.character}) in ` +
         `${colour(cell.foreground)} on ${colour(cell.background)}`;
}

// The first cell, in reading order, where two screens differ; null when they are the same.
export function firstDifference(expected, actual) {
  for (let index = 0; index < expected.length; ++index) {
    if (JSON.stringify(expected[index]) !== JSON.stringify(actual[index])) {
      const row = Math.floor(index / kColumns) + 1;
      const column = (index % kColumns) + 1;
      return `row ${row}, column ${column}: expected ${describeCell(expected[index])}, ` +
             `the canvas shows ${describeCell(actual[index])}`;
    }
  }
  return null;
}

// Cells of a frame of 32-bit words 0xAARRGGBB, as the headless backend holds it.
export function readFrameWords(words, tables) {
  return readCells((px, py) => words[py * kWidth + px] & 0xFFFFFF, tables);
}

#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "game/tape.h"
#include "platform/files/text_file.h"

// Tapes as files: read for a replay or a check, and every finished game kept in the player's
// state folder.
namespace skarmo::app {

inline constexpr std::size_t kKeptTapes = 100;
// Larger than any game's tape by far; a larger file is refused before it is read whole.
inline constexpr std::size_t kLargestTape = 8 * 1024 * 1024;
// What a tape file may hold: kLargestTape bytes in 200,000 lines (a game's tape has 64 commands
// a line).
inline constexpr platform::ReadBounds kTapeBounds{kLargestTape, kLargestTape, 200'000};

// The tape of the file, or one line that says why there is none ("cannot be read: " and the
// reason, "too large for a tape", or what the tape reader found).
game::TapeReading loadTape(const std::string& path);

// Replays every tape and prints one line for each to `out`, such as "FILE: defeat on level 7,
// score 123, 412 turns: as recorded", flushed before the next tape is read, with the control
// characters of the name and the verdict escaped. 0 when every tape matches its record,
// otherwise 1.
int verifyTapeFiles(const std::vector<std::string>& paths, std::FILE* out);

// A tape as a link carries it after "#tape=": its lines joined by LF, in base64url without
// padding, which an address holds as it is.
std::string linkOfTape(const game::Tape& tape);
// The tape of such a text, or one line that says why there is none.
game::TapeReading tapeOfLink(std::string_view text);

// YYYY-MM-DD of the time, in UTC.
std::string utcDate(std::time_t time);

// Writes the tape into `stateFolder`/games (made when missing) under a name that sorts by the
// time, then removes the oldest tapes there beyond kKeptTapes. A tape that cannot be written
// leaves everything else as it was and prints one line on standard error. Returns the file's
// name, empty when it was not written.
std::string keepTape(const std::string& stateFolder, const game::Tape& tape, std::time_t now,
                     int milliseconds);

}  // namespace skarmo::app

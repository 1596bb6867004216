#pragma once

#include <string>

#include "game/game.h"
#include "game/tape.h"

namespace skarmo::game {

// Seeds the game's generator as the tape's game began and lays out its first level.
void beginTapeGame(Game& game, const Tape& tape);

// Replays the tape on the rules alone, in a game of its own, and compares it with its record;
// safe to call from many threads at once. The tape must be one that readTape gives or
// TapeRecorder made: a digest at every stretch and at the last turn.
struct TapeVerdict {
    bool asRecorded = false;
    // "defeat on level 7, score 123, 412 turns: as recorded", or what parted.
    std::string text;
};
TapeVerdict verifyTape(const Tape& tape);

}  // namespace skarmo::game

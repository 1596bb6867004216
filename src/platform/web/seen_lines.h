#pragma once

#include <string_view>

#include "platform/remote_game.h"

// The answer of a contest's request as the page hands it to the game, in lines: the fate
// ("played", "lost" or "refused"), the line that says why (empty when played), then for a state
// "TURN LEVEL SCORE OUTCOME" and one "X Y KIND" a cell. Plain C++, built natively too, for its
// tests.
namespace skarmo::platform {

// What the lines say; a state out of the server's form, or lines of no form at all, is a
// refusal that says so.
SeenAnswer seenAnswerOfLines(std::string_view text);

}  // namespace skarmo::platform

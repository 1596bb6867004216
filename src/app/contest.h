#pragma once

#include <string>

#include "platform/remote_game.h"

// A game of the contest of the day, played on its server in the window: the game's own screens
// and keys, the boards the server sends.
namespace skarmo::app {

struct ContestEnd {
    // 0 when the game was played to its end, 1 when the window did not open or the server
    // refused the game.
    int exitCode = 0;
    // The server's refusal, in its words; empty when none.
    std::string refusal;
};

// The splash and the help page with the mode's choice, then the contest's game from its first
// state to its end, with its words; then its picture, and a screen with the game's result that a
// key leaves. A refusal of the server is said on the screen until a key.
ContestEnd playContest(platform::RemoteGame& remote, bool highContrast);

}  // namespace skarmo::app

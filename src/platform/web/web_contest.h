#pragma once

#include "platform/remote_game.h"

// The contest of the day from the page: the page's contest.js asks the server that served it,
// under the name and token it keeps, and hands each answer over as lines (seen_lines.h).
namespace skarmo::platform {

class WebContest : public RemoteGame {
public:
    SeenAnswer start() override;
    SeenAnswer play(std::int32_t turn, char letter) override;
};

}  // namespace skarmo::platform

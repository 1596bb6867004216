#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/high_scores.h"
#include "support/board_setup.h"
#include "support/game_fixture.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"

namespace skarmo::testing {

// A picture completes one frame per cell.
inline constexpr std::uint64_t kPictureFrames = 80 * 60;

// A game in ascii mode on a cleared board, with the frames it completes watched on request and
// the high-score file in a folder of its own.
class PlayFixture : public GameFixture {
protected:
    PlayFixture() { game.asciiMode = -1; }

    std::vector<std::string> statusLines() const { return statusLines_; }

    // Level 100, 500 points, the exit right above the player and one robot far off: "8" wins.
    void standBelowTheLastExit() {
        game.level = 100;
        game.score = 500;
        game.robotCount = 109;
        putPlayer(game, {10, 10});
        put(game, game::CellKind::Exit, {10, 9});
        putRobots(game, {game::GridPoint(50, 50)});
    }

    // Records the status line of every completed frame.
    void watchFrames() {
        backend.onFrame([this](std::uint64_t, const std::uint32_t* pixels) {
            std::string line = Screen(pixels).row(59);
            line.erase(line.find_last_not_of(' ') + 1);
            statusLines_.push_back(line);
        });
    }

    // Records, from the frame after the picture's last cell on, the text of every frame.
    void watchScreensAfterThePicture() {
        const std::uint64_t pictureDone = backend.frameCount() + kPictureFrames;
        backend.onFrame([this, pictureDone](std::uint64_t frame, const std::uint32_t* pixels) {
            if (frame > pictureDone) {
                screens_.push_back(Screen(pixels).dump());
            }
        });
    }
    std::vector<std::string> screens() const { return screens_; }

    std::string stored() const { return folder.read(game::kHighScoreFile); }

    std::vector<std::string> statusLines_;
    std::vector<std::string> screens_;
    // The high-score file goes to a folder of the test's own.
    TempFolder folder;
    WorkingFolder inFolder{folder.path()};
};

}  // namespace skarmo::testing

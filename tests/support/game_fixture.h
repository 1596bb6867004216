#pragma once

#include <gtest/gtest.h>

#include "game/board_view.h"
#include "game/game.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "support/board_setup.h"
#include "support/screen_reader.h"

namespace skarmo::testing {

// A headless window over a game on a cleared board (see clearBoardState), ascii mode off.
class GameFixture : public ::testing::Test {
protected:
    GameFixture() : scope(backend) {
        EXPECT_TRUE(platform::openWindow(640, 480));
        platform::setTextGrid(80, 60);
        clearBoardState(game);
    }

    Screen live() const { return Screen(platform::frameBuffer()); }

    platform::HeadlessBackend backend;
    platform::BackendScope scope;
    game::Game game;
};

}  // namespace skarmo::testing

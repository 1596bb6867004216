#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/board.h"
#include "game/board_view.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "support/screen_reader.h"

namespace skarmo::testing {

// A headless window and a hand-built level: an empty board at level 1 with no points, the
// directions filled in, ascii mode off.
class GameFixture : public ::testing::Test {
protected:
    GameFixture() : scope(backend) {
        EXPECT_TRUE(platform::openWindow(640, 480));
        platform::setTextGrid(80, 60);
        game::initDirections();
        game::board.fill(game::CellKind::Empty);
        game::playerPos = game::GridPoint();
        game::level = 1;
        game::score = 0;
        game::robotCount = 0;
        game::roster.recreate(0);
        game::asciiMode = 0;
    }
    ~GameFixture() override { game::asciiMode = 0; }

    static void put(game::CellKind kind, int x, int y) { game::board.set(x, y, kind); }

    static void putPlayer(int x, int y) {
        game::playerPos = game::GridPoint(x, y);
        put(game::CellKind::Player, x, y);
    }

    // Live robots in roster order.
    static void putRobots(const std::vector<game::GridPoint>& cells) {
        game::robotCount = static_cast<std::int32_t>(cells.size());
        game::roster.recreate(game::robotCount);
        for (std::int32_t i = 1; i <= game::robotCount; ++i) {
            const game::GridPoint& cell = cells[static_cast<std::size_t>(i - 1)];
            game::Actor& robot = game::roster.at(i);
            robot.setKind(game::CellKind::Robot);
            robot.setX(cell.getX());
            robot.setY(cell.getY());
            put(game::CellKind::Robot, cell.getX(), cell.getY());
        }
    }

    Screen live() const { return Screen(platform::frameBuffer()); }

    platform::HeadlessBackend backend;
    platform::BackendScope scope;
};

}  // namespace skarmo::testing

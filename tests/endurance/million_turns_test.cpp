// A million turns on the in-memory backend, in games that are won, lost, given up and begun
// anew, with keys of the key table and keys outside it: resident memory must not grow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/run.h"
#include "game/board.h"
#include "game/board_view.h"
#include "platform/font.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

constexpr std::uint64_t kTurns = 1'000'000;
// The first reading waits for 10,000 turns, so that memory taken once while the game warms up does
// not count as growth.
constexpr std::uint64_t kFirstReading = 10'000;
// 1 MiB over the remaining 990,000 turns is about one byte a turn, so even a tiny leak in each
// turn would show.
constexpr long kAllowedGrowth = 1024 * 1024;

namespace keys = platform::keys;
const std::array<std::string, 12> kStepKeys = {
    "8", "2", "4", "6", "7", "9", "1", "3", keys::kUp, keys::kDown, keys::kLeft, keys::kRight,
};
const std::array<std::string, 9> kOtherKeys = {
    "x", "5", "\r", " ", "y", keys::kHome, keys::kEnd, keys::kPageUp, keys::kPageDown,
};
using keys::kClose;
using keys::kEscape;

// The second field of statm is the resident size in pages, hence the multiplication. If the file
// cannot be read the result is 0, which the test refuses.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Whether the frame is a board: its status line begins with a white "S" on black.
bool showsBoard(const std::uint32_t* pixels) {
    const platform::Glyph& glyph = platform::kFont['S'];
    // The first pixel of text row 58, counted from 0, at the left edge.
    const std::uint32_t* cell = pixels + 58 * platform::kCellSize * platform::kScreenWidth;
    for (int py = 0; py < platform::kCellSize; ++py) {
        for (int px = 0; px < platform::kCellSize; ++px) {
            // Each glyph byte is one pixel row with its highest bit leftmost: px = 0 tests 0x80
            // and px = 3 tests 0x10.
            const bool set = (glyph[py] & (0x80U >> px)) != 0;
            if (cell[py * platform::kScreenWidth + px] !=
                (set ? platform::kWhite : platform::kBlack)) {
                return false;
            }
        }
    }
    return true;
}

struct Tally {
    std::uint64_t turns = 0;
    std::uint64_t teleports = 0;
    // Starts at 1 for the game that is begun without a question; each 'y' or 'Y' typed away from
    // the board adds one.
    std::uint64_t games = 1;
    std::uint64_t givenUp = 0;
    long residentAtFirstReading = 0;
    long residentAtLastTurn = 0;
};

TEST(EnduranceTest, AMillionTurnsLeaveResidentMemoryWhereItWas) {
    const testing::TempFolder folder;
    // The game writes its files into the working folder.
    const testing::WorkingFolder inFolder(folder.path());
    platform::HeadlessBackend backend;
    backend.recordWords(false);
    const platform::BackendScope scope(backend);
    ASSERT_TRUE(platform::openWindow(platform::kScreenWidth, platform::kScreenHeight));
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    app::Run run;
    run.game.random.reseed(20261221);
    initDirections(run.game);

    bool atBoard = false;
    backend.onFrame(
        [&](std::uint64_t, const std::uint32_t* pixels) { atBoard = showsBoard(pixels); });
    std::mt19937 keys(7);
    const auto pick = [&](std::uint32_t below) {
        return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(keys);
    };
    Tally tally;
    backend.typeFrom([&]() -> std::string {
        // A key a second, as a player types: the words held after a notice are said once its
        // time has passed.
        backend.setClock(backend.clockSeconds() + 1.0);
        if (tally.turns >= kTurns && tally.residentAtLastTurn == 0) {
            tally.residentAtLastTurn = residentBytes();
        }
        if (!atBoard) {
            // A picture's wait or the question: now and then a key that neither heeds.
            if (tally.turns >= kTurns) {
                return "n";
            }
            if (pick(4) == 0) {
                return pick(2) == 0 ? kEscape : kClose;
            }
            ++tally.games;
            run.game.asciiMode = run.game.asciiMode == -1 ? 0 : -1;
            return pick(2) == 0 ? "y" : "Y";
        }
        if (tally.turns == kFirstReading && tally.residentAtFirstReading == 0) {
            tally.residentAtFirstReading = residentBytes();
        }
        if (tally.turns >= kTurns) {
            return kEscape;
        }
        const std::uint32_t roll = pick(1000);
        if (roll < 2) {
            ++tally.givenUp;
            return pick(2) == 0 ? kEscape : kClose;
        }
        if (roll < 100) {
            return kOtherKeys[pick(kOtherKeys.size())];
        }
        ++tally.turns;
        if (roll < 160) {
            ++tally.teleports;
            return pick(2) == 0 ? "t" : "T";
        }
        return kStepKeys[pick(kStepKeys.size())];
    });

    while (app::playOneGame(run)) {
    }

    std::cout << tally.turns << " turns (" << tally.teleports << " teleports) in " << tally.games
              << " games, " << tally.givenUp << " given up; resident "
              << tally.residentAtFirstReading << " bytes at turn " << kFirstReading << ", "
              << tally.residentAtLastTurn << " at the last\n";
    EXPECT_EQ(tally.turns, kTurns);
    EXPECT_GT(tally.games, 1000U);
    // Every turn is told in words, kept by no one here.
    EXPECT_GE(backend.sayCount(), tally.turns);
    ASSERT_GT(tally.residentAtFirstReading, 0);
    EXPECT_LE(std::labs(tally.residentAtLastTurn - tally.residentAtFirstReading), kAllowedGrowth);
}

}  // namespace
}  // namespace skarmo::game

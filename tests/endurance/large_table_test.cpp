// A high-score file of 3 million lines (90 MB, written by other means): a game recorded into it
// keeps every line but the lowest, best first, with its own entry in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/high_scores.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "support/table_order.h"
#include "support/temp_folder.h"

namespace skarmo::game {
namespace {

constexpr std::size_t kLines = 3'000'000;

TEST(LargeTableTest, AGameRecordedIntoThreeMillionLinesKeepsAllButTheLowestBestFirst) {
    const testing::TempFolder folder;
    const testing::WorkingFolder working(folder.path());
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> scores(1, 2'000'000'000);
    std::uniform_int_distribution<std::int32_t> levels(1, 101);
    std::vector<std::string> lines;
    lines.reserve(kLines + 1);
    std::string content;
    for (std::size_t line = 0; line < kLines; ++line) {
        lines.push_back(highScoreEntry(scores(random), levels(random)));
        content += lines.back() + "\r\n";
    }
    std::ofstream(kHighScoreFile, std::ios::binary) << content;
    content = {};

    platform::HeadlessBackend backend;
    const platform::BackendScope scope(backend);
    ASSERT_TRUE(platform::openWindow(platform::kScreenWidth, platform::kScreenHeight));
    Game game;
    game.score = 1'000'000'000;
    game.level = 42;
    {
        HighScores table;
        recordHighScore(table, game);
    }

    lines.push_back(highScoreEntry(game.score, game.level));
    std::sort(lines.begin(), lines.end(), testing::tableOrderBefore);
    const std::string lowest = lines.back();
    lines.pop_back();
    std::ifstream saved(kHighScoreFile, std::ios::binary);
    const std::string savedText(std::istreambuf_iterator<char>(saved), {});
    const std::vector<std::string_view> kept = testing::tableLinesOf(savedText);
    ASSERT_EQ(kept.size(), kLines);
    // Line by line, so that a failure names the first line that differs, not 90 MB.
    const auto differ = std::mismatch(kept.begin(), kept.end(), lines.begin());
    EXPECT_TRUE(differ.first == kept.end()) << "line " << differ.first - kept.begin() << ": "
                                            << *differ.first << " instead of " << *differ.second;
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), highScoreEntry(game.score, game.level),
                                   testing::tableOrderBefore));
    EXPECT_FALSE(std::binary_search(kept.begin(), kept.end(), lowest, testing::tableOrderBefore) &&
                 std::count(kept.begin(), kept.end(), lowest) >
                     std::count(lines.begin(), lines.end(), lowest));
}

}  // namespace
}  // namespace skarmo::game

// A turn's cues through the SDL backend on SDL's disk audio driver, which writes what the
// device plays to the file SDL_DISKAUDIOFILE names, silence included, and the dummy video
// driver, which needs no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "game/board.h"
#include "game/key_table.h"
#include "game/turn.h"
#include "game/turn_cues.h"
#include "platform/cues.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "support/board_setup.h"
#include "support/sound_measure.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> samplesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[i * 2]);
        const auto high = static_cast<unsigned char>(bytes[i * 2 + 1]);
        samples[i] = static_cast<std::int16_t>(low | (high << 8));
    }
    return samples;
}

TEST(SdlDiskAudio, ATurnsCueIsWrittenAtItsPanAndLength) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* named = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(driver != nullptr && std::string(driver) == "disk" && named != nullptr)
        << "run with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE set";
    const fs::path file(named);
    fs::remove(file);
    SdlBackend backend({.allowInvisibleDrivers = true});
    {
        const BackendScope scope(backend);
        ASSERT_TRUE(openWindow(kScreenWidth, kScreenHeight));
        game::Game game;
        testing::clearBoardState(game);
        testing::putPlayer(game, {20, 20});
        testing::put(game, game::CellKind::Exit, {60, 50});
        // Up: the robot steps to (28, 20), 8 east and 1 south of the player's new cell.
        testing::putRobots(game, {game::GridPoint(29, 19)});
        game::TurnCues cues(game);
        const game::KeyCommand up = game::commandForKey("8");
        const std::vector<Cue> turn = cues.next({up, game::playCommand(game, up)});
        ASSERT_EQ(turn.size(), 1U);
        ASSERT_EQ(turn.front().kind, CueKind::Step);
        ASSERT_DOUBLE_EQ(turn.front().pan, 8 / std::hypot(8.0, 1.0));
        ASSERT_EQ(turn.front().distance, 8);
        playCues(turn);
        // The driver writes as fast as a device would play: a second is well past the cue.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!fs::exists(file) || fs::file_size(file) < kSoundRate * 4) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const std::vector<std::int16_t> samples = samplesOf(file);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(kSoundRate) * 2);
    const testing::Heard heard = testing::hear(samples);
    const double seconds = static_cast<double>(heard.frames) / kSoundRate;
    std::printf("heard %zu frames (%.4f s) from frame %zu; left %.3g, right %.3g\n", heard.frames,
                seconds, heard.firstFrame, heard.left, heard.right);
    // The step's 50 ms, but for the envelope's ends below the floor.
    EXPECT_NEAR(seconds, cueFrames(CueKind::Step) / static_cast<double>(kSoundRate), 0.003);
    // All but wholly right, at 8 steps' pitch: the left channel's share of the energy is
    // cos² of the pan's angle, (pan + 1) π / 4.
    const double angle = (8 / std::hypot(8.0, 1.0) + 1) * std::numbers::pi / 4;
    std::printf("left share %.6f, expected %.6f\n", heard.left / (heard.left + heard.right),
                std::cos(angle) * std::cos(angle));
    EXPECT_NEAR(heard.left / (heard.left + heard.right), std::cos(angle) * std::cos(angle), 1e-4);
    EXPECT_GT(heard.right, 1000 * heard.left);
    EXPECT_NEAR(static_cast<double>(heard.zeroCrossings), 2 * 880 * cuePitch(8) * seconds, 3);
    // Played at once: within the device's first buffers.
    EXPECT_LT(heard.firstFrame, static_cast<std::size_t>(kSoundRate / 10));
}

}  // namespace
}  // namespace skarmo::platform

// Distinct games of the bot of about 1,000 turns, each scored and ended in a defeat, written as
// tapes for the server's submission rate; then the rate of verifyTape over them on one core.
//
//     skarmo_bench_tapes FOLDER COUNT
#include <chrono>
#include <cstdio>
#include <string>

#include "game/tape.h"
#include "game/tape_verifier.h"
#include "platform/files/text_file.h"
#include "support/tape_bot.h"

namespace {

using skarmo::game::GameEnd;
using skarmo::game::Tape;

constexpr std::size_t kFewestTurns = 900;
constexpr std::size_t kMostTurns = 1100;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skarmo_bench_tapes FOLDER COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t count = std::stoul(argv[2]);
    std::vector<Tape> tapes;
    std::size_t turns = 0;
    // Each seed's first bot game that fits: no two tapes alike.
    for (std::uint64_t seed = 1; tapes.size() < count; ++seed) {
        Tape tape =
            skarmo::testing::playBotGame(
                seed, 0, seed, {.strayPercent = 5, .lingerTurns = 80, .turnLimit = kMostTurns})
                .tape;
        if (tape.end != GameEnd::Defeat || tape.score == 0 || tape.commands.size() < kFewestTurns) {
            continue;
        }
        tape.gameVersion = SKARMO_VERSION;
        tape.date = "2027-01-01";
        const std::vector<std::string> lines = skarmo::game::tapeLines(tape);
        const std::string path = folder + "/bench-" + std::to_string(tapes.size()) + ".tape";
        if (skarmo::platform::writeLines(
                path, {lines.size(), [&](std::size_t i) { return std::string_view(lines[i]); }})
                .status != skarmo::platform::FileStatus::Done) {
            std::fprintf(stderr, "skarmo_bench_tapes: %s: not written\n", path.c_str());
            return 1;
        }
        turns += tape.commands.size();
        tapes.push_back(std::move(tape));
    }
    const auto started = std::chrono::steady_clock::now();
    for (const Tape& tape : tapes) {
        if (!skarmo::game::verifyTape(tape).asRecorded) {
            std::fprintf(stderr, "skarmo_bench_tapes: a tape does not verify\n");
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu tapes of %zu turns on average; verifyTape alone, one core: %.0f tapes/s\n",
                tapes.size(), turns / tapes.size(), static_cast<double>(tapes.size()) / seconds);
    return 0;
}

// Distinct games of the bot of about 1,000 turns, each scored and ended in a defeat, written as
// tapes for the server's submission rate, made on every core; or the rate of verifyTape alone on
// one thread over the tapes of a folder, which the submission rate is measured against.
//
//     skarmo_bench_tapes FOLDER COUNT
//     skarmo_bench_tapes --verify FOLDER
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/tape.h"
#include "game/tape_verifier.h"
#include "platform/files/text_file.h"
#include "support/tape_bot.h"

namespace {

using skarmo::game::GameEnd;
using skarmo::game::Tape;

constexpr std::size_t kFewestTurns = 900;
constexpr std::size_t kMostTurns = 1100;

// The bot's game of the seed, when it fits.
std::optional<Tape> benchGame(std::uint64_t seed) {
    Tape tape = skarmo::testing::playBotGame(
                    seed, 0, seed, {.strayPercent = 5, .lingerTurns = 80, .turnLimit = kMostTurns})
                    .tape;
    if (tape.end != GameEnd::Defeat || tape.score == 0 || tape.commands.size() < kFewestTurns) {
        return std::nullopt;
    }
    tape.gameVersion = SKARMO_VERSION;
    tape.date = "2027-01-01";
    return tape;
}

int make(const std::string& folder, std::size_t count) {
    std::vector<Tape> tapes;
    std::mutex made;
    // Each seed once: no two tapes alike.
    std::atomic<std::uint64_t> nextSeed = 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1U, std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back([&] {
            for (;;) {
                {
                    const std::lock_guard lock(made);
                    if (tapes.size() >= count) {
                        return;
                    }
                }
                std::optional<Tape> tape = benchGame(nextSeed++);
                const std::lock_guard lock(made);
                if (tape && tapes.size() < count) {
                    tapes.push_back(std::move(*tape));
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < tapes.size(); ++i) {
        const std::vector<std::string> lines = skarmo::game::tapeLines(tapes[i]);
        const std::string path = folder + "/bench-" + std::to_string(i) + ".tape";
        if (skarmo::platform::writeLines(
                path, {lines.size(), [&](std::size_t j) { return std::string_view(lines[j]); }})
                .status != skarmo::platform::FileStatus::Done) {
            std::fprintf(stderr, "skarmo_bench_tapes: %s: not written\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu tapes written to %s\n", tapes.size(), folder.c_str());
    return 0;
}

int verify(const std::string& folder) {
    std::vector<Tape> tapes;
    std::size_t turns = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".tape") {
            continue;
        }
        std::vector<std::string> lines;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
        }
        skarmo::game::TapeReading reading = skarmo::game::readTape(lines);
        if (!reading.tape) {
            std::fprintf(stderr, "skarmo_bench_tapes: %s: %s\n", entry.path().c_str(),
                         reading.error.c_str());
            return 1;
        }
        turns += reading.tape->commands.size();
        tapes.push_back(std::move(*reading.tape));
    }
    if (tapes.empty()) {
        std::fprintf(stderr, "skarmo_bench_tapes: no tapes in %s\n", folder.c_str());
        return 1;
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
    std::printf("%zu tapes of %zu turns on average; verifyTape alone, one thread: %.0f tapes/s\n",
                tapes.size(), turns / tapes.size(), static_cast<double>(tapes.size()) / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--verify") {
        return verify(argv[2]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: skarmo_bench_tapes FOLDER COUNT | --verify FOLDER\n");
        return 2;
    }
    return make(argv[1], std::stoul(argv[2]));
}

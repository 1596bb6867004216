// Makes the tapes the server's tests send beside the regression tapes: daily games with the
// seed of their date and of the day before, a game given up, a defeat without a point, and 16
// distinct scored games (bot-1.tape to bot-16.tape) to send at once, and 400 more in the folder
// stream/ (stream-1.tape to stream-400.tape), the stream of submissions of the fault tests.
//
//     skarmo_server_tapes FOLDER
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "game/tape.h"
#include "platform/files/text_file.h"
#include "platform/random.h"
#include "support/tape_bot.h"

namespace {

using skarmo::game::GameEnd;
using skarmo::game::SeedSource;
using skarmo::game::Tape;
using skarmo::testing::BotStyle;
using skarmo::testing::playBotGame;

constexpr const char* kDate = "2026-12-21";

bool save(const std::string& path, Tape tape, SeedSource source) {
    tape.gameVersion = SKARMO_VERSION;
    tape.date = kDate;
    tape.source = source;
    const std::vector<std::string> lines = skarmo::game::tapeLines(tape);
    return skarmo::platform::writeLines(
               path, {lines.size(), [&](std::size_t i) { return std::string_view(lines[i]); }})
               .status == skarmo::platform::FileStatus::Done;
}

// The first game of the bot from `seed` that `wanted` accepts.
Tape firstGame(std::uint64_t seed, const BotStyle& style,
               const std::function<bool(const Tape&)>& wanted) {
    for (std::uint64_t bot = 1;; ++bot) {
        Tape tape = playBotGame(seed, 0, bot, style).tape;
        if (wanted(tape)) {
            return tape;
        }
    }
}

bool scored(const Tape& tape) {
    return tape.end == GameEnd::Defeat && tape.score > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skarmo_server_tapes FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const BotStyle style{.strayPercent = 20, .turnLimit = 2000};
    bool saved =
        save(folder + "/daily-of-its-date.tape",
             firstGame(skarmo::platform::dailySeed(kDate), style, scored), SeedSource::Daily);
    saved = save(folder + "/daily-of-the-day-before.tape",
                 firstGame(skarmo::platform::dailySeed("2026-12-20"), style, scored),
                 SeedSource::Daily) &&
            saved;
    saved = save(folder + "/given-up.tape",
                 firstGame(7, {.strayPercent = 0, .turnLimit = 3},
                           [](const Tape& t) { return t.end == GameEnd::GivenUp; }),
                 SeedSource::Seed) &&
            saved;
    saved = save(folder + "/no-score.tape",
                 firstGame(3, {.strayPercent = 100, .turnLimit = 2000},
                           [](const Tape& t) { return t.end == GameEnd::Defeat && t.score == 0; }),
                 SeedSource::Seed) &&
            saved;
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        saved = save(folder + "/bot-" + std::to_string(seed) + ".tape",
                     firstGame(100 + seed, style, scored), SeedSource::Seed) &&
                saved;
    }
    const std::string stream = folder + "/stream";
    if (mkdir(stream.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(stream.c_str());
        return 1;
    }
    for (std::uint64_t n = 1; n <= 400; ++n) {
        saved = save(stream + "/stream-" + std::to_string(n) + ".tape",
                     firstGame(1000 + n, style, scored), SeedSource::Seed) &&
                saved;
    }
    return saved ? 0 : 1;
}

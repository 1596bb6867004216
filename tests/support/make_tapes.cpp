// Makes the regression tapes of tests/tapes/ with the bot: a defeat on level 1, a game of
// teleports, a game past level 20, and the longest game the bot finds in the seconds given.
//
//     skarmo_make_tapes FOLDER SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/tape.h"
#include "platform/files/text_file.h"
#include "support/tape_bot.h"

namespace {

using skarmo::game::GameEnd;
using skarmo::game::Tape;
using skarmo::testing::BotStyle;
using skarmo::testing::playBotGame;

// Stamps its own copy of the tape, so the caller's stays as it was played. The result tells
// whether the file was written.
bool save(const std::string& folder, const std::string& name, Tape tape) {
    tape.gameVersion = SKARMO_VERSION;
    tape.date = "2026-12-21";
    const std::vector<std::string> lines = skarmo::game::tapeLines(tape);
    const std::string path = folder + "/" + name;
    // The callback hands out views into lines, so lines has to live until writeLines returns.
    const auto outcome = skarmo::platform::writeLines(
        path, {lines.size(), [&](std::size_t i) { return std::string_view(lines[i]); }});
    std::printf("%s: %s on level %d, score %d, %zu turns\n", path.c_str(),
                tape.end == GameEnd::Victory  ? "victory"
                : tape.end == GameEnd::Defeat ? "defeat"
                                              : "given up",
                tape.level, tape.score, tape.commands.size());
    return outcome.status == skarmo::platform::FileStatus::Done;
}

// The first game from seed 1 up that `wanted` accepts.
Tape firstGame(const BotStyle& style, const std::function<bool(const Tape&)>& wanted) {
    // The search has no upper limit and ends only when wanted accepts a game, so the style and the
    // condition must fit each other.
    for (std::uint64_t seed = 1;; ++seed) {
        Tape tape = playBotGame(seed, 0, seed, style).tape;
        if (wanted(tape)) {
            return tape;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skarmo_make_tapes FOLDER SECONDS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const auto budget = std::chrono::seconds(std::atoi(argv[2]));
    bool saved = save(folder, "defeat-on-level-1.tape",
                      firstGame({.strayPercent = 40, .turnLimit = 20000}, [](const Tape& t) {
                          // A score above 0 passes over games lost before the bot made a single
                          // point.
                          return t.end == GameEnd::Defeat && t.level == 1 && t.score > 0;
                      }));
    // save stands to the left of && so that this tape is written even when an earlier one failed;
    // saved still remembers the failure.
    saved = save(folder, "teleports.tape",
                 firstGame({.strayPercent = 5, .turnLimit = 20000},
                           [](const Tape& t) {
                               return t.end == GameEnd::Defeat &&
                                      std::count(t.commands.begin(), t.commands.end(), 't') >= 5;
                           })) &&
            saved;
    saved = save(folder, "past-level-20.tape",
                 firstGame({.strayPercent = 0, .turnLimit = 50000},
                           [](const Tape& t) { return t.level > 20; })) &&
            saved;
    const auto start = std::chrono::steady_clock::now();
    Tape longest;
    // The time is checked only between games, so a game begun within the budget is played to its
    // end and may overrun it.
    for (std::uint64_t seed = 1; std::chrono::steady_clock::now() - start < budget; ++seed) {
        Tape tape = playBotGame(seed, 0, seed, {.strayPercent = 0, .turnLimit = 50000}).tape;
        // A victory beats any game that is not one, whatever the lengths; between two of a kind
        // the one with more turns wins, and a tie keeps the earlier seed. A victory of 3000 turns
        // replaces a defeat of 9000, and a later defeat of 12000 does not replace that victory.
        const bool better =
            tape.end == GameEnd::Victory
                ? longest.end != GameEnd::Victory || tape.commands.size() > longest.commands.size()
                : longest.end != GameEnd::Victory && tape.commands.size() > longest.commands.size();
        if (better) {
            longest = std::move(tape);
        }
    }
    saved = save(folder, "longest.tape", longest) && saved;
    // One failed save out of the four is enough for exit code 1; 2 is kept for wrong arguments.
    return saved ? 0 : 1;
}

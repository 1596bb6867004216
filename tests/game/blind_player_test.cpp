// A player who never sees the board: every move is chosen from the game's words alone, as a
// blind player hears them, on the rules without a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/key_table.h"
#include "game/turn.h"
#include "game/turn_words.h"
#include "platform/random.h"
#include "support/heard_words.h"

namespace skarmo::game {
namespace {

using testing::HeardWords;
using testing::Offset;

std::int32_t steps(const Offset& a, const Offset& b) {
    return std::max(std::abs(a.dx - b.dx), std::abs(a.dy - b.dy));
}

constexpr std::array<std::string_view, 8> kPoints = {"north", "north-east", "east", "south-east",
                                                     "south", "south-west", "west", "north-west"};

// What the player has heard of the board, in cells from where it stood when its map began (at
// the level's start or its last teleport), and where it stands on that map now.
class BlindPlayer {
public:
    explicit BlindPlayer(bool readingKeys) : readingKeys_(readingKeys) {}

    // The key for the next turn, from the turn's words and, with the reading keys, the look
    // around that `look` answers.
    template <typename Look>
    std::string choose(const HeardWords& turn, Look look) {
        learn(turn);
        if (readingKeys_) {
            for (const auto& [point, what] : testing::hear(look(Reading::Around)).around) {
                const Offset step = testing::stepOf(point);
                const Offset cell{here_.dx + step.dx, here_.dy + step.dy};
                if (what == "debris" || what == "wall") {
                    blocked_.insert(cell);
                } else {
                    blocked_.erase(cell);
                }
            }
        }
        std::vector<Offset> robots;
        for (const testing::HeardRobot& robot : turn.robots) {
            if (robot.offset) {
                robots.push_back(*robot.offset);
            }
        }
        const Offset exit = turn.exit.value_or(Offset{});
        // Where each step would leave the player, and whether a robot could step in then.
        const auto safe = [&](const Offset& cell) {
            return std::none_of(robots.begin(), robots.end(),
                                [&](const Offset& r) { return steps(r, cell) <= 1; });
        };
        const bool stayingIsSafe = safe(Offset{}) || lastColumn_;
        int best = -1;
        std::int64_t bestScore = 0;
        for (int d = 0; d < 8; ++d) {
            const Offset step = testing::stepOf(kPoints[static_cast<std::size_t>(d)]);
            if (step == exit) {
                pressed_ = d;
                return std::string(1, "89632147"[d]);
            }
            const bool isRobot = std::find(robots.begin(), robots.end(), step) != robots.end();
            if (isRobot) {
                continue;
            }
            const bool known = blocked_.count(Offset{here_.dx + step.dx, here_.dy + step.dy}) != 0;
            const Offset landing = known ? Offset{} : step;
            const bool landingSafe = safe(landing) || (lastColumn_ && step.dx == 0);
            if (!landingSafe) {
                continue;
            }
            // Nearer the exit first; an unknown cell may hold debris, which is only as safe as
            // staying; the farther from the robots the better.
            std::int64_t score = -1000 * steps(landing, exit);
            if (!known && !stayingIsSafe && !readingKeys_) {
                score -= 500;
            }
            std::int32_t nearest = 100;
            for (const Offset& r : robots) {
                nearest = std::min(nearest, steps(r, landing));
            }
            score += nearest;
            if (best < 0 || score > bestScore) {
                best = d;
                bestScore = score;
            }
        }
        if (best < 0) {
            pressed_ = -1;
            return "t";
        }
        pressed_ = best;
        return std::string(1, "89632147"[best]);
    }

private:
    void learn(const HeardWords& turn) {
        if (turn.level || turn.teleported) {
            blocked_.clear();
            here_ = Offset{};
            lastColumn_ = false;
        } else if (pressed_ >= 0) {
            const Offset step = testing::stepOf(kPoints[static_cast<std::size_t>(pressed_)]);
            if (turn.blockedBy.empty()) {
                here_ = Offset{here_.dx + step.dx, here_.dy + step.dy};
            } else {
                blocked_.insert(Offset{here_.dx + step.dx, here_.dy + step.dy});
                if (turn.blockedBy == "edge" && step.dx > 0 && step.dy == 0) {
                    lastColumn_ = true;
                }
            }
            if (step.dx != 0 && turn.blockedBy.empty()) {
                lastColumn_ = false;
            }
        }
        for (const std::string& way : turn.closed) {
            const Offset step = testing::stepOf(way);
            blocked_.insert(Offset{here_.dx + step.dx, here_.dy + step.dy});
        }
        for (const std::string& sentence : turn.sentences) {
            if (sentence == "In the last column, which robots never enter") {
                lastColumn_ = true;
            }
        }
    }

    bool readingKeys_;
    std::set<Offset> blocked_;
    Offset here_;
    bool lastColumn_ = false;
    // The direction of the last step pressed, or -1 for a teleport.
    int pressed_ = -1;
};

// One game from its seed, until caught or the turn limit; the level it reached.
std::int32_t playBlind(std::uint64_t seed, bool readingKeys) {
    constexpr int kTurnLimit = 20000;
    Game game;
    game.random.reseed(seed);
    initDirections(game);
    beginGame(game);
    TurnWords words(game);
    BlindPlayer player(readingKeys);
    Words heard = words.levelStart();
    for (int turn = 0; turn < kTurnLimit; ++turn) {
        const std::string key = player.choose(testing::hear(heard.text), [&](Reading reading) {
            return words.reading(reading).text;
        });
        const KeyCommand command = commandForKey(key);
        const TurnOutcome outcome = playCommand(game, command);
        heard = words.afterTurn({command, outcome});
        if (outcome != TurnOutcome::Continue) {
            break;
        }
    }
    return std::min(game.level, 100);
}

struct Mode {
    std::string_view name;
    bool readingKeys;
    std::int32_t level;
};

TEST(BlindPlayerTest, ReachesTheLevelsByTheWordsAlone) {
    constexpr int kGames = 50;
    constexpr int kAtLeast = 30;
    for (const Mode& mode :
         {Mode{"the turn's words alone", false, 5}, Mode{"with the look around", true, 10}}) {
        std::string levels;
        int reached = 0;
        for (int game = 0; game < kGames; ++game) {
            const std::int32_t level =
                playBlind(1000 + static_cast<std::uint64_t>(game), mode.readingKeys);
            if (game > 0) {
                levels += ' ';
            }
            levels += std::to_string(level);
            reached += level >= mode.level ? 1 : 0;
        }
        std::cout << mode.name << ": levels " << levels << "; level " << mode.level
                  << " or further in " << reached << " of " << kGames << "\n";
        EXPECT_GE(reached, kAtLeast) << mode.name;
    }
}

}  // namespace
}  // namespace skarmo::game

/*
 * Plays whole games without a person and records them as tapes. For each turn chooseCommand tries
 * the eight steps on the real global game state, scores the ones the player survives and puts the
 * state back from a SavedGame after each trial. playBotGame may then replace that choice by a
 * forced teleport, the end key or a random stray, plays the result and passes it to the recorder.
 * The generator is seeded and advanced before the game begins, so a game depends on its seeds,
 * draws and style.
 */
#include "support/tape_bot.h"

#include <optional>
#include <random>

#include "game/board.h"
#include "game/step_distance.h"
#include "platform/random.h"
#include "support/saved_game.h"

namespace skarmo::testing {
namespace {

using game::CellKind;
using game::GridPoint;

// Scans column by column and gives the first exit found, or nullopt when the board has none.
std::optional<GridPoint> exitCell() {
    for (std::int32_t x = 1; x <= game::Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= game::Board::kRows; ++y) {
            if (game::board.at(x, y) == CellKind::Exit) {
                return GridPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// The nearest live robot's distance once the robots have moved.
std::int32_t nearestRobot() {
    // Stays 1000 when no live robot is left, which counts as far away in the cost.
    std::int32_t nearest = 1000;
    for (std::int32_t i = 1; i <= game::roster.size(); ++i) {
        const game::Actor& robot = game::roster.at(i);
        if (robot.getKind() == CellKind::Robot) {
            nearest = std::min(nearest, game::stepDistance(GridPoint(robot.getX(), robot.getY()),
                                                           game::playerPos));
        }
    }
    return nearest;
}

// The step that heads for the exit among those after which the robots do not reach the
// player, keeping away from them; a step onto the exit at once; a teleport when none is safe.
// Steps never draw a random number short of the exit, so looking ahead leaves the generator be.
game::KeyCommand chooseCommand(bool linger) {
    const std::optional<GridPoint> exit = exitCell();
    const SavedGame saved;
    std::optional<std::int32_t> best;
    std::int32_t bestCost = 0;
    for (std::int32_t d = 0; d < 8; ++d) {
        const GridPoint target = saved.playerPos + game::directions[static_cast<std::size_t>(d)];
        // Decided before any trial, since playing the step onto the exit could draw from the
        // generator, which saved does not cover.
        if (!linger && exit && target.getX() == exit->getX() && target.getY() == exit->getY()) {
            return {game::KeyAction::Step, d};
        }
        game::TurnOutcome outcome = game::movePlayer(target);
        // A trial that finishes the level is undone and not scored, so a lingering bot does not
        // choose it.
        if (outcome == game::TurnOutcome::LevelDone) {
            saved.restore();
            continue;
        }
        if (outcome == game::TurnOutcome::Continue) {
            outcome = game::robotTurn();
        }
        if (outcome == game::TurnOutcome::Continue) {
            const std::int32_t toExit = exit ? game::stepDistance(game::playerPos, *exit) : 0;
            // Lingering, a robot 7 away costs -7 and beats one 3 away at -3. Otherwise 5 steps to
            // go with a robot adjacent cost 205, so a place 12 steps away with none adjacent wins.
            const std::int32_t cost =
                linger ? -nearestRobot() : toExit + (nearestRobot() <= 1 ? 200 : 0);
            // The strict comparison keeps the lowest direction among equal costs.
            if (!best || cost < bestCost) {
                best = d;
                bestCost = cost;
            }
        }
        saved.restore();
    }
    if (!best) {
        return {game::KeyAction::Teleport};
    }
    return {game::KeyAction::Step, *best};
}

constexpr std::size_t kStuckTurns = 100;

}  // namespace

BotGame playBotGame(std::uint64_t seed, std::uint64_t draws, std::uint64_t botSeed,
                    const BotStyle& style) {
    game::Tape heading;
    heading.seed = seed;
    heading.date = "2000-01-01";
    heading.source = game::SeedSource::Seed;
    platform::seedRandom(seed);
    platform::skipRandom(draws);
    game::initDirections();
    game::TapeRecorder recorder;
    recorder.begin(heading);
    game::beginGame();
    // Strays come from a generator of their own, so they take no draws from the game's.
    std::mt19937_64 strays(botSeed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::int32_t> direction(0, 7);
    BotGame game;
    game::TurnOutcome outcome = game::TurnOutcome::Continue;
    std::int32_t levelOfTurn = 0;
    std::size_t turnsOnLevel = 0;
    for (std::size_t turn = 0; outcome == game::TurnOutcome::Continue; ++turn) {
        // A level's first turn counts as 0, so lingerTurns of 3 covers turns 0, 1 and 2.
        turnsOnLevel = game::level == levelOfTurn ? turnsOnLevel + 1 : 0;
        levelOfTurn = game::level;
        game::KeyCommand command = chooseCommand(turnsOnLevel < style.lingerTurns);
        // A level it cannot finish by walking, the exit walled in or the robots circling.
        if (turnsOnLevel > kStuckTurns && turnsOnLevel % kStuckTurns == 0) {
            // Happens at 200, 300 and so on; 100 itself does not pass the first test.
            command = {game::KeyAction::Teleport};
        }
        // The limit goes before the stray, so the last turn is certain to be the end key: with a
        // limit of 20000 that is turn 19999.
        if (turn + 1 >= style.turnLimit) {
            command = {game::KeyAction::EndGame};
        } else if (percent(strays) < style.strayPercent) {
            command = {game::KeyAction::Step, direction(strays)};
        }
        outcome = game::playCommand(command);
        recorder.observe({command, outcome});
        game.digests.push_back(game::gameDigest());
        // Ends the loop whatever outcome the end key gave.
        if (command.action == game::KeyAction::EndGame) {
            break;
        }
    }
    game.tape = recorder.finish(outcome);
    return game;
}

}  // namespace skarmo::testing

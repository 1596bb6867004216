#include "support/tape_bot.h"

#include <optional>
#include <random>

#include "game/board.h"
#include "game/game_digest.h"
#include "game/step_distance.h"
#include "game/tape_recorder.h"
#include "game/turn.h"

namespace skarmo::testing {
namespace {

using game::CellKind;
using game::GridPoint;

std::optional<GridPoint> exitCell(const game::Game& game) {
    for (std::int32_t x = 1; x <= game::Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= game::Board::kRows; ++y) {
            if (game.board.at(x, y) == CellKind::Exit) {
                return GridPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// The nearest live robot's distance once the robots have moved.
std::int32_t nearestRobot(const game::Game& game) {
    std::int32_t nearest = 1000;
    for (std::int32_t i = 1; i <= game.roster.size(); ++i) {
        const game::Actor& robot = game.roster.at(i);
        if (robot.getKind() == CellKind::Robot) {
            nearest = std::min(
                nearest, game::stepDistance(GridPoint(robot.getX(), robot.getY()), game.playerPos));
        }
    }
    return nearest;
}

// The step that heads for the exit among those after which the robots do not reach the
// player, keeping away from them; a step onto the exit at once; a teleport when none is safe.
// Steps never draw a random number short of the exit, so looking ahead leaves the generator be.
game::KeyCommand chooseCommand(game::Game& game, bool linger) {
    const std::optional<GridPoint> exit = exitCell(game);
    const game::Game saved = game;
    std::optional<std::int32_t> best;
    std::int32_t bestCost = 0;
    for (std::int32_t d = 0; d < 8; ++d) {
        const GridPoint target = game.playerPos + game.directions[static_cast<std::size_t>(d)];
        if (!linger && exit && target.getX() == exit->getX() && target.getY() == exit->getY()) {
            return {game::KeyAction::Step, d};
        }
        game::TurnOutcome outcome = game::movePlayer(game, target);
        if (outcome == game::TurnOutcome::LevelDone) {
            game = saved;
            continue;
        }
        if (outcome == game::TurnOutcome::Continue) {
            outcome = game::robotTurn(game);
        }
        if (outcome == game::TurnOutcome::Continue) {
            const std::int32_t toExit = exit ? game::stepDistance(game.playerPos, *exit) : 0;
            const std::int32_t cost =
                linger ? -nearestRobot(game) : toExit + (nearestRobot(game) <= 1 ? 200 : 0);
            if (!best || cost < bestCost) {
                best = d;
                bestCost = cost;
            }
        }
        game = saved;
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
    game::Game game;
    game.random.reseed(seed);
    game.random.skip(draws);
    game::initDirections(game);
    game::TapeRecorder recorder(game);
    recorder.begin(heading);
    game::beginGame(game);
    std::mt19937_64 strays(botSeed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::int32_t> direction(0, 7);
    BotGame played;
    game::TurnOutcome outcome = game::TurnOutcome::Continue;
    std::int32_t levelOfTurn = 0;
    std::size_t turnsOnLevel = 0;
    for (std::size_t turn = 0; outcome == game::TurnOutcome::Continue; ++turn) {
        turnsOnLevel = game.level == levelOfTurn ? turnsOnLevel + 1 : 0;
        levelOfTurn = game.level;
        game::KeyCommand command = chooseCommand(game, turnsOnLevel < style.lingerTurns);
        // A level it cannot finish by walking, the exit walled in or the robots circling.
        if (turnsOnLevel > kStuckTurns && turnsOnLevel % kStuckTurns == 0) {
            command = {game::KeyAction::Teleport};
        }
        if (turn + 1 >= style.turnLimit) {
            command = {game::KeyAction::EndGame};
        } else if (percent(strays) < style.strayPercent) {
            command = {game::KeyAction::Step, direction(strays)};
        }
        outcome = game::playCommand(game, command);
        recorder.observe({command, outcome});
        played.digests.push_back(game::gameDigest(game));
        if (command.action == game::KeyAction::EndGame) {
            break;
        }
    }
    played.tape = recorder.finish(outcome);
    return played;
}

}  // namespace skarmo::testing

#include "server/contest_play.h"

#include <optional>
#include <stdexcept>

#include "game/game_text.h"
#include "game/tape.h"
#include "game/tape_recorder.h"
#include "game/tape_verifier.h"
#include "game/turn.h"

namespace skarmo::server {
namespace {

std::string outcomeName(game::TurnOutcome outcome, char command) {
    switch (outcome) {
        case game::TurnOutcome::Defeat:
            return "defeat";
        case game::TurnOutcome::Victory:
            return "victory";
        case game::TurnOutcome::Continue:
        case game::TurnOutcome::LevelDone:
            break;
    }
    return command == 'e' ? "given up" : "playing";
}

game::Game gameOf(const std::string& snapshot) {
    std::optional<game::Game> game = game::readGame(snapshot);
    if (!game) {
        throw std::runtime_error("a contest game's snapshot that is no game");
    }
    return std::move(*game);
}

game::Tape heading(std::uint64_t seed) {
    game::Tape tape;
    tape.gameVersion = SKARMO_VERSION;
    tape.seed = seed;
    tape.source = game::SeedSource::Seed;
    return tape;
}

}  // namespace

bool isContestCommand(std::string_view text) {
    return text.size() == 1 && game::commandOfLetter(text[0]).action != game::KeyAction::None;
}

PlayedTurn openingTurn(std::uint64_t seed) {
    game::Game game;
    game::beginTapeGame(game, heading(seed));
    return {game::writeGame(game), "playing", game.level, game.score};
}

PlayedTurn playTurn(const std::string& snapshot, char command) {
    game::Game game = gameOf(snapshot);
    const game::TurnOutcome outcome = game::playCommand(game, game::commandOfLetter(command));
    return {game::writeGame(game), outcomeName(outcome, command), game.level, game.score};
}

ContestView viewOf(const std::string& snapshot) {
    const game::Game game = gameOf(snapshot);
    ContestView view{game.level, game.score, {}};
    for (std::int32_t x = 1; x <= game::Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= game::Board::kRows; ++y) {
            switch (game.board.at(x, y)) {
                case game::CellKind::Player:
                    view.cells.push_back({x, y, "player"});
                    break;
                case game::CellKind::Robot:
                    view.cells.push_back({x, y, "robot"});
                    break;
                case game::CellKind::Debris:
                    view.cells.push_back({x, y, "debris"});
                    break;
                case game::CellKind::Exit:
                    view.cells.push_back({x, y, "exit"});
                    break;
                case game::CellKind::Empty:
                    break;
            }
        }
    }
    return view;
}

std::string contestTape(std::uint64_t seed, const std::string& commands, const std::string& date) {
    game::Game game;
    game::TapeRecorder recorder(game);
    game::Tape tape = heading(seed);
    tape.date = date;
    recorder.begin(tape);
    game::beginTapeGame(game, tape);
    game::TurnOutcome outcome = game::TurnOutcome::Continue;
    for (const char letter : commands) {
        const game::KeyCommand command = game::commandOfLetter(letter);
        outcome = game::playCommand(game, command);
        recorder.observe({command, outcome});
    }
    std::string text;
    for (const std::string& line : game::tapeLines(recorder.finish(outcome))) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace skarmo::server

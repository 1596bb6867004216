#include "game/tape_verifier.h"

#include <cstddef>
#include <cstdint>

#include "game/board.h"
#include "game/game_digest.h"
#include "game/turn.h"

namespace skarmo::game {
namespace {

std::string describe(GameEnd end, std::int32_t level, std::int32_t score, std::size_t turns) {
    return std::string(endName(end)) + " on level " + std::to_string(level) + ", score " +
           std::to_string(score) + ", " + std::to_string(turns) + (turns == 1 ? " turn" : " turns");
}

}  // namespace

void beginTapeGame(Game& game, const Tape& tape) {
    game.random.reseed(tape.seed);
    game.random.skip(tape.draws);
    initDirections(game);
    beginGame(game);
}

TapeVerdict verifyTape(const Tape& tape) {
    Game game;
    beginTapeGame(game, tape);
    TurnOutcome outcome = TurnOutcome::Continue;
    std::size_t turns = 0;
    std::size_t nextDigest = 0;
    // The last turn of the first stretch whose digest differs; 0 while none does.
    std::int32_t partedBy = 0;
    bool givenUp = false;
    for (const char letter : tape.commands) {
        if (outcome != TurnOutcome::Continue || givenUp) {
            break;
        }
        const KeyCommand command = commandOfLetter(letter);
        outcome = playCommand(game, command);
        givenUp = command.action == KeyAction::EndGame;
        ++turns;
        const TapeDigest& recorded = tape.digests[nextDigest];
        if (static_cast<std::size_t>(recorded.turn) == turns) {
            if (partedBy == 0 && recorded.digest != gameDigest(game)) {
                partedBy = recorded.turn;
            }
            ++nextDigest;
        }
    }
    const std::string record = describe(tape.end, tape.level, tape.score, tape.commands.size());
    const bool ended = outcome != TurnOutcome::Continue || givenUp;
    const GameEnd end = endOf(outcome);
    if (turns < tape.commands.size() && partedBy == 0) {
        partedBy = tape.digests[nextDigest].turn;
    }
    const bool sameResult = ended && end == tape.end && game.score == tape.score &&
                            game.level == tape.level && turns == tape.commands.size();
    if (partedBy == 0 && sameResult) {
        return {true, record + ": as recorded"};
    }
    const std::string replay = ended ? describe(end, game.level, game.score, turns)
                                     : "no end after " + std::to_string(turns) +
                                           " turns, on level " + std::to_string(game.level) +
                                           ", score " + std::to_string(game.score);
    if (partedBy == 0) {
        return {false,
                record + ": a result the replay does not reach (the replay: " + replay + ")"};
    }
    const std::int32_t from = (partedBy - 1) / kDigestStretch * kDigestStretch + 1;
    return {false, record + ": the board differs in turns " + std::to_string(from) + " to " +
                       std::to_string(partedBy) + " (the replay: " + replay + ")"};
}

}  // namespace skarmo::game

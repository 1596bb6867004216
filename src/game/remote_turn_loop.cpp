#include "game/remote_turn_loop.h"

#include <algorithm>
#include <optional>

#include "game/board_view.h"
#include "game/key_table.h"
#include "game/seen_board.h"
#include "game/tape.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::game {
namespace {

constexpr int kLongestWaitSeconds = 5;

// Rests until `seconds` have passed, showing what is drawn, reading no key.
void restFor(double seconds) {
    const double until = platform::clockSeconds() + seconds;
    double left = seconds;
    while (left > 0) {
        platform::idleAtMost(std::max(1, static_cast<int>(left * 1000)));
        left = until - platform::clockSeconds();
    }
}

}  // namespace

platform::SeenAnswer sendUntilAnswered(const Game& game,
                                       const std::function<platform::SeenAnswer()>& send,
                                       std::int32_t turn) {
    int wait = 1;
    for (bool lost = false;; lost = true) {
        platform::SeenAnswer answer = send();
        if (answer.fate != platform::SeenFate::Lost) {
            // Keys pressed while the connection was lost were pressed blind: none takes a turn.
            while (lost && !platform::pollKey().empty()) {
            }
            return answer;
        }
        const std::string what = turn == 0 ? std::string("the game asked for again")
                                           : "turn " + platform::toDecimal(turn) + " sent again";
        drawBoard(game, "Connection lost: " + what);
        if (!lost) {
            platform::say("Connection lost: " + what + " until the server answers.",
                          platform::Urgency::Assertive);
        }
        restFor(wait);
        wait = std::min(wait * 2, kLongestWaitSeconds);
    }
}

RemoteEnd runRemoteTurnLoop(Game& game, platform::RemoteGame& remote, std::int32_t turn,
                            const TurnObserver& observer, const KeyObserver& otherKeys) {
    std::int32_t toldLevel = game.level;
    platform::tellScreen(platform::Screen::Board, toldLevel);
    for (;;) {
        const std::string key = platform::pollKeyOrIdle();
        if (key.empty()) {
            continue;
        }
        const KeyCommand command = commandForKey(key);
        if (command.action == KeyAction::None) {
            if (otherKeys) {
                otherKeys(key);
            }
            continue;
        }
        const std::int32_t next = turn + 1;
        const platform::SeenAnswer answer = sendUntilAnswered(
            game, [&] { return remote.play(next, tapeLetter(command)); }, next);
        if (answer.fate == platform::SeenFate::Refused) {
            drawBoard(game);
            return {TurnOutcome::Continue, answer.line};
        }
        turn = answer.state.turn;
        laySeen(game, answer.state);
        const TurnOutcome outcome = outcomeOfSeen(answer.state.outcome);
        const bool ended = answer.state.outcome != platform::SeenOutcome::Playing;
        // A defeat leaves the board as the turn before it was drawn: its picture follows.
        if (answer.state.outcome != platform::SeenOutcome::GivenUp &&
            outcome != TurnOutcome::Defeat) {
            drawBoard(game);
        }
        if (observer) {
            observer({command, outcome});
        }
        if (ended) {
            return {outcome, {}};
        }
        if (game.level != toldLevel) {
            toldLevel = game.level;
            platform::tellScreen(platform::Screen::Board, toldLevel);
        }
    }
}

}  // namespace skarmo::game

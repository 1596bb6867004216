#pragma once

#include <string>

#include "game/game.h"
#include "game/turn.h"
#include "game/turn_loop.h"
#include "game/turn_outcome.h"
#include "platform/remote_game.h"

namespace skarmo::game {

// How a game played on a server ended here: as a turn loop's game ends, or refused by the
// server, whose words `refusal` then holds.
struct RemoteEnd {
    TurnOutcome outcome = TurnOutcome::Continue;
    std::string refusal;
};

// The turn loop of a game played on `remote`, which `game` shows as laid from its last state,
// that of turn `turn` (0 before the first): each key that takes a turn is sent as the next turn's
// letter and the board answered is laid and drawn, the observer told as the turn loop tells it, and
// every other key handed to `otherKeys`. A request lost is said on the status line and in words,
// and sent again as it was, a second, then two, then at most five seconds later, until an answer
// comes; keys pressed meanwhile take no turn.
RemoteEnd runRemoteTurnLoop(Game& game, platform::RemoteGame& remote, std::int32_t turn,
                            const TurnObserver& observer = {}, const KeyObserver& otherKeys = {});

// Sends the request of `send` until it is played or refused: each loss is said on the status
// line of `game`'s board, drawn as it stands, with the turn's number (0 for the game's start),
// and the first in words too.
platform::SeenAnswer sendUntilAnswered(const Game& game,
                                       const std::function<platform::SeenAnswer()>& send,
                                       std::int32_t turn);

}  // namespace skarmo::game

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A game played on a server, turn by turn: what its player may see after each turn, and the line
// to the server that plays it. The client never holds the game's seed, so it draws what it is
// sent and plays nothing itself.
namespace skarmo::platform {

enum class SeenKind { Player, Robot, Debris, Exit };
enum class SeenOutcome { Playing, Defeat, Victory, GivenUp };

struct SeenCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    SeenKind kind = SeenKind::Debris;

    bool operator==(const SeenCell&) const = default;
};

// The game after its turn `turn` (0 before the first): the board's occupied cells, the counters
// and how it stands.
struct SeenState {
    std::int32_t turn = 0;
    std::int32_t level = 0;
    std::int32_t score = 0;
    SeenOutcome outcome = SeenOutcome::Playing;
    std::vector<SeenCell> cells;

    bool operator==(const SeenState&) const = default;
};

// The words the server names them by: "player", "robot", "debris", "exit"; "playing",
// "defeat", "victory", "given up".
std::optional<SeenKind> seenKindOf(std::string_view word);
std::optional<SeenOutcome> seenOutcomeOf(std::string_view word);

// How a request to the server went.
enum class SeenFate {
    // Answered with the game's state.
    Played,
    // No answer, or one that asks to try again later (busy, too many requests): the same
    // request is to be sent again.
    Lost,
    // Refused for good; `line` says why.
    Refused,
};

struct SeenAnswer {
    SeenFate fate = SeenFate::Lost;
    SeenState state;
    // Why it was lost or refused, in a few words.
    std::string line;
};

// The HTTP status an answer came with, as a fate: a success (200 for a turn or a game taken up
// again, 201 for a game begun) played; 0 (no answer), 429 and 5xx are lost; every other status
// a refusal.
SeenFate fateOfStatus(long status);

// The line to the server of one game. Each request may be sent again as it is: the server
// answers a turn it has played already with the same state.
class RemoteGame {
public:
    virtual ~RemoteGame() = default;
    // Starts the player's game of the contest: its state before the first turn.
    virtual SeenAnswer start() = 0;
    // Sends turn `turn` (from 1) with the tape letter of its command.
    virtual SeenAnswer play(std::int32_t turn, char letter) = 0;
};

}  // namespace skarmo::platform

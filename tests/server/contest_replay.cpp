// Replays a tape on the game's rules alone and prints how its game ended, as one line of JSON
// in the form of a contest turn's state, so that a test can set it beside the server's last
// answer of the same game.
//
//     skarmo_contest_replay FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/tape.h"
#include "game/tape_verifier.h"
#include "game/turn.h"

int main(int argc, char** argv) {
    using namespace skarmo::game;
    if (argc != 2) {
        std::fprintf(stderr, "usage: skarmo_contest_replay FILE\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    const TapeReading reading = readTape(lines);
    if (!reading.tape) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reading.error.c_str());
        return 1;
    }
    Game game;
    beginTapeGame(game, *reading.tape);
    TurnOutcome outcome = TurnOutcome::Continue;
    for (const char letter : reading.tape->commands) {
        outcome = playCommand(game, commandOfLetter(letter));
    }
    constexpr const char* kKinds[] = {"", "debris", "exit", "robot", "player"};
    std::ostringstream cells;
    for (std::int32_t x = 1; x <= Board::kColumns; ++x) {
        for (std::int32_t y = 1; y <= Board::kRows; ++y) {
            const auto kind = static_cast<int>(game.board.at(x, y));
            if (kind != 0) {
                cells << (cells.tellp() > 0 ? ", " : "") << "{\"x\": " << x << ", \"y\": " << y
                      << ", \"kind\": \"" << kKinds[kind] << "\"}";
            }
        }
    }
    std::printf(
        "{\"turn\": %zu, \"level\": %d, \"score\": %d, \"outcome\": \"%s\", \"cells\": [%s]}\n",
        reading.tape->commands.size(), game.level, game.score,
        std::string(endName(endOf(outcome))).c_str(), cells.str().c_str());
    return 0;
}

#include "platform/web/web_contest.h"

#include <string>

#include "platform/web/seen_lines.h"

extern "C" {
// Asks the page for turn `turn` with the letter `letter` (turn 0 starts the game) and waits for
// its answer; returns the answer's length. The answer is then copied out, up to `size` bytes
// with its ending zero.
int skarmo_web_contest_request(int turn, int letter);
void skarmo_web_contest_answer(char* text, int size);
}

namespace skarmo::platform {
namespace {

SeenAnswer ask(std::int32_t turn, char letter) {
    const int length = skarmo_web_contest_request(turn, letter);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    skarmo_web_contest_answer(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return seenAnswerOfLines(text);
}

}  // namespace

SeenAnswer WebContest::start() {
    return ask(0, 0);
}

SeenAnswer WebContest::play(std::int32_t turn, char letter) {
    return ask(turn, letter);
}

}  // namespace skarmo::platform

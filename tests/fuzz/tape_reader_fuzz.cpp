// Each input is a tape's text. The reader must take it or answer with one line; a tape it
// takes must write back to the same text and, when it is short, replay without a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/tape.h"
#include "game/tape_verifier.h"

namespace {

using namespace skarmo::game;

constexpr std::size_t kLongestReplay = 20000;
constexpr std::uint64_t kMostDrawsReplayed = 100000;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "tape reader fuzz: %s\n", what);
        std::abort();
    }
}

// Lines as the text file reader hands them on: split at LF, a CR before it dropped.
std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TapeReading reading = readTape(linesOf(data, size));
    if (!reading.tape) {
        check(!reading.error.empty(), "a refusal without a reason");
        check(reading.error.find('\n') == std::string::npos, "a reason of more than one line");
        return 0;
    }
    check(reading.error.empty(), "a tape taken with a reason");
    const TapeReading again = readTape(tapeLines(*reading.tape));
    check(again.tape.has_value(), "a tape read does not read back from its own text");
    check(tapeLines(*again.tape) == tapeLines(*reading.tape), "a tape changed on its way back");
    if (reading.tape->commands.size() <= kLongestReplay &&
        reading.tape->draws <= kMostDrawsReplayed) {
        const TapeVerdict verdict = verifyTape(*reading.tape);
        check(!verdict.text.empty(), "a verdict without words");
    }
    return 0;
}

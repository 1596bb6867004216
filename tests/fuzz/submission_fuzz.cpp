// Each input is the body of a submission, taken as the server takes it: the body and the name
// read, then the tape bounded, read and replayed. Every refusal is one line with an HTTP status
// of a refusal; a game proved is one the reader gives back as its own text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "game/tape.h"
#include "server/submission.h"

namespace {

using namespace skarmo::server;

// Replays of more draws than this are left out, so that a run tries many inputs.
constexpr std::uint64_t kMostDrawsReplayed = 100000;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "submission fuzz: %s\n", what);
        std::abort();
    }
}

void checkRefusal(const Refusal& refusal) {
    check(!refusal.line.empty() && refusal.line.find('\n') == std::string::npos,
          "a refusal that is not one line");
    check(refusal.status == 400 || refusal.status == 413 || refusal.status == 422,
          "a refusal of another status");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::variant<Submission, Refusal> read = readSubmission(body);
    if (const auto* refusal = std::get_if<Refusal>(&read)) {
        checkRefusal(*refusal);
        return 0;
    }
    const Submission& submission = std::get<Submission>(read);
    check(!submission.name.empty() && submission.name.size() <= 20, "a name out of its bounds");
    // The draws are looked at first only to keep the run fast; proveTape bounds them itself.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= submission.tape.size();) {
        const std::size_t end = std::min(submission.tape.find('\n', at), submission.tape.size());
        lines.push_back(submission.tape.substr(at, end - at));
        at = end + 1;
    }
    const skarmo::game::TapeReading peek = skarmo::game::readTape(lines);
    if (peek.tape && peek.tape->draws > kMostDrawsReplayed) {
        return 0;
    }
    const std::variant<ProvedGame, Refusal> proved = proveTape(submission.tape);
    if (const auto* refusal = std::get_if<Refusal>(&proved)) {
        checkRefusal(*refusal);
        return 0;
    }
    const ProvedGame& game = std::get<ProvedGame>(proved);
    check(game.tape.score > 0 && game.tape.end != skarmo::game::GameEnd::GivenUp,
          "a game proved that enters no table");
    check(game.fingerprint.size() == 64, "a fingerprint that is no SHA-256");
    return 0;
}

#include "game/tape_recorder.h"

#include "game/game_digest.h"

namespace skarmo::game {

void TapeRecorder::begin(const Tape& heading) {
    tape_ = heading;
    tape_.draws = game_.random.draws();
    tape_.commands.clear();
    tape_.digests.clear();
}

void TapeRecorder::observe(const Turn& turn) {
    tape_.commands.push_back(tapeLetter(turn.command));
    const auto turns = static_cast<std::int32_t>(tape_.commands.size());
    if (turns % kDigestStretch == 0) {
        tape_.digests.push_back({turns, gameDigest(game_)});
    }
}

Tape TapeRecorder::finish(TurnOutcome outcome) {
    const auto turns = static_cast<std::int32_t>(tape_.commands.size());
    if (tape_.digests.empty() || tape_.digests.back().turn != turns) {
        tape_.digests.push_back({turns, gameDigest(game_)});
    }
    tape_.end = endOf(outcome);
    tape_.score = game_.score;
    tape_.level = game_.level;
    return tape_;
}

}  // namespace skarmo::game

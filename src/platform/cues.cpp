#include "platform/cues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace skarmo::platform {
namespace {

// One tone of a cue, gliding from one frequency to another, at one step's pitch.
struct Tone {
    double startSeconds = 0;
    double seconds = 0;
    double fromHz = 0;
    double toHz = 0;
    // A square wave, for the cues of things that stand in the way.
    bool rough = false;
};

constexpr std::array kStep = {Tone{0, 0.05, 880, 880}};
constexpr std::array kBlock = {Tone{0, 0.09, 180, 180, true}};
constexpr std::array kTeleport = {Tone{0, 0.16, 300, 1200}};
constexpr std::array kDebris = {Tone{0, 0.09, 260, 260, true}};
constexpr std::array kExit = {Tone{0, 0.09, 660, 660}, Tone{0.1, 0.1, 990, 990}};
constexpr std::array kCapture = {Tone{0, 0.3, 440, 110}};
constexpr std::array kDanger = {Tone{0, 0.05, 1320, 1320}, Tone{0.07, 0.05, 1320, 1320}};
// Three falling notes, unlike any cue of a turn.
constexpr std::array kNoSpeech = {Tone{0, 0.12, 523, 523}, Tone{0.15, 0.12, 392, 392},
                                  Tone{0.3, 0.12, 262, 262}};

std::span<const Tone> voiceOf(CueKind kind) {
    switch (kind) {
        case CueKind::Step:
            return kStep;
        case CueKind::Block:
            return kBlock;
        case CueKind::Teleport:
            return kTeleport;
        case CueKind::Debris:
            return kDebris;
        case CueKind::Exit:
            return kExit;
        case CueKind::Capture:
            return kCapture;
        case CueKind::Danger:
            return kDanger;
        case CueKind::NoSpeech:
            return kNoSpeech;
    }
    return {};
}

int framesOf(double seconds) {
    return static_cast<int>(std::lround(seconds * kSoundRate));
}

// Below full scale: a cue sits under the words.
constexpr double kLoudness = 0.3 * 32767;
constexpr double kAttackSeconds = 0.003;
constexpr double kReleaseSeconds = 0.006;

// Adds one tone into `out` from frame `first`, at the channels' gains.
void addTone(const Tone& tone, double pitch, double leftGain, double rightGain, int first,
             std::vector<std::int16_t>& out) {
    const int frames = std::min(framesOf(tone.seconds), static_cast<int>(out.size() / 2) - first);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double hz = pitch * (tone.fromHz + (tone.toHz - tone.fromHz) * t / tone.seconds);
        phase += 2 * std::numbers::pi * hz / kSoundRate;
        double wave = std::sin(phase);
        if (tone.rough) {
            wave = wave >= 0 ? 0.5 : -0.5;
        }
        const double envelope =
            std::min({1.0, t / kAttackSeconds, (tone.seconds - t) / kReleaseSeconds}) *
            (1 - 0.6 * t / tone.seconds);
        const double sample = kLoudness * wave * envelope;
        const auto at = static_cast<std::size_t>(first + i) * 2;
        out[at] = static_cast<std::int16_t>(std::lround(out[at] + sample * leftGain));
        out[at + 1] = static_cast<std::int16_t>(std::lround(out[at + 1] + sample * rightGain));
    }
}

}  // namespace

int cueFrames(CueKind kind) {
    double end = 0;
    for (const Tone& tone : voiceOf(kind)) {
        end = std::max(end, tone.startSeconds + tone.seconds);
    }
    return framesOf(end);
}

double cuePitch(std::int32_t distance) {
    constexpr std::int32_t kFarthest = 25;
    return std::pow(2.0, -static_cast<double>(std::clamp(distance, 1, kFarthest) - 1) / 12);
}

std::vector<std::int16_t> cueSound(std::span<const Cue> cues) {
    int total = 0;
    for (const Cue& cue : cues) {
        total += (total > 0 ? kCueGapFrames : 0) + cueFrames(cue.kind);
    }
    std::vector<std::int16_t> out(static_cast<std::size_t>(total) * 2, 0);
    int first = 0;
    for (const Cue& cue : cues) {
        // Equal power across the field: a cue in the middle is as loud as one at either side.
        const double angle = (std::clamp(cue.pan, -1.0, 1.0) + 1) * std::numbers::pi / 4;
        for (const Tone& tone : voiceOf(cue.kind)) {
            addTone(tone, cuePitch(cue.distance), std::cos(angle), std::sin(angle),
                    first + framesOf(tone.startSeconds), out);
        }
        first += cueFrames(cue.kind) + kCueGapFrames;
    }
    return out;
}

}  // namespace skarmo::platform

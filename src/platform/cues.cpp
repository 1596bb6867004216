#include "platform/cues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace skarmo::platform {
namespace {

// One tone of a cue, gliding from one frequency to another, at one step's pitch.
struct Tone {
    double startSeconds;
    double seconds;
    double fromHz;
    double toHz;
    // A square wave, for the cues of things that stand in the way.
    bool rough = false;
};

struct Voice {
    std::array<Tone, 3> tones;
    int count;
};

Voice voiceOf(CueKind kind) {
    switch (kind) {
        case CueKind::Step:
            return {{{{0, 0.05, 880, 880}}}, 1};
        case CueKind::Block:
            return {{{{0, 0.09, 180, 180, true}}}, 1};
        case CueKind::Teleport:
            return {{{{0, 0.16, 300, 1200}}}, 1};
        case CueKind::Debris:
            return {{{{0, 0.09, 260, 260, true}}}, 1};
        case CueKind::Exit:
            return {{{{0, 0.09, 660, 660}, {0.1, 0.1, 990, 990}}}, 2};
        case CueKind::Capture:
            return {{{{0, 0.3, 440, 110}}}, 1};
        case CueKind::Danger:
            return {{{{0, 0.05, 1320, 1320}, {0.07, 0.05, 1320, 1320}}}, 2};
        case CueKind::NoSpeech:
            return {{{{0, 0.12, 523, 523}, {0.15, 0.12, 392, 392}, {0.3, 0.12, 262, 262}}}, 3};
    }
    return {{}, 0};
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
        const double envelope = std::min({1.0, t / kAttackSeconds,
                                          (tone.seconds - t) / kReleaseSeconds}) *
                                (1 - 0.6 * t / tone.seconds);
        const double sample = kLoudness * wave * envelope;
        const auto at = static_cast<std::size_t>(first + i) * 2;
        out[at] = static_cast<std::int16_t>(std::lround(out[at] + sample * leftGain));
        out[at + 1] = static_cast<std::int16_t>(std::lround(out[at + 1] + sample * rightGain));
    }
}

}  // namespace

int cueFrames(CueKind kind) {
    const Voice voice = voiceOf(kind);
    double end = 0;
    for (int i = 0; i < voice.count; ++i) {
        end = std::max(end, voice.tones[static_cast<std::size_t>(i)].startSeconds +
                                voice.tones[static_cast<std::size_t>(i)].seconds);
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
        const Voice voice = voiceOf(cue.kind);
        for (int i = 0; i < voice.count; ++i) {
            const Tone& tone = voice.tones[static_cast<std::size_t>(i)];
            addTone(tone, cuePitch(cue.distance), std::cos(angle), std::sin(angle),
                    first + framesOf(tone.startSeconds), out);
        }
        first += cueFrames(cue.kind) + kCueGapFrames;
    }
    return out;
}

}  // namespace skarmo::platform

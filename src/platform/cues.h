#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The short sounds that tell a listener what a turn did and where: made here from a
// description, so that every backend plays the same samples.
namespace skarmo::platform {

enum class CueKind {
    Step,
    Block,
    Teleport,
    Debris,
    Exit,
    Capture,
    Danger,
    // No speech can be had: the one cue that stands for words.
    NoSpeech,
};

struct Cue {
    CueKind kind = CueKind::Step;
    // -1 wholly left, 0 in the middle, 1 wholly right.
    double pan = 0;
    // Steps to what the cue is about; the nearer, the higher it sounds.
    std::int32_t distance = 1;
};

// Frames a second of every sound; a frame is one left and one right sample.
inline constexpr int kSoundRate = 44100;
// The silence between two cues of one sound.
inline constexpr int kCueGapFrames = kSoundRate / 50;

// The frames of one cue of `kind`.
int cueFrames(CueKind kind);
// How much higher than at one step away a cue sounds `distance` steps away: a semitone lower
// for each step farther, down to 25 steps.
double cuePitch(std::int32_t distance);

// The cues one after another, kCueGapFrames apart, as interleaved left and right 16-bit
// samples at kSoundRate, well below full scale so as to stay beneath speech.
std::vector<std::int16_t> cueSound(std::span<const Cue> cues);

}  // namespace skarmo::platform

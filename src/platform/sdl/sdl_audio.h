#pragma once

#include <cstdint>
#include <span>

namespace skarmo::platform {

// The cues through SDL's audio queue. The device is opened at the first sound, so that a game
// without sounds never opens it, and closed once a sound has been over for a second, as its
// thread wakes at every buffer while it is open; where it cannot be opened, the game goes on
// silent.
class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Replaces whatever of the last sound has not played yet with `frames` (left and right
    // 16-bit samples at kSoundRate); none stops it.
    void play(std::span<const std::int16_t> frames);
    // Called at each rest of the backend: closes the device a second after the last sound.
    void rest();
    // Closes the device, before SDL itself is shut down.
    void close();

private:
    std::uint32_t device_ = 0;
    bool started_ = false;
    bool failed_ = false;
    std::uint64_t lastPlayedMs_ = 0;
};

}  // namespace skarmo::platform

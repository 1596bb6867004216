#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/cues.h"

namespace skarmo::platform {
namespace {

// Standard error sent nowhere for the lifetime of the object. On a machine without a sound
// server SDL tries ALSA, whose library writes its own complaint about the missing card to
// standard error, where the game prints only its own lines.
class StderrSilenced {
public:
    StderrSilenced() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        std::fflush(stderr);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            ::close(nowhere);
        }
    }
    ~StderrSilenced() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

private:
    int saved_;
};

}  // namespace

SdlAudio::~SdlAudio() {
    close();
}

void SdlAudio::play(std::span<const std::int16_t> frames) {
    // Silence needs no device.
    if (frames.empty() && device_ == 0) {
        return;
    }
    if (device_ == 0 && !failed_) {
        const StderrSilenced quiet;
        if (!started_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;
            return;
        }
        started_ = true;
        SDL_AudioSpec wanted{};
        wanted.freq = kSoundRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        // About 12 ms a buffer: a cue follows its key at once.
        wanted.samples = 512;
        // SDL converts to what the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            failed_ = true;
            return;
        }
        SDL_PauseAudioDevice(device_, 0);
    }
    if (device_ == 0) {
        return;
    }
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, frames.data(), static_cast<std::uint32_t>(frames.size_bytes()));
    lastPlayedMs_ = SDL_GetTicks64();
}

void SdlAudio::rest() {
    constexpr std::uint64_t kOpenAfterSoundMs = 1000;
    if (device_ != 0 && SDL_GetQueuedAudioSize(device_) == 0 &&
        SDL_GetTicks64() - lastPlayedMs_ > kOpenAfterSoundMs) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

void SdlAudio::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_ = false;
    }
}

}  // namespace skarmo::platform

#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/cues.h"

namespace skarmo::platform {

SdlAudio::~SdlAudio() {
    close();
}

void SdlAudio::play(std::span<const std::int16_t> frames) {
    if (device_ == 0 && !failed_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;
            return;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = kSoundRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        // About 12 ms a buffer: a cue follows its key at once.
        wanted.samples = 512;
        // SDL converts to what the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
}

void SdlAudio::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
    }
}

}  // namespace skarmo::platform

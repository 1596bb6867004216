#include "platform/sdl/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/sdl/player_config.h"
#include "platform/text.h"

namespace skarmo::platform {
namespace {

constexpr std::array<std::pair<PadButton, SDL_GameControllerButton>, kPadButtonCount> kButtons = {{
    {PadButton::A, SDL_CONTROLLER_BUTTON_A},
    {PadButton::B, SDL_CONTROLLER_BUTTON_B},
    {PadButton::X, SDL_CONTROLLER_BUTTON_X},
    {PadButton::Y, SDL_CONTROLLER_BUTTON_Y},
    {PadButton::Back, SDL_CONTROLLER_BUTTON_BACK},
    {PadButton::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {PadButton::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {PadButton::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {PadButton::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {PadButton::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
}};

// SDL's axes run from -32768 to 32767, so full positive travel gives exactly 1.0 and full negative
// travel falls just past -1.0.
double axis(SDL_GameController* pad, SDL_GameControllerAxis which) {
    return static_cast<double>(SDL_GameControllerGetAxis(pad, which)) / SDL_JOYSTICK_AXIS_MAX;
}

// A mapping for another system, which SDL's own loader of mapping files skips as well.
bool forAnotherPlatform(std::string_view line) {
    constexpr std::string_view kField = "platform:";
    const std::size_t at = line.find(kField);
    if (at == std::string_view::npos) {
        return false;
    }
    // From "...,platform:Linux," this cuts out "Linux"; without a closing comma, find() gives npos
    // and the rest of the line is taken.
    std::string_view platform = line.substr(at + kField.size());
    platform = platform.substr(0, platform.find(','));
    return platform != SDL_GetPlatform();
}

}  // namespace

Gamepads::~Gamepads() {
    close();
}

bool Gamepads::open(const std::string& mappingFile) {
    // The pads are read on the backend's passes alone: SDL's own updates would make every wait
    // for an event poll in short sleeps while a pad is open.
    SDL_SetHintWithPriority(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "skarmo: no pads: %s\n", SDL_GetError());
        return false;
    }
    // Set only after the subsystem has started, so that close() quits it exactly when there is a
    // start to match.
    started_ = true;
    // With these events off, SDL leaves the updating to the program; poll() does it.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    // Before detect(), because SDL_IsGameController() goes by the mappings known so far: a pad
    // described only in this file would be missed by the first look.
    addMappings(mappingFile);
    detect();
    return true;
}

void Gamepads::addMappings(const std::string& mappingFile) {
    if (mappingFile.empty()) {
        return;
    }
    const std::vector<std::string> lines = padMappingLines(mappingFile);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty() || line.front() == '#' || forAnotherPlatform(line)) {
            continue;
        }
        if (SDL_GameControllerAddMapping(line.c_str()) < 0) {
            std::fprintf(stderr, "skarmo: %s:%zu: the pad mapping is refused and skipped: %s\n",
                         escapeControls(mappingFile).c_str(), at + 1,
                         escapeControls(SDL_GetError()).c_str());
        }
    }
}

void Gamepads::close() {
    // The pads are closed while the subsystem still runs, as their ids mean nothing to SDL after
    // it has quit.
    for (const SDL_JoystickID pad : pads_) {
        SDL_GameControllerClose(SDL_GameControllerFromInstanceID(pad));
    }
    pads_.clear();
    input_.reset();
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started_ = false;
    }
}

// Closes the pads that have gone and opens every game controller not yet open.
void Gamepads::detect() {
    std::erase_if(pads_, [](SDL_JoystickID id) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
        if (SDL_GameControllerGetAttached(pad) == SDL_TRUE) {
            return false;
        }
        SDL_GameControllerClose(pad);
        return true;
    });
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        // An index is only a place in the current list and shifts as pads come and go; the
        // instance id stays with a pad while it is plugged in.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        // Opening a pad twice would raise SDL's reference count, and the single close would then
        // not release it.
        if (std::ranges::find(pads_, id) == pads_.end() &&
            SDL_IsGameController(index) == SDL_TRUE && SDL_GameControllerOpen(index) != nullptr) {
            pads_.push_back(id);
        }
    }
    if (pads_.empty()) {
        input_.reset();
    }
}

void Gamepads::poll(KeyQueue& queue) {
    if (!started_) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t interval = pads_.empty() ? kDetectMs : kReadMs;
    if (now - lastReadMs_ < interval) {
        return;
    }
    // Only a real read moves this on, so calls that come too early do not put the next read off.
    lastReadMs_ = now;
    // Reads every open pad and looks for pads plugged in or taken away.
    SDL_GameControllerUpdate();
    detect();
    // A button held on any pad is held here, but the stick comes whole from one: of (0.3, 0.4) and
    // (0.6, 0.0), with lengths 0.5 and 0.6, the second is taken. A tie keeps the earlier pad.
    PadState state;
    for (const SDL_JoystickID id : pads_) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
        for (const auto& [button, sdlButton] : kButtons) {
            if (SDL_GameControllerGetButton(pad, sdlButton) == 1) {
                state.press(button);
            }
        }
        const double x = axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        const double y = axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        // The stick pushed furthest speaks for all pads.
        if (std::hypot(x, y) > std::hypot(state.stickX, state.stickY)) {
            state.stickX = x;
            state.stickY = y;
        }
    }
    if (!pads_.empty()) {
        input_.update(state, now, queue);
    }
}

int Gamepads::limitWait(int timeoutMs) const {
    if (pads_.empty()) {
        return timeoutMs;
    }
    constexpr int kRest = static_cast<int>(kReadMs);
    // With a pad open, -1 and 50 both become 10, while 5 stays 5.
    return timeoutMs < 0 ? kRest : std::min(timeoutMs, kRest);
}

}  // namespace skarmo::platform

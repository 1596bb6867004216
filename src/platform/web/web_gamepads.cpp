#include "platform/web/web_gamepads.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>

extern "C" {
// The buttons held on the connected pads, one bit a PadButton, and the left stick pushed
// furthest; -1, with nothing read, when no pad is connected.
int skarmo_web_read_pads(double* stick);
}

namespace skarmo::platform {

void WebGamepads::poll(KeyQueue& queue) {
    const double now = emscripten_get_now();
    if (now - lastReadMs_ < kReadMs) {
        return;
    }
    lastReadMs_ = now;
    std::array<double, 2> stick{};
    const int buttons = skarmo_web_read_pads(stick.data());
    connected_ = buttons >= 0;
    if (!connected_) {
        input_.reset();
        return;
    }
    PadState state;
    state.down = static_cast<unsigned>(buttons);
    state.stickX = stick[0];
    state.stickY = stick[1];
    input_.update(state, static_cast<std::uint64_t>(now), queue);
}

int WebGamepads::limitWait(int timeoutMs) const {
    if (!connected_) {
        return timeoutMs;
    }
    constexpr int kRest = static_cast<int>(kReadMs);
    return timeoutMs < 0 ? kRest : std::min(timeoutMs, kRest);
}

}  // namespace skarmo::platform

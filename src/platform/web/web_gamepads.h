#pragma once

#include "platform/key_queue.h"
#include "platform/pad_input.h"

namespace skarmo::platform {

// The pads through the browser's Gamepad API, with the same table as on the desktop. The page
// counts the pads it has been told of; only while one is connected are they read, every
// kReadMs, so that a waiting game with none costs nothing more.
class WebGamepads {
public:
    static constexpr double kReadMs = 10.0;

    // Reads the pads when that is due, and queues the key texts of their presses.
    void poll(KeyQueue& queue);
    // The longest a wait may sleep before the pads want reading: `timeoutMs` (-1 for none)
    // with no pad, at most kReadMs with one.
    int limitWait(int timeoutMs) const;

private:
    PadInput input_;
    bool connected_ = false;
    double lastReadMs_ = -kReadMs;
};

}  // namespace skarmo::platform

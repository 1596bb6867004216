#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/pad_input.h"

namespace skarmo::platform {

// The pads through SDL's game controller API: those present at the start and those plugged in
// later, read by the backend's passes rather than through SDL's event queue, so that no pad
// keeps SDL's waits from sleeping on the display connection. With no pad the passes look for
// one at most every kDetectMs; with one they read it every kReadMs.
class Gamepads {
public:
    static constexpr std::uint64_t kDetectMs = 100;
    static constexpr std::uint64_t kReadMs = 10;

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controllers, after SDL's video, with SDL's own mappings and then those
    // of `mappingFile` (none when empty or missing): each line SDL refuses is named on standard
    // error and skipped. False, with SDL's words on standard error, when they do not start.
    bool open(const std::string& mappingFile);
    void close();
    // Reads the pads when that is due, and queues the key texts of their presses.
    void poll(KeyQueue& queue);
    // The longest a wait may sleep before the pads want reading: `timeoutMs` (-1 for none)
    // with no pad, at most kReadMs with one.
    int limitWait(int timeoutMs) const;

private:
    void addMappings(const std::string& mappingFile);
    void detect();

    bool started_ = false;
    // The joystick instance ids of the open pads.
    std::vector<std::int32_t> pads_;
    PadInput input_;
    std::uint64_t lastReadMs_ = 0;
};

}  // namespace skarmo::platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace skarmo::platform {

// Key texts waiting to be polled. A key is one byte, or byte 255 followed by a letter for a
// special key. At most kCapacity keys wait: a further key drops the oldest.
class KeyQueue {
public:
    static constexpr std::size_t kCapacity = 15;

    void push(std::string key);
    // The oldest waiting key, taken from the queue; nullopt when none waits.
    std::optional<std::string> take();
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    // How many keys have ever been pushed, dropped ones included: the wait for a key compares
    // this with the count it saw last.
    std::uint64_t arrivals() const { return arrivals_; }
    void clear();

private:
    std::deque<std::string> keys_;
    std::uint64_t arrivals_ = 0;
};

}  // namespace skarmo::platform

/*
 * Keeps key texts first in, first out, with a separate count of arrivals that taking a key leaves
 * alone.
 */
#include "platform/key_queue.h"

#include <utility>

namespace skarmo::platform {

void KeyQueue::push(std::string key) {
    if (keys_.size() == kCapacity) {
        keys_.pop_front();
    }
    keys_.push_back(std::move(key));
    ++arrivals_;
}

std::optional<std::string> KeyQueue::take() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void KeyQueue::clear() {
    keys_.clear();
    // Whoever remembers an earlier count must zero it too.
    arrivals_ = 0;
}

}  // namespace skarmo::platform

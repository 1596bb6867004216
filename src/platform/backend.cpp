#include "platform/backend.h"

namespace skarmo::platform {
namespace {

class NoLock : public HeldLock {
public:
    bool held() const override { return true; }
};

}  // namespace

std::unique_ptr<HeldLock> noLock() {
    return std::make_unique<NoLock>();
}

void Backend::rest(int timeoutMs) {
    static_cast<void>(timeoutMs);
    sleepMilliseconds(1);
}

std::unique_ptr<HeldLock> Backend::lockWorkingFolder() {
    return noLock();
}

void Backend::say(std::string_view words, Urgency urgency) {
    static_cast<void>(words);
    static_cast<void>(urgency);
}

void Backend::screenShown(Screen screen, int level) {
    static_cast<void>(screen);
    static_cast<void>(level);
}

std::string Backend::keptSetting(std::string_view name) {
    static_cast<void>(name);
    return {};
}

void Backend::keepSetting(std::string_view name, std::string_view value) {
    static_cast<void>(name);
    static_cast<void>(value);
}

void Backend::playSound(std::span<const std::int16_t> frames) {
    static_cast<void>(frames);
}

}  // namespace skarmo::platform

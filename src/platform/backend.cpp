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

}  // namespace skarmo::platform

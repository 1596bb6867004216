#pragma once

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace skarmo::bench {

// An open window on the in-memory backend, white on black.
// The backend's clock stands still, so after the first present nothing more is presented.
class HeadlessScreen {
public:
    HeadlessScreen() : scope_(backend_) {
        platform::openWindow(platform::kScreenWidth, platform::kScreenHeight);
        platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    }

    platform::HeadlessBackend& backend() { return backend_; }

private:
    platform::HeadlessBackend backend_;
    platform::BackendScope scope_;
};

}  // namespace skarmo::bench

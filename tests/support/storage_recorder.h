#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "util/storage.h"

namespace skarmo::testing {

struct StorageRequest {
    util::BlockKind kind;
    std::size_t size;

    friend bool operator==(const StorageRequest&, const StorageRequest&) = default;
};

// While alive, records every request for string-list storage, refuses the requests from a
// given one on, and keeps count of what is still held.
class StorageRecorder : public util::StorageObserver {
public:
    // The request with this number (counted from 0 since construction or forget()) and every
    // later one is refused.
    void refuseFrom(std::size_t request) { refuseFrom_ = request; }
    void refuseNone() { refuseFrom_ = std::numeric_limits<std::size_t>::max(); }
    // Starts a fresh record; what is held stays counted.
    void forget() { requests_.clear(); }

    const std::vector<StorageRequest>& requests() const { return requests_; }
    std::size_t refusedRequests() const { return refused_; }
    std::size_t heldTextBlocks() const { return heldTextBlocks_; }
    std::size_t heldTextBytes() const { return heldTextBytes_; }
    std::size_t heldSlotArrays() const { return heldSlotArrays_; }
    std::size_t heldSlots() const { return heldSlots_; }

    bool granting(util::BlockKind kind, std::size_t size) override {
        requests_.push_back({kind, size});
        if (requests_.size() > refuseFrom_) {
            ++refused_;
            return false;
        }
        if (kind == util::BlockKind::Text) {
            ++heldTextBlocks_;
            heldTextBytes_ += size;
        } else {
            ++heldSlotArrays_;
            heldSlots_ += size;
        }
        return true;
    }

    void releasing(util::BlockKind kind, std::size_t size) override {
        if (kind == util::BlockKind::Text) {
            --heldTextBlocks_;
            heldTextBytes_ -= size;
        } else {
            --heldSlotArrays_;
            heldSlots_ -= size;
        }
    }

private:
    std::vector<StorageRequest> requests_;
    std::size_t refuseFrom_ = std::numeric_limits<std::size_t>::max();
    std::size_t refused_ = 0;
    std::size_t heldTextBlocks_ = 0;
    std::size_t heldTextBytes_ = 0;
    std::size_t heldSlotArrays_ = 0;
    std::size_t heldSlots_ = 0;
    util::StorageObserverScope scope_{*this};
};

}  // namespace skarmo::testing

/*
 * Allocates and frees the text blocks and slot arrays of a list, asking the installed observer
 * before each allocation and telling it of each release. A refusal, by the observer or the free
 * store, comes back as false before anything the caller holds has changed.
 */
#include "util/storage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace skarmo::util {
namespace {

StorageObserver* observer = nullptr;

bool granted(BlockKind kind, std::size_t size) {
    return observer == nullptr || observer->granting(kind, size);
}

void released(BlockKind kind, std::size_t size) {
    if (observer != nullptr) {
        observer->releasing(kind, size);
    }
}

}  // namespace

StorageObserverScope::StorageObserverScope(StorageObserver& installed) : previous_(observer) {
    observer = &installed;
}

// Scopes must end in the reverse order of their start, or a stale observer comes back.
StorageObserverScope::~StorageObserverScope() {
    observer = previous_;
}

void TextRelease::operator()(char* block) const {
    // Items end at their first NUL, so the block's size is found again from its text.
    released(BlockKind::Text, std::strlen(block) + 1);
    delete[] block;
}

bool makeTextBlock(std::string_view text, TextBlock& block) {
    // Without a NUL, find gives npos and the minimum is the full size; "ab\0c" gives length 2 and
    // a block of 3 bytes.
    const std::size_t length = std::min(text.find('\0'), text.size());
    if (length == 0) {
        block.reset();
        return true;
    }
    if (!granted(BlockKind::Text, length + 1)) {
        return false;
    }
    char* bytes = new (std::nothrow) char[length + 1];
    if (bytes == nullptr) {
        return false;
    }
    std::memcpy(bytes, text.data(), length);
    bytes[length] = '\0';
    block.reset(bytes);
    return true;
}

std::string_view textOf(const TextBlock& block) {
    return block ? std::string_view(block.get()) : std::string_view();
}

SlotArray::~SlotArray() {
    release();
}

SlotArray::SlotArray(SlotArray&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SlotArray& SlotArray::operator=(SlotArray&& other) noexcept {
    if (this != &other) {
        release();
        slots_ = std::exchange(other.slots_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool SlotArray::resize(int size) {
    if (size == size_) {
        return true;
    }
    if (size <= 0) {
        release();
        return true;
    }
    const auto slots = static_cast<std::size_t>(size);
    if (!granted(BlockKind::Slots, slots)) {
        return false;
    }
    auto* resized = new (std::nothrow) TextBlock[slots];
    if (resized == nullptr) {
        return false;
    }
    const int kept = std::min(size, size_);
    for (int i = 0; i < kept; ++i) {
        resized[i] = std::move(slots_[i]);
    }
    // The old array goes only now, with the blocks of slots cut off still in it. release() also
    // zeroes size_, so both members are set after it.
    release();
    slots_ = resized;
    size_ = size;
    return true;
}

void SlotArray::release() {
    if (slots_ == nullptr) {
        return;
    }
    const auto slots = static_cast<std::size_t>(size_);
    // Each slot's block is released along with the array, so the observer hears of the texts
    // before the slots.
    delete[] slots_;
    slots_ = nullptr;
    size_ = 0;
    released(BlockKind::Slots, slots);
}

}  // namespace skarmo::util

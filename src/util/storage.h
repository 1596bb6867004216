#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace skarmo::util {

// What a request for list storage is for: an item's text block (sized in bytes, the text and
// its NUL) or the array of item slots (sized in slots).
enum class BlockKind { Text, Slots };

// Sees every request for list storage and every release. Tests install one to refuse requests
// and to check the sizes; without one, storage comes from the free store.
class StorageObserver {
public:
    StorageObserver() = default;
    virtual ~StorageObserver() = default;
    StorageObserver(const StorageObserver&) = delete;
    StorageObserver& operator=(const StorageObserver&) = delete;

    // False refuses the request, as if the free store were exhausted.
    virtual bool granting(BlockKind kind, std::size_t size) = 0;
    virtual void releasing(BlockKind kind, std::size_t size) = 0;
};

// Installs `observer` for the lifetime of the scope; the previous one comes back afterwards.
class StorageObserverScope {
public:
    explicit StorageObserverScope(StorageObserver& observer);
    ~StorageObserverScope();
    StorageObserverScope(const StorageObserverScope&) = delete;
    StorageObserverScope& operator=(const StorageObserverScope&) = delete;

private:
    StorageObserver* previous_;
};

struct TextRelease {
    void operator()(char* block) const;
};
// An item's own block of exactly its length + 1 bytes; null for the empty item.
using TextBlock = std::unique_ptr<char[], TextRelease>;

// The bytes of `text` up to its first NUL, with a NUL after them, in a block of their own;
// null for a text that is empty there. False, with `block` untouched, when storage is refused.
bool makeTextBlock(std::string_view text, TextBlock& block);
// The empty text for a null block.
std::string_view textOf(const TextBlock& block);

// The item slots: exactly as many as there are items, and no array at all when there are none.
class SlotArray {
public:
    SlotArray() = default;
    ~SlotArray();
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;
    SlotArray(SlotArray&& other) noexcept;
    SlotArray& operator=(SlotArray&& other) noexcept;

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TextBlock& operator[](int index) { return slots_[index]; }
    const TextBlock& operator[](int index) const { return slots_[index]; }
    TextBlock* begin() { return slots_; }
    TextBlock* end() { return slots_ + size_; }

    // Moves to an array of exactly `size` slots, keeping the first slots' blocks; the blocks
    // of slots cut off are released, new slots are empty items. False, with nothing changed,
    // when storage for the new array is refused.
    bool resize(int size);
    // Releases every block and the array.
    void release();

private:
    TextBlock* slots_ = nullptr;
    int size_ = 0;
};

}  // namespace skarmo::util

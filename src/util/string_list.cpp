#include "util/string_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/files/text_file.h"
#include "platform/sort.h"
#include "platform/text.h"
#include "util/truth.h"

namespace skarmo::util {
namespace {

// Only kTrue itself counts as true; any other value, 1 included, becomes kFalse, so the stored
// flags can be compared directly.
int truthOf(int value) {
    return value == kTrue ? kTrue : kFalse;
}

// Byte-wise comparison of the upper-cased texts, upper-casing each byte as it is read, so that
// no copy of either text is made.
int compareUpperCased(std::string_view a, std::string_view b) {
    const auto upper = [](char byte) {
        // Unsigned, so that bytes from 0x80 up come after ASCII instead of turning negative.
        // Folding to upper case puts '_' (95) after every letter.
        const auto value = static_cast<unsigned char>(byte);
        return value >= 'a' && value <= 'z' ? value - ('a' - 'A') : value;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int left = upper(a[i]);
        const int right = upper(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    // The common part is equal, so the shorter text comes first.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// An item's block during a sort, with its first kKeyBytes bytes as the comparison sees them
// (upper-cased in a case-blind list), packed so that comparing two prefixes as numbers orders
// them as the texts: a text ends at its first NUL, so the zeros after a short text put it
// first, as the comparison does.
constexpr std::size_t kKeyBytes = 16;

struct SortKey {
    // Bytes 0 to 7, then 8 to 15, the first in the highest byte of each.
    std::array<std::uint64_t, 2> prefix{};
    // Owned by nobody else while sort() runs: taken from the item with release() and given back
    // with reset(). Null stands for the empty item.
    char* text = nullptr;
};

// Folds case just as compareUpperCased does, or prefix and full comparison would disagree.
// Case-blind, "ab" gives 0x4142000000000000 and 0.
SortKey keyOf(char* text, bool caseBlind) {
    SortKey key;
    key.text = text;
    for (std::size_t i = 0; text != nullptr && i < kKeyBytes && text[i] != '\0'; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (caseBlind && byte >= 'a' && byte <= 'z') {
            byte = static_cast<unsigned char>(byte - ('a' - 'A'));
        }
        // Byte 0 is shifted by 56 bits and byte 7 by none; byte 8 starts the second number at 56
        // again.
        key.prefix[i / 8] |= std::uint64_t{byte} << (8 * (7 - i % 8));
    }
    return key;
}

std::string_view textOfKey(const SortKey& key) {
    return key.text != nullptr ? std::string_view(key.text) : std::string_view();
}

// (low + high) / 2 rounded to the nearest whole number, an exact half to the even neighbour.
int roundedMiddle(int low, int high) {
    // For 0 and 3 the sum is 3 and half is 1, which is odd, so the result is 2; for 2 and 3 half
    // is 2 and stays.
    const int sum = low + high;
    const int half = sum / 2;
    return (sum % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

}  // namespace

StringList::StringList() = default;

StringList::~StringList() = default;

StringList::StringList(const StringList& other)
    : sorted_(other.sorted_),
      caseSensitive_(other.caseSensitive_),
      ascending_(other.ascending_),
      version_(other.version_) {
    // A failed copy leaves this list empty but with the other's options, so only the sorted flag
    // has to be taken back.
    if (!copyItemsFrom(other)) {
        sorted_ = kFalse;
    }
}

StringList& StringList::operator=(const StringList& other) {
    // The options follow only once the items are copied; if storage is refused, this list keeps
    // its items and its options together.
    if (this != &other && copyItemsFrom(other)) {
        sorted_ = other.sorted_;
        caseSensitive_ = other.caseSensitive_;
        ascending_ = other.ascending_;
        version_ = other.version_;
    }
    return *this;
}

bool StringList::copyItemsFrom(const StringList& other) {
    // Built aside and moved in at the end; on an early return its destructor frees the items
    // copied so far.
    SlotArray copy;
    if (!copy.resize(other.items_.size())) {
        return false;
    }
    for (int i = 0; i < other.items_.size(); ++i) {
        if (!makeTextBlock(textOf(other.items_[i]), copy[i])) {
            return false;
        }
    }
    items_ = std::move(copy);
    return true;
}

std::string StringList::getVersion() const {
    return version_;
}

int StringList::getCount() const {
    return items_.size();
}

int StringList::isSorted() const {
    return sorted_;
}

int StringList::isCaseSensitive() const {
    return caseSensitive_;
}

void StringList::setCaseSensitive(int value) {
    // An order holds only for the comparison it was made with, so a real change of the option
    // drops the flag; setting the same value again keeps it.
    if (truthOf(value) != caseSensitive_) {
        caseSensitive_ = truthOf(value);
        sorted_ = kFalse;
    }
}

int StringList::isAscending() const {
    return ascending_;
}

void StringList::setAscending(int value) {
    // The items stay where they are; the new direction takes effect at the next sort().
    if (truthOf(value) != ascending_) {
        ascending_ = truthOf(value);
        sorted_ = kFalse;
    }
}

std::string StringList::getItem(int index) const {
    return std::string(itemText(index));
}

// The view points into the item's block and lasts as long as that block. Moving slots about, as
// insert() or sort() does, leaves it valid; replacing or removing the item does not. An index out
// of range looks the same as an empty item.
std::string_view StringList::itemText(int index) const {
    if (index < 0 || index >= items_.size()) {
        return {};
    }
    return textOf(items_[index]);
}

void StringList::setItem(int index, std::string_view text) {
    if (items_.empty()) {
        return;
    }
    if (index >= 0 && index < items_.size()) {
        TextBlock block;
        // The new block is made before the old one goes, so a refusal keeps the old text, and
        // `text` may be a view of this very item.
        if (makeTextBlock(text, block)) {
            items_[index] = std::move(block);
        }
    }
    // Reached also when the index is out of range or storage was refused: on a list with items,
    // any call drops the flag.
    sorted_ = kFalse;
}

// The text is copied before the slots grow; if the growth is refused, the block frees itself and
// the list is unchanged. The array is made anew for every item, so the cost of one append grows
// with the list.
int StringList::append(std::string_view text) {
    TextBlock block;
    if (!makeTextBlock(text, block) || !items_.resize(items_.size() + 1)) {
        return kFalse;
    }
    items_[items_.size() - 1] = std::move(block);
    sorted_ = kFalse;
    return kTrue;
}

int StringList::add(std::string_view text) {
    return append(text) == kTrue ? items_.size() - 1 : -1;
}

int StringList::insert(int index, std::string_view text) {
    // An empty list takes no insert, not even at index 0; its first item has to come through
    // append() or add().
    if (items_.empty() || index < 0 || index > items_.size()) {
        return kFalse;
    }
    if (index == items_.size()) {
        return append(text);
    }
    TextBlock block;
    if (!makeTextBlock(text, block) || !items_.resize(items_.size() + 1)) {
        return kFalse;
    }
    // Brings the new empty slot from the end to `index`: A B C _ with index 1 becomes A _ B C.
    std::rotate(items_.begin() + index, items_.end() - 1, items_.end());
    items_[index] = std::move(block);
    sorted_ = kFalse;
    return kTrue;
}

// Removing an item cannot disturb the order of the rest, so the sorted flag stays unless the list
// becomes empty.
int StringList::remove(int index) {
    if (index < 0 || index >= items_.size()) {
        return kFalse;
    }
    // Carries the item to the end, where the shrink cuts it off: removing index 1 from A B C D
    // gives A C D B.
    std::rotate(items_.begin() + index, items_.begin() + index + 1, items_.end());
    TextBlock removed = std::move(items_[items_.size() - 1]);
    if (!items_.resize(items_.size() - 1)) {
        // The shrink was refused, so the held block goes back to the last slot and the opposite
        // rotation restores the old order.
        items_[items_.size() - 1] = std::move(removed);
        std::rotate(items_.begin() + index, items_.end() - 1, items_.end());
        return kFalse;
    }
    if (items_.empty()) {
        sorted_ = kFalse;
    }
    return kTrue;
}

int StringList::move(int from, int to) {
    const int count = items_.size();
    // `to` may equal the count, which means behind the last item; `from` may not.
    if (from == to || from < 0 || from >= count || to < 0 || to > count) {
        return kFalse;
    }
    // The item comes to stand before the item that stood at `to`.
    if (to < from) {
        std::rotate(items_.begin() + to, items_.begin() + from, items_.begin() + from + 1);
    } else {
        // In A B C D, moving 0 to 2 gives B A C D, with A before C, the item that stood at 2. With
        // `to` one above `from` nothing moves, yet the call succeeds and drops the flag.
        std::rotate(items_.begin() + from, items_.begin() + from + 1, items_.begin() + to);
    }
    sorted_ = kFalse;
    return kTrue;
}

void StringList::swap(int a, int b) {
    if (items_.empty()) {
        return;
    }
    const int count = items_.size();
    if (a != b && a >= 0 && a < count && b >= 0 && b < count) {
        std::swap(items_[a], items_[b]);
    }
    // Dropped even when the indexes are equal or out of range and nothing was exchanged.
    sorted_ = kFalse;
}

int StringList::compare(std::string_view a, std::string_view b) const {
    if (caseSensitive_ == kTrue) {
        return platform::compareBytes(a, b);
    }
    return compareUpperCased(a, b);
}

// Needs items in ascending order under the present compare(). Among equal items it returns
// whichever it probes first, not necessarily the first of them. With five items and the key at
// index 3, it probes 2, 4 and 3.
int StringList::halvingSearch(std::string_view key) const {
    int low = 0;
    int high = items_.size() - 1;
    while (low <= high) {
        const int probe = roundedMiddle(low, high);
        const int order = compare(textOf(items_[probe]), key);
        if (order == 0) {
            return probe;
        }
        if (order > 0) {
            high = probe - 1;
        } else {
            low = probe + 1;
        }
    }
    return -1;
}

int StringList::find(std::string_view text, int& index) const {
    index = -1;
    if (items_.empty()) {
        return kFalse;
    }
    // A list sorted downwards is scanned too, since halvingSearch() takes a greater item to mean
    // that the key lies before it. The scan finds the first match.
    if (sorted_ == kTrue && ascending_ == kTrue) {
        index = halvingSearch(text);
    } else {
        for (int i = 0; i < items_.size() && index < 0; ++i) {
            if (compare(textOf(items_[i]), text) == 0) {
                index = i;
            }
        }
    }
    return index >= 0 ? kTrue : kFalse;
}

// Compares under this list's case option and ignores the other's, so a.equals(b) and b.equals(a)
// can differ when the options do.
int StringList::equals(const StringList& other) const {
    if (other.items_.size() != items_.size()) {
        return kFalse;
    }
    for (int i = 0; i < items_.size(); ++i) {
        if (compare(textOf(other.items_[i]), textOf(items_[i])) != 0) {
            return kFalse;
        }
    }
    return kTrue;
}

// Adds behind the items the target already has instead of replacing them, and gives it this list's
// options.
void StringList::copyTo(StringList& target) const {
    target.setCaseSensitive(caseSensitive_);
    target.setAscending(ascending_);
    // Read once, so that a list copied to itself doubles and then stops.
    const int count = items_.size();
    for (int i = 0; i < count; ++i) {
        target.add(getItem(i));
    }
}

// An empty delimiter or text leaves the list as it was. Neither view may point into this list's
// own items, because clear() frees them before the text is read.
void StringList::split(std::string_view delimiter, std::string_view text) {
    if (delimiter.empty() || text.empty()) {
        return;
    }
    clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t at = rest.find(delimiter);
        // Without a further delimiter, `at` is npos and substr takes all that is left. "a,,b,"
        // gives "a", an empty item and "b"; the delimiter at the end adds no item, because `rest`
        // is then empty.
        if (add(rest.substr(0, at)) < 0 || at == std::string_view::npos) {
            return;
        }
        rest.remove_prefix(at + delimiter.size());
    }
}

std::string StringList::join(std::string_view delimiter) const {
    std::string joined;
    if (delimiter.empty()) {
        return joined;
    }
    for (int i = 0; i < items_.size(); ++i) {
        joined.append(textOf(items_[i]));
        // The last item gets a delimiter as well, so "a" and "b" joined with "," give "a,b,".
        joined.append(delimiter);
    }
    return joined;
}

void StringList::sort() {
    if (items_.empty()) {
        return;
    }
    const bool ascending = ascending_ == kTrue;
    // By their first bytes, held beside each other: most pairs differ there and are ordered
    // without a visit to their blocks, which lie all over the memory of a large list. Only
    // pairs that agree on those bytes are compared in full.
    const auto count = static_cast<std::size_t>(items_.size());
    const std::unique_ptr<SortKey[]> keys(new (std::nothrow) SortKey[count]);
    if (keys) {
        for (std::size_t i = 0; i < count; ++i) {
            // From here to the reset() loop the blocks hang on plain pointers that free nothing by
            // themselves, so every path has to reach that loop.
            keys[i] = keyOf(items_[static_cast<int>(i)].release(), caseSensitive_ != kTrue);
        }
        const std::function<int(const SortKey&, const SortKey&)> order =
            [this, ascending](const SortKey& a, const SortKey& b) {
                // The arrays compare their first number, then their second. Equal prefixes settle
                // nothing, as the texts may differ after byte 16, so compare() decides.
                const int less = a.prefix != b.prefix ? (a.prefix < b.prefix ? -1 : 1)
                                                      : compare(textOfKey(a), textOfKey(b));
                return ascending ? less : -less;
            };
        platform::sortBy(std::span<SortKey>(keys.get(), count), order);
        for (std::size_t i = 0; i < count; ++i) {
            items_[static_cast<int>(i)].reset(keys[i].text);
        }
    } else {
        // Without the memory for the keys, the blocks themselves are ordered.
        const std::function<int(const TextBlock&, const TextBlock&)> order =
            [this, ascending](const TextBlock& a, const TextBlock& b) {
                const int less = compare(textOf(a), textOf(b));
                return ascending ? less : -less;
            };
        platform::sortBy(std::span<TextBlock>(items_.begin(), items_.end()), order);
    }
    // Set for either direction; whoever relies on an ascending order must check ascending_ too.
    sorted_ = kTrue;
}

void StringList::clear() {
    items_.release();
    sorted_ = kFalse;
}

bool StringList::fillFrom(LineSource& source) {
    bool filled = false;
    try {
        // The blocks are gathered first and the slots made once, at the exact count: slots
        // grown line by line would be copied once per line, minutes for a file of many short
        // lines.
        std::vector<TextBlock> blocks;
        bool stored = true;
        const bool whole = source.readLines([&blocks, &stored](std::string_view line) {
            if (line.empty()) {
                return true;
            }
            TextBlock block;
            stored = makeTextBlock(line, block);
            if (stored) {
                blocks.push_back(std::move(block));
            }
            return stored;
        });
        filled = whole && stored &&
                 blocks.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
                 items_.resize(static_cast<int>(blocks.size()));
        if (filled) {
            std::move(blocks.begin(), blocks.end(), items_.begin());
        }
    } catch (const std::bad_alloc&) {
        // A file too large for the memory left fails like any other unreadable file.
        filled = false;
    }
    if (!filled) {
        clear();
    }
    return filled;
}

namespace {

// A text file of the working folder as the list's lines.
class FileLines : public LineSource {
public:
    explicit FileLines(platform::TextFile& file) : file_(file) {}
    bool readLines(const std::function<bool(std::string_view line)>& each) override {
        return file_.readLines(each);
    }

private:
    platform::TextFile& file_;
};

}  // namespace

int StringList::load(const std::string& name) {
    clear();
    if (name.empty()) {
        return kFalse;
    }
    platform::TextFile file;
    if (!file.openForReading(name)) {
        return kFalse;
    }
    FileLines lines(file);
    const bool filled = fillFrom(lines);
    if (!file.close() || !filled) {
        clear();
        return kFalse;
    }
    return kTrue;
}

int StringList::load(LineSource& source) {
    clear();
    return fillFrom(source) ? kTrue : kFalse;
}

int StringList::save(const std::string& name) const {
    if (items_.empty() || name.empty()) {
        return kFalse;
    }
    // The lines go to the file straight from the items' blocks.
    const platform::LineSource lines{
        static_cast<std::size_t>(items_.size()),
        [this](std::size_t i) { return textOf(items_[static_cast<int>(i)]); }};
    try {
        return platform::writeLines(name, lines).status == platform::FileStatus::Done ? kTrue
                                                                                      : kFalse;
    } catch (const std::bad_alloc&) {
        // The save's small buffers could not be had.
        return kFalse;
    }
}

int StringList::save(LineSink& sink) const {
    if (items_.empty()) {
        return kFalse;
    }
    const bool kept =
        sink.writeLines(static_cast<std::size_t>(items_.size()),
                        [this](std::size_t i) { return textOf(items_[static_cast<int>(i)]); });
    return kept ? kTrue : kFalse;
}

}  // namespace skarmo::util

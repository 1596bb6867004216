// Each input is a program of operations on one StringList, each followed by its arguments.
// Every result is compared with a plain std::vector<std::string> model, and after every step
// the list's storage must hold exactly what its items need.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/storage_recorder.h"
#include "support/string_lists.h"
#include "util/string_list.h"
#include "util/truth.h"

namespace {

using skarmo::testing::itemsOf;
using skarmo::testing::StorageRecorder;
using skarmo::util::kFalse;
using skarmo::util::kTrue;
using skarmo::util::StringList;

// Copying a list onto itself is skipped above this many items, so one such copy yields at most
// 128.
constexpr int kDoublingLimit = 64;

// Aborts rather than returns, so that the fuzzer sees a crash and keeps the input that led to it.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "string list fuzz: %s\n", what);
        std::abort();
    }
}

// The input, read from the front; reads past its end give zeros and empty texts.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Mostly within -1..count + 1, so that the edges are met often.
    int index(int count) { return static_cast<int>(byte() % static_cast<unsigned>(count + 3)) - 1; }
    // An index within 0..count - 1; count must not be 0.
    int itemIndex(int count) { return static_cast<int>(byte() % static_cast<unsigned>(count)); }
    // Gives more than the two truth values. An odd byte gives -1 and 2 gives 0, while a multiple
    // of 4 is passed on as a signed number: 4 stays 4 and 252 becomes -4.
    int truth() {
        const std::uint8_t value = byte();
        return value % 4 == 0 ? static_cast<std::int8_t>(value) : -1 * (value % 2);
    }
    std::string text(std::size_t limit) {
        // The first byte is the length, cut to the limit and then to what is left. A length byte
        // of 200 with limit 64 and ten bytes remaining takes those ten.
        const std::size_t length = std::min<std::size_t>(byte(), limit);
        const std::size_t taken = std::min(length, size_ - std::min(at_, size_));
        std::string result(reinterpret_cast<const char*>(data_) + std::min(at_, size_), taken);
        at_ += taken;
        return result;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The list as the rules describe it, in the plainest terms.
struct Model {
    std::vector<std::string> items;
    int sorted = kFalse;
    int caseSensitive = kFalse;
    int ascending = kTrue;

    // An item ends at its first NUL byte: "a", NUL, "b" is stored as "a".
    static std::string stored(std::string_view text) {
        return std::string(text.substr(0, text.find('\0')));
    }
    std::string folded(std::string_view text) const {
        std::string result(text);
        // Folding goes to upper case, which matters for the order: '_' (95) comes after 'A' (65)
        // but before 'a' (97). Bytes outside a to z stay as they are.
        if (caseSensitive == kFalse) {
            std::transform(result.begin(), result.end(), result.begin(), [](char c) {
                return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            });
        }
        return result;
    }
    // Negative, zero or positive; std::string compares its bytes as unsigned char.
    int compare(std::string_view a, std::string_view b) const {
        return folded(a).compare(folded(b));
    }
    void set(int& flag, int value) {
        // Any value but kTrue counts as kFalse. Only a real change of the flag makes the list
        // unsorted; setting the same value again keeps the order valid.
        const int truth = value == kTrue ? kTrue : kFalse;
        if (truth != flag) {
            flag = truth;
            sorted = kFalse;
        }
    }
    void add(std::string_view text) {
        items.push_back(stored(text));
        sorted = kFalse;
    }
    int count() const { return static_cast<int>(items.size()); }
    bool inRange(int index) const { return index >= 0 && index < count(); }

    int find(std::string_view key) const {
        // Only a list sorted upwards is searched by halving; one sorted downwards is walked from
        // the front like an unsorted one.
        if (sorted == kTrue && ascending == kTrue) {
            int low = 0;
            int high = count() - 1;
            while (low <= high) {
                // Halves round to the even number: 0 and 3 give 1.5 and probe 2, 0 and 1 give 0.5
                // and probe 0. The exact probes matter with duplicates: among four equal items
                // this finds index 2, where the walk below finds 0.
                const int probe = static_cast<int>(std::nearbyint((low + high) / 2.0));
                const int order = compare(items[static_cast<std::size_t>(probe)], key);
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
        for (int i = 0; i < count(); ++i) {
            if (compare(items[static_cast<std::size_t>(i)], key) == 0) {
                return i;
            }
        }
        return -1;
    }

    // The delimiter must not be empty, or the loop would never shorten the text; the Split step
    // sees to that. "a,b," gives "a" and "b" with no empty item at the end, while ",a" gives an
    // empty item and "a".
    std::vector<std::string> split(std::string_view delimiter, std::string_view text) const {
        std::vector<std::string> result;
        while (!text.empty()) {
            const std::size_t at = text.find(delimiter);
            result.push_back(stored(text.substr(0, at)));
            if (at == std::string_view::npos) {
                break;
            }
            text.remove_prefix(at + delimiter.size());
        }
        return result;
    }

    // The non-empty lines of a file, without their ends, as stored items.
    static std::vector<std::string> linesOf(std::string bytes) {
        // A carriage return at the very end has no newline after it, so the loop below would not
        // strip it. Only one is taken: a last line "b" with two of them keeps the first.
        if (!bytes.empty() && bytes.back() == '\r') {
            bytes.pop_back();
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            std::string line = bytes.substr(start, end - start);
            if (end < bytes.size() && !line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Emptiness is judged before the cut at NUL, so a blank line is dropped, but a line
            // that begins with NUL becomes an empty item.
            if (!line.empty()) {
                lines.push_back(stored(line));
            }
            start = end + 1;
        }
        return lines;
    }
};

bool isPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    // The sizes are compared first, because std::equal reads as many items of whole as part has.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// With the list as the only one alive, its storage is exactly what the data model says.
void checkStorage(const StringList& list, const StorageRecorder& recorder) {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    for (const std::string& item : itemsOf(list)) {
        check(item.find('\0') == std::string::npos, "an item holds a NUL byte");
        // An empty item owns no text block; "ab" owns one of 3 bytes, its end mark included.
        if (!item.empty()) {
            ++blocks;
            bytes += item.size() + 1;
        }
    }
    const auto count = static_cast<std::size_t>(list.getCount());
    check(recorder.heldSlotArrays() == (count == 0 ? 0U : 1U), "slot array held without items");
    // Slots equal items exactly, so a list with spare capacity fails here.
    check(recorder.heldSlots() == count, "slots and items differ in number");
    check(recorder.heldTextBlocks() == blocks, "text blocks and non-empty items differ");
    check(recorder.heldTextBytes() == bytes, "text blocks are not length + 1 bytes");
}

void checkSame(const StringList& list, const Model& model) {
    check(itemsOf(list) == model.items, "items differ from the model");
    check(list.isSorted() == model.sorted, "sorted differs from the model");
    check(list.isCaseSensitive() == model.caseSensitive, "caseSensitive differs");
    check(list.isAscending() == model.ascending, "ascending differs");
    check(list.getVersion() == "0.1.1", "version changed");
}

// Takes over what the list really holds after a refused operation that may stop halfway. The step
// must check that state first, since the comparison afterwards can no longer fault the items. The
// two flags are not taken over and are still compared.
void adopt(Model& model, const StringList& list) {
    model.items = itemsOf(list);
    model.sorted = list.isSorted();
}

const char* const kLoadName = "/load.txt";
const char* const kSaveName = "/save.txt";

std::string& folderName() {
    static std::string name;
    return name;
}

void removeFolder() {
    std::remove((folderName() + kLoadName).c_str());
    std::remove((folderName() + kSaveName).c_str());
    // rmdir removes only an empty folder, so both files have to go first.
    rmdir(folderName().c_str());
}

// A folder of this run's own for the files loaded and saved, removed when the run ends.
const std::string& folder() {
    if (folderName().empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/skarmo-fuzz-XXXXXX";
        // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
        check(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        folderName() = pattern;
        // The static name was constructed before this registration, so at exit it is destroyed
        // only after removeFolder has used it.
        std::atexit(removeFolder);
    }
    return folderName();
}

// A file that does not exist reads as empty text, which the Save step relies on for an empty list.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A byte of the input picks the operation by its remainder: of the 22 here, byte 24 means Insert.
// Reordering or adding entries changes what stored inputs do.
enum Operation : std::uint8_t {
    Add,
    Append,
    Insert,
    Remove,
    Move,
    Swap,
    SetItem,
    GetItem,
    Find,
    Equals,
    CopyToItself,
    CopyToAnother,
    Assign,
    Split,
    Join,
    Sort,
    Clear,
    SetCaseSensitive,
    SetAscending,
    Load,
    Save,
    RefuseStorage,
    OperationCount
};

// Runs one operation on the list, repeats it on the model and compares the two. Lists made inside
// a case are gone by the end of the switch, as checkStorage needs.
void step(Program& program, StringList& list, Model& model, StorageRecorder& recorder) {
    const auto operation = static_cast<Operation>(program.byte() % OperationCount);
    const std::size_t refusedBefore = recorder.refusedRequests();
    const Model before = model;
    // True once a request for storage was turned down during this step; the model then follows the
    // rules for failure.
    auto refused = [&] { return recorder.refusedRequests() != refusedBefore; };

    switch (operation) {
        case Add:
        case Append: {
            const std::string text = program.text(64);
            const int result = operation == Add ? list.add(text) : list.append(text);
            if (!refused()) {
                model.add(text);
                // add returns the new item's index, append only a truth value; when refused they
                // give -1 and kFalse and the list stays as it was.
                check(result == (operation == Add ? model.count() - 1 : kTrue), "add result");
            } else {
                check(result == (operation == Add ? -1 : kFalse), "refused add result");
            }
            break;
        }
        case Insert: {
            const int index = program.index(model.count());
            const std::string text = program.text(64);
            const int result = list.insert(index, text);
            // An empty list accepts no insertion, not even at index 0. Otherwise index may equal
            // the count, which puts the item last.
            const bool fits = model.count() > 0 && index >= 0 && index <= model.count();
            if (fits && !refused()) {
                model.items.insert(model.items.begin() + index, Model::stored(text));
                model.sorted = kFalse;
            }
            check(result == (fits && !refused() ? kTrue : kFalse), "insert result");
            break;
        }
        case Remove: {
            const int index = program.index(model.count());
            const int result = list.remove(index);
            const bool fits = model.inRange(index);
            if (fits && !refused()) {
                model.items.erase(model.items.begin() + index);
                // Removing an item leaves the others in order, so sorted survives until the list
                // is empty.
                if (model.items.empty()) {
                    model.sorted = kFalse;
                }
            }
            check(result == (fits && !refused() ? kTrue : kFalse), "remove result");
            break;
        }
        case Move: {
            const int from = program.index(model.count());
            const int to = program.index(model.count());
            const int result = list.move(from, to);
            const bool fits = from != to && model.inRange(from) && to >= 0 && to <= model.count();
            // No allowance is made for refused storage: a move within range has to succeed without
            // it.
            if (fits) {
                const std::string moved = model.items[static_cast<std::size_t>(from)];
                model.items.insert(model.items.begin() + to, moved);
                // The copy goes in first, so the original has shifted by one if it lay behind.
                // Moving 2 to 0 in a, b, c gives c, a, b, c and erases index 3; moving 0 to 2
                // gives a, b, a, c and erases index 0.
                model.items.erase(model.items.begin() + (to < from ? from + 1 : from));
                model.sorted = kFalse;
            }
            check(result == (fits ? kTrue : kFalse), "move result");
            break;
        }
        case Swap: {
            const int a = program.index(model.count());
            const int b = program.index(model.count());
            list.swap(a, b);
            if (model.count() > 0) {
                if (a != b && model.inRange(a) && model.inRange(b)) {
                    std::swap(model.items[static_cast<std::size_t>(a)],
                              model.items[static_cast<std::size_t>(b)]);
                }
                // Any swap on a list with items clears sorted, even with equal or invalid indexes
                // that change nothing.
                model.sorted = kFalse;
            }
            break;
        }
        case SetItem: {
            const int index = program.index(model.count());
            const std::string text = program.text(64);
            list.setItem(index, text);
            if (model.count() > 0) {
                if (model.inRange(index) && !refused()) {
                    model.items[static_cast<std::size_t>(index)] = Model::stored(text);
                }
                // Cleared even if the index was out of range or the new text was refused.
                model.sorted = kFalse;
            }
            break;
        }
        case GetItem: {
            const int index = program.index(model.count());
            check(list.getItem(index) ==
                      (model.inRange(index) ? model.items[static_cast<std::size_t>(index)] : ""),
                  "getItem");
            break;
        }
        case Find: {
            // Mostly an item's own text in another letter case, else a fresh text.
            std::string key = program.text(16);
            if (model.count() > 0 && program.byte() % 2 == 0) {
                key = model.items[static_cast<std::size_t>(program.itemIndex(model.count()))];
                std::transform(key.begin(), key.end(), key.begin(), [](char c) {
                    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
                });
            }
            // A value find has to overwrite: without a match, the index must come back as -1.
            int index = 99;
            const int result = list.find(key, index);
            const int expected = model.find(key);
            check(index == expected, "find index");
            check(result == (expected >= 0 ? kTrue : kFalse), "find result");
            break;
        }
        case Equals: {
            StringList other;
            other.setCaseSensitive(program.truth());
            const int changes = program.byte() % 3;
            for (const std::string& item : model.items) {
                other.add(item);
            }
            if (changes == 1 && model.count() > 0) {
                const int at = program.itemIndex(model.count());
                other.setItem(at, program.text(8));
            } else if (changes == 2) {
                other.add(program.text(8));
            }
            if (refused()) {
                break;
            }
            bool same = itemsOf(other).size() == model.items.size();
            for (std::size_t i = 0; same && i < model.items.size(); ++i) {
                // Compared by the list's own case rule, whatever the other list's flag says. A
                // replacement may happen to equal the old text, so the outcome is computed rather
                // than taken from changes.
                same = model.compare(model.items[i], other.getItem(static_cast<int>(i))) == 0;
            }
            check(list.equals(other) == (same ? kTrue : kFalse), "equals");
            break;
        }
        case CopyToItself: {
            // Doubling again and again would make the lists, not the checks, the work.
            if (model.count() > kDoublingLimit) {
                break;
            }
            list.copyTo(list);
            const std::vector<std::string> copies = model.items;
            if (!refused()) {
                model.items.insert(model.items.end(), copies.begin(), copies.end());
                if (!copies.empty()) {
                    model.sorted = kFalse;
                }
            } else {
                const std::vector<std::string> items = itemsOf(list);
                // Must come before the next check, which starts at the old count and needs at
                // least that many items.
                check(isPrefix(before.items, items), "refused copy lost items");
                check(isPrefix({items.begin() + model.count(), items.end()}, copies),
                      "refused copy added other items");
                adopt(model, list);
            }
            break;
        }
        case CopyToAnother: {
            StringList target;
            const std::string first = program.text(8);
            target.add(first);
            target.setCaseSensitive(program.truth());
            target.sort();
            list.copyTo(target);
            if (refused()) {
                break;
            }
            // The target takes over both flags of the source but keeps its own first item, with
            // the copies after it.
            check(target.isCaseSensitive() == model.caseSensitive, "copyTo caseSensitive");
            check(target.isAscending() == model.ascending, "copyTo ascending");
            std::vector<std::string> expected{Model::stored(first)};
            expected.insert(expected.end(), model.items.begin(), model.items.end());
            check(itemsOf(target) == expected, "copyTo items");
            break;
        }
        case Assign: {
            const StringList copy(list);
            if (!refused()) {
                checkSame(copy, model);
            }
            StringList& same = list;
            // Assignment to itself must leave the items whole.
            list = same;
            list = copy;
            if (refused()) {
                adopt(model, list);
                // A refused assignment is all or nothing: either no items or the complete old
                // ones, never a part.
                check(list.getCount() == 0 || itemsOf(list) == before.items, "refused assignment");
            }
            break;
        }
        case Split: {
            const std::string delimiter = program.text(3);
            const std::string text = program.text(96);
            list.split(delimiter, text);
            // With an empty delimiter or text the list must stay untouched; the model is left
            // alone, and the comparison after the switch proves it.
            if (delimiter.empty() || text.empty()) {
                break;
            }
            const std::vector<std::string> expected = model.split(delimiter, text);
            if (refused()) {
                check(isPrefix(itemsOf(list), expected), "refused split");
                adopt(model, list);
            } else {
                model.items = expected;
                model.sorted = kFalse;
            }
            break;
        }
        case Join: {
            const std::string delimiter = program.text(3);
            std::string expected;
            if (!delimiter.empty()) {
                for (const std::string& item : model.items) {
                    // Every item is followed by the delimiter, the last one too, so a and b joined
                    // with ',' give "a,b,". An empty delimiter gives an empty text.
                    expected += item + delimiter;
                }
            }
            check(list.join(delimiter) == expected, "join");
            bool delimiterInAnItem = false;
            for (const std::string& item : model.items) {
                delimiterInAnItem = delimiterInAnItem || item.find(delimiter) != std::string::npos;
            }
            // A longer delimiter can overlap the end of an item ('x' joined with 'xx' is
            // 'xxx'), so only a single byte is sure to come back where join put it.
            if (!expected.empty() && delimiter.size() == 1 && !delimiterInAnItem) {
                StringList back;
                back.split(delimiter, expected);
                check(refused() || itemsOf(back) == model.items, "split of join");
            }
            break;
        }
        case Sort: {
            list.sort();
            if (model.count() == 0) {
                break;
            }
            const std::vector<std::string> items = itemsOf(list);
            for (std::size_t i = 1; i < items.size(); ++i) {
                // Only neighbours are compared, because the order of equal items is left open: "a"
                // and "A" may stand either way when case is ignored.
                const int order = model.compare(items[i - 1], items[i]);
                check(model.ascending == kTrue ? order <= 0 : order >= 0, "sort order");
            }
            std::vector<std::string> mine = items;
            std::vector<std::string> theirs = model.items;
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
            // Both sides are sorted byte by byte, so the same items must be there in the same
            // number. Only then does the model take over the list's arrangement.
            check(mine == theirs, "sort lost or made items");
            model.items = items;
            model.sorted = kTrue;
            break;
        }
        case Clear:
            list.clear();
            model.items.clear();
            model.sorted = kFalse;
            break;
        case SetCaseSensitive: {
            const int value = program.truth();
            list.setCaseSensitive(value);
            model.set(model.caseSensitive, value);
            break;
        }
        case SetAscending: {
            const int value = program.truth();
            list.setAscending(value);
            model.set(model.ascending, value);
            break;
        }
        case Load: {
            const std::string bytes = program.text(255) + program.text(255);
            const std::string path = folder() + kLoadName;
            {
                // The inner block closes the stream, so the bytes are in the file before load
                // opens it.
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            const int result = list.load(path);
            // A refused load leaves the list empty rather than partly filled or with its old
            // items.
            model.items = refused() ? std::vector<std::string>() : Model::linesOf(bytes);
            model.sorted = kFalse;
            check(result == (refused() ? kFalse : kTrue), "load result");
            break;
        }
        case Save: {
            const std::string path = folder() + kSaveName;
            // Takes away the file of an earlier save. An empty list writes none, and its old bytes
            // would otherwise be read back.
            std::remove(path.c_str());
            const int result = list.save(path);
            check(result == (model.count() > 0 ? kTrue : kFalse), "save result");
            std::string expected;
            for (const std::string& item : model.items) {
                expected += item + "\r\n";
            }
            check(readFile(path) == expected, "saved bytes");
            if (result == kTrue) {
                StringList back;
                check(back.load(path) == kTrue || refused(), "load of a saved file");
                // Compared with the lines of the file, not with the items: an empty item becomes a
                // blank line and is skipped, and an item with a newline comes back as two.
                check(refused() || itemsOf(back) == Model::linesOf(expected), "saved round trip");
            }
            break;
        }
        case RefuseStorage:
            // The added 0 to 3 lets the refusal begin at different requests, so that an operation
            // can fail at its start or halfway through.
            recorder.refuseFrom(recorder.requests().size() + program.byte() % 4);
            // Returns without refuseNone, so that the refusal is still in force for the next step,
            // which lifts it at its end.
            return;
        case OperationCount:
            break;
    }
    recorder.refuseNone();
    checkSame(list, model);
    checkStorage(list, recorder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StorageRecorder recorder;
    {
        Program program(data, size);
        StringList list;
        Model model;
        checkSame(list, model);
        // The limit of 256 steps bounds the work for a long input.
        for (int steps = 0; steps < 256 && !program.done(); ++steps) {
            step(program, list, model, recorder);
        }
    }
    // The inner block has destroyed the list by now, while the recorder is still alive to count
    // what is held.
    check(recorder.heldSlotArrays() == 0 && recorder.heldTextBlocks() == 0, "storage leaked");
    return 0;
}

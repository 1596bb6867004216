#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/lines.h"
#include "util/storage.h"

namespace skarmo::util {

// A list of byte strings in index order. Truth values are -1 and 0; operations that can fail
// give -1 on success and 0 on failure. Items end at their first NUL byte.
//
// Each non-empty item has a block of exactly its length + 1 bytes and the list an array of
// exactly as many slots as items (see util/storage.h). When storage cannot be obtained, the
// operation that asked changes nothing and reports it where it has a result: `append`,
// `insert` and `remove` give 0, `add` -1, `load` 0 with an empty list, and `setItem` keeps
// the old text. `move`, `swap` and `sort` only rearrange the items' blocks and cannot fail.
// A copy that cannot get its storage leaves the target as it was (a copy-constructed list
// empty).
class StringList {
public:
    StringList();
    ~StringList();
    StringList(const StringList& other);
    StringList& operator=(const StringList& other);

    std::string getVersion() const;
    int getCount() const;
    int isSorted() const;
    int isCaseSensitive() const;
    // Only -1 stores -1; any other value stores 0. A change of the stored value makes the list
    // unsorted, as its order was made under the other rule.
    void setCaseSensitive(int value);
    int isAscending() const;
    // As setCaseSensitive.
    void setAscending(int value);

    // The empty text for an empty item or an index out of range.
    std::string getItem(int index) const;
    // The same text as getItem, without a copy: valid until the list next changes.
    std::string_view itemText(int index) const;
    void setItem(int index, std::string_view text);
    int append(std::string_view text);
    // The new item's index, or -1 when it could not be added.
    int add(std::string_view text);
    // 0 on an empty list: append and add fill an empty list.
    int insert(int index, std::string_view text);
    int remove(int index);
    int move(int from, int to);
    void swap(int a, int b);
    // -1 when found, with `index` set to the item's index; otherwise 0 and `index` -1.
    int find(std::string_view text, int& index) const;
    int equals(const StringList& other) const;
    void copyTo(StringList& target) const;
    // Every text before a delimiter becomes an item, and so does a rest without one.
    void split(std::string_view delimiter, std::string_view text);
    std::string join(std::string_view delimiter) const;
    void sort();
    void clear();
    int load(const std::string& name);
    // Writes every item followed by CR LF; the file holds its old content or the whole new one.
    int save(const std::string& name) const;
    // The same from and to lines the caller adapts: the non-empty lines of `source`, or an empty
    // list when it or the list's storage failed; every item to `sink`, where an empty list
    // gives 0 and hands on nothing.
    int load(LineSource& source);
    int save(LineSink& sink) const;

private:
    // Fills the empty list with the non-empty lines of `source`; on any failure it stays empty.
    bool fillFrom(LineSource& source);
    // Gives this list its own copies of `other`'s items; false, with this list unchanged, when
    // storage is refused.
    bool copyItemsFrom(const StringList& other);
    int compare(std::string_view a, std::string_view b) const;
    int halvingSearch(std::string_view key) const;

    SlotArray items_;
    int sorted_ = 0;
    int caseSensitive_ = 0;
    int ascending_ = -1;
    std::string version_ = "0.1.1";
};

}  // namespace skarmo::util
